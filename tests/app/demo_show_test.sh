#!/usr/bin/env bash
# What ./run.sh --demo opens (scripts/demo-show.sh): this build's demo show where there was none,
# in place of one an earlier run wrote and nobody changed (stamped, or from before the stamps and
# this build's show but for the bridges' serial numbers), and a show the user saved kept as it is.
#
#   demo_show_test.sh SOURCE_DIR SHOWFILE
set -euo pipefail
source_dir=$1 showfile=$2
place="$source_dir/scripts/demo-show.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

show="$work/demo/show.cfa"
current="$work/current.cfa"
"$showfile" "$current"
checksum() { sha256sum <"$1" | cut -d' ' -f1; }
stamp() { checksum "$show" >"$show.written"; }
# A show unlike this build's, as an earlier build or the user may have left it.
changed() { sed 's/strName="A1"/strName="'"$1"'"/' "$current" >"$show"; }

# Each case: how the show is left before the run, and whether the run must put this build's in
# its place ("replaced") or leave what was there ("kept").
cases=(
  "none:replaced"
  "current, stamped:replaced"
  "earlier build's, stamped:replaced"
  "earlier build's without bridge serials, from before the stamps:replaced"
  "user's, saved over a stamped one:kept"
  "user's, never stamped:kept"
)
for entry in "${cases[@]}"; do
  case_name=${entry%:*} expected=${entry##*:}
  rm -rf "$work/demo" && mkdir -p "$work/demo"
  case "$case_name" in
    none) ;;
    "current, stamped") cp "$current" "$show"; stamp ;;
    "earlier build's, stamped") changed "Earlier"; stamp ;;
    "earlier build's without bridge serials, from before the stamps")
      sed -E 's/(<bridge [^>]*strSerialNo=")[^"]*"/\1"/g; s/checkSum="[^"]*"/checkSum="1"/' "$current" >"$show" ;;
    "user's, saved over a stamped one") changed "Earlier"; stamp; changed "Mine" ;;
    "user's, never stamped") changed "Mine" ;;
  esac
  before=$( [ -f "$show" ] && checksum "$show" || echo none)
  said=$("$place" "$showfile" "$show") || fail "$case_name: the script failed"
  case "$expected" in
    replaced)
      cmp -s "$show" "$current" || fail "$case_name: this build's show was not put in place"
      [ "$(cat "$show.written")" = "$(checksum "$show")" ] || fail "$case_name: no stamp of the show written"
      [[ "$said" == "Demo show: $show ("* ]] || fail "$case_name: said \"$said\"" ;;
    kept)
      [ "$(checksum "$show")" = "$before" ] || fail "$case_name: the user's show was changed"
      [[ "$said" == *"as you saved it"* ]] || fail "$case_name: said \"$said\"" ;;
  esac
  [ -z "$(find "$work/demo" -name 'show.cfa.??????')" ] || fail "$case_name: a temporary show was left behind"
  echo "ok: $case_name: $said"
done
