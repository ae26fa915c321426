#!/usr/bin/env bash
# Installs what is missing, builds and starts the program.
#
#   ./run.sh [FILE.cfa]   the program, as the desktop would start it
#   ./run.sh --demo       two simulated RBX-24E bridges with mixed amplifiers and the program, both
#                         in a private network namespace that holds nothing but its loopback, with
#                         settings of their own (build/demo/config), so nothing reaches a real
#                         network and the user's own settings stay untouched
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

demo=0
if [ "${1:-}" = "--demo" ]; then
  demo=1
  shift
fi

scripts/deps.sh
dir="$root/build/plain"
jobs=${VOLMARA_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(volmara)
[ "$demo" = 1 ] && targets+=(volmara_showfile)
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
program="$dir/app/volmara"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<EOF
Built $program, but there is no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it on a virtual X server instead:
  xvfb-run -a -s "-screen 0 1280x1024x24" ./run.sh$([ "$demo" = 1 ] && echo " --demo")
EOF
  exit 1
fi

if [ "$demo" = 0 ]; then
  exec "$program" "$@"
fi

# The demo: settings of its own that send the bridge query to the loopback only.
config="$root/build/demo/config"
mkdir -p "$config/volmara"
settings="$config/volmara/settings.ini"
if [ ! -f "$settings" ]; then
  cat >"$settings" <<'EOF'
[Software\HARVIK\Volmara\VorUzu\Ethernet Slot]
Enabled 1=true
Local Host 1=true
Enabled 2=false
Enabled 3=false
Enabled 4=false
EOF
  chmod 600 "$settings"
fi
# A show that matches the simulated network, opened unless another file is named.
showfile="$dir/tests/app/volmara_showfile"
if [ $# -eq 0 ]; then
  show="$root/build/demo/show.cfa"
  scripts/demo-show.sh "$showfile" "$show"
  set -- "$show"
else
  echo "Demo show: $1 (named)."
fi
echo "Demo: two simulated bridges (subnets 1 and 2), each with two P1, a P38 and a P34 amplifier;"
echo "the second also with a two-channel P38 and a four-channel P34."
echo "Go online with F8 (Action > Go Online)."
# The simulator plays the network the show's writer describes (its options have no blanks).
sim_options=$("$showfile" --simulator-options)
export XDG_CONFIG_HOME="$config" VOLMARA_DEMO_PROGRAM="$program" VOLMARA_DEMO_SIM="$root/tests/bridgesim/bridgesim.py" \
  VOLMARA_DEMO_SIM_OPTIONS="$sim_options"
exec unshare -rn sh -c '
  ip link set lo up
  /usr/bin/python3 "$VOLMARA_DEMO_SIM" $VOLMARA_DEMO_SIM_OPTIONS --no-stdin &
  simulator=$!
  trap "kill $simulator 2>/dev/null" EXIT INT TERM
  "$VOLMARA_DEMO_PROGRAM" "$@"
' run-demo "$@"
