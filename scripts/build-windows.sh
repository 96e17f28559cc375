#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64. With no argument (or x86_64): the 64-bit build in
# build-windows/, tests included, and build-windows/zandrel-windows-x64.zip with Zandrel.exe,
# zandrel-cli.exe, the help page and a short readme, and beside it zandrel-windows-x64-debug.zip with the
# programs' debug information (Zandrel.exe.debug, zandrel-cli.exe.debug), for crash reports. With i686:
# the 32-bit programs in build-windows-i686/ and build-windows-i686/zandrel-windows-x86.zip (and
# zandrel-windows-x86-debug.zip) with the same contents; with
# "i686 tests", their engine and command-line tests too, which ctest runs under the 32-bit Wine loader.
set -euo pipefail
cd "$(dirname "$0")/.."

architecture=${1:-x86_64}
case "$architecture" in
    x86_64) folder=build-windows zip=zandrel-windows-x64.zip emulator=() ;;
    # ctest starts the 32-bit programs with the 32-bit Wine loader.
    i686) folder=build-windows-i686 zip=zandrel-windows-x86.zip emulator=(-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine) ;;
    *) echo "usage: $0 [x86_64|i686]" >&2; exit 2 ;;
esac

# The 32-bit programs alone are built as a packager builds them, without the tests or GoogleTest.
testing=ON
[ "$architecture" = i686 ] && [ "${2:-}" != tests ] && testing=OFF

scripts/install-dependencies.sh
cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$architecture.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="$testing" "${emulator[@]}" >/dev/null
if [ "$architecture" = i686 ] && [ "${2:-}" = tests ]; then
    cmake --build "$folder" --target zandrel zandrel-cli zandrel_help zandrel_engine_tests zandrel_cli_tests
elif [ "$architecture" = i686 ]; then
    cmake --build "$folder" --target zandrel zandrel-cli zandrel_help
else
    cmake --build "$folder"
fi

package="$folder/package/zandrel"
rm -rf "$folder/package"
mkdir -p "$package"
cp "$folder/app/Zandrel.exe" "$folder/cli/zandrel-cli.exe" "$folder/app/zandrel.html" "$package/"
cp res/win32/README.txt "$package/README.txt"
rm -f "$folder/$zip"
(cd "$folder/package" && cmake -E tar cf "../$zip" --format=zip zandrel)
echo "Built $folder/$zip"

# The debug information that the build took out of the programs, for the crash reports of this build.
debugZip="${zip%.zip}-debug.zip"
debugPackage="$folder/package/zandrel-debug"
mkdir -p "$debugPackage"
cp "$folder/app/Zandrel.exe.debug" "$folder/cli/zandrel-cli.exe.debug" "$debugPackage/"
rm -f "$folder/$debugZip"
(cd "$folder/package" && cmake -E tar cf "../$debugZip" --format=zip zandrel-debug)
echo "Built $folder/$debugZip"
