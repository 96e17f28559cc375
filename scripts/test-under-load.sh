#!/usr/bin/env bash
# Runs the test suite (scripts/test.sh) or the command given while a load generator keeps the machine
# busy, as a shared CI machine is: stress-ng on two CPU workers, two disk workers and one worker that
# keeps 2 GiB of memory in use, or what ZANDREL_LOAD gives as stress-ng's arguments. Installs stress-ng
# if it is missing; stops it when the tests end.
#
#   scripts/test-under-load.sh                       the whole suite under load
#   scripts/test-under-load.sh build/tests/desktop/zandrel_window_test --gtest_repeat=5
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v stress-ng >/dev/null; then
    sudo_prefix=()
    [ "$(id -u)" -eq 0 ] || sudo_prefix=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_prefix[@]}" apt-get update -qq
    "${sudo_prefix[@]}" apt-get install -y -qq --no-install-recommends stress-ng
fi

read -r -a load <<<"${ZANDREL_LOAD:---cpu 2 --io 2 --vm 1 --vm-bytes 2G}"
# The load lasts until the tests end, at most a day.
stress-ng "${load[@]}" --timeout 24h --quiet &
load_pid=$!
stop_load() {
    kill "$load_pid" 2>/dev/null || true
    wait "$load_pid" 2>/dev/null || true
}
trap stop_load EXIT
sleep 1
kill -0 "$load_pid" 2>/dev/null || { echo "test-under-load: stress-ng ${load[*]} did not start" >&2; exit 1; }
echo "Under load: stress-ng ${load[*]} (process $load_pid)"

if [ $# -eq 0 ]; then
    set -- scripts/test.sh
fi
"$@"
