#!/usr/bin/env bash
# Cross-builds the Windows programs and runs their tests under Wine: the engine and command-line tests,
# Zandrel.exe in a real window (screenshots in build-windows/screenshots), and series crossing with the
# Linux zandrel-cli in build/ (built first if missing); then the 32-bit build's engine and command-line
# tests under the 32-bit loader, and a file over 4 GiB split by each build's zandrel-cli.exe and merged by
# the other's. The Wine prefix is a temporary 64-bit one, made once for the run and removed with its
# server at the end; it runs the 32-bit programs too, as 64-bit Windows does.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh
if [ ! -x build/cli/zandrel-cli ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build --target zandrel-cli
fi

wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
prefix=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-wine-prefix-XXXXXX")
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all WINE64="$wine64"
# No Mono or Gecko: the programs need neither, and installing them would ask.
export WINEDLLOVERRIDES="mscoree=;mshtml="
stop_wine() {
    "$wineserver" -k 2>/dev/null || true
    rm -rf "$prefix"
}
trap stop_wine EXIT

# One server for the whole run, and the prefix booted before the tests: otherwise each test program
# waits for Wine's background services to start.
"$wineserver" -p >/dev/null 2>&1
"$wine64" wineboot -i >/dev/null 2>&1
# Wine reads fonts only from the prefix's own folder.
cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
# Headless: the null graphics driver; the window test switches to X11 for itself. A desktop takes the
# driver when it is made, and booting made one already: the server starts again, without it.
"$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
"$wineserver" -k
"$wineserver" -p >/dev/null 2>&1
"$wine64" wineboot >/dev/null 2>&1

ctest --test-dir build-windows --output-on-failure --timeout 600

# The 32-bit loader is a 32-bit Linux program: a kernel without 32-bit support (ia32_emulation=off)
# cannot start it, and then only the 32-bit programs are built.
wine32=/usr/lib/wine/wine
if ! timeout 60 "$wine32" --version >/dev/null 2>&1; then
    scripts/build-windows.sh i686
    echo "SKIPPED: the 32-bit Windows tests; this system cannot run $wine32 (32-bit programs disabled?)" >&2
    exit 0
fi
scripts/build-windows.sh i686 tests
WINE64="$wine32" ctest --test-dir build-windows-i686 --output-on-failure --timeout 600 -L '^(engine|cli)$'
WINE="$wine32" bash tests/windows/LargeFileCrossTest.sh build-windows-i686/cli/zandrel-cli.exe \
    build-windows/cli/zandrel-cli.exe
