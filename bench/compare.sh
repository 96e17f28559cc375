#!/usr/bin/env bash
# Times zandrel-cli against GNU split and cat on the same 1 GiB file, on the work folder's file system
# and, when run as root, on a small loop-mounted XFS with reflinks; then measures zandrel-cli's peak
# memory on a 4 GiB source.
#
# Usage: bench/compare.sh [PATH-TO-ZANDREL-CLI]
#   ZANDREL_BENCH_DIR  work folder (default /work/bench-tmp; removed at the end)
#   ZANDREL_BENCH_ROUNDS  rounds per measurement (default 5)
set -euo pipefail

cli=$(realpath "${1:-$(dirname "$0")/../build/cli/zandrel-cli}")
work=${ZANDREL_BENCH_DIR:-/work/bench-tmp}
rounds=${ZANDREL_BENCH_ROUNDS:-5}
piece_blocks=1400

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

# Prints the seconds the command takes, read from the shell's own clock so that no extra process is timed.
time_seconds() {
    local start end
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.6f\n", end - start }'
}

median() { printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p"; }
seconds() { awk -v value="$1" 'BEGIN { printf "%.3f s", value }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v value="$1" -v limit="$2" -v sense="$3" 'BEGIN {
    met = sense == "max" ? value <= limit : value >= limit
    printf "target %s %s: %s", sense == "max" ? "<=" : ">=", limit, met ? "met" : "NOT met" }'; }

zandrel_split() { "$cli" --quiet split --size "$piece_blocks" "$1/source.bin"; }
gnu_split() { split -b "${piece_blocks}K" "$1/source.bin" "$1/gnu."; }
zandrel_merge() { "$cli" --quiet merge --target "$1/target.bin" "$1/source.000"; }
cat_merge() { cat "$1"/source.[0-9]* >"$1/target.bin"; }

# Runs one timed command of a pair after removing what either wrote and flushing the disk.
timed_run() {
    local folder=$1 outputs=$2 command=$3
    rm -f $outputs
    sync
    time_seconds "$command" "$folder"
}

# Times both splits and both merges in the folder, several rounds with the order of each pair
# alternating, and prints the medians and ratios; split_limit is the most (or, with "min", the least)
# that GNU split's time over zandrel-cli's may be.
compare_in() {
    local folder=$1 label=$2 split_sense=$3 split_limit=$4
    local zs=() gs=() zm=() cm=()
    head -c 1G /dev/urandom >"$folder/source.bin"
    local split_outputs="$folder/gnu.* $folder/source.[0-9]*" merge_outputs="$folder/target.bin"
    for ((round = 0; round < rounds; round++)); do
        if ((round % 2 == 0)); then
            gs+=("$(timed_run "$folder" "$split_outputs" gnu_split)")
            zs+=("$(timed_run "$folder" "$split_outputs" zandrel_split)")
        else
            zs+=("$(timed_run "$folder" "$split_outputs" zandrel_split)")
            gs+=("$(timed_run "$folder" "$folder/gnu.*" gnu_split)")
        fi
        rm -f "$folder"/gnu.*
        if ((round % 2 == 0)); then
            cm+=("$(timed_run "$folder" "$merge_outputs" cat_merge)")
            zm+=("$(timed_run "$folder" "$merge_outputs" zandrel_merge)")
        else
            zm+=("$(timed_run "$folder" "$merge_outputs" zandrel_merge)")
            cmp -s "$folder/source.bin" "$folder/target.bin" || { echo "compare.sh: merged file differs from the source" >&2; exit 1; }
            cm+=("$(timed_run "$folder" "$merge_outputs" cat_merge)")
        fi
        cmp -s "$folder/source.bin" "$folder/target.bin" || { echo "compare.sh: merged file differs from the source" >&2; exit 1; }
    done
    rm -f $split_outputs "$folder/source.bin" "$folder/target.bin"

    local zsm gsm zmm cmm
    zsm=$(median "${zs[@]}"); gsm=$(median "${gs[@]}")
    zmm=$(median "${zm[@]}"); cmm=$(median "${cm[@]}")
    echo "$label: 1 GiB of random data, ${piece_blocks}K pieces, median of $rounds rounds"
    printf '  split  zandrel-cli %s  GNU split -b %sK %s  zandrel-cli/GNU %s, GNU/zandrel-cli %s (%s)\n' \
        "$(seconds "$zsm")" "$piece_blocks" "$(seconds "$gsm")" "$(ratio "$zsm" "$gsm")" "$(ratio "$gsm" "$zsm")" \
        "$(verdict "$(ratio "$gsm" "$zsm")" "$split_limit" "$split_sense") for GNU/zandrel-cli"
    printf '  merge  zandrel-cli %s  cat %s  zandrel-cli/cat %s (%s)\n' \
        "$(seconds "$zmm")" "$(seconds "$cmm")" "$(ratio "$zmm" "$cmm")" "$(verdict "$(ratio "$zmm" "$cmm")" 1.00 max)"
}

echo "zandrel-cli: $cli ($("$cli" --version)); $(split --version | head -1); $(nproc) cores"
echo

compare_in "$work" "$(findmnt -n -o FSTYPE --target "$work") ($work)" min 1.00
echo

if [ "$(id -u)" -eq 0 ] && command -v mkfs.xfs >/dev/null; then
    truncate -s 4G "$work/xfs.img"
    mkfs.xfs -q -m reflink=1 "$work/xfs.img"
    mkdir -p "$mount_point"
    if mount -o loop "$work/xfs.img" "$mount_point" 2>/dev/null; then
        compare_in "$mount_point" "xfs, reflink=1, loop-mounted" min 20
        umount "$mount_point"
    else
        echo "xfs: cannot mount a loop device here; skipped"
    fi
    rm -f "$work/xfs.img"
else
    echo "xfs: needs root and mkfs.xfs; skipped"
fi
echo

# Peak memory: a 4 GiB sparse source, split and merged back.
truncate -s 4G "$work/source.bin"
split_kib=$(/usr/bin/time -f %M "$cli" --quiet split --size "$piece_blocks" "$work/source.bin" 2>&1 >/dev/null)
merge_kib=$(/usr/bin/time -f %M "$cli" --quiet merge --target "$work/target.bin" "$work/source.000" 2>&1 >/dev/null)
cmp -s "$work/source.bin" "$work/target.bin" || { echo "compare.sh: merged 4 GiB file differs from the source" >&2; exit 1; }
echo "peak memory (max RSS) of zandrel-cli on a 4 GiB sparse source: split ${split_kib} KiB, merge ${merge_kib} KiB" \
    "($(verdict "$(( split_kib > merge_kib ? split_kib : merge_kib ))" 8192 max) KiB)"
