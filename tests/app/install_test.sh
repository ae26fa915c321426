#!/usr/bin/env bash
# The installation as the README gives it: the target run.sh builds is all it needs (the icons are
# drawn afresh by that build alone), then the README's own install line, with this build's folder
# and a temporary prefix, makes a tree with the stripped program, exactly the generated skins, the
# help page whose links and pictures all resolve, a desktop entry that passes
# desktop-file-validate and the icon at every size a desktop looks for. Last, the installed
# program starts from that tree (its skins from its own prefix: the build's skins are hidden)
# on a headless Qt platform with settings of its own, up to its main window.
#
#   install_test.sh SOURCE_DIR BUILD_DIR SHOWFILE SKIN...
set -euo pipefail
source_dir=$1 build=$2 showfile=$3
shift 3
skins=("$@")

work=$(mktemp -d)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
prefix="$work/prefix"
share="$prefix/share"

# What run.sh builds, from a build folder without the icons.
rm -rf "$build/app/icons"
cmake --build "$build" --target volmara >"$work/build.log" 2>&1 || { cat "$work/build.log" >&2; fail "building the program"; }

# The README's install line, with this build's folder and the temporary prefix in place of
# build/plain and ~/.local.
line=$(grep -o -m1 'cmake --install build/plain --prefix ~/\.local[^`]*' "$source_dir/README.md") ||
  fail "the README gives no install line"
read -r -a words <<<"$line"
command=()
for word in "${words[@]}"; do
  case "$word" in
    build/plain) command+=("$build") ;;
    '~/.local') command+=("$prefix") ;;
    *) command+=("$word") ;;
  esac
done
"${command[@]}" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "${command[*]}"; }

# The program, stripped as the line asks.
program="$prefix/bin/volmara"
[ -x "$program" ] || fail "no program in $prefix/bin"
if [[ " ${words[*]} " == *" --strip "* ]] && readelf -S --wide "$program" | grep -qE '\.(symtab|debug_info) '; then
  fail "the program is not stripped"
fi

# The generated skins and nothing else.
expected=$(for skin in "${skins[@]}"; do basename "$skin"; done | sort)
installed=$(ls "$share/volmara/skins" | sort)
[ "$installed" = "$expected" ] || fail "installed skins: $(echo $installed); expected: $(echo $expected)"

# The desktop entry, and the icon it names at every size a desktop looks for.
entry="$share/applications/volmara.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
icon=$(sed -n 's/^Icon=//p' "$entry")
/usr/bin/python3 - "$share/icons/hicolor" "$icon" <<'EOF' || fail "icons"
import struct, sys, xml.etree.ElementTree as ET
root, name = sys.argv[1], sys.argv[2]
for side in (16, 22, 24, 32, 48, 64, 128, 256):
    path = f"{root}/{side}x{side}/apps/{name}.png"
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        sys.exit(f"{path} is no PNG")
    if struct.unpack(">II", head[16:24]) != (side, side):
        sys.exit(f"{path} is {struct.unpack('>II', head[16:24])}, not {side}x{side}")
svg = ET.parse(f"{root}/scalable/apps/{name}.svg").getroot()
if svg.tag != "{http://www.w3.org/2000/svg}svg" or len(list(svg.iter())) < 3:
    sys.exit("the scalable icon is no SVG drawing")
EOF

# The help page, where the installed program looks for it, with every relative link and picture
# in the installed tree.
/usr/bin/python3 - "$share/volmara/Help/VLMX.html" <<'EOF' || fail "help page"
import html.parser, os, sys, urllib.parse
page = sys.argv[1]
class Refs(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.refs, self.images, self.anchors = [], 0, set()
    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if "id" in attrs:
            self.anchors.add(attrs["id"])
        for key in ("href", "src"):
            if attrs.get(key):
                self.refs.append(attrs[key])
        self.images += tag == "img"
refs = Refs()
with open(page, encoding="utf-8") as f:
    refs.feed(f.read())
if refs.images == 0:
    sys.exit("the help page shows no pictures")
broken = []
for ref in refs.refs:
    parts = urllib.parse.urlsplit(ref)
    if parts.scheme or parts.netloc:
        continue
    if not parts.path:
        if parts.fragment not in refs.anchors:
            broken.append(ref)
    elif not os.path.isfile(os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path))):
        broken.append(ref)
if broken:
    sys.exit("broken links: " + " ".join(broken))
EOF

# The installed program up to its main window, on Qt's headless "minimal" platform, whose
# backing-store trace (QT_DEBUG_BACKINGSTORE) writes the picture of every window the program shows
# into its working folder. The program records the file it was given in its recent-file list just
# before it shows its main window, and shows nothing before that unless it fails (a message box,
# and it ends without recording the file): the entry and a window picture together are the sign.
if ! unshare -rmpfn --mount-proc true 2>/dev/null; then
  echo "This machine refuses user, mount and process namespaces: the installed program is not started."
  exit 0
fi
show="$work/show.cfa"
"$showfile" "$show" >/dev/null || fail "no show file"
mkdir -p "$work/config" "$work/shots"
# Namespaces of its own: no other instance of the program beside it (it would refuse to start),
# no network, and the build's skins hidden, so that its skins must come from the installed tree.
# The namespace tool ignores SIGTERM; SIGKILL ends it and, through --kill-child, the program.
unshare -rmpfn --mount-proc --kill-child sh -c 'mount -t tmpfs none "$1" && cd "$2" && shift 2 && exec "$@"' \
  start "$(dirname "${skins[0]}")" "$work/shots" \
  env XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=minimal QT_DEBUG_BACKINGSTORE=1 \
  "$program" "$show" >"$work/program.log" 2>&1 &
program_pid=$!
main_window_shown() {
  grep -qxF "File1=$show" "$work/config/volmara/settings.ini" 2>/dev/null &&
    compgen -G "$work/shots/output*.png" >/dev/null
}
deadline=$((SECONDS + 60))
while [ "$SECONDS" -lt "$deadline" ]; do
  if main_window_shown; then
    echo "The installed program showed its main window."
    exit 0
  fi
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 0.2
done
echo "--- program output" >&2
cat "$work/program.log" >&2
fail "the installed program showed no main window"
