#!/usr/bin/env bash
# A stop ends zandrel-cli.exe's merge to standard output while its write waits on a full pipe that
# nobody reads: Wine turns SIGINT into Ctrl+C, and the run must end as a stopped run ("Merge
# cancelled..", exit status 130) rather than wait for a reader for ever. The pipe is one Windows makes
# (UnreadPipe.exe holds it); a Linux pipe's write waits in the kernel, where Wine cannot cut it short.
# Arguments: the Windows zandrel-cli.exe and UnreadPipe.exe (run with wine64 as $WINE64 or at
# /usr/lib/wine/wine64, in the prefix that WINEPREFIX names).
set -euo pipefail

windows_cli=$(realpath "$1")
unread_pipe=$(realpath "$2")
wine64=${WINE64:-/usr/lib/wine/wine64}
# No dot in the folder: a piece name is cut at the first "." of the whole path.
work=$(mktemp -d "${TMPDIR:-/tmp}/zandrel-fullpipe-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

head -c 8000000 /dev/urandom >big
"$wine64" "$windows_cli" --quiet --no-sync split --size 2M big || fail "the split ended with status $?"

# The folder's name is in the command line, so that the process found is this test's own.
"$wine64" "$unread_pipe" "Z:${windows_cli//\//\\} --no-sync merge --target - Z:${work//\//\\}\\big.000" \
    </dev/null 2>err.txt &
runner=$!
cli_pid=
for _ in $(seq 1 600); do
    for process in /proc/[0-9]*; do
        line=$(tr '\0' ' ' <"$process/cmdline" 2>/dev/null) || continue
        case "$line" in "Z:${windows_cli//\//\\} "*"--target - Z:${work//\//\\}"*) cli_pid=${process#/proc/} ;; esac
    done
    [ -n "$cli_pid" ] && break
    sleep 0.1
done
[ -n "$cli_pid" ] || fail "the merge never started"
# The pipe takes 4 KB: by now the write waits for a reader (the log is written at the end).
sleep 3
kill -INT "$cli_pid"
status=0
wait "$runner" || status=$?
[ "$status" = 130 ] || fail "the stopped merge ended with status $status, not 130: $(cat err.txt)"
[ "$(tail -n 1 err.txt | tr -d '\r')" = "Merge cancelled.." ] || fail "the log does not end as a stopped run: $(cat err.txt)"
echo "a stop during a write to a full pipe: Merge cancelled.., status 130"
