#!/usr/bin/env bash
# Zandrel.exe in a real window under Wine on its own X server: the title, a split through the real
# GetOpenFileNameW, the empty-target alert, a merge whose bare target name lands beside the picked
# piece, the About box from the real system menu, Escape, and the exit status. Screenshots go to the
# folder in $2 (or a temporary one) as the test's artefacts. With the stand-in browser in $3, registered
# for http and https while the test runs, one F1 must start it once, with the help page's URL at its topic.
# Needs WINEPREFIX set to a prefix that is booted, and wine64 as $WINE64 or at /usr/lib/wine/wine64.
set -euo pipefail

program=$(realpath "$1")
screenshots=${2:-}
browser=${3:+$(realpath "$3")}
wine64=${WINE64:-/usr/lib/wine/wine64}
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-wine-XXXXXX")
[ -n "$screenshots" ] || screenshots="$work/screenshots"
mkdir -p "$screenshots"
server_pid=
program_pid=

cleanup() {
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
    # The prefix's own handlers of web pages come back.
    for saved in "$work"/handler-*.reg; do
        [ -e "$saved" ] && "$wine64" regedit /s "Z:${saved//\//\\}" >/dev/null 2>&1 || true
    done
    # Back to the headless driver for the tests that follow; Wine closes this test's desktop, and its
    # X11 driver with it, a few seconds after its last program ends, before the X server goes.
    "$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 || true
    sleep 5
    [ -z "$server_pid" ] || kill "$server_pid" 2>/dev/null || true
    rm -rf "$work/run"
}
trap cleanup EXIT

fail() {
    [ -z "${DISPLAY:-}" ] || import -window root "$screenshots/screenshot-failure.png" || true
    echo "FAILED: $*" >&2
    exit 1
}

# Each wait below lasts until what it waits for has happened; a minute, far more than Wine needs even
# on a busy machine, only ends a test whose program never gets there.
polls=240

# Waits for a visible window with this title (xdotool matches it regardless of case) other than the
# window given second, then a moment for it to be drawn; prints its identifier.
wait_for_window() {
    local title=$1 other=${2:-} window
    for _ in $(seq 1 "$polls"); do
        window=$( (xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null || true) | grep -vx "${other:-none}" | head -n 1)
        if [ -n "$window" ]; then
            sleep 1
            echo "$window"
            return 0
        fi
        [ -z "$program_pid" ] || kill -0 "$program_pid" 2>/dev/null || break
        sleep 0.25
    done
    fail "no window titled \"$title\" appeared; the program said: $(cat "$work/program.log")"
}

# Waits for a window to be gone.
wait_for_window_gone() {
    local window=$1 title=$2
    for _ in $(seq 1 "$polls"); do
        (xdotool search --onlyvisible --name . 2>/dev/null || true) | grep -qx "$window" || return 0
        sleep 0.25
    done
    fail "the window titled \"$title\" is still open"
}

# The number of the program's visible windows, its open menus included (Wine names each X window's class
# after the program).
count_windows() {
    (xdotool search --onlyvisible --classname '^zandrel' 2>/dev/null || true) | wc -l
}

screenshot() {
    import -window root "$screenshots/$1" || fail "import could not take $1"
    # A picture of a drawn dialog has many colours; a black screen has one.
    local colours
    colours=$(identify -format '%k' "$screenshots/$1")
    [ "$colours" -gt 8 ] || fail "$1 shows nothing but $colours colours"
}

# An X server of our own: Wine draws the frames itself (no window manager), so Alt+Space reaches the program.
exec {display_pipe}<> <(:)
Xvfb -displayfd "$display_pipe" -nolisten tcp -screen 0 1024x768x24 >"$work/xvfb.log" 2>&1 &
server_pid=$!
read -r -t 20 display_number <&"$display_pipe" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display_number"
"$wine64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1
"$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1

# The stand-in browser notes each start's arguments in browser.txt, which the program's environment names.
if [ -n "$browser" ]; then
    export ZANDREL_TEST_BROWSER_RECORD="Z:${work//\//\\}\\browser.txt"
    for handler in http https; do
        key="HKEY_CLASSES_ROOT\\$handler\\shell\\open\\command"
        "$wine64" regedit /e "Z:${work//\//\\}\\handler-$handler.reg" "$key" >/dev/null 2>&1 || true
        "$wine64" reg add "$key" /ve /d "\"Z:${browser//\//\\}\" \"%1\"" /f >/dev/null 2>&1 ||
            fail "cannot register the stand-in browser for $handler"
    done
fi

mkdir -p "$work/run"
head -c 3000 /dev/urandom >"$work/run/data.bin"
(cd "$work/run" && exec "$wine64" "$program") >"$work/program.log" 2>&1 &
program_pid=$!

main=$(wait_for_window Zandrel)
[ "$(xdotool getwindowname "$main")" = Zandrel ] || fail "the main window is titled \"$(xdotool getwindowname "$main")\""
xdotool windowfocus "$main" 2>/dev/null || true
sleep 1
screenshot screenshot-main.png

# One F1 asks for help once: the browser starts once, at the main dialog's topic.
if [ -n "$browser" ]; then
    xdotool key F1
    for _ in $(seq 1 "$polls"); do [ -s "$work/browser.txt" ] && break; sleep 0.25; done
    # Time for a second start, if one F1 made two.
    sleep 3
    [ -s "$work/browser.txt" ] || fail "F1 started no browser; the program said: $(cat "$work/program.log")"
    starts=$(wc -l <"$work/browser.txt")
    [ "$starts" -eq 1 ] || fail "one F1 started the browser $starts times: $(cat "$work/browser.txt")"
    grep -q '^file:///.*\.html#context-[0-9][0-9]*$' "$work/browser.txt" ||
        fail "the browser was not given the page at its topic: $(cat "$work/browser.txt")"
fi

# Split is the default button: Enter opens the real picker in the current folder.
xdotool key Return
picker=$(wait_for_window "Select a file" "$main")
# The picker opens where the user last was, as it does on Windows: the file goes by its full path, the
# Linux root being drive Z: under Wine.
xdotool type --delay 20 "Z:${work//\//\\}\\run\\data.bin"
screenshot screenshot-picker.png
xdotool key Return
wait_for_window_gone "$picker" "Select a file"
# The split has ended once the piece holds the whole source.
for _ in $(seq 1 "$polls"); do cmp -s "$work/run/data.bin" "$work/run/data.000" && break; sleep 0.25; done
cmp "$work/run/data.bin" "$work/run/data.000" || fail "the piece differs from the source"
screenshot screenshot-split.png

# Merge with no target name: the alert, titled Zandrel after the program file.
xdotool key Tab space
alert=$(wait_for_window Zandrel "$main")
[ "$(xdotool getwindowname "$alert")" = Zandrel ] || fail "the alert is titled \"$(xdotool getwindowname "$alert")\""
screenshot screenshot-alert.png
# One F1 in the alert asks for help once too: a second start of the browser, and no other box.
if [ -n "$browser" ]; then
    xdotool key F1
    for _ in $(seq 1 "$polls"); do [ "$(wc -l <"$work/browser.txt")" -ge 2 ] && break; sleep 0.25; done
    sleep 3
    starts=$(wc -l <"$work/browser.txt")
    [ "$starts" -eq 2 ] || fail "one F1 in the alert made $((starts - 1)) starts of the browser: $(cat "$work/browser.txt")"
    [ "$(grep -c '^file:///.*\.html#context-[0-9][0-9]*$' "$work/browser.txt")" -eq 2 ] ||
        fail "the browser was not given the page at its topic: $(cat "$work/browser.txt")"
    [ "$(xdotool search --onlyvisible --name '^Zandrel$' | wc -l)" -eq 2 ] || fail "F1 in the alert opened another box"
fi
xdotool key Return
wait_for_window_gone "$alert" Zandrel

# Merge with a bare target name, the piece typed into the real picker as a full path in another folder:
# the picked file's folder becomes the current folder, so the target lands beside the piece.
mkdir -p "$work/pieces"
cp "$work/run/data.000" "$work/pieces/data.000"
# From Merge, the tab order goes through the results and the size to the target field.
xdotool key Tab Tab Tab
xdotool type --delay 20 "joined.bin"
xdotool key shift+Tab shift+Tab shift+Tab space
picker=$(wait_for_window "Select a splitted file" "$main")
xdotool type --delay 20 "Z:${work//\//\\}\\pieces\\data.000"
xdotool key Return
wait_for_window_gone "$picker" "Select a splitted file"
for _ in $(seq 1 "$polls"); do cmp -s "$work/run/data.bin" "$work/pieces/joined.bin" && break; sleep 0.25; done
screenshot screenshot-merge.png
cmp "$work/run/data.bin" "$work/pieces/joined.bin" || fail "the target is not beside the piece: $(ls "$work/run" "$work/pieces")"
[ ! -e "$work/run/joined.bin" ] || fail "the target went to the folder the program started in"

# The About box from the program's item, the last of the real system menu.
# The keys go to the menu once it is open: sent before, they would reach the dialog.
windows_before=$(count_windows)
xdotool key alt+space
for _ in $(seq 1 "$polls"); do [ "$(count_windows)" -gt "$windows_before" ] && break; sleep 0.25; done
[ "$(count_windows)" -gt "$windows_before" ] || fail "Alt+Space opened no system menu"
sleep 0.5
screenshot screenshot-system-menu.png
xdotool key Up Return
about=$(wait_for_window "About Zandrel" "$main")
sleep 0.5
screenshot screenshot-about.png
xdotool key Escape
wait_for_window_gone "$about" "About Zandrel"

# Escape ends the program with status 0.
xdotool key Escape
for _ in $(seq 1 "$polls"); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.25; done
if kill -0 "$program_pid" 2>/dev/null; then fail "the program is still running after Escape"; fi
status=0
wait "$program_pid" || status=$?
program_pid=
[ "$status" -eq 0 ] || fail "exit status $status; the program said: $(cat "$work/program.log")"
echo "Zandrel.exe passed; screenshots in $screenshots"
rm -rf "$work"
