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
# instead of hanging the test until CTest's limit.
xdo() { timeout -k 1 10 xdotool "$@"; }
camera() { timeout -k 1 20 "$xshot" "$@"; }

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
# Waits up to $1 tenths of a second for the command to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    check_alive
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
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
/usr/bin/python3 "$bridgesim" --bridges 2 --amps 1.1x2,5.3,4.5 --amps 1.1x2,5.3,4.5,5.1,4.3 \
  --control-port 0 --no-stdin >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_for 100 grep -q '^READY' "$work/sim.out" || fail "the simulator did not start: $(cat "$work/sim.err")"
control_port=$(sed -n 's/^READY.* control=127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/sim.out")
sim() {
  /usr/bin/python3 - "$control_port" "$1" <<'EOF'
import socket, sys
with socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=5) as s:
    s.sendall((sys.argv[2] + "\n").encode())
    data = b""
    while not data.endswith(b"\n"):
        chunk = s.recv(65536)
        if not chunk:
            break
        data += chunk
    print(data.decode().strip())
EOF
}
# Whether every simulated bridge has a connection (0) or none has one (1); 2 in between.
connections() {
  /usr/bin/python3 -c '
import json, sys
text = sys.argv[1]
bridges = json.loads(text[text.index("["):])
connected = [bool(bridge.get("connections")) for bridge in bridges]
sys.exit(0 if all(connected) else 1 if not any(connected) else 2)
' "$(sim state)"
}
all_connected() { connections; }
none_connected() {
  local rc=0
  connections || rc=$?
  [ "$rc" = 1 ]
}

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

# The shown windows. A search gives up, printing nothing, when a window goes away while xdotool
# looks at it (a wait window closing), which would pass for "no window" or "gone": a list counts
# only when it holds the main window, always shown, and is asked for again otherwise (bounded).
shown_windows() {
  local list
  for _ in $(seq 20); do
    list=$(xdo search --onlyvisible --name '.' 2>/dev/null || true)
    if grep -qx "$window" <<<"$list"; then
      printf '%s\n' "$list"
      return 0
    fi
    sleep 0.05
  done
  return 1
}
# Between the steps only the main window is shown: any other is an error box (or a question).
no_error_box() {
  local shown
  shown=$(shown_windows) || return 1
  ! grep -vqx "$window" <<<"$shown"
}
# Synchronisation runs in short batches as the devices come online, each showing its dialog and
# disabling the main window for a moment: a key sent between two batches is lost. It has ended
# once the bridges are connected and only the main window has been shown for a settle time
# longer than the gaps between batches.
settle_ms=3000
microseconds() { echo "${EPOCHREALTIME/./}"; }
await_synchronised() {
  local quiet_since="" now
  wait_for 200 all_connected || fail_shot online-failed "the bridges were not connected"
  for _ in $(seq 600); do
    check_alive
    now=$(microseconds)
    if no_error_box; then
      [ -n "$quiet_since" ] || quiet_since=$now
      [ $(((now - quiet_since) / 1000)) -ge "$settle_ms" ] && return 0
    else
      quiet_since=""
    fi
    sleep 0.1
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
shoot() {
  step=$1
  sleep 0.5
  # A wait window or the synchronisation dialog may still be closing (slower under the
  # sanitizers); an error box stays until it is answered.
  wait_for 100 no_error_box || fail_shot "$1" "an error box appeared at: $1"
  eval "$(xdo getwindowgeometry --shell "$window")"
  local rc=0
  last_shot="$shots/$1.png"
  camera "$last_shot" "$X" "$Y" "$WIDTH" "$HEIGHT" || rc=$?
  [ "$rc" = 0 ] || fail "the window is blank or cannot be shot at: $1 (code $rc)"
}
probe() { /usr/bin/python3 "$probe_tool" "$@"; }
# The main view seen on the screen: shot again until it shows (painting may lag), bounded.
expect_view() {   # VIEW NAME
  local seen
  step="$2"
  for _ in $(seq 8); do
    shoot "$2"
    seen=$(probe view "$last_shot")
    [ "$seen" = "$1" ] && return 0
  done
  fail "the $1 is not shown (the screen shows: $seen, see $last_shot)"
}
# The group overview shown with live channel strips: an OK light lit by the bridges' data.
expect_live_overview() {   # NAME
  expect_view "group overview" "$1"
  for _ in $(seq 12); do
    probe live "$last_shot" && return 0
    shoot "$1"
  done
  fail "the group overview's channel strips show no live data (no OK light lit), see $last_shot"
}
expect_title() {   # TITLE
  local title
  for _ in $(seq 20); do
    title=$(xdo getwindowname "$window" 2>/dev/null || true)
    [ "$title" = "$1" ] && return 0
    check_alive
    sleep 0.1
  done
  fail_shot title "the main window's title is \"$title\", not \"$1\""
}
click() {
  await_main_window
  xdo mousemove --window "$window" "$1" "$2" click 1
  sleep 0.3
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
# The shown window of exactly that title, if any.
window_titled() {
  local shown candidate
  shown=$(shown_windows) || return 0
  for candidate in $shown; do
    if [ "$(xdo getwindowname "$candidate" 2>/dev/null)" = "$1" ]; then
      echo "$candidate"
      return 0
    fi
  done
}
has_window() { [ -n "$(window_titled "$1")" ]; }
window_gone() {
  local shown
  shown=$(shown_windows) || return 1
  ! grep -qx "$1" <<<"$shown"
}
shoot_window() {   # WINDOW NAME: the part of the screen the window covers; a blank one fails
  local X Y WIDTH HEIGHT SCREEN WINDOW
  step=$2
  [ -n "$1" ] && eval "$(xdo getwindowgeometry --shell "$1" 2>/dev/null)" && [ -n "${WIDTH:-}" ] ||
    fail_shot "$2" "no window to shoot at: $2"
  camera "$shots/$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT" || fail "the window is blank: $2"
}
# A shot of a window that shows for a moment only: taken once it had time to paint, not blank,
# and the window still there afterwards.
shot_while_shown() {   # TITLE NAME
  local shown X Y WIDTH HEIGHT
  shown=$(window_titled "$1")
  [ -n "$shown" ] && sleep 0.3 && eval "$(xdo getwindowgeometry --shell "$shown" 2>/dev/null)" && [ -n "${WIDTH:-}" ] &&
    camera "$shots/$2.png" "$X" "$Y" "$WIDTH" "$HEIGHT" && ! window_gone "$shown"
}
# A dialog busy with the network may ignore keys until its call returns, so Escape is pressed
# again until the window has gone (bounded); then no other window may stay.
escape_closes() {   # WINDOW
  window_gone "$1" && return 0
  xdo windowfocus "$1" 2>/dev/null || true
  xdo key Escape
  sleep 0.5
  window_gone "$1"
}
close_with_escape() {   # WINDOW NAME
  wait_for 30 escape_closes "$1" || fail_shot "dialog-$2" "a window stayed open after: $2"
  wait_for 100 no_error_box || fail_shot "$2" "an error box appeared after: $2"
}
# Waits for the dialog of that title, shoots it once painted, and closes it with Escape.
shoot_dialog() {   # TITLE NAME [TENTHS]: waits up to TENTHS (10 s) for it
  local dialog
  wait_for "${3:-100}" has_window "$1" || fail_shot "no-dialog-$2" "no dialog opened: $2"
  sleep 0.5
  dialog=$(window_titled "$1")
  shoot_window "$dialog" "dialog-$2"
  close_with_escape "$dialog" "$2"
}

# At start the open show names the window, and the device list is shown with the show's devices;
# then every main view in turn, each seen on the screen.
step=start
expect_title "show.cfa - Volmara"
expect_view "device list" main-window
probe rows "$last_shot" || fail "the device list shows none of the show's devices, see $last_shot"
for view in "ctrl+2 channel-list channel list" "ctrl+3 group-overview group overview" \
            "ctrl+4 power-groups power view" "ctrl+1 device-list device list"; do
  read -r keys name shown <<<"$view"
  key "$keys"
  expect_view "$shown" "$name"
done

# Online: both bridges connected, as the simulator sees it. The bridges answer late for a while,
# so that the synchronisation dialog of each bridge coming online stays long enough to be shot.
step="going online"
sim "fault delay,what=reply,ms=400" >/dev/null
key F8
# Its picture is taken while it shows, which a loaded machine may miss: then only a note.
wait_for 100 shot_while_shown 'Synchronizing...' dialog-synchronisation ||
  echo "note: no picture of the synchronisation dialog (gone before it was taken)" >&2
await_synchronised
sim "fault clear" >/dev/null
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
amp_muted() {
  /usr/bin/python3 -c '
import json, sys
text = sys.argv[1]
serial, channel = int(sys.argv[2]), int(sys.argv[3])
amps = [amp for bridge in json.loads(text[text.index("["):]) for amp in bridge["positions"] if amp]
sys.exit(0 if any(amp["serial"] == serial and amp["mute"] >> (channel - 1) & 1 for amp in amps) else 1)
' "$(sim state)" "$1" "$2"
}
first_strip_mute_x=319 first_strip_mute_y=432
mute_fill_x=$((first_strip_mute_x - 9)) mute_fill_y=$((first_strip_mute_y - 5))   # beside its text
key ctrl+3
expect_live_overview group-overview-online
amp_muted 1001 1 && fail "channel A1:A was muted before its MUTE button was clicked"
click "$first_strip_mute_x" "$first_strip_mute_y"
wait_for 50 amp_muted 1001 1 || fail_shot mute-failed "a click on A1:A's MUTE did not mute the amplifier"
shoot channel-muted
probe lit "$last_shot" "$mute_fill_x" "$mute_fill_y" || fail "A1:A's MUTE button is not lit while muted"
click "$first_strip_mute_x" "$first_strip_mute_y"
wait_for 50 eval '! amp_muted 1001 1' || fail_shot unmute-failed "a second click on A1:A's MUTE did not unmute it"
shoot channel-unmuted
! probe lit "$last_shot" "$mute_fill_x" "$mute_fill_y" || fail "A1:A's MUTE button stays lit after unmuting"
show_view ctrl+1 "device list" device-list-after-mute

# Device details of one amplifier per platform (P1, P38, P34: A1, A3, A4 of the first bridge),
# and of the second bridge's two-channel P38 and four-channel P34 (its fifth and sixth), so that
# every DIP-switch layout is shown once; opened from the configuration tree's device node and the
# Details command, one screenshot per tab; each tab's picture differs from the one before (the tab
# did change). The tree's rows and the details' tabs sit at fixed places of the skin's layout.
tree_row() { echo $((85 + 18 * $1)); }   # the y of the tree's row N (0 = Configuration)
network_row=3 subnet1_row=4 subnet2_row=9   # subnet 2 below subnet 1's four amplifiers
tab_y=105 device_info_x=222 dip_switches_x=317 first_channel_x=387
shoot_tab() {   # X NAME: click the details' tab at X, screenshot it, check the picture changed
  local before=$last_shot
  click "$1" "$tab_y"
  shoot "$2"
  ! cmp -s "$before" "$last_shot" || fail "the details did not change to the tab of: $2"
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
# main window is the only one left.
dialog_from_menu() {   # NAME KEY...: the keys open the dialog
  local name=$1 dialog
  shift
  await_main_window
  xdo key --clearmodifiers --delay 200 "$@"
  wait_for 50 eval '! no_error_box' || fail_shot "no-dialog-$name" "no dialog opened: $name"
  sleep 0.5
  dialog=$(shown_windows | grep -vx "$window" | head -1 || true)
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
# menu's accelerator: the file holds the new name.
show_view ctrl+1 "device list" device-list-before-rename
click 31 139
click 100 157
key F2
sleep 0.3
xdo type --delay 20 "Stage Left"
key Return
shoot renamed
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
  /usr/bin/python3 -c '
import json, sys
text = sys.argv[1]
bridges = json.loads(text[text.index("["):])
sys.exit(0 if all(bridge.get("password") == sys.argv[2] for bridge in bridges) else 1)
' "$(sim state)" "$1"
}
# Waits for the dialog of that title and shoots it, leaving it open.
shoot_open_dialog() {   # TITLE NAME
  wait_for 100 has_window "$1" || fail_shot "no-dialog-$2" "no dialog opened: $2"
  sleep 0.5
  shoot_window "$(window_titled "$1")" "dialog-$2"
}
# The bridge dialogs query the network as they show, and their OK waits for the answers: the
# query has ended once the program has told every simulated bridge so (its QUERYDONE), and the
# dialog fills its list right after.
queries_ended() {   # the number of queries every simulated bridge has seen ended
  /usr/bin/python3 -c '
import json, sys
text = sys.argv[1]
stats = json.loads(text[text.index("{"):])
print(min(bridge.get("got_QUERYDONE", 0) for ip, bridge in stats.items() if ip != "internal_errors"))
' "$(sim stats)"
}
query_ended_since() { [ "$(queries_ended)" -gt "$1" ]; }   # COUNT: counted before the dialog
wait_query() {   # COUNT NAME
  wait_for 100 query_ended_since "$1" || fail_shot "no-query-$2" "the bridge query did not end: $2"
}
open_settings_security() {   # NAME: the settings sheet shot, then its Security page
  await_main_window
  xdo key --clearmodifiers --delay 200 alt+f Up Up Up Up Return
  shoot_open_dialog ' Settings' "settings-before-$1"
  settings=$(window_titled ' Settings')
  xdo mousemove --window "$settings" "$security_tab_x" "$security_tab_y" click 1
  sleep 0.5
  shoot_window "$settings" "dialog-settings-$1-page"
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
await_main_window
xdo key --clearmodifiers --delay 200 alt+f u
wait_for 100 has_window 'Upload Configuration from Quillnet Network to PC' || fail_shot no-dialog-secure-upload "no upload dialog"
wait_query "$queries" secure-upload
shoot_open_dialog 'Upload Configuration from Quillnet Network to PC' secure-upload
to_dialog 'Upload Configuration from Quillnet Network to PC' key Return
wait_for 200 all_connected || fail_shot secure-online-failed "the secured bridges were not connected"
shoot online-secured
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
wait_for 200 all_connected || fail_shot online-new-password-failed "the bridges were not connected with the new password"
shoot online-new-password
key F7
wait_for 100 none_connected || fail "the bridges stayed connected after going offline"

# Ended from the File menu: the configuration uploaded from the network is left unsaved.
key alt+f
sleep 0.3
key x
shoot_open_dialog 'Volmara' save-on-exit
to_dialog 'Volmara' key alt+n
step="ending from the menu"
ending_pid=$program_pid program_pid=""   # its end is awaited now, not a failure
ended() { ! kill -0 "$ending_pid" 2>/dev/null; }
wait_for 100 ended || fail "the program did not end from its menu"
wait "$ending_pid" || fail "the program ended with code $?"
echo "whole program: passed; screenshots in $shots"
