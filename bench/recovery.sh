#!/usr/bin/env bash
# Times the engine's recovery sets against Debian's par2 on the pieces of one file: making a set with
# 10% recovery data (`par2 create -r10`, the same 2000 slices by default), and the repair of one lost
# piece (`par2 repair`); `zandrel-cli split --recovery 10` against the split alone; then, as root, makes
# the set for a larger file inside a 256 MiB memory cgroup.
# Each cell shows the median of the rounds and the ratio of ours over par2's (below 1: ours is faster).
#
# Usage: bench/recovery.sh [BUILD-DIR]
#   ZANDREL_BENCH_DIR     work folder (default /work/bench-recovery; removed at the end)
#   ZANDREL_BENCH_ROUNDS  rounds per cell (default 3)
#   ZANDREL_BENCH_SIZE_MIB     the file split into pieces (default 1024)
#   ZANDREL_BENCH_CGROUP_MIB   the file of the memory cell (default 4096; 0 to skip)
set -euo pipefail
export LC_ALL=C
build=$(realpath "${1:-$(dirname "$0")/../build}")
bench_dir=$(realpath "$(dirname "$0")")
work=${ZANDREL_BENCH_DIR:-/work/bench-recovery}
rounds=${ZANDREL_BENCH_ROUNDS:-3}
size=${ZANDREL_BENCH_SIZE_MIB:-1024}
cgroup_size=${ZANDREL_BENCH_CGROUP_MIB:-4096}
command -v par2 >/dev/null || { echo "recovery.sh: par2 is missing (scripts/install-dependencies.sh)" >&2; exit 1; }

mkdir -p "$work"
work=$(realpath "$work")
cgroup_dir=
cleanup() {
    if [ -n "$cgroup_dir" ] && [ -d "$cgroup_dir" ]; then rmdir "$cgroup_dir" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
g++ -O2 -std=c++20 -I"$bench_dir/.." -o "$work/recovery" "$bench_dir/recovery.cpp" \
    "$build/engine/recovery/libzandrel_recovery.a" "$build/engine/libzandrel_engine.a" -ldl

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

mkdir "$work/series"
cd "$work/series"
head -c $((size << 20)) /dev/urandom > source
split -b $(((size << 20) / 20 + 1)) -d -a 3 source piece.
rm source
pieces=(piece.*)

ours_create=() par2_create=() ours_repair=() par2_repair=()
for ((round = 0; round < rounds; round++)); do
    rm -f ./*.par2
    ours_create+=("$(seconds "$work/recovery" create ours 10 128 "${pieces[@]}")")
    par2_create+=("$(seconds par2 create -q -q -r10 theirs.par2 "${pieces[@]}")")
    cp piece.007 "$work/kept"
    rm piece.007
    ours_repair+=("$(seconds "$work/recovery" repair ours.par2 128)")
    cmp piece.007 "$work/kept"
    rm piece.007
    par2_repair+=("$(seconds par2 repair -q -q theirs.par2)")
    cmp piece.007 "$work/kept"
    rm -f piece.007.1 ./*.1
done
report() {
    local ours theirs
    ours=$(printf '%s\n' "${@:3:$rounds}" | median)
    theirs=$(printf '%s\n' "${@:$((3 + rounds)):$rounds}" | median)
    printf '%-34s ours %8.2f s   %-18s %8.2f s   ratio %.2f\n' "$1" "$ours" "$2" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
}
report "${size} MiB in ${#pieces[@]} pieces, 10%" "par2 create -r10" "${ours_create[@]}" "${par2_create[@]}"
report "repair of one lost piece" "par2 repair" "${ours_repair[@]}" "${par2_repair[@]}"

if [ -x "$build/cli/zandrel-cli" ]; then
    cd "$work" && rm -rf series && mkdir series && cd series
    head -c $((size << 20)) /dev/urandom > source
    plain=() with=()
    for ((round = 0; round < rounds; round++)); do
        plain+=("$(seconds "$build/cli/zandrel-cli" split -q --no-sync --pieces 20 source)")
        rm -f source.0* source.par2 source.vol*
        with+=("$(seconds "$build/cli/zandrel-cli" split -q --no-sync --pieces 20 --recovery 10 source)")
        rm -f source.0* source.par2 source.vol*
    done
    report "zandrel-cli split, 20 pieces, 10%" "split alone" "${with[@]}" "${plain[@]}"
fi

if [ "$cgroup_size" -gt 0 ] && [ "$(id -u)" -eq 0 ] && [ -w /sys/fs/cgroup ]; then
    cd "$work" && rm -rf series && mkdir series && cd series
    head -c $((cgroup_size << 20)) /dev/urandom > source
    split -b $(((cgroup_size << 20) / 20 + 1)) -d -a 3 source piece.
    rm source
    cgroup_dir=/sys/fs/cgroup/zandrel-recovery-bench-$$
    mkdir "$cgroup_dir"
    echo $((256 << 20)) > "$cgroup_dir/memory.max"
    echo 0 > "$cgroup_dir/memory.swap.max" 2>/dev/null || true
    sync
    echo 3 > /proc/sys/vm/drop_caches
    start=$(date +%s.%N)
    sh -c "echo \$\$ > '$cgroup_dir/cgroup.procs' && exec /usr/bin/time -f %M -o '$work/peak' '$work/recovery' create ours 10 128 piece.*"
    end=$(date +%s.%N)
    par2 verify -q -q ours.par2
    printf '%-34s %8.2f s, peak resident memory %d MiB, par2 verify accepts the set\n' \
        "${cgroup_size} MiB, 10%, in 256 MiB" "$(echo "$end - $start" | bc)" $(($(tail -1 "$work/peak") >> 10))
fi
