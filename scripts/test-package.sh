#!/usr/bin/env bash
# Builds the Debian package from a build folder (build/ unless one is named), installs it into this
# machine, tries the installed programs, removes the package again and checks that it left nothing
# behind. Needs root or sudo; a package that an earlier run left installed is removed first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

sudo_prefix=()
[ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
apt_options=(-y -qq --no-install-recommends -o DPkg::Lock::Timeout=600)
export DEBIAN_FRONTEND=noninteractive

fail() {
    echo "test-package: $*" >&2
    exit 1
}

# Other working copies on this machine run the same test: one at a time installs the package.
exec 9>/tmp/zandrel-package-test.lock || fail "cannot open /tmp/zandrel-package-test.lock"
flock -w 1800 9 || fail "another run of this test held /tmp/zandrel-package-test.lock for 30 minutes"

installed() {
    dpkg-query -W -f='${Status}' zandrel 2>/dev/null | grep -qv 'not-installed'
}

# Runs apt-get quietly; its output is shown when it fails.
apt() {
    "${sudo_prefix[@]}" apt-get "${apt_options[@]}" "$@" >"$work/apt.log" 2>&1 || {
        cat "$work/apt.log" >&2
        return 1
    }
}

remove_package() {
    apt purge zandrel || fail "cannot remove the zandrel package"
}

work=$(mktemp -d /tmp/zandrel-package-XXXXXX) || fail "cannot make a temporary folder in /tmp"
server_pid=""
program_pid=""
finish() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    installed && remove_package
    rm -rf "$work"
}
trap finish EXIT

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt; configure $build first"
cmake --build "$build" --target package >"$work/package.log" 2>&1 || {
    cat "$work/package.log" >&2
    fail "cannot build the package in $build"
}
package=$(realpath "$build/zandrel_${version}_amd64.deb")
[ -f "$package" ] || fail "CPack made no $package"

# The completion file does nothing without bash's completion framework; the icon needs Qt's SVG module.
recommends=$(dpkg-deb -f "$package" Recommends)
[[ ", $recommends," == *", bash-completion,"* ]] || fail "$package does not recommend bash-completion (Recommends: $recommends)"
depends=$(dpkg-deb -f "$package" Depends)
[[ ", $depends" == *", libqt6svg6 "* || ", $depends," == *", libqt6svg6,"* ]] ||
    fail "$package does not depend on libqt6svg6 (Depends: $depends)"

# lintian at every level, pedantic and experimental included, over what the package's own overrides
# (packaging/zandrel.lintian-overrides) leave. Tags that are not ours to fix would be listed here, each
# with the reason; there are none today.
not_ours=()
lintian --pedantic --display-info --display-experimental --fail-on none "$package" >"$work/lintian.log" 2>&1 ||
    fail "lintian could not check $package: $(cat "$work/lintian.log")"
found=$(grep -E '^[EWIPX]: ' "$work/lintian.log" || true)
for tag in "${not_ours[@]}"; do
    found=$(grep -vF ": $tag" <<<"$found" || true)
done
[ -z "$found" ] || fail "lintian reports of $package:"$'\n'"$found"

if installed; then
    echo "Removing the zandrel package that an earlier run left installed"
    remove_package
fi

# What the package holds, and which of its folders the machine already has (those may stay).
dpkg-deb --fsys-tarfile "$package" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' | grep -v '^/*$' >"$work/listed"
: >"$work/folders-before"
while read -r path; do
    [ -d "$path" ] && echo "$path" >>"$work/folders-before"
done <"$work/listed"

apt install "$package" || fail "cannot install $package"
installed || fail "$package installed, but dpkg does not list zandrel as installed"
diff <(sort "$work/listed") <(dpkg -L zandrel | grep -v '^/\.$' | sort) >/dev/null ||
    fail "dpkg -L zandrel lists other files than $package holds"

echo "Installed $package; trying the installed programs"
# Debian's hardening as dpkg-buildflags gives it: PIE, stack protector, fortified calls, relro and bind
# now. Control-flow protection is not among the flags of this Debian release.
hardening-check --nocfprotection /usr/bin/zandrel /usr/bin/zandrel-cli >"$work/hardening.log" 2>&1 ||
    fail "the installed programs lack hardening:"$'\n'"$(cat "$work/hardening.log")"
[ "$(/usr/bin/zandrel-cli --version)" = "zandrel-cli $version" ] || fail "/usr/bin/zandrel-cli --version does not print $version"

mkdir "$work/data"
head -c 3000000 /dev/urandom >"$work/data/source.bin"
(cd "$work/data" && /usr/bin/zandrel-cli --quiet split --size 1000 source.bin) || fail "/usr/bin/zandrel-cli split failed"
[ "$(cd "$work/data" && echo source.*)" = "source.000 source.001 source.002 source.bin" ] ||
    fail "the split did not make source.000 to source.002"
(cd "$work/data" && /usr/bin/zandrel-cli --quiet merge --target joined.bin source.000) || fail "/usr/bin/zandrel-cli merge failed"
cmp "$work/data/source.bin" "$work/data/joined.bin" || fail "the merge did not give back the source"

for page in zandrel zandrel-cli; do
    gzip -t "/usr/share/man/man1/$page.1.gz" || fail "/usr/share/man/man1/$page.1.gz is no gzip file"
done
bash -c 'source /usr/share/bash-completion/completions/zandrel-cli && complete -p zandrel-cli' >/dev/null ||
    fail "/usr/share/bash-completion/completions/zandrel-cli sets up no completion for zandrel-cli"
desktop-file-validate /usr/share/applications/zandrel.desktop || fail "/usr/share/applications/zandrel.desktop is not valid"
for metainfo in /usr/share/metainfo/*zandrel*.metainfo.xml; do
    appstreamcli validate --no-net "$metainfo" >/dev/null || fail "$metainfo is not valid"
done
for icon in 16x16/apps/zandrel.xpm 32x32/apps/zandrel.xpm 48x48/apps/zandrel.png 64x64/apps/zandrel.png \
    128x128/apps/zandrel.png 256x256/apps/zandrel.png scalable/apps/zandrel.svg; do
    size=${icon%%/*}
    [ "$size" = scalable ] && size=256x256
    [ "$(identify -format '%wx%h' "/usr/share/icons/hicolor/$icon")" = "$size" ] ||
        fail "/usr/share/icons/hicolor/$icon is missing or not $size pixels"
done

# F1 in the installed desktop program: the browser (here a stand-in for xdg-open that notes what it
# was asked to open) gets the help page where the package put it.
mkdir "$work/bin" "$work/home"
cat >"$work/bin/xdg-open" <<SCRIPT
#!/bin/sh
echo "\$@" >>"$work/opened"
SCRIPT
chmod +x "$work/bin/xdg-open"
exec 8< <(Xvfb -displayfd 7 -nolisten tcp -screen 0 1024x768x24 7>&1 2>/dev/null)
server_pid=$!
read -r -t 60 -u 8 display || fail "Xvfb did not start"
environment=(env -i "HOME=$work/home" "PATH=$work/bin:/usr/bin:/bin" "DISPLAY=:$display" LANG=C.UTF-8)
# The program gets a session bus of its own: without one, libdbus would start one through dbus-launch
# where dbus-x11 is installed, which outlives the test and writes under the home folder.
"${environment[@]}" dbus-run-session -- /usr/bin/zandrel >/dev/null 2>&1 &
program_pid=$!
# Each wait lasts until what it waits for has happened; its limit (three minutes for the dialog, a minute
# for the rest) only ends a run whose program never gets there, as a busy machine may take long.
"${environment[@]}" timeout 180 xdotool search --sync --onlyvisible --name '^Zandrel$' >/dev/null ||
    fail "the installed zandrel showed no dialog"
"${environment[@]}" xdotool key F1
for _ in $(seq 600); do
    [ -s "$work/opened" ] && break
    sleep 0.1
done
expected="file:///usr/share/zandrel/zandrel.html#context-131174"
[ "$(cat "$work/opened" 2>/dev/null)" = "$expected" ] ||
    fail "F1 opened «$(cat "$work/opened" 2>/dev/null)», not «$expected»"
"${environment[@]}" xdotool key Escape
for _ in $(seq 600); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
done
wait "$program_pid" || fail "the installed zandrel did not end cleanly on Escape"
program_pid=""

remove_package
! installed || fail "dpkg still lists zandrel after the purge"
left=()
while read -r path; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    [ -d "$path" ] && grep -qxF "$path" "$work/folders-before" && continue
    left+=("$path")
done <"$work/listed"
[ ${#left[@]} -eq 0 ] || fail "the purge left behind: ${left[*]}"
echo "The package installed, worked and went away without a trace"
