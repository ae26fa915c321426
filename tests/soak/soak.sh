#!/bin/sh
# A soak run of the given length: eight simulated bridges with full meter data and a steady
# stream of mutes against the network service, in a network namespace of its own. Writes
# OUT/soak.csv (resident memory and CPU share once a second) and OUT/soak.png, and prints the
# memory slope and the CPU share.
#
#   tests/soak/soak.sh [SECONDS] [OUT] [BUILD]      defaults: 600, build/soak, build/plain
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-600}
out=${2:-$root/build/soak}
build=${3:-$root/build/plain}
mkdir -p "$out"
cmake --build "$build" --target volmara_soak >/dev/null
warmup=$((seconds / 10 > 15 ? seconds / 10 : 15))
status=0
"$root/tests/in-own-netns.sh" "$build/tests/soak/volmara_soak" --seconds "$seconds" --warmup "$warmup" \
    --csv "$out/soak.csv" || status=$?
/usr/bin/python3 "$here/plot.py" "$out/soak.csv" "$out/soak.png"
echo "soak: $out/soak.csv, $out/soak.png"
exit $status
