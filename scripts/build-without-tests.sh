#!/usr/bin/env bash
# Builds the programs as a packager does, with -DBUILD_TESTING=OFF on a machine without GoogleTest: the
# Linux programs and their Debian package in build-notests/, and with "windows" also the 64-bit Windows
# programs in build-windows-notests/. GoogleTest stays installed for the other builds: this build runs
# in a mount namespace of its own in which GoogleTest's headers, libraries, CMake files and sources are
# hidden, so a test file or a find_package(GTest) that slipped into the programs' build fails it. Needs
# root or sudo for the namespace; uses ccache when the machine has it.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "build-without-tests: $*" >&2
    exit 1
}

# Inside the namespace: every place GoogleTest is installed to is empty, then the builds.
if [ "${1:-}" = --inside ]; then
    shift
    for folder in /usr/include/gtest /usr/include/gmock /usr/src/googletest /usr/src/gtest /usr/src/gmock \
        /usr/lib/x86_64-linux-gnu/cmake/GTest; do
        [ -d "$folder" ] || continue
        mount -t tmpfs -o ro,size=1M none "$folder" || fail "cannot hide $folder"
    done
    for file in /usr/lib/x86_64-linux-gnu/libgtest* /usr/lib/x86_64-linux-gnu/libgmock* \
        /usr/lib/x86_64-linux-gnu/pkgconfig/gtest* /usr/lib/x86_64-linux-gnu/pkgconfig/gmock*; do
        [ -e "$file" ] || continue
        mount --bind /dev/null "$file" || fail "cannot hide $file"
    done
    if echo '#include <gtest/gtest.h>' | g++ -x c++ -E - >/dev/null 2>&1; then
        fail "GoogleTest's headers are still found after hiding them"
    fi

    launcher=()
    if [ -x /usr/bin/ccache ]; then
        export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    without_tests=(-DBUILD_TESTING=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON)

    mkdir -p build-notests
    cmake -S . -B build-notests -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${without_tests[@]}" "${launcher[@]}" \
        >build-notests/build.log 2>&1 || { cat build-notests/build.log >&2; fail "cannot configure build-notests without GoogleTest"; }
    cmake --build build-notests >>build-notests/build.log 2>&1 ||
        { tail -n 40 build-notests/build.log >&2; fail "cannot build the Linux programs without GoogleTest"; }
    cmake --build build-notests --target package >>build-notests/build.log 2>&1 ||
        { tail -n 40 build-notests/build.log >&2; fail "cannot build the Debian package without GoogleTest"; }
    if grep -qi gtest build-notests/build.ninja; then
        fail "build-notests/build.ninja names GoogleTest: $(grep -i -m 3 gtest build-notests/build.ninja)"
    fi
    for program in build-notests/app/zandrel build-notests/cli/zandrel-cli; do
        [ -x "$program" ] || fail "$program was not built"
    done
    build-notests/cli/zandrel-cli --version >/dev/null || fail "build-notests/cli/zandrel-cli --version failed"
    echo "Built the Linux programs and $(cd build-notests && echo zandrel_*.deb) without GoogleTest"

    [ "${1:-}" = windows ] || exit 0
    mkdir -p build-windows-notests
    cmake -S . -B build-windows-notests -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
        -DCMAKE_BUILD_TYPE=Release "${without_tests[@]}" "${launcher[@]}" >build-windows-notests/build.log 2>&1 ||
        { cat build-windows-notests/build.log >&2; fail "cannot configure build-windows-notests without GoogleTest"; }
    cmake --build build-windows-notests >>build-windows-notests/build.log 2>&1 ||
        { tail -n 40 build-windows-notests/build.log >&2; fail "cannot build the Windows programs without GoogleTest"; }
    if grep -qi gtest build-windows-notests/build.ninja; then
        fail "build-windows-notests/build.ninja names GoogleTest"
    fi
    for program in build-windows-notests/app/Zandrel.exe build-windows-notests/cli/zandrel-cli.exe; do
        [ -f "$program" ] || fail "$program was not built"
    done
    echo "Built the Windows programs without GoogleTest"
    exit 0
fi

case "${1:-}" in
    "" | windows) ;;
    *) echo "usage: $0 [windows]" >&2; exit 2 ;;
esac
scripts/install-dependencies.sh
sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
"${sudo_prefix[@]}" unshare --mount --propagation private "$0" --inside "$@"
