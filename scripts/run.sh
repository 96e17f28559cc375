#!/usr/bin/env bash
# Builds Zandrel from nothing if needed and starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "zandrel: no display to open the window on; from a terminal use build/cli/zandrel-cli (try build/cli/zandrel-cli --help)." >&2
    exit 1
fi
exec build/app/zandrel
