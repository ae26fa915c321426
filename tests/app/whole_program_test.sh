#!/usr/bin/env bash
# The whole program on a real X server (Xvfb), driven by real input events (xdotool), against
# two simulated bridges: it opens a show (the title names it), switches every main view (each
# view seen on the screen), goes online (the synchronisation dialog shows, both bridges
# connected, as the simulator reports), shows the group overview live after each other main
# view, mutes and unmutes a channel with clicks on its strip (the simulated amplifier follows),
# shows the details of an amplifier of every DIP-switch layout and of a bridge tab by tab, loses a
# bridge (the reconnect dialog) and goes offline again; opens every dialog of the menus once, and
# the bridge selection when a bridge is silent on the way online; switches a view with a click on
# its bar button, renames a subnet in the configuration tree and saves; the Details command from
# the device list and from the tree; in a new configuration the upload dialog, then secure
# connection enabled with the password set on the bridges (the simulated bridges hold it), online
# to the secured bridges (a bridge's details show the link secured), the bridges' password changed
# (offline, as the program asks) together with the program's, online again with the new one; and
# ends from its menu. A screenshot is taken at every step, into a folder that holds this test's
# pictures only; a blank window, an error box or a step without its effect fails the test.
#
# Each step checks its effect before the next one; input goes only to the window that should take
# it, once it has the focus and no other window is up; every X call is bounded, and the program's
# death ends the test at once with its output (and a backtrace when a signal killed it). Run
# inside a network namespace of its own (the bridge ports, the loopback only); the script then
# also takes a process and mount namespace of its own, so that its X server (with a socket folder
# of its own) and the program's single-instance check meet nothing else on the machine.
#
#   whole_program_test.sh VOLMARA XSHOT SHOWFILE BRIDGESIM SCREENSHOT_DIR
set -euo pipefail
program=$1 xshot=$2 showfile=$3 bridgesim=$4 shots=$5
probe_tool=$(dirname "$0")/tools/screen_probe.py

# Another X server's socket or lock in /tmp, or another instance of the program (which refuses to
# start beside one), would make this run depend on what else runs on the machine. Where
# namespaces are refused, the run goes on without them (the display number is then a free one).
# Only the X servers' socket folder is made private: the checkout, the build and the screenshots
# may themselves lie under /tmp.
if [ -z "${VOLMARA_WHOLE_PROGRAM_ISOLATED:-}" ]; then
  isolate=(unshare --pid --fork --kill-child --mount --mount-proc)
  sockets=/tmp/.X11-unix
  mkdir -p "$sockets" 2>/dev/null || true
  if "${isolate[@]}" mount -t tmpfs tmpfs "$sockets" 2>/dev/null; then
    export VOLMARA_WHOLE_PROGRAM_ISOLATED=1
    exec "${isolate[@]}" sh -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' whole-program "$0" "$@"
  fi
  echo "note: no process and mount namespace of its own: the test shares the X sockets and the process list" >&2
fi

work=$(mktemp -d)
pids=()
program_pid=
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every call to the X server is bounded: a server or window that never answers fails the step
# instead of hanging the test until CTest's limit. The bounds are far above what a call takes on
# a loaded machine, where a shot (a Qt program's start, many round trips to the server) takes
# seconds.
xdo() { timeout -k 1 30 xdotool "$@"; }
camera() { timeout -k 1 60 "$xshot" "$@"; }

step=start
# Failure: the step, a picture of the whole screen, the program's output, and how it ended.
fail() {
  echo "FAILED (step: $step): $*" >&2
  camera "$shots/error-screen.png" >/dev/null 2>&1 || true
  report_program
  exit 1
}
report_program() {
  [ -f "$work/program.log" ] || return 0
  echo "--- program output" >&2
  cat "$work/program.log" >&2
  if [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; then
    local rc=0
    wait "$program_pid" 2>/dev/null || rc=$?
    if [ "$rc" -gt 128 ]; then
      echo "--- the program was killed by signal $((rc - 128))" >&2
      backtrace >&2
    else
      echo "--- the program ended with code $rc" >&2
    fi
  fi
}
# The threads' stacks from the core that a signal left (the program runs in a folder of its own,
# and the kernel writes "core" files there where its pattern says so).
backtrace() {
  local core
  core=$(find "$work/cores" -maxdepth 1 -name 'core*' -type f 2>/dev/null | head -1)
  if [ -z "$core" ]; then
    echo "no core file (core pattern: $(cat /proc/sys/kernel/core_pattern 2>/dev/null))"
    return 0
  fi
  if ! command -v gdb >/dev/null; then
    echo "core file $core, but no gdb to read it"
    return 0
  fi
  timeout -k 5 120 gdb -batch -nx -q -ex 'thread apply all bt' "$program" "$core" 2>&1 ||
    echo "(gdb did not finish)"
}
# The program's end is noticed at every wait: a program that died fails the step at once.
program_alive() { [ -z "$program_pid" ] || kill -0 "$program_pid" 2>/dev/null; }
check_alive() { program_alive || fail "the program ended unexpectedly"; }
# A pause that starts no process: a read that times out on a pipe that nobody writes to. The
# waits below poll often, and on a loaded machine every process started costs.
exec {nap_fd}<> <(:)
nap() { read -rt "$1" -u "$nap_fd" || true; }
# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local tenths=$1 try
  shift
  for ((try = 0; try < tenths; try++)); do
    check_alive
    if "$@" >/dev/null 2>&1; then return 0; fi
    nap 0.1
  done
  return 1
}

# Pictures of an earlier run (an error shot among them) would pass for this run's.
mkdir -p "$shots"
find "$shots" -maxdepth 1 -name '*.png' -delete
# Settings of the test's own: the bridge query goes to the loopback, no direction question.
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME/volmara"
cat >"$XDG_CONFIG_HOME/volmara/settings.ini" <<'EOF'
[Software\HARVIK\Volmara\VorUzu\Ethernet Slot]
Enabled 1=true
Local Host 1=true
[Software\HARVIK\Volmara\View Mode]
Sync Action=0
EOF
"$showfile" "$work/show.cfa" || fail "no show file"

# The bridges, as the show file has them: the default amplifiers on both, and on the second also
# a two-channel P38 and a four-channel P34.
mapfile -t sim_options < <("$showfile" --simulator-options)
[ ${#sim_options[@]} -gt 0 ] || fail "no simulator options from $showfile"
/usr/bin/python3 "$bridgesim" "${sim_options[@]}" \
  --control-port 0 --no-stdin >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for 100 grep -q '^READY' "$work/sim.out" || fail "the simulator did not start: $(cat "$work/sim.err")"
control_port=$(sed -n 's/^READY.* control=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
# A command to the simulator, and what the test reads from its answer, in one process (the checks
# are polled): without an expression the answer is printed; with one, the Python expression is
# evaluated on the answer's JSON ("answer"; the further arguments are "args"), a truth value
# becoming the exit code and anything else printed.
sim() {   # COMMAND [EXPRESSION [ARG...]]
  /usr/bin/python3 - "$control_port" "$@" <<'EOF'
import json, socket, sys
port, command, reading = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
with socket.create_connection(("127.0.0.1", port), timeout=5) as s:
    s.sendall((command + "\n").encode())
    data = b""
    while not data.endswith(b"\n"):
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
answer = data.decode().strip()
if not reading:
    print(answer)
    sys.exit(0)
value = eval(reading[0], {"answer": json.loads(answer.split(" ", 1)[1]), "args": reading[1:]})
if isinstance(value, bool):
    sys.exit(0 if value else 1)
print(value)
EOF
}
all_connected() { sim state 'all(bridge.get("connections") for bridge in answer)'; }
none_connected() { sim state 'not any(bridge.get("connections") for bridge in answer)'; }

# The X server, on a display number it picks itself; -noreset keeps it up when its last client
# leaves (a short-lived xdotool call), which would otherwise drop a program still connecting.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
wait_for 100 test -s "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
# Qt's runtime folder, of this run only (Qt warns on every start without one).
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The program aborts when it finds no display: the server must take a client before it starts.
wait_for 100 xdo getmouselocation || fail "Xvfb on $DISPLAY takes no client: $(cat "$work/xvfb.err")"

# The program runs in a folder of its own, where a signal that kills it leaves its core.
mkdir -p "$work/cores"
(cd "$work/cores" && { ulimit -c unlimited 2>/dev/null || true; } && exec "$program" "$work/show.cfa") >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
step="the main window"
wait_for 150 xdo search --onlyvisible --name 'Volmara$' || fail "no main window"
window=$(xdo search --onlyvisible --name 'Volmara$' | head -1)

# The shown windows, one a line, into "windows"; xdotool commands given first answer before the
# search (a window's place, as shell assignments, into "places"), in the same call to the X server.
# A search gives up, printing nothing, when a window goes away while xdotool looks at it (a wait
# window closing), which would pass for "no window" or "gone": a list counts only when it holds
# the main window, always shown, and is asked for again otherwise (bounded).
look() {   # [XDOTOOL-COMMAND...]
  local answer line try
  for ((try = 0; try < 20; try++)); do
    answer=$(xdo "$@" search --onlyvisible --name '.' 2>/dev/null || true)
    places="" windows=""
    while IFS= read -r line; do
      if [[ $line == *=* ]]; then places+=$line$'\n'; else windows+=${windows:+$'\n'}$line; fi
    done <<<"$answer"
    lists "$windows" "$window" && return 0
    nap 0.05
  done
  return 1
}
lists() { [[ $'\n'$1$'\n' == *$'\n'$2$'\n'* ]]; }   # LIST LINE: whether a line of the list is LINE
# Between the steps only the main window is shown: any other is an error box (or a question).
no_error_box() { look && [ "$windows" = "$window" ]; }
# Synchronisation runs in short batches as the devices come online, each showing its dialog and
# disabling the main window for a moment: a key sent between two batches is lost. It has ended
# once the bridges are connected and only the main window has been shown for a settle time
# longer than the gaps between batches. Nothing on the screen tells a synchronised device from
# one just online, so the end is not seen sooner.
settle_ms=3000
await_synchronised() {   # NAME MESSAGE: the failure when the bridges are not connected
  local quiet_since="" now try
  wait_for 200 all_connected || fail_shot "$1" "$2"
  for ((try = 0; try < 600; try++)); do
    check_alive
    now=${EPOCHREALTIME/./}
    if no_error_box; then
      [ -n "$quiet_since" ] || quiet_since=$now
      [ $(((now - quiet_since) / 1000)) -ge "$settle_ms" ] && return 0
    else
      quiet_since=""
    fi
    nap 0.1
  done
  fail_shot synchronisation "the synchronisation did not end (a window stayed up)"
}
# Whether the window has the keyboard focus.
has_focus() { [ "$(xdo getwindowfocus 2>/dev/null)" = "$1" ]; }
# The main window takes input once it is the only window shown, and then gets the focus (there is
# no window manager to give it back after a dialog): a key sent while a dialog is up, or while the
# synchronisation disables the main window, is lost.
main_window_ready() { no_error_box && has_focus "$window"; }
await_main_window() {
  main_window_ready && return 0
  wait_for 100 no_error_box || fail_shot input "a window stayed up over the main window"
  has_focus "$window" || xdo windowfocus --sync "$window" >/dev/null 2>&1 || true
  wait_for 30 main_window_ready || fail_shot input "the main window did not take the focus"
}

# A failure with a picture of the main window as it is (no waiting: the step has failed).
fail_shot() {   # NAME MESSAGE
  local X Y WIDTH HEIGHT SCREEN WINDOW
  { eval "$(xdo getwindowgeometry --shell "$window" 2>/dev/null)" && [ -n "${WIDTH:-}" ] &&
    camera "$shots/error-$1.png" "$X" "$Y" "$WIDTH" "$HEIGHT"; } >/dev/null 2>&1 || true
  fail "$2"
}
# Only the main window shown, and its place into "places".
main_window_alone() { look getwindowgeometry --shell "$window" && [ "$windows" = "$window" ]; }
shoot() {   # NAME: the main window's picture
  step=$1
  # A wait window or the synchronisation dialog may still be closing (slower under the
  # sanitizers); an error box stays until it is answered.
  wait_for 100 main_window_alone || fail_shot "$1" "an error box appeared at: $1"
  eval "$places"
  local rc=0
  last_shot="$shots/$1.png"
  camera "$last_shot" "$X" "$Y" "$WIDTH" "$HEIGHT" || rc=$?
  [ "$rc" = 0 ] || fail "the window is blank or cannot be shot at: $1 (code $rc)"
}
probe() { /usr/bin/python3 "$probe_tool" "$@"; }
# The main window shot until the check of tools/screen_probe.py passes on the picture (painting
# lags behind input, live data behind going online), bounded; "!CHECK" waits for the check to
# fail. Each try costs a shot and a probe, so the program gets a moment between two tries.
shoot_until() {   # NAME CHECK [ARGUMENT...]
  local name=$1 check=$2 try
  shift 2
  for ((try = 0; try < 40; try++)); do
    ((try == 0)) || nap 0.2
    shoot "$name"
    if [ "${check:0:1}" = "!" ]; then
      ! probe "${check:1}" "$last_shot" "$@" >/dev/null && return 0
    else
      probe_said=$(probe "$check" "$last_shot" "$@") && return 0
    fi
  done
  return 1
}
# The main view seen on the screen.
expect_view() {   # VIEW NAME
  shoot_until "$2" view "$1" || fail "the $1 is not shown (the screen shows: $probe_said, see $last_shot)"
}
# The group overview shown with live channel strips: an OK light lit by the bridges' data.
expect_live_overview() {   # NAME
  expect_view "group overview" "$1"
  probe live "$last_shot" || shoot_until "$1" live ||
    fail "the group overview's channel strips show no live data (no OK light lit), see $last_shot"
}
expect_title() {   # TITLE
  local title try
  for ((try = 0; try < 20; try++)); do
    title=$(xdo getwindowname "$window" 2>/dev/null || true)
    [ "$title" = "$1" ] && return 0
    check_alive
    nap 0.1
  done
  fail_shot title "the main window's title is \"$title\", not \"$1\""
}
# A click's effect is checked by the step that needs it: the program handles the click before the
# input that follows it.
click() {
  await_main_window
  xdo mousemove --window "$window" "$1" "$2" click 1
}
key() {
  await_main_window
  xdo key --clearmodifiers "$@"
}
show_view() {   # KEY VIEW NAME: the key switches the main view to VIEW
  key "$1"
  expect_view "$2" "$3"
}
# Input for a dialog: sent once the dialog of that title has the focus.
dialog_focused() {   # TITLE
  local focused
  focused=$(xdo getwindowfocus 2>/dev/null) && [ "$(xdo getwindowname "$focused" 2>/dev/null)" = "$1" ]
}
to_dialog() {   # TITLE XDOTOOL-ARGUMENTS...
  local title=$1
  shift
  wait_for 50 dialog_focused "$title" || fail_shot "focus-$title" "the dialog \"$title\" did not take the focus"
  xdo "$@"
}
# The shown window beside the main window of exactly that title, if any.
window_titled() {
  local candidate
  look || return 0
  for candidate in $windows; do
    if [ "$candidate" != "$window" ] && [ "$(xdo getwindowname "$candidate" 2>/dev/null)" = "$1" ]; then
      echo "$candidate"
      return 0
    fi
  done
}
has_window() { [ -n "$(window_titled "$1")" ]; }
# The first shown window beside the main window, if any.
other_window() {
  local candidate
  look || return 1
  for candidate in $windows; do
    [ "$candidate" = "$window" ] || { echo "$candidate"; return 0; }
  done
  return 1
}
window_gone() { look && ! lists "$windows" "$1"; }
# The picture of the part of the screen a window covers, once painted: a window just shown may
# still show what lay under it, so the camera takes it until it has settled. With an earlier
# picture, the window must also have changed from it (shot again until it has, bounded). Fails
# when the window has no place, cannot be shot at, or is blank (one colour).
picture_of() {   # WINDOW FILE [EARLIER]
  local X Y WIDTH HEIGHT SCREEN WINDOW try
  [ -n "$1" ] && eval "$(xdo getwindowgeometry --shell "$1" 2>/dev/null)" && [ -n "${WIDTH:-}" ] || return 1
  for ((try = 0; try < 20; try++)); do
    camera --settled "$2" "$X" "$Y" "$WIDTH" "$HEIGHT" || return 1
    [ -n "${3:-}" ] && cmp -s "$2" "$3" || return 0
  done
  return 1
}
shoot_window() {   # WINDOW NAME [EARLIER]: the window's picture; a blank one fails
  step=$2
  [ -n "$1" ] || fail_shot "$2" "no window to shoot at: $2"
  picture_of "$1" "$shots/$2.png" "${3:-}" || fail "the window is blank, unchanged or cannot be shot at: $2"
}
# A shot of a window that shows for a moment only: one picture, not blank, taken while the window
# stays shown (a second one to see it settled may come too late on a loaded machine).
shot_while_shown() {   # TITLE NAME
  local dialog X Y WIDTH HEIGHT SCREEN WINDOW
  dialog=$(window_titled "$1")
  [ -n "$dialog" ] && eval "$(xdo getwindowgeometry --shell "$dialog" 2>/dev/null)" && [ -n "${WIDTH:-}" ] &&
    camera "$shots/$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT" && ! window_gone "$dialog"
}
# A dialog busy with the network may ignore keys until its call returns, so Escape is pressed
# again until the window has gone (bounded); then no other window may stay.
escape_closes() {   # WINDOW
  window_gone "$1" && return 0
  xdo windowfocus "$1" 2>/dev/null || true
  xdo key Escape
  wait_for 5 window_gone "$1"
}
close_with_escape() {   # WINDOW NAME
  wait_for 30 escape_closes "$1" || fail_shot "dialog-$2" "a window stayed open after: $2"
  wait_for 100 no_error_box || fail_shot "$2" "an error box appeared after: $2"
}
# Waits for the dialog of that title, shoots it once painted, and closes it with Escape.
shoot_dialog() {   # TITLE NAME [TENTHS]: waits up to TENTHS (10 s) for it
  local dialog
  wait_for "${3:-100}" has_window "$1" || fail_shot "no-dialog-$2" "no dialog opened: $2"
  dialog=$(window_titled "$1")
  shoot_window "$dialog" "dialog-$2"
  close_with_escape "$dialog" "$2"
}

# At start the open show names the window, and the device list is shown with the show's devices;
# then every main view in turn, each seen on the screen.
step=start
expect_title "show.cfa - Volmara"
expect_view "device list" main-window
probe rows "$last_shot" || shoot_until main-window rows ||
  fail "the device list shows none of the show's devices, see $last_shot"
for view in "ctrl+2 channel-list channel list" "ctrl+3 group-overview group overview" \
            "ctrl+4 power-groups power view" "ctrl+1 device-list device list"; do
  read -r keys name shown <<<"$view"
  key "$keys"
  expect_view "$shown" "$name"
done

# Online: both bridges connected, as the simulator sees it. The bridges answer late until the
# synchronisation dialog of a bridge coming online has been shot, so that it stays long enough for
# that; then they answer at once again.
step="going online"
sim "fault delay,what=reply,ms=400" >/dev/null
key F8
# Its picture is taken while it shows, which a loaded machine may miss: then only a note.
wait_for 100 shot_while_shown 'Synchronizing...' dialog-synchronisation ||
  echo "note: no picture of the synchronisation dialog (gone before it was taken)" >&2
sim "fault clear" >/dev/null
await_synchronised online-failed "the bridges were not connected"
expect_view "device list" online

# The group overview's strips come alive whichever main view it is reached from.
step="live group overview"
key ctrl+3
expect_live_overview group-overview-from-device-list
for view in "ctrl+2 channel-list-online channel list" "ctrl+4 power-groups-online power view"; do
  read -r keys name shown <<<"$view"
  key "$keys"
  expect_view "$shown" "$name"
  key ctrl+3
  expect_live_overview "group-overview-from-$name"
done
# A channel muted from its strip in the group overview, with a real click: the simulated amplifier
# holds the mute, and the strip shows it. The overview's channel strips start at the left with
# A1:A (amplifier 1001, channel 1); its MUTE button sits at a fixed place of the skin's layout.
amp_muted() {   # SERIAL CHANNEL
  sim state 'any(amp["serial"] == int(args[0]) and amp["mute"] >> (int(args[1]) - 1) & 1 == 1
                 for bridge in answer for amp in bridge["positions"] if amp)' "$1" "$2"
}
first_strip_mute_x=319 first_strip_mute_y=432
mute_fill_x=$((first_strip_mute_x - 9)) mute_fill_y=$((first_strip_mute_y - 5))   # beside its text
key ctrl+3
expect_live_overview group-overview-online
amp_muted 1001 1 && fail "channel A1:A was muted before its MUTE button was clicked"
click "$first_strip_mute_x" "$first_strip_mute_y"
wait_for 50 amp_muted 1001 1 || fail_shot mute-failed "a click on A1:A's MUTE did not mute the amplifier"
shoot_until channel-muted lit "$mute_fill_x" "$mute_fill_y" || fail "A1:A's MUTE button is not lit while muted"
click "$first_strip_mute_x" "$first_strip_mute_y"
wait_for 50 eval '! amp_muted 1001 1' || fail_shot unmute-failed "a second click on A1:A's MUTE did not unmute it"
shoot_until channel-unmuted '!lit' "$mute_fill_x" "$mute_fill_y" ||
  fail "A1:A's MUTE button stays lit after unmuting"
show_view ctrl+1 "device list" device-list-after-mute

# Device details of one amplifier per platform (P1, P38, P34: A1, A3, A4 of the first bridge),
# and of the second bridge's two-channel P38 and four-channel P34 (its fifth and sixth), so that
# every DIP-switch layout is shown once; opened from the configuration tree's device node and the
# Details command, one screenshot per tab; each tab's picture differs from the one before (the tab
# did change). The tree's rows and the details' tabs sit at fixed places of the skin's layout.
tree_row() { echo $((85 + 18 * $1)); }   # the y of the tree's row N (0 = Configuration)
network_row=3 subnet1_row=4 subnet2_row=9   # subnet 2 below subnet 1's four amplifiers
tab_y=105 device_info_x=222 dip_switches_x=317 first_channel_x=387
shoot_tab() {   # X NAME: click the details' tab at X, screenshot it once shown, check the picture changed
  local before=$last_shot
  click "$1" "$tab_y"
  shoot_until "$2" tab "$1" && ! cmp -s "$before" "$last_shot" ||
    fail "the details did not change to the tab of: $2"
}
# The details' header (model and device name): the same device shows the same header whichever
# way its details were opened and whichever tab shows.
mkdir -p "$work/headers"
shoot_header() {   # NAME: the header of the details shown now
  eval "$(xdo getwindowgeometry --shell "$window")"
  camera "$work/headers/$1.png" $((X + 190)) $((Y + 60)) 640 22 || fail "no details header: $1"
}
# The connected bridge's secure-link row on the information tab of its details.
shoot_secure_link() {   # NAME
  eval "$(xdo getwindowgeometry --shell "$window")"
  camera "$work/headers/secure-link-$1.png" $((X + 486)) $((Y + 338)) 164 16 || fail "no secure-link row: $1"
}
details_of() {   # TREE_ROW NAME: the details of the tree's node at TREE_ROW, every tab shot
  show_view ctrl+1 "device list" "device-list-before-$2"
  click 120 "$(tree_row "$1")"
  show_view ctrl+d details "details-$2"
  shoot_header "$2"
  shoot_tab "$device_info_x" "details-$2-device-info"
  shoot_tab "$dip_switches_x" "details-$2-dip-switches"
  shoot_tab "$first_channel_x" "details-$2-channel-a"
}
click 31 "$(tree_row $network_row)"
click 51 "$(tree_row $subnet1_row)"
details_of 5 A1-P1
details_of 7 A3-P38
details_of 8 A4-P34
click 51 "$(tree_row $subnet2_row)"
details_of 14 B5-P38-2ch
details_of 15 B6-P34-4ch
click 51 "$(tree_row $subnet2_row)"
# The first bridge's details, from its DETAILS button in the group overview: information tab,
# then control tab.
subnet1_details_x=377 subnet1_details_y=370 bridge_control_x=349
key ctrl+3
expect_live_overview group-overview-from-details
click "$subnet1_details_x" "$subnet1_details_y"
expect_view details details-bridge-info
shoot_header bridge
shoot_secure_link open
shoot_tab "$bridge_control_x" details-bridge-control
click 51 "$(tree_row $subnet1_row)"
click 31 "$(tree_row $network_row)"
show_view ctrl+1 "device list" device-list-after-bridge
# The Details command from the device list: a click on amplifier A3's row (the list's third) shows
# its details; then from the tree's Subnet 1 row, the first bridge's details. Each header matches
# the one of the same device's details opened before.
same_header() {   # SHOWN EARLIER
  shoot_header "$1"
  cmp -s "$work/headers/$1.png" "$work/headers/$2.png" ||
    { cp "$work/headers/$1.png" "$shots/error-header-$1.png"; fail "the details show another device than: $2"; }
}
device_list_row() { echo $((103 + 17 * ($1 - 1))); }   # the y of the device list's row N (1 = first)
click 260 "$(device_list_row 3)"
show_view ctrl+d details details-from-device-list-A3
same_header from-device-list-A3 A3-P38
show_view ctrl+1 "device list" device-list-after-A3
click 31 "$(tree_row $network_row)"
click 120 "$(tree_row $subnet1_row)"
show_view ctrl+d details details-from-tree-subnet-1
same_header from-tree-subnet-1 bridge
click 31 "$(tree_row $network_row)"
show_view ctrl+1 "device list" device-list-before-reconnect
# The second bridge lost while online: the reconnect dialog offers the bridges still found. Each
# change of the lost bridge's state asks again (a bounded few times), until it is back.
sim "@127.0.0.2 down" >/dev/null
shoot_dialog 'Reconnect to subnet' reconnect 200
sim "@127.0.0.2 up" >/dev/null
for _ in 1 2 3; do
  wait_for 20 has_window 'Reconnect to subnet' || break
  close_with_escape "$(window_titled 'Reconnect to subnet')" reconnect-again
done
key F7
wait_for 100 none_connected || fail "the bridges stayed connected after going offline"

# Every dialog of the menus, opened once from the keyboard, shot, and closed with Escape: the
# main window is the only one left. A menu's keys need no pause between them: the program opens
# the menu on its key and hands it the keys that follow.
dialog_from_menu() {   # NAME KEY...: the keys open the dialog
  local name=$1 dialog
  shift
  key "$@"
  wait_for 50 eval '! no_error_box' || fail_shot "no-dialog-$name" "no dialog opened: $name"
  dialog=$(other_window || true)
  shoot_window "$dialog" "menu-dialog-$name"
  close_with_escape "$dialog" "menu-dialog-$name"
}
# The File menu opens at its first entry; Up wraps to Exit, three more reach Settings.
dialog_from_menu settings alt+f Up Up Up Up Return
dialog_from_menu skin alt+f k
dialog_from_menu ethernet-settings alt+f e
dialog_from_menu add-device alt+e n
dialog_from_menu about alt+h a
# The bridge selection: going online while the second bridge is silent leaves it to the user,
# who cancels; the first bridge stays online until F7.
sim "@127.0.0.2 down" >/dev/null
key F8
shoot_dialog 'Connect to subnet' connect 200
sim "@127.0.0.2 up" >/dev/null
key F7
wait_for 100 none_connected || fail "the first bridge stayed connected after going offline"

# A click on a bar button: the channel list.
click 250 38
expect_view "channel list" channel-list-by-click

# A subnet renamed in the configuration tree (opened at its network folder), then saved with the
# menu's accelerator: the file holds the new name. The rename box takes the keys once it shows (it
# asks for the focus before it is first painted).
show_view ctrl+1 "device list" device-list-before-rename
click 31 "$(tree_row $network_row)"
click 100 "$(tree_row $subnet1_row)"
renaming_x=150   # right of the name, inside the box
key F2
shoot_until renaming renaming "$renaming_x" "$(tree_row $subnet1_row)" ||
  fail "no rename box opened, see $last_shot"
xdo type --delay 20 "Stage Left"
key Return
shoot_until renamed '!renaming' "$renaming_x" "$(tree_row $subnet1_row)" ||
  fail "the rename box stayed open, see $last_shot"
label_saved() { grep -q 'strName="Stage Left"' "$work/show.cfa"; }
key ctrl+s
wait_for 50 label_saved || fail "the renamed subnet was not saved"

# A new, empty configuration (the show was just saved: no question), then the upload from the
# reachable bridges offered from the File menu, shot and cancelled; nothing after depends on it.
key ctrl+n
wait_for 50 no_error_box || fail_shot new-configuration "a question stayed after a new configuration"
expect_title "Untitled - Volmara"
dialog_from_menu upload alt+f u

# Secure connection enabled on the settings' Security page: the program's password is asked for,
# then the offer to set it on the bridges is taken, and the bridges' password dialog sets it on
# every subnet (the bridges offer secure connection, still without a password); each step shot,
# and the simulated bridges hold the new password once the dialog reports it set everywhere.
bridges_password() {   # PASSWORD: whether every simulated bridge holds it
  sim state 'all(bridge.get("password") == args[0] for bridge in answer)' "$1"
}
# Waits for the dialog of that title and shoots it, leaving it open.
shoot_open_dialog() {   # TITLE NAME
  wait_for 100 has_window "$1" || fail_shot "no-dialog-$2" "no dialog opened: $2"
  shoot_window "$(window_titled "$1")" "dialog-$2"
}
# The bridge dialogs query the network as they show, and their OK waits for the answers: the
# query has ended once the program has told every simulated bridge so (its QUERYDONE), and the
# dialog fills its list right after.
queries_ended() {   # the number of queries every simulated bridge has seen ended
  sim stats 'min(bridge.get("got_QUERYDONE", 0) for ip, bridge in answer.items() if ip != "internal_errors")'
}
query_ended_since() { [ "$(queries_ended)" -gt "$1" ]; }   # COUNT: counted before the dialog
wait_query() {   # COUNT NAME
  wait_for 100 query_ended_since "$1" || fail_shot "no-query-$2" "the bridge query did not end: $2"
}
open_settings_security() {   # NAME: the settings sheet shot, then its Security page, once it shows
  key alt+f Up Up Up Up Return
  shoot_open_dialog ' Settings' "settings-before-$1"
  settings=$(window_titled ' Settings')
  xdo mousemove --window "$settings" "$security_tab_x" "$security_tab_y" click 1
  shoot_window "$settings" "dialog-settings-$1-page" "$shots/dialog-settings-before-$1.png"
}
security_tab_x=175 security_tab_y=23
sim "secure on" >/dev/null
open_settings_security security
to_dialog ' Settings' key alt+e
shoot_open_dialog 'Set Volmara Password' set-program-password
to_dialog 'Set Volmara Password' type --delay 20 "Quill42"
to_dialog 'Set Volmara Password' key Tab
to_dialog 'Set Volmara Password' type --delay 20 "Quill42"
to_dialog 'Set Volmara Password' key Return
wait_for 50 window_gone "$(window_titled 'Set Volmara Password')" || fail "the program's password was not taken"
shoot_open_dialog 'Volmara' offer-bridge-password
queries=$(queries_ended)
to_dialog 'Volmara' key alt+y
wait_for 100 has_window 'Set RBX-24E Password' || fail_shot no-dialog-set-bridge-password "no dialog opened: set-bridge-password"
wait_query "$queries" set-bridge-password
shoot_open_dialog 'Set RBX-24E Password' set-bridge-password
bridges_password "" || fail "a bridge had a password before it was set"
to_dialog 'Set RBX-24E Password' key Return
shoot_open_dialog 'Volmara' bridge-password-report
wait_for 50 bridges_password Quill42 || fail "the bridges' password was reported set but the bridges do not hold it"
to_dialog 'Volmara' key Return
wait_for 50 eval '! has_window "Set RBX-24E Password"' || fail "the bridges' password dialog stayed open after its report"
close_with_escape "$settings" settings-security

# Online to the secured bridges: the upload from the network connects them with the password just
# set. Then the bridges' password changed from the Security page, which takes the program offline
# first (its question answered OK): the change dialog's report, the bridges holding the new
# password, and the program's own password changed to match when it offers so; online again, the
# program connects with the new password.
queries=$(queries_ended)
key alt+f u
wait_for 100 has_window 'Upload Configuration from Quillnet Network to PC' || fail_shot no-dialog-secure-upload "no upload dialog"
wait_query "$queries" secure-upload
shoot_open_dialog 'Upload Configuration from Quillnet Network to PC' secure-upload
to_dialog 'Upload Configuration from Quillnet Network to PC' key Return
await_synchronised secure-online-failed "the secured bridges were not connected"
# The toolbar's Online button pressed.
online_button_x=645 online_button_y=45
shoot_until online-secured lit "$online_button_x" "$online_button_y" ||
  fail "the program does not show itself online, see $last_shot"
# The first bridge's details show the connection secured, unlike over the open one before.
click 120 "$(tree_row $subnet1_row)"
show_view ctrl+d details details-bridge-secured
shoot_secure_link secured
! cmp -s "$work/headers/secure-link-open.png" "$work/headers/secure-link-secured.png" ||
  fail "the bridge's details do not show the connection secured"
show_view ctrl+1 "device list" device-list-secured

open_settings_security security-online
change_bridge_password_x=146 change_bridge_password_y=269
xdo mousemove --window "$settings" "$change_bridge_password_x" "$change_bridge_password_y" click 1
shoot_open_dialog 'Volmara' offline-for-password
queries=$(queries_ended)
to_dialog 'Volmara' key Return
wait_for 100 none_connected || fail "the bridges stayed connected after the program went offline for the password"
wait_for 100 has_window 'Change RBX-24E Password' || fail_shot no-dialog-change-bridge-password "no dialog opened: change-bridge-password"
wait_query "$queries" change-bridge-password
change=$(window_titled 'Change RBX-24E Password')
bridge_password_entry() {   # ROW TEXT: replaces the text of the entry in ROW (0 = old password)
  xdo mousemove --window "$change" 280 $((57 + 26 * $1)) click 1
  xdo key ctrl+a
  xdo type --delay 20 "$2"
}
bridge_password_entry 0 Quill42
bridge_password_entry 1 Harbor77
bridge_password_entry 2 Harbor77
shoot_open_dialog 'Change RBX-24E Password' change-bridge-password
to_dialog 'Change RBX-24E Password' key Return
shoot_open_dialog 'Volmara' bridge-password-changed
wait_for 50 bridges_password Harbor77 || fail "the bridges' password was reported changed but the bridges do not hold it"
to_dialog 'Volmara' key Return
wait_for 50 eval '! has_window "Change RBX-24E Password"' || fail "the change dialog stayed open after its report"
shoot_open_dialog 'Volmara' offer-program-password
to_dialog 'Volmara' key alt+y
shoot_open_dialog 'Change Volmara Password' change-program-password
to_dialog 'Change Volmara Password' type --delay 20 "Quill42"
to_dialog 'Change Volmara Password' key Tab
to_dialog 'Change Volmara Password' type --delay 20 "Harbor77"
to_dialog 'Change Volmara Password' key Tab
to_dialog 'Change Volmara Password' type --delay 20 "Harbor77"
to_dialog 'Change Volmara Password' key Return
wait_for 50 window_gone "$(window_titled 'Change Volmara Password')" || fail "the program's new password was not taken"
close_with_escape "$settings" settings-security-changed
key F8
await_synchronised online-new-password-failed "the bridges were not connected with the new password"
shoot_until online-new-password lit "$online_button_x" "$online_button_y" ||
  fail "the program does not show itself online, see $last_shot"
key F7
wait_for 100 none_connected || fail "the bridges stayed connected after going offline"

# Ended from the File menu: the configuration uploaded from the network is left unsaved.
key alt+f x
shoot_open_dialog 'Volmara' save-on-exit
to_dialog 'Volmara' key alt+n
step="ending from the menu"
ending_pid=$program_pid program_pid=""   # its end is awaited now, not a failure
ended() { ! kill -0 "$ending_pid" 2>/dev/null; }
wait_for 100 ended || fail "the program did not end from its menu"
wait "$ending_pid" || fail "the program ended with code $?"
echo "whole program: passed; screenshots in $shots"
