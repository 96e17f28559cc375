#!/usr/bin/env bash
# Builds Zandrel from nothing if needed and runs every test: the programs and the Debian package built
# as a packager does, without the tests on a machine without GoogleTest; the whole suite, the Debian
# package installed into this machine and removed again, the Windows programs under Wine, then the engine and
# command-line tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz
# target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-dependencies.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
scripts/build-without-tests.sh windows
ctest --test-dir build --output-on-failure --timeout 600
scripts/test-package.sh build
scripts/test-windows.sh

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZANDREL_BUILD_DESKTOP=OFF -DZANDREL_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --timeout 900

scripts/fuzz.sh 5
