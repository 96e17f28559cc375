#!/usr/bin/env bash
# A file over 4 GiB split by the 32-bit zandrel-cli.exe merges back byte for byte with the 64-bit one,
# and the other way round. The source is sparse, with data only where 32-bit offsets and sizes would
# go wrong: at the start, across 2 GiB, across 4 GiB and at the end; a piece is over 2 GiB, so the
# second one starts and ends past what a 32-bit number holds. The pieces are written out in full:
# each crossing writes about 8.6 GB (pieces, then the joined file) and holds that much on the disk at
# its peak.
# Arguments: the 32-bit zandrel-cli.exe, the 64-bit zandrel-cli.exe (run with the 32-bit loader at
# $WINE or /usr/lib/wine/wine, and the 64-bit one at $WINE64 or /usr/lib/wine/wine64, in the prefix
# that WINEPREFIX names).
set -euo pipefail

cli32=$(realpath "$1")
cli64=$(realpath "$2")
wine32=${WINE:-/usr/lib/wine/wine}
wine64=${WINE64:-/usr/lib/wine/wine64}
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-large-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

gibibyte=$((1024 * 1024 * 1024))
length=$((4 * gibibyte + 1234567))
# 3,000,000 blocks of 1024 bytes: 3,072,000,000 bytes, over 2^31 and under 2^32.
pieceBlocks=3000000
pieceBytes=$((pieceBlocks * 1024))

# Writes 64 KiB of random bytes into the source at the offset.
place() {
    head -c 65536 /dev/urandom |
        dd of="$work/source.bin" bs=65536 seek="$1" oflag=seek_bytes conv=notrunc status=none ||
        fail "cannot write the source at offset $1"
}
truncate -s "$length" "$work/source.bin" || fail "cannot make the sparse source in $work"
place 0
place $((2 * gibibyte - 32768))
place $((4 * gibibyte - 32768))
place $((length - 65536))

cli32run() { (cd "$work" && "$wine32" "$cli32" --quiet --no-sync "$@") || fail "32-bit zandrel-cli.exe $* ended with status $?"; }
cli64run() { (cd "$work" && "$wine64" "$cli64" --quiet --no-sync "$@") || fail "64-bit zandrel-cli.exe $* ended with status $?"; }

# One crossing: the source split by the first program, the pieces checked by size, merged by the
# second program and compared with the source.
cross() {
    local from=$1 to=$2
    rm -f "$work"/source.0* "$work"/joined
    "${from}run" split --size "$pieceBlocks" source.bin
    [ "$(stat -c %s "$work/source.000")" -eq "$pieceBytes" ] || fail "$from wrote source.000 of the wrong size"
    [ "$(stat -c %s "$work/source.001")" -eq $((length - pieceBytes)) ] || fail "$from wrote source.001 of the wrong size"
    [ ! -e "$work/source.002" ] || fail "$from wrote a third piece"
    "${to}run" merge --target joined source.000
    rm -f "$work"/source.0*
    cmp "$work/source.bin" "$work/joined" || fail "$from split, $to merged: the result differs"
    rm -f "$work/joined"
    echo "$from split, $to merged $length bytes in pieces of $pieceBytes: identical"
}

cross cli32 cli64
cross cli64 cli32
