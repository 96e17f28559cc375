#!/usr/bin/env bash
# Recovery sets crossing between zandrel-cli.exe under Wine and Linux par2: a set made by zandrel-cli.exe's
# split is verified and repaired by par2, and a set made by par2 create is repaired by zandrel-cli.exe, for
# a lost piece and a damaged piece; more damage than the set covers is refused by both, the series left as
# it was.
# Arguments: the Windows zandrel-cli.exe (run with wine64 as $WINE64 or at /usr/lib/wine/wine64, in the
# prefix that WINEPREFIX names).
set -euo pipefail

windows_cli=$(realpath "$1")
wine64=${WINE64:-/usr/lib/wine/wine64}
command -v par2 >/dev/null || { echo "FAILED: par2 is missing (scripts/install-dependencies.sh)" >&2; exit 1; }
# No dot in the folder: a piece name is cut at the first "." of the whole path.
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-recovery-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Runs zandrel-cli.exe and gives its exit status without ending the script.
windows() {
    local status=0
    "$wine64" "$windows_cli" "$@" >"$work/out" 2>"$work/err" || status=$?
    return "$status"
}

# Flips one byte in the middle of a piece.
damage() {
    printf '\xA5' | dd of="$1" bs=1 seek=5000 conv=notrunc status=none
}

# Five pieces of 100 KiB and a short last one: 40% recovery data rebuilds two of them, not three.
head -c $((500 * 1024 + 777)) /dev/urandom >data.bin

# --- Our set, par2's repair.
status=0
windows --quiet --no-sync split --size 100 --recovery 40 data.bin || status=$?
[ "$status" = 0 ] || fail "zandrel-cli.exe split --recovery ended with status $status: $(cat err)"
[ -f data.par2 ] || fail "zandrel-cli.exe split --recovery wrote no data.par2"
pieces=(data.00[0-5])
[ "${#pieces[@]}" = 6 ] || fail "the split wrote ${#pieces[@]} pieces, not 6"
mkdir kept && cp data.00? kept/
par2 verify -q -q data.par2 >/dev/null || fail "par2 verify refused zandrel-cli.exe's set"
echo "our set: par2 verify accepts it"

rm data.002
par2 repair -q -q data.par2 >/dev/null || fail "par2 repair did not rebuild a lost piece from our set"
cmp data.002 kept/data.002 || fail "par2 rebuilt a lost piece wrongly from our set"
echo "our set, a lost piece: par2 repair rebuilds it"

damage data.004
par2 repair -q -q data.par2 >/dev/null || fail "par2 repair did not rebuild a damaged piece from our set"
cmp data.004 kept/data.004 || fail "par2 rebuilt a damaged piece wrongly from our set"
rm -f ./*.1
echo "our set, a damaged piece: par2 repair rebuilds it"

rm data.001 data.002 data.003
damage data.000
status=0
par2 repair -q -q data.par2 >/dev/null 2>&1 || status=$?
[ "$status" != 0 ] || fail "par2 repair rebuilt more than our set covers"
status=0
windows repair data.004 || status=$?
[ "$status" = 1 ] || fail "zandrel-cli.exe repair of more than the set covers ended with status $status, not 1"
[ ! -e data.001 ] && [ ! -e data.002 ] && [ ! -e data.003 ] || fail "a refused repair wrote a piece"
echo "our set, too much damage: refused by both"

# --- par2's set, our repair.
rm -f data.0* data.par2 data.vol*
cp kept/data.00? .
par2 create -q -q -r40 data.par2 data.00? >/dev/null || fail "par2 create failed"

rm data.002
status=0
windows repair data.000 || status=$?
[ "$status" = 3 ] || fail "zandrel-cli.exe repair of a lost piece ended with status $status, not 3: $(cat err)"
cmp data.002 kept/data.002 || fail "zandrel-cli.exe rebuilt a lost piece wrongly from par2's set"
echo "par2's set, a lost piece: zandrel-cli.exe repair rebuilds it"

damage data.004
status=0
windows repair data.000 || status=$?
[ "$status" = 3 ] || fail "zandrel-cli.exe repair of a damaged piece ended with status $status, not 3: $(cat err)"
cmp data.004 kept/data.004 || fail "zandrel-cli.exe rebuilt a damaged piece wrongly from par2's set"
par2 verify -q -q data.par2 >/dev/null || fail "par2 verify refused the series zandrel-cli.exe repaired"
echo "par2's set, a damaged piece: zandrel-cli.exe repair rebuilds it"

rm data.001 data.002 data.003
damage data.000
ls >"$work/before"
status=0
windows repair data.004 || status=$?
[ "$status" = 1 ] || fail "zandrel-cli.exe repair of more than par2's set covers ended with status $status, not 1"
ls | cmp - "$work/before" >/dev/null || fail "a refused repair changed the folder"
status=0
par2 repair -q -q data.par2 >/dev/null 2>&1 || status=$?
[ "$status" != 0 ] || fail "par2 repair rebuilt more than its set covers"
echo "par2's set, too much damage: refused by both"
