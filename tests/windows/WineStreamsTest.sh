#!/usr/bin/env bash
# zandrel-cli.exe with standard streams that a Linux shell gives it under Wine: standard input from a
# redirected file and from a pipe is cut into pieces that join back, a join appended to a piece of its
# own series is refused, the piece untouched, and a join onto a terminal (a console to the program) is
# refused as a usage error.
# Arguments: the Windows zandrel-cli.exe (run with wine64 as $WINE64 or at /usr/lib/wine/wine64, in the
# prefix that WINEPREFIX names).
set -euo pipefail

windows_cli=$(realpath "$1")
wine64=${WINE64:-/usr/lib/wine/wine64}
# No dot in the folder: a piece name is cut at the first "." of the whole path.
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-streams-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

head -c 3000 /dev/urandom >source.bin

"$wine64" "$windows_cli" --quiet --no-sync split --size 1 --name redirected - <source.bin ||
    fail "a split of a redirected file ended with status $?"
cat redirected.000 redirected.001 redirected.002 | cmp - source.bin || fail "the pieces of the redirected file differ"
echo "standard input from a file: split and identical"

cat source.bin | "$wine64" "$windows_cli" --quiet --no-sync split --size 1 --name piped - ||
    fail "a split of a pipe ended with status $?"
cat piped.000 piped.001 piped.002 | cmp - source.bin || fail "the pieces of the pipe differ"
echo "standard input from a pipe: split and identical"

cp piped.002 kept.002
status=0
"$wine64" "$windows_cli" --quiet --no-sync merge --target - piped.000 >>piped.002 2>/dev/null || status=$?
[ "$status" = 1 ] || fail "a join appended to its own last piece ended with status $status, not 1"
cmp piped.002 kept.002 || fail "a join appended to its own last piece changed the piece"
echo "a join appended to a piece of its series: refused, the piece untouched"

# script gives the program a terminal, which Wine shows it as a console.
if command -v script >/dev/null; then
    status=0
    timeout 120 script -qec "'$wine64' '$windows_cli' --no-sync merge --target - piped.000" /dev/null >/dev/null ||
        status=$?
    [ "$status" = 2 ] || fail "a join onto a console ended with status $status, not 2"
    echo "a join onto a console: refused"
fi
