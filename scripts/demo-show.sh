#!/usr/bin/env bash
# Puts the show of ./run.sh --demo in place and says which show the demo opens.
#
#   scripts/demo-show.sh SHOWFILE_TOOL SHOW
#
# The show that this build's SHOWFILE_TOOL writes replaces one that an earlier run wrote and
# nobody changed since: an earlier build's show may not match the network the simulator now
# plays, or lack the bridges' serial numbers that keep them ahead of a flood of forged answers. A
# show the user saved over it is kept. Each run leaves the checksum of the show it wrote beside
# it (SHOW.written); a show that a build from before these checksums wrote is known by being this
# build's show but for the bridges' serial numbers.
set -euo pipefail
tool=$1 show=$2
written="$show.written"

mkdir -p "$(dirname "$show")"
fresh=$(mktemp "$show.XXXXXX")
trap 'rm -f "$fresh"' EXIT
"$tool" "$fresh"

checksum() { sha256sum <"$1" | cut -d' ' -f1; }
# The show without its own checksum and the bridges' serial numbers.
without_serials() { sed -E 's/ checkSum="[^"]*"//; s/(<bridge [^>]*strSerialNo=")[^"]*"/\1"/g' "$1"; }

if [ ! -f "$show" ]; then
  how="written now"
elif cmp -s "$fresh" "$show"; then
  how="this build's"
elif { [ -f "$written" ] && [ "$(checksum "$show")" = "$(cat "$written")" ]; } ||
     { [ ! -f "$written" ] && [ "$(without_serials "$show")" = "$(without_serials "$fresh")" ]; }; then
  how="written afresh in place of the one an earlier build wrote"
else
  echo "Demo show: $show as you saved it, not the one this build writes (remove it to have that written)."
  exit 0
fi
mv "$fresh" "$show"
checksum "$show" >"$written"
echo "Demo show: $show ($how)."
