#!/usr/bin/env bash
# Times zandrel-cli against the tools a user would otherwise take (GNU split, cat, cp) and against a floor
# program that makes only the unavoidable calls, cell by cell: large and small pieces, warm and cold
# page cache, on the work folder's file system and, when run as root, on loop-mounted XFS and Btrfs
# with reflinks; 1 GiB and 4 GiB with the page cache emptied before each run, also inside a memory
# cgroup of 256 MiB; checked splits and merges against one `openssl dgst -sha256` pass over the file;
# the check of a series (`zandrel-cli verify`) against `sha256sum -c` and `openssl dgst`; a split with 10%
# recovery data against `par2 create -r10` and the split alone, and the repair of a lost piece against
# `par2 repair` (bench/recovery.sh has the engine's own cells); then measures zandrel-cli's peak memory on a 4 GiB source.
#
# Two ways of timing, each against its fair peer:
#   no-sync   zandrel-cli --no-sync      against the peer alone
#   durable   zandrel-cli (success only once on the disk) against the peer followed by `sync -f`
# Pairs run alternately, several rounds; each cell shows medians with min and max, and the ratio
# zandrel-cli's median over the peer's (below 1 means zandrel-cli is faster).
#
# Usage: bench/compare.sh [PATH-TO-ZANDREL-CLI]
#   ZANDREL_BENCH_DIR     work folder (default /work/bench-tmp; removed at the end)
#   ZANDREL_BENCH_ROUNDS  rounds per cell (default 5)
#   ZANDREL_BENCH_CELLS   which groups of cells to run, separated by spaces or commas (default all):
#                         warm (the work folder's file system), loop (XFS and Btrfs), cold (1 GiB and
#                         4 GiB, cold page cache), cgroup (the same inside a 256 MiB memory cgroup; root),
#                         checksum (checked split and merge against openssl dgst), verify (the check of
#                         a series against sha256sum -c and openssl dgst), recovery (a split with a
#                         recovery set and a repair against par2), memory (peak RSS), reads
#                         (the bytes the disk read for a cold split and merge in the memory cgroup; root)
set -euo pipefail
shopt -s inherit_errexit
export LC_ALL=C

cli=$(realpath "${1:-$(dirname "$0")/../build/cli/zandrel-cli}")
work=${ZANDREL_BENCH_DIR:-/work/bench-tmp}
rounds=${ZANDREL_BENCH_ROUNDS:-5}
cells=" $(echo "${ZANDREL_BENCH_CELLS:-warm loop cold cgroup checksum verify recovery memory reads}" | tr ',' ' ') "
bench_dir=$(realpath "$(dirname "$0")")

[ -x "$cli" ] || { echo "compare.sh: no zandrel-cli at $cli; build it first" >&2; exit 1; }
is_root=false
[ "$(id -u)" -eq 0 ] && is_root=true
if [ ! -x /usr/bin/time ] && $is_root; then apt-get install -y -qq time >/dev/null; fi
for package in xfsprogs btrfs-progs; do
    if $is_root && ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
        apt-get install -y -qq "$package" >/dev/null 2>&1 || true
    fi
done

mkdir -p "$work"
work=$(realpath "$work")
mount_point="$work/mnt"
cgroup_dir=
cleanup() {
    if mountpoint -q "$mount_point" 2>/dev/null; then umount "$mount_point"; fi
    if [ -n "$cgroup_dir" ] && [ -d "$cgroup_dir" ]; then rmdir "$cgroup_dir" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
g++ -O2 -std=c++20 -o "$work/floor" "$bench_dir/floor.cpp"

# The source is named "source", without a dot, so that every piece is "source.<counter>" and a glob
# in byte order lists them in counter order. Each command takes the folder; blocks is the piece size.
blocks=1400
zandrel_split_nosync() { "$cli" --quiet --no-sync split --size "$blocks" "$1/source"; }
zandrel_split_durable() { "$cli" --quiet split --size "$blocks" "$1/source"; }
gnu_split() { split -a 5 -b "${blocks}K" "$1/source" "$1/gnu."; }
gnu_split_durable() { gnu_split "$1"; sync -f "$1"; }
floor_split() { "$work/floor" "$1/source" $((blocks * 1024)) "$1/floor."; }
floor_split_durable() { floor_split "$1"; sync -f "$1"; }
cp_whole() { cp "$1/source" "$1/copy"; }
zandrel_merge_nosync() { "$cli" --quiet --no-sync merge --target "$1/target" "$1/source.000"; }
zandrel_merge_durable() { "$cli" --quiet merge --target "$1/target" "$1/source.000"; }
cat_merge() { cat "$1"/source.* >"$1/target"; }
cat_merge_durable() { cat_merge "$1"; sync -f "$1"; }
zandrel_split_nosync_then_sync() { zandrel_split_nosync "$1"; sync -f "$1"; }
zandrel_merge_nosync_then_sync() { zandrel_merge_nosync "$1"; sync -f "$1"; }
zandrel_split_checksum() { "$cli" --quiet --no-sync split --checksum --size "$blocks" "$1/source"; }
zandrel_merge_checked() { "$cli" --quiet --no-sync merge --target "$1/target" "$1/source.000"; }
openssl_digest() { openssl dgst -sha256 "$1/source"; }
zandrel_verify() { "$cli" --quiet verify "$1/source.000"; }
# sha256sum -c reads every listed piece and the whole file, which it finds beside them.
sha256sum_check() { (cd "$1" && sha256sum --quiet -c source.sha256); }
openssl_pieces_digest() { openssl dgst -sha256 "$1"/source.[0-9][0-9][0-9]; }
# A split into 20 pieces with 10% recovery data; par2 makes the same share for a copy of the pieces cut by
# GNU split (piece.*), 2000 slices for both; the repairs rebuild piece 7 of each series.
zandrel_split_recovery() { "$cli" --quiet --no-sync split --pieces 20 --recovery 10 "$1/source"; }
zandrel_split_pieces() { "$cli" --quiet --no-sync split --pieces 20 "$1/source"; }
par2_create() { par2 create -q -q -r10 "$1/theirs.par2" "$1"/piece.[0-9][0-9][0-9]; }
# Exit status 3 is the repair's success: pieces were rebuilt.
zandrel_repair() { "$cli" --quiet repair "$1/source.000" 2>/dev/null || [ $? = 3 ]; }
par2_repair() { par2 repair -q -q "$1/theirs.par2"; }
# The same commands run inside the memory cgroup (its name in cgroup_dir), which the subshell joins.
in_cgroup() { (echo "$BASHPID" >"$cgroup_dir/cgroup.procs" && "$@"); }
cg_zandrel_split_durable() { in_cgroup zandrel_split_durable "$1"; }
cg_zandrel_split_nosync_then_sync() { in_cgroup zandrel_split_nosync_then_sync "$1"; }
cg_gnu_split_durable() { in_cgroup gnu_split_durable "$1"; }
cg_zandrel_merge_durable() { in_cgroup zandrel_merge_durable "$1"; }
cg_zandrel_merge_nosync_then_sync() { in_cgroup zandrel_merge_nosync_then_sync "$1"; }
cg_cat_merge_durable() { in_cgroup cat_merge_durable "$1"; }

# Removes what a command wrote in the folder before it runs again.
clear_outputs() {
    local folder=$1 command=$2
    case ${command#cg_} in
    zandrel_split*) find "$folder" -maxdepth 1 -name 'source.*' -delete ;;
    gnu_split*) find "$folder" -maxdepth 1 -name 'gnu.*' -delete ;;
    floor_split*) find "$folder" -maxdepth 1 -name 'floor.*' -delete ;;
    cp_whole) rm -f "$folder/copy" ;;
    openssl_digest | zandrel_verify | sha256sum_check | openssl_pieces_digest) ;;
    par2_create) find "$folder" -maxdepth 1 -name 'theirs*.par2' -delete ;;
    zandrel_repair) rm -f "$folder/source.007" ;;
    par2_repair) find "$folder" -maxdepth 1 \( -name 'piece.007*' -o -name 'theirs*.par2.1' \) -delete ;;
    *) rm -f "$folder/target" ;;
    esac
}

# Checks that a merge gave back the source byte for byte.
check_outputs() {
    local folder=$1 command=$2
    case $command in
    *merge*) cmp -s "$folder/source" "$folder/target" || { echo "compare.sh: $command in $folder: target differs" >&2; exit 1; } ;;
    zandrel_repair) cmp -s "$folder/source.007" "$folder/kept.source.007" || { echo "compare.sh: $command: piece differs" >&2; exit 1; } ;;
    par2_repair) cmp -s "$folder/piece.007" "$folder/kept.piece.007" || { echo "compare.sh: $command: piece differs" >&2; exit 1; } ;;
    esac
}

# Prints the seconds one run of the command takes, after removing what it wrote before and flushing
# the disk (and emptying the page cache when cold), read from the shell's own clock.
timed_run() {
    local folder=$1 command=$2 cache=$3 start end
    clear_outputs "$folder" "$command"
    sync
    if [ "$cache" = cold ]; then echo 3 >/proc/sys/vm/drop_caches; fi
    start=$EPOCHREALTIME
    "$command" "$folder" >/dev/null
    end=$EPOCHREALTIME
    check_outputs "$folder" "$command"
    awk -v start="$start" -v end="$end" 'BEGIN { printf "%.6f\n", end - start }'
}

# Tells whether the group of cells is to run.
has_cells() { [[ $cells == *" $1 "* ]]; }

# Prints "median min max" of the numbers.
summary() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s\n", v[int((NR + 1) / 2)], v[1], v[NR] }'; }

# Times the pair, alternating which runs first, and prints one line of the table with the target
# ratio it must meet (zandrel-cli over the peer, at most; none where empty).
cell() {
    local folder=$1 label=$2 zandrel=$3 peer=$4 peer_name=$5 cache=$6 most=$7 round
    local zandrel_times=() peer_times=()
    for ((round = 0; round < rounds; round++)); do
        if ((round % 2 == 0)); then
            peer_times+=("$(timed_run "$folder" "$peer" "$cache")")
            zandrel_times+=("$(timed_run "$folder" "$zandrel" "$cache")")
        else
            zandrel_times+=("$(timed_run "$folder" "$zandrel" "$cache")")
            peer_times+=("$(timed_run "$folder" "$peer" "$cache")")
        fi
    done
    # shellcheck disable=SC2046
    awk -v label="$label" -v peer_name="$peer_name" -v most="$most" \
        -v z="$(summary "${zandrel_times[@]}")" -v p="$(summary "${peer_times[@]}")" 'BEGIN {
        split(z, zs, " "); split(p, ps, " "); ratio = zs[1] / ps[1]
        target = most == "" ? "-" : sprintf("<= %s %s", most, (ratio <= most ? "met" : "NOT met"))
        printf "| %s | %.3f (%.3f-%.3f) | %s %.3f (%.3f-%.3f) | %.2f | %s |\n", label, zs[1], zs[2], zs[3],
            peer_name, ps[1], ps[2], ps[3], ratio, target }'
}

# The cells of one file system: large and small pieces, both ways of timing; on a file system with
# reflinks, the floor program too.
cells_in() {
    local folder=$1 fs=$2 reflinks=$3 size pieces
    for size in "1G:1400" "50M:7"; do
        blocks=${size#*:}
        head -c "${size%:*}" /dev/urandom >"$folder/source"
        pieces="${size%:*}B into ${blocks}K pieces"
        cell "$folder" "$fs, split $pieces, no-sync" zandrel_split_nosync gnu_split "GNU split" warm 1.00
        cell "$folder" "$fs, split $pieces, durable" zandrel_split_durable gnu_split_durable "GNU split + sync" warm 1.00
        if $reflinks; then
            cell "$folder" "$fs, split $pieces, no-sync" zandrel_split_nosync floor_split "floor" warm 1.10
            cell "$folder" "$fs, split $pieces, durable" zandrel_split_durable floor_split_durable "floor + sync" warm 1.10
            # Where whole blocks can be shared, a split needs no copying at all.
            if [ "$blocks" -ge 1024 ]; then
                cell "$folder" "$fs, split $pieces, durable" zandrel_split_durable gnu_split_durable "GNU split + sync" warm 0.05
            fi
        fi
        clear_outputs "$folder" gnu_split
        clear_outputs "$folder" floor_split
        zandrel_split_nosync "$folder"
        cell "$folder" "$fs, merge $pieces, no-sync" zandrel_merge_nosync cat_merge "cat" warm 1.00
        cell "$folder" "$fs, merge $pieces, durable" zandrel_merge_durable cat_merge_durable "cat + sync" warm 1.00
        clear_outputs "$folder" zandrel_split
        clear_outputs "$folder" cat_merge
    done
    if ! $reflinks; then
        blocks=1400
        head -c 1G /dev/urandom >"$folder/source"
        cell "$folder" "$fs, split 1GB into 1400K pieces, cold cache, no-sync" zandrel_split_nosync gnu_split "GNU split" cold 1.00
        cell "$folder" "$fs, split 1GB into 1400K pieces vs copying it whole, no-sync" zandrel_split_nosync cp_whole "cp" warm 1.00
        clear_outputs "$folder" zandrel_split
        clear_outputs "$folder" gnu_split
    fi
    rm -f "$folder"/source "$folder"/copy "$folder"/target
}

# The cells with the page cache emptied before every run: split and merge of 1 GiB and 4 GiB, durable
# and --no-sync followed by `sync -f`; with the prefix cg_, each run inside the memory cgroup.
cold_cells_in() {
    local folder=$1 fs=$2 prefix=$3 where=$4 size
    blocks=1400
    for size in 1G 4G; do
        head -c "$size" /dev/urandom >"$folder/source"
        cell "$folder" "$fs, split ${size}B into 1400K pieces, cold cache$where, durable" \
            "${prefix}zandrel_split_durable" "${prefix}gnu_split_durable" "GNU split + sync" cold 1.00
        cell "$folder" "$fs, split ${size}B into 1400K pieces, cold cache$where, no-sync then sync" \
            "${prefix}zandrel_split_nosync_then_sync" "${prefix}gnu_split_durable" "GNU split + sync" cold 1.00
        clear_outputs "$folder" gnu_split
        zandrel_split_nosync "$folder"
        cell "$folder" "$fs, merge ${size}B of 1400K pieces, cold cache$where, durable" \
            "${prefix}zandrel_merge_durable" "${prefix}cat_merge_durable" "cat + sync" cold 1.00
        cell "$folder" "$fs, merge ${size}B of 1400K pieces, cold cache$where, no-sync then sync" \
            "${prefix}zandrel_merge_nosync_then_sync" "${prefix}cat_merge_durable" "cat + sync" cold 1.00
        clear_outputs "$folder" zandrel_split
        clear_outputs "$folder" cat_merge
    done
    rm -f "$folder/source"
}

# Makes the memory cgroup of 256 MiB that the cg_ commands join (cgroup v1 or v2); fails where it
# cannot be made here.
make_cgroup() {
    $is_root || return 1
    if [ -d /sys/fs/cgroup/memory ]; then
        cgroup_dir=/sys/fs/cgroup/memory/zandrel-bench-$$
        mkdir "$cgroup_dir" || return 1
        echo $((256 << 20)) >"$cgroup_dir/memory.limit_in_bytes" || return 1
        return 0
    fi
    [ -f /sys/fs/cgroup/cgroup.controllers ] || return 1
    cgroup_dir=/sys/fs/cgroup/zandrel-bench-$$
    mkdir "$cgroup_dir" || return 1
    echo $((256 << 20)) >"$cgroup_dir/memory.max" || return 1
}

# The checked runs, warm, against one pass of `openssl dgst -sha256` over the same file: each byte is
# hashed twice, once for its piece and once for the whole file.
checksum_cells_in() {
    local folder=$1 fs=$2
    blocks=1400
    head -c 1G /dev/urandom >"$folder/source"
    cell "$folder" "$fs, split 1GB into 1400K pieces with --checksum, no-sync" \
        zandrel_split_checksum openssl_digest "openssl dgst" warm 1.20
    zandrel_split_checksum "$folder"
    cell "$folder" "$fs, checked merge of 1GB of 1400K pieces, no-sync" \
        zandrel_merge_checked openssl_digest "openssl dgst" warm 1.20
    clear_outputs "$folder" zandrel_split
    clear_outputs "$folder" cat_merge
    rm -f "$folder/source"
}

# The check of a series of 1 GiB with its checksum file, warm: zandrel-cli reads each piece once and
# hashes it for its own digest and the whole file's on two threads; sha256sum -c reads the pieces and
# then the whole file; openssl dgst makes one pass over the pieces, the least any check can read.
verify_cells_in() {
    local folder=$1 fs=$2
    blocks=1400
    head -c 1G /dev/urandom >"$folder/source"
    zandrel_split_checksum "$folder"
    cell "$folder" "$fs, verify 1GB of 1400K pieces" zandrel_verify sha256sum_check "sha256sum -c" warm 1.00
    cell "$folder" "$fs, verify 1GB of 1400K pieces" zandrel_verify openssl_pieces_digest "openssl dgst" warm 1.20
    clear_outputs "$folder" zandrel_split
    rm -f "$folder/source"
}

# A split of 1 GiB into 20 pieces with 10% recovery data against `par2 create -r10` of the same pieces
# and against the split alone, warm; then the repair of one lost piece (51 MiB) against `par2 repair`.
recovery_cells_in() {
    local folder=$1 fs=$2
    if ! command -v par2 >/dev/null; then
        echo "| recovery: needs par2 (scripts/install-dependencies.sh); skipped | | | | |"
        return
    fi
    head -c 1G /dev/urandom >"$folder/source"
    split -b $(((1 << 30) / 20 + 1)) -d -a 3 "$folder/source" "$folder/piece."
    cell "$folder" "$fs, split 1GB into 20 pieces with 10% recovery, no-sync" \
        zandrel_split_recovery par2_create "par2 create -r10" warm 0.50
    cell "$folder" "$fs, split 1GB into 20 pieces with 10% recovery, no-sync" \
        zandrel_split_recovery zandrel_split_pieces "the split alone" warm ""
    clear_outputs "$folder" zandrel_split_recovery
    zandrel_split_recovery "$folder" >/dev/null
    clear_outputs "$folder" par2_create
    par2_create "$folder" >/dev/null
    cp "$folder/source.007" "$folder/kept.source.007"
    cp "$folder/piece.007" "$folder/kept.piece.007"
    cell "$folder" "$fs, repair of one lost piece of 1GB in 20, 10%" zandrel_repair par2_repair "par2 repair" warm ""
    find "$folder" -maxdepth 1 \( -name 'source*' -o -name 'piece.*' -o -name 'theirs*' -o -name 'kept.*' \) -delete
}

# Prints the space the file system holds in use, in KiB, once what was written is on the disk.
used_kib() { sync -f "$1" && df --output=used -k "$1" | tail -1 | tr -d ' '; }

# Shows, with df, that a checked split of 1 GiB still shares the source's extents: the space in use
# grows by far less than the pieces' size.
shared_extents_check() {
    local folder=$1 fs=$2 before after
    blocks=1400
    head -c 1G /dev/urandom >"$folder/source"
    before=$(used_kib "$folder")
    zandrel_split_checksum "$folder"
    after=$(used_kib "$folder")
    awk -v fs="$fs" -v before="$before" -v after="$after" 'BEGIN {
        grown = (after - before) / 1024
        printf "| %s, split 1GB with --checksum: df used %d KiB before, %d KiB after | grew %.1f MiB | | | <= 64 MiB %s |\n",
            fs, before, after, grown, (grown <= 64 ? "met" : "NOT met") }'
    clear_outputs "$folder" zandrel_split
    rm -f "$folder/source"
}

# Runs the cells on a loop-mounted file system made by the command, if this can be done here.
cells_on_loop() {
    local fs=$1 mkfs=$2
    if ! $is_root || ! command -v "${mkfs%% *}" >/dev/null; then
        echo "| $fs: needs root and ${mkfs%% *}; skipped | | | | |"
        return
    fi
    truncate -s 4G "$work/loop.img"
    $mkfs "$work/loop.img" >/dev/null
    mkdir -p "$mount_point"
    if mount -o loop "$work/loop.img" "$mount_point" 2>/dev/null; then
        if has_cells loop; then cells_in "$mount_point" "$fs" true; fi
        if has_cells checksum; then shared_extents_check "$mount_point" "$fs"; fi
        umount "$mount_point"
    else
        echo "| $fs: cannot mount a loop device here; skipped | | | | |"
    fi
    rm -f "$work/loop.img"
}

# Prints the peak memory (max RSS) in KiB of zandrel-cli run quietly with the arguments.
max_rss_kib() { { /usr/bin/time -f %M "$cli" --quiet "$@" >/dev/null; } 2>&1; }

# Prints zandrel-cli's peak memory (max RSS) splitting a 4 GiB sparse source and merging it back.
measure_memory() {
    local split_kib merge_kib
    truncate -s 4G "$work/source"
    split_kib=$(max_rss_kib split --size 1400 "$work/source")
    merge_kib=$(max_rss_kib merge --target "$work/target" "$work/source.000")
    cmp -s "$work/source" "$work/target" || { echo "compare.sh: merged 4 GiB file differs" >&2; exit 1; }
    find "$work" -maxdepth 1 -name 'source*' -delete
    rm -f "$work/target"
    awk -v split_kib="$split_kib" -v merge_kib="$merge_kib" 'BEGIN {
        peak = split_kib > merge_kib ? split_kib : merge_kib
        printf "peak memory (max RSS) of zandrel-cli on a 4 GiB sparse source: split %d KiB, merge %d KiB" \
            " (target < 4096 KiB: %s)\n", split_kib, merge_kib, (peak < 4096 ? "met" : "NOT met") }'
}

# Prints the bytes the disk read for a cold split of 1 GiB and a cold merge of its pieces, each inside
# the memory cgroup (the kernel's count of the process's file system inputs, in blocks of 512 bytes),
# against the target of each byte read about once (1.25 times the source at most). The engine's tests
# check the decisions that keep it so; the count itself depends on the machine's load and lives here.
measure_reads() {
    local split_blocks merge_blocks source_bytes=$((1 << 30))
    head -c "$source_bytes" /dev/urandom >"$work/source"
    sync -f "$work/source"
    echo 3 >/proc/sys/vm/drop_caches
    split_blocks=$({ in_cgroup /usr/bin/time -f %I "$cli" --quiet split --size 1400 "$work/source" >/dev/null; } 2>&1)
    sync -f "$work/source"
    echo 3 >/proc/sys/vm/drop_caches
    merge_blocks=$({ in_cgroup /usr/bin/time -f %I "$cli" --quiet merge --target "$work/target" "$work/source.000" \
        >/dev/null; } 2>&1)
    cmp -s "$work/source" "$work/target" || { echo "compare.sh: merged 1 GiB file differs" >&2; exit 1; }
    find "$work" -maxdepth 1 -name 'source*' -delete
    rm -f "$work/target"
    awk -v split_blocks="$split_blocks" -v merge_blocks="$merge_blocks" -v source="$source_bytes" 'BEGIN {
        split_ratio = split_blocks * 512 / source; merge_ratio = merge_blocks * 512 / source
        printf "bytes the disk read, cold, in a 256 MiB memory cgroup, for 1 GiB: split %.2f, merge %.2f times" \
            " the source (target <= 1.25: %s)\n", split_ratio, merge_ratio,
            (split_ratio <= 1.25 && merge_ratio <= 1.25 ? "met" : "NOT met") }'
}

echo "zandrel-cli: $cli ($("$cli" --version))"
echo "$(split --version | head -1); $(nproc) cores; Linux $(uname -r); median (min-max) of $rounds rounds, seconds"
echo
echo "| Cell | zandrel-cli | Peer | Ratio | Target |"
echo "|---|---|---|---|---|"
work_fs=$(findmnt -n -o FSTYPE --target "$work")
mkdir -p "$work/plain"
if has_cells warm; then cells_in "$work/plain" "$work_fs" false; fi
if has_cells cold; then cold_cells_in "$work/plain" "$work_fs" "" ""; fi
if has_cells cgroup; then
    if make_cgroup; then
        cold_cells_in "$work/plain" "$work_fs" cg_ " in a 256 MiB memory cgroup"
    else
        echo "| memory cgroup: needs root and a cgroup memory controller; skipped | | | | |"
    fi
fi
if has_cells checksum; then checksum_cells_in "$work/plain" "$work_fs"; fi
if has_cells verify; then verify_cells_in "$work/plain" "$work_fs"; fi
if has_cells recovery; then recovery_cells_in "$work/plain" "$work_fs"; fi
if has_cells loop || has_cells checksum; then
    cells_on_loop "XFS (reflink=1)" "mkfs.xfs -q -m reflink=1"
    cells_on_loop "Btrfs" "mkfs.btrfs -q"
fi
if has_cells memory; then
    echo
    measure_memory
fi
if has_cells reads; then
    echo
    if [ -n "$cgroup_dir" ] || make_cgroup; then measure_reads; else echo "bytes read: needs root and a cgroup memory controller; skipped"; fi
fi
