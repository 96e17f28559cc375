#!/usr/bin/env bash
# Times zandrel-cli against GNU split and cat on the same 1 GiB file, on the work folder's file system
# and, when run as root, on a small loop-mounted XFS with reflinks; then measures zandrel-cli's peak
# memory on a 4 GiB source.
#
# Each run is timed two ways: "warm", the command alone with the page cache warm, and "synced", the
# command followed by `sync -f` on its folder, i.e. until the data is on the disk.
#
# Usage: bench/compare.sh [PATH-TO-ZANDREL-CLI]
#   ZANDREL_BENCH_DIR  work folder (default /work/bench-tmp; removed at the end)
#   ZANDREL_BENCH_ROUNDS  rounds per measurement (default 5)
set -euo pipefail
shopt -s inherit_errexit

cli=$(realpath "${1:-$(dirname "$0")/../build/cli/zandrel-cli}")
work=${ZANDREL_BENCH_DIR:-/work/bench-tmp}
rounds=${ZANDREL_BENCH_ROUNDS:-5}
piece_blocks=1400
modes=(warm synced)

[ -x "$cli" ] || { echo "compare.sh: no zandrel-cli at $cli; build it first" >&2; exit 1; }
if [ ! -x /usr/bin/time ]; then
    sudo_prefix=()
    [ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
    "${sudo_prefix[@]}" apt-get install -y -qq time >/dev/null
fi

mkdir -p "$work"
work=$(realpath "$work")
mount_point="$work/xfs"
cleanup() {
    if mountpoint -q "$mount_point" 2>/dev/null; then umount "$mount_point"; fi
    rm -rf "$work"
}
trap cleanup EXIT

# The commands compared; each takes the folder holding source.bin, and writes the files its pattern
# in outputs names there.
zandrel_split() { "$cli" --quiet split --size "$piece_blocks" "$1/source.bin"; }
gnu_split() { split -b "${piece_blocks}K" "$1/source.bin" "$1/gnu."; }
zandrel_merge() { "$cli" --quiet merge --target "$1/target.bin" "$1/source.000"; }
cat_merge() { cat "$1"/source.[0-9]* >"$1/target.bin"; }
declare -A outputs=([zandrel_split]='source.[0-9]*' [gnu_split]='gnu.*'
                    [zandrel_merge]=target.bin [cat_merge]=target.bin)

# Checks that a merge gave back the source byte for byte.
check_target() {
    cmp -s "$1/source.bin" "$1/target.bin" && return
    echo "compare.sh: merged file in $1 differs from the source" >&2
    exit 1
}

# Prints the seconds one run of the command takes in the mode, after removing what it wrote before and
# flushing the disk; read from the shell's own clock so that no extra process is timed.
timed_run() {
    local folder=$1 mode=$2 command=$3 start end
    # The output pattern is left unquoted so that it globs.
    # shellcheck disable=SC2086
    rm -f "$folder"/${outputs[$command]}
    sync
    start=$EPOCHREALTIME
    "$command" "$folder" >/dev/null
    if [ "$mode" = synced ]; then sync -f "$folder"; fi
    end=$EPOCHREALTIME
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.6f\n", end - start }'
}

# Times zandrel-cli's command against the other tool's in the folder, in every mode, several rounds with
# the order of the pair alternating, runs the check after each run, and adds the seconds to
# seconds_of["command mode"].
measure_pair() {
    local folder=$1 zandrel=$2 other=$3 check=$4 round mode command
    for ((round = 0; round < rounds; round++)); do
        for mode in "${modes[@]}"; do
            local order=("$other" "$zandrel")
            ((round % 2 == 0)) || order=("$zandrel" "$other")
            for command in "${order[@]}"; do
                seconds_of["$command $mode"]+=" $(timed_run "$folder" "$mode" "$command")"
                "$check" "$folder"
            done
        done
    done
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }

# Prints one line per mode: both medians, the other tool's time over zandrel-cli's (how many times faster
# zandrel-cli is) and whether that reaches the least allowed.
report_pair() {
    local operation=$1 zandrel=$2 other=$3 other_name=$4 least=$5 mode
    for mode in "${modes[@]}"; do
        # Word splitting of the stored times is wanted here.
        # shellcheck disable=SC2086
        awk -v operation="$operation" -v mode="$mode" -v other_name="$other_name" -v least="$least" \
            -v zandrel="$(median ${seconds_of["$zandrel $mode"]})" \
            -v other="$(median ${seconds_of["$other $mode"]})" 'BEGIN {
            speedup = other / zandrel
            printf "  %-5s %-6s  zandrel-cli %7.3f s  %-9s %7.3f s  %-21s %6.2f  (target >= %s: %s)\n",
                operation, mode, zandrel, other_name, other, other_name "/zandrel-cli", speedup, least,
                (speedup >= least ? "met" : "NOT met") }'
    done
}

# Compares both splits and both merges on 1 GiB of random data in the folder; split_least is the least
# GNU split's time over zandrel-cli's may be (merges must simply be no slower than cat).
compare_in() {
    local folder=$1 label=$2 split_least=$3
    declare -A seconds_of=()
    head -c 1G /dev/urandom >"$folder/source.bin"
    measure_pair "$folder" zandrel_split gnu_split true
    rm -f "$folder"/gnu.*
    measure_pair "$folder" zandrel_merge cat_merge check_target
    rm -f "$folder"/source.* "$folder/target.bin"

    echo "$label: 1 GiB of random data, ${piece_blocks}K pieces, median of $rounds rounds;" \
        "warm = command alone, synced = command + sync -f"
    report_pair split zandrel_split gnu_split "GNU split" "$split_least"
    report_pair merge zandrel_merge cat_merge cat 1.00
}

# Runs compare_in on a loop-mounted XFS made with reflinks, if this can be done here.
compare_on_xfs() {
    if [ "$(id -u)" -ne 0 ] || ! command -v mkfs.xfs >/dev/null; then
        echo "xfs: needs root and mkfs.xfs; skipped"
        return
    fi
    truncate -s 4G "$work/xfs.img"
    mkfs.xfs -q -m reflink=1 "$work/xfs.img"
    mkdir -p "$mount_point"
    if mount -o loop "$work/xfs.img" "$mount_point" 2>/dev/null; then
        compare_in "$mount_point" "xfs, reflink=1, loop-mounted" 20
        umount "$mount_point"
    else
        echo "xfs: cannot mount a loop device here; skipped"
    fi
    rm -f "$work/xfs.img"
}

# Prints the peak memory (max RSS) in KiB of zandrel-cli run quietly with the arguments.
max_rss_kib() { { /usr/bin/time -f %M "$cli" --quiet "$@" >/dev/null; } 2>&1; }

# Prints zandrel-cli's peak memory (max RSS) splitting a 4 GiB sparse source and merging it back.
measure_memory() {
    local split_kib merge_kib
    truncate -s 4G "$work/source.bin"
    split_kib=$(max_rss_kib split --size "$piece_blocks" "$work/source.bin")
    merge_kib=$(max_rss_kib merge --target "$work/target.bin" "$work/source.000")
    check_target "$work"
    rm -f "$work"/source.* "$work/target.bin"
    awk -v split_kib="$split_kib" -v merge_kib="$merge_kib" 'BEGIN {
        peak = split_kib > merge_kib ? split_kib : merge_kib
        printf "peak memory (max RSS) of zandrel-cli on a 4 GiB sparse source: split %d KiB, merge %d KiB" \
            " (target < 8192 KiB: %s)\n",
            split_kib, merge_kib, (peak < 8192 ? "met" : "NOT met") }'
}

echo "zandrel-cli: $cli ($("$cli" --version))"
echo "$(split --version | head -1); $(nproc) cores; Linux $(uname -r)"
echo
compare_in "$work" "$(findmnt -n -o FSTYPE --target "$work") ($work)" 1.00
echo
compare_on_xfs
echo
measure_memory
