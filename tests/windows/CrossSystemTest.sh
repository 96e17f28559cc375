#!/usr/bin/env bash
# A series split by one system's zandrel-cli merges back byte for byte with the other's: Linux to
# Windows and Windows to Linux, for a few large pieces and for every name up to ".999".
# Arguments: the Linux zandrel-cli, the Windows zandrel-cli.exe (run with wine64 as $WINE64 or at
# /usr/lib/wine/wine64, in the prefix that WINEPREFIX names).
set -euo pipefail

linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
wine64=${WINE64:-/usr/lib/wine/wine64}
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-cross-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

linux() { (cd "$work" && "$linux_cli" --quiet "$@") || fail "zandrel-cli $* ended with status $?"; }
windows() { (cd "$work" && "$wine64" "$windows_cli" --quiet "$@") || fail "zandrel-cli.exe $* ended with status $?"; }

# One crossing: the source of the length, split by the first system in pieces of the size, merged by
# the second; the pieces are expected up to the last counter given.
cross() {
    local from=$1 to=$2 length=$3 size=$4 last=$5
    rm -f "$work"/source.* "$work"/joined
    head -c "$length" /dev/urandom >"$work/source.bin"
    "$from" split --size "$size" source.bin
    [ -f "$work/source.$last" ] || fail "$from did not write source.$last"
    "$to" merge --target joined source.000
    cmp "$work/source.bin" "$work/joined" || fail "$from split, $to merged: the result differs"
    echo "$from split, $to merged $length bytes in pieces up to .$last: identical"
}

cross linux windows $((5 * 1024 * 1024 + 123)) 1000 005
cross windows linux $((5 * 1024 * 1024 + 123)) 1000 005
cross linux windows $((1000 * 1024)) 1 999
cross windows linux $((1000 * 1024)) 1 999
