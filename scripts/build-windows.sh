#!/usr/bin/env bash
# Cross-builds the Windows programs with mingw-w64. With no argument (or x86_64): the 64-bit build in
# build-windows/, tests included, and build-windows/zandrel-windows-x64.zip with zandrel.exe,
# zandrel-cli.exe, the help page and a short readme. With i686: the 32-bit programs in
# build-windows-i686/, compiled only, since this machine cannot run them.
set -euo pipefail
cd "$(dirname "$0")/.."

architecture=${1:-x86_64}
case "$architecture" in
    x86_64) folder=build-windows ;;
    i686) folder=build-windows-i686 ;;
    *) echo "usage: $0 [x86_64|i686]" >&2; exit 2 ;;
esac

scripts/install-dependencies.sh
cmake -S . -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="cmake/mingw-w64-$architecture.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "$architecture" = i686 ]; then
    cmake --build "$folder" --target zandrel zandrel-cli
    exit 0
fi
cmake --build "$folder"

package="$folder/package/zandrel"
rm -rf "$folder/package"
mkdir -p "$package"
cp "$folder/app/zandrel.exe" "$folder/cli/zandrel-cli.exe" "$folder/app/zandrel.html" "$package/"
cp res/win32/README.txt "$package/README.txt"
(cd "$folder/package" && cmake -E tar cf ../zandrel-windows-x64.zip --format=zip zandrel)
echo "Built $folder/zandrel-windows-x64.zip"
