#!/usr/bin/env bash
# Builds Zandrel from nothing if needed and runs every test: the programs and the Debian package built
# as a packager does, without the tests on a machine without GoogleTest; the whole suite, the Debian
# package installed into this machine and removed again, the Windows programs under Wine, then the engine and
# command-line tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz
# target for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

# Names each stage as it starts, with the time, so that a failure in a long log says where it is.
stage() {
    printf '\n==== %s: %s\n' "$(date -u +%H:%M:%S)" "$*"
}

stage "installing what is missing"
scripts/install-dependencies.sh

stage "building the programs and the tests"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
stage "building as a packager does, without the tests"
scripts/build-without-tests.sh windows
stage "running the suite"
ctest --test-dir build --output-on-failure --timeout 600
stage "installing and removing the Debian package"
scripts/test-package.sh build
stage "the Windows programs under Wine"
scripts/test-windows.sh

stage "the engine and command line under the sanitizers"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DZANDREL_BUILD_DESKTOP=OFF -DZANDREL_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure --timeout 900

stage "each fuzz target"
scripts/fuzz.sh 5
