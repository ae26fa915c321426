#!/usr/bin/env bash
# The whole-program benchmark, run by hand (never by CTest): the real program under Xvfb, driven
# with xdotool, against the bridge simulator at several network sizes of 60 eight-channel
# amplifiers per bridge. For each size it prints: the show opened and brought online by the
# document and network service alone (the baseline); start with the show on the command line;
# start to window; File > Open from the menu; view switches offline and online; going online (F8
# until every bridge is connected and the synchronisation is over) and offline; online in each
# main view the whole process's CPU, the service threads' CPU, allocations per meter datagram;
# resident memory; the longest user-interface stall of each step (the window system's ping
# unanswered). Then the ratios to the baselines and each figure's growth from 8 bridges to every
# larger size against the network's.
#
#   benchmarks/app/whole_program_bench.sh [--sizes 1,8,32,63] [--build BUILD_FOLDER]
#       [--step-limit SECONDS] [--interval SECONDS] [--bridges-per-simulator N] [--keep]
#
# BUILD_FOLDER defaults to the checkout's build/plain. Build first: cmake --build build/plain
# --target volmara volmara_xshot volmara_bench_show volmara_bench_headless volmara_alloc_counter.
# Needs Xvfb, xdotool and python3-xlib (scripts/deps.sh). A step that takes longer than the step
# limit (300 s) is reported as "over" it; going online over it ends that size. Ctrl+C (or
# SIGTERM to whole_program_bench.py; unshare ignores it) ends the run with every child.
#
# It runs in a network namespace of its own with only the loopback up (the bridges' fixed ports,
# and no datagram reaches a real interface), and in a process and mount namespace of its own with
# a private X socket folder, so the X server and the program's single-instance check meet nothing
# else on the machine; every child ends with it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VOLMARA_BENCH_ISOLATED:-}" ]; then
  export VOLMARA_BENCH_ISOLATED=1
  mkdir -p /tmp/.X11-unix 2>/dev/null || true
  exec unshare -rn --pid --fork --kill-child --mount --mount-proc \
    sh -c 'ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec "$@"' \
    whole-program-bench "$0" "$@"
fi
exec /usr/bin/python3 -B "$here/whole_program_bench.py" "$@"
