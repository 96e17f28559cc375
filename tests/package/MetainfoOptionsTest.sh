#!/bin/sh
# Checks that what the AppStream description says of the command line is true of zandrel-cli: every
# "zandrel-cli COMMAND --OPTION" it names is listed by that command's --help, and a split option that
# writes a checksum file is not contradicted by "no checksum".
# Usage: MetainfoOptionsTest.sh METAINFO ZANDREL-CLI
set -eu
metainfo=$1 cli=$2

failed=0
if grep -qi "no checksum" "$metainfo"; then
    if "$cli" split --help | grep -q -- "--checksum"; then
        echo "$metainfo says the series has no checksum, but 'split --checksum' writes one" >&2
        failed=1
    fi
fi
named=$(grep -o "zandrel-cli [a-z]* --[a-z-]*" "$metainfo" || true)
if "$cli" split --help | grep -q -- "--checksum" && ! grep -q "zandrel-cli split --checksum" "$metainfo"; then
    echo "$metainfo does not name 'zandrel-cli split --checksum'" >&2
    failed=1
fi
echo "$named" | while read -r program command option; do
    [ -n "$program" ] || continue
    if ! "$cli" "$command" --help | grep -q -- "$option\b"; then
        echo "$metainfo names '$command $option', which '$cli $command --help' does not list" >&2
        exit 1
    fi
done || failed=1
exit $failed
