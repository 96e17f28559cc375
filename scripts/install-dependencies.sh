#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zandrel need, if any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    clang-14 libclang-rt-14-dev
    qt6-base-dev qt6-svg-dev libgl-dev
    libgtest-dev libcli11-dev libssl-dev
    fonts-dejavu-core xvfb xauth x11-apps x11-utils imagemagick xdotool openbox libx11-dev dbus-daemon dbus-bin
    at-spi2-core python3-pyatspi
    dpkg-dev file librsvg2-bin icoutils desktop-file-utils appstream groff-base dosfstools fusefat lintian devscripts
    xfsprogs btrfs-progs par2
    g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix googletest wine64 fonts-wine
    wine32:i386
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
export DEBIAN_FRONTEND=noninteractive
# wine32 comes from the i386 architecture: the 32-bit Wine loader runs the 32-bit Windows programs.
dpkg --print-foreign-architectures | grep -qx i386 || "${sudo_prefix[@]}" dpkg --add-architecture i386
"${sudo_prefix[@]}" apt-get update -qq
"${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
