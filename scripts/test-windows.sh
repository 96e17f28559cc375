#!/usr/bin/env bash
# Cross-builds the Windows programs and runs their tests under Wine: the engine and command-line tests,
# zandrel.exe in a real window (screenshots in build-windows/screenshots), and series crossing with the
# Linux zandrel-cli in build/ (built first if missing); then checks that the 32-bit programs compile.
# The Wine prefix is a temporary one, made once for the run and removed with its server at the end.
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

scripts/build-windows.sh i686
