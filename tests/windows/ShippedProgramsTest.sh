#!/bin/sh
# Checks the Windows programs as files, as they are shipped: no debug information inside (no .debug_*
# section, no symbol table), a .gnu_debuglink section that names PROGRAM.debug, that file beside the
# program holding the debug information, and the large-address-aware flag in the file header.
# Usage: ShippedProgramsTest.sh OBJDUMP PROGRAM...
set -eu
objdump=$1
shift

failed=0
fail() {
    echo "$1" >&2
    failed=1
}
for program in "$@"; do
    name=$(basename "$program")
    sections=$("$objdump" -h "$program") || { fail "cannot read the sections of $program"; continue; }
    header=$("$objdump" -p "$program") || { fail "cannot read the headers of $program"; continue; }
    if echo "$sections" | grep -q ' \.debug_'; then
        fail "$program carries debug information: $(echo "$sections" | grep -o '\.debug_[a-z_]*' | tr '\n' ' ')"
    fi
    if ! "$objdump" -t "$program" | grep -q 'no symbols'; then
        fail "$program carries a symbol table"
    fi
    if ! echo "$header" | grep -q 'large address aware'; then
        fail "$program is not large-address-aware"
    fi
    if ! echo "$sections" | grep -q ' \.gnu_debuglink '; then
        fail "$program names no file of its debug information (.gnu_debuglink)"
        continue
    fi
    link=$("$objdump" -s -j .gnu_debuglink "$program")
    # The section's dump shows the file's name in its text column; the name's bytes are printable.
    if ! echo "$link" | grep -qF "$(printf '%s' "$name.debug" | cut -c1-16)"; then
        fail "$program's .gnu_debuglink does not name $name.debug: $link"
    fi
    debug="$program.debug"
    if [ ! -f "$debug" ]; then
        fail "$debug, the debug information of $program, is missing"
        continue
    fi
    if ! "$objdump" -h "$debug" | grep -q ' \.debug_info '; then
        fail "$debug holds no .debug_info"
    fi
done
exit $failed
