#!/usr/bin/python3
"""The whole-program benchmark's driver; whole_program_bench.sh starts it inside namespaces of its
own (network, process, mount), which it expects: it binds the bridge ports and starts an X server.

For each network size: the show file, the same show brought online without the user interface
(the baseline), then the real program under Xvfb against the bridge simulator, driven with
xdotool; the figures are printed as they are measured, and a summary with the ratios at the end.
Every wait is bounded; every child is ended at exit.
"""
import argparse
import contextlib
import json
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BRIDGESIM = os.path.join(ROOT, "tests", "bridgesim", "bridgesim.py")
SCREEN_PROBE = os.path.join(ROOT, "tests", "app", "tools", "screen_probe.py")
STALL_PROBE = os.path.join(HERE, "ui_stall_probe.py")
FONTS = os.path.join(ROOT, "ui", "platform", "fonts.conf")
PYTHON = "/usr/bin/python3"

DEVICES = 60
# The simulator plays the show's amplifier (eight channels) as "4.5".
AMPS = "4.5x%d" % DEVICES
VIEWS = [("ctrl+1", "device list"), ("ctrl+2", "channel list"), ("ctrl+3", "group overview"),
         ("ctrl+4", "power view")]
# The program's settings for the run: bridge discovery on the loopback only, no question about
# the synchronisation's direction (the configuration follows the network, as without settings).
SETTINGS = """[Software\\HARVIK\\Volmara\\VorUzu\\Ethernet Slot]
Enabled 1=true
Local Host 1=true
[Software\\HARVIK\\Volmara\\View Mode]
Sync Action=0
"""
# Threads of the toolkit and the libraries under it, not the program's own (a thread of the
# program's without a name of its own shows as "volmara" and counts as the program's).
LIBRARY_THREADS = re.compile(r"^(QXcbEventQueue|QDBusConnection|gmain|gdbus|dconf worker|QThread|"
                             r"Qt bearer thread|QFileInfoGather|Thread \(pooled\)|pool-.*|QQmlThread)$")
TICK = os.sysconf("SC_CLK_TCK")
POLL_THREAD = "Poll"


def out(text=""):
    print(text, flush=True)


class StepFailed(Exception):
    pass


class Children:
    """Every child process of the run, ended (TERM, then KILL) in reverse order."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kwargs):
        proc = subprocess.Popen(args, **kwargs)
        self.procs.append(proc)
        return proc

    def end(self, proc, grace=3.0):
        if proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(grace)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)
        if proc in self.procs:
            self.procs.remove(proc)

    def end_all(self):
        for proc in reversed(list(self.procs)):
            try:
                self.end(proc)
            except (OSError, subprocess.TimeoutExpired):
                pass


def wait_for(condition, limit, period=0.05, alive=None):
    """Polls the condition until it holds (its value) or the limit passes (None)."""
    deadline = time.monotonic() + limit
    while True:
        if alive is not None and not alive():
            raise StepFailed("the program ended")
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(period)


def read_line(stream, limit):
    """One line of a child's output within the limit ("" at its end or the limit)."""
    deadline = time.monotonic() + limit
    line = b""
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return ""
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            break
        line += chunk
    return line.decode(errors="replace")


# ---- The simulators ---------------------------------------------------------------------------

class Simulators:
    """The bridges of the network, in processes of at most PER bridges each (one process cannot
    send 25 meter datagrams a second for every bridge of the largest network). Bridge k (from 1)
    is on 127.0.0.(k+1), subnet k; its amplifiers' serials follow those of the bridge before."""

    def __init__(self, children, bridges, per, work):
        self.children = children
        self.bridges = bridges
        self.procs = []
        self.ports = []
        for first in range(1, bridges + 1, per):
            count = min(per, bridges - first + 1)
            args = [PYTHON, "-B", BRIDGESIM, "--bridges", str(count), "--first-ip", "127.0.0.%d" % (first + 1),
                    "--subnet", str(first), "--serial-base", str(1001 + DEVICES * (first - 1)),
                    "--bridge-serial-base", str(500000 + first), "--amps", AMPS,
                    # Every process hears the discovery broadcast on the loopback.
                    "--discovery", "0.0.0.0", "--control-port", "0", "--no-stdin"]
            err = open(os.path.join(work, "sim-%d.err" % first), "w")
            proc = children.start(args, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
            ready = read_line(proc.stdout, 30)
            match = re.search(r"control=127\.0\.0\.1:(\d+)", ready)
            if not match:
                raise StepFailed("simulator for bridges %d.. did not start: %s" % (first, ready.strip()))
            self.procs.append(proc)
            self.ports.append(int(match.group(1)))

    def command(self, port, line, limit=20):
        with socket.create_connection(("127.0.0.1", port), timeout=limit) as conn:
            conn.sendall((line + "\n").encode())
            data = b""
            while not data.endswith(b"\n"):
                chunk = conn.recv(1 << 20)
                if not chunk:
                    break
                data += chunk
        return data.decode(errors="replace").strip()

    def _json(self, port, line):
        text = self.command(port, line)
        return json.loads(text[text.index("["):]) if "[" in text else []

    def connected(self):
        """Bridges with a connection, over all processes."""
        return sum(bool(b.get("connections")) for port in self.ports for b in self._json(port, "state"))

    def meter_pairs(self):
        total = 0
        for port in self.ports:
            text = self.command(port, "stats")
            total += sum(int(n) for n in re.findall(r'"meter_pairs":\s*(\d+)', text))
        return total

    def cpu_seconds(self):
        return [process_cpu_seconds(proc.pid) for proc in self.procs]

    def stop(self):
        for proc in self.procs:
            self.children.end(proc)


# ---- What /proc tells ---------------------------------------------------------------------------

def process_cpu_seconds(pid):
    """User and system time of the process, its ended threads included."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICK
    except (OSError, IndexError):
        return 0.0


def threads(pid):
    """Thread id -> (name, CPU seconds) of the process's living threads."""
    result = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return result
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/comm" % (pid, tid)) as comm:
                name = comm.read().strip()
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as schedstat:
                seconds = int(schedstat.read().split()[0]) / 1e9
        except (OSError, IndexError, ValueError):
            continue
        result[int(tid)] = (name, seconds)
    return result


def resident_mb(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
    except OSError:
        pass
    return float("nan")


def udp_datagrams_received():
    with open("/proc/net/snmp") as snmp:
        lines = [line.split() for line in snmp if line.startswith("Udp:")]
    return int(lines[1][lines[0].index("InDatagrams")])


def allocations(path):
    """Thread id -> allocations, from the preloaded counter's file."""
    result = {}
    try:
        with open(path, "rb") as counts:
            data = counts.read()
    except OSError:
        return result
    for tid, count in struct.iter_unpack("<QQ", data):
        if tid:
            result[tid] = result.get(tid, 0) + count
    return result


def thread_kind(pid, tid, name):
    if tid == pid:
        return "ui"
    return "library" if LIBRARY_THREADS.match(name) else "service"


# ---- The program on the X server ----------------------------------------------------------------

class Screen:
    def __init__(self, children, work):
        self.children = children
        display_file = os.path.join(work, "display")
        with open(display_file, "w") as fd_out, open(os.path.join(work, "xvfb.err"), "w") as err:
            self.xvfb = children.start(["Xvfb", "-displayfd", str(fd_out.fileno()), "-screen", "0", "1280x1024x24",
                                        "-nolisten", "tcp", "-noreset"], pass_fds=(fd_out.fileno(),), stderr=err)
        number = wait_for(lambda: open(display_file).read().strip(), 20)
        if not number:
            raise StepFailed("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("QT_QPA_PLATFORM", None)
        if not wait_for(lambda: self.xdo("getmouselocation") is not None, 20):
            raise StepFailed("Xvfb takes no client")

    @staticmethod
    def xdo(*args, limit=10):
        try:
            done = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True, timeout=limit)
        except subprocess.TimeoutExpired:
            return None
        return done.stdout if done.returncode == 0 else None


class Program:
    """One run of the program, with its allocation counter and its stall probe."""

    def __init__(self, run, args):
        self.run = run
        self.screen = run.screen
        self.allocs = os.path.join(run.work, "allocs-%d.bin" % time.monotonic_ns())
        env = dict(os.environ, VOLMARA_ALLOC_COUNTS=self.allocs, LD_PRELOAD=run.alloc_counter)
        self.log = open(os.path.join(run.work, "program.log"), "a")
        self.started = time.monotonic()
        self.proc = run.children.start([run.program] + args, env=env, stdout=self.log, stderr=self.log,
                                       stdin=subprocess.DEVNULL, cwd=run.work)
        self.pid = self.proc.pid
        self.window = None
        self.probe = None
        self.probe_log = os.path.join(run.work, "stall-%d.log" % self.pid)

    def alive(self):
        return self.proc.poll() is None

    def await_window(self, limit):
        """The main window shown (its id), seconds from the start."""
        def found():
            listed = self.screen.xdo("search", "--onlyvisible", "--name", "Volmara$")
            return listed.split()[0] if listed and listed.split() else None
        self.window = wait_for(found, limit, 0.02, self.alive)
        if not self.window:
            raise StepFailed("no main window within %d s" % limit)
        seconds = time.monotonic() - self.started
        self.probe = self.run.children.start([PYTHON, STALL_PROBE, self.window, self.probe_log],
                                             stderr=subprocess.DEVNULL)
        return seconds

    def title(self):
        return (self.screen.xdo("getwindowname", self.window) or "").strip()

    def answered_after(self, wall, limit):
        """Waits until the user-interface thread answers a ping sent after the wall-clock time;
        the monotonic time of that answer, or None."""
        def answered():
            try:
                with open(self.probe_log) as log:
                    for line in log:
                        sent, latency = line.split()[:2]
                        if latency != "pending" and float(sent) > wall:
                            return time.monotonic() - (time.time() - float(sent) - float(latency))
            except (OSError, ValueError):
                pass
            return None
        return wait_for(answered, limit, 0.02, self.alive)

    def shown_windows(self):
        # By class: the wait windows and the start-up choice have no title.
        listed = self.screen.xdo("search", "--onlyvisible", "--class", ".")
        return listed.split() if listed is not None else None

    def only_main_window(self):
        shown = self.shown_windows()
        return shown is not None and self.window in shown and all(w == self.window for w in shown)

    def focus_main(self, limit=30):
        if not wait_for(self.only_main_window, limit, 0.1, self.alive):
            raise StepFailed("a window stayed up over the main window")
        if (self.screen.xdo("getwindowfocus") or "").strip() != self.window:
            self.screen.xdo("windowfocus", "--sync", self.window)

    def key(self, *keys):
        self.screen.xdo("key", "--clearmodifiers", *keys)

    def shot_view(self):
        """The main view a screenshot shows (the whole-program test's probe), or "unknown"."""
        geometry = self.screen.xdo("getwindowgeometry", "--shell", self.window) or ""
        values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
        shot = os.path.join(self.run.work, "shot.png")
        try:
            subprocess.run([self.run.xshot, shot, values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]],
                           timeout=30, capture_output=True)
            seen = subprocess.run([PYTHON, SCREEN_PROBE, "view", shot], timeout=30, capture_output=True,
                                  text=True).stdout.strip() or "unknown"
            if seen == "unknown" and self.run.options.keep:
                # Kept so the probe's colours can be checked against what the window really showed.
                self.run.unknown_shots += 1
                shutil.copy(shot, os.path.join(self.run.work, "unknown-%d.png" % self.run.unknown_shots))
            return seen
        except (KeyError, subprocess.TimeoutExpired):
            return "unknown"

    def shoot(self, name):
        """A picture of the whole screen into the work folder, for a step that did not end."""
        path = os.path.join(self.run.work, "%s-%d.png" % (name, self.pid))
        subprocess.run([self.run.xshot, path], timeout=30, capture_output=True)
        out("  (the screen: %s)" % path)

    def stalls(self, since, until=None):
        """The longest wait for an answer among the pings sent in the interval (wall clock)."""
        longest = 0.0
        try:
            with open(self.probe_log) as log:
                for line in log:
                    parts = line.split()
                    sent = float(parts[0])
                    latency = float(parts[2] if parts[1] == "pending" else parts[1])
                    if sent >= since and (until is None or sent <= until):
                        longest = max(longest, latency)
        except (OSError, ValueError, IndexError):
            pass
        return longest

    def end(self):
        if self.probe is not None:
            self.run.children.end(self.probe)
        self.run.children.end(self.proc, grace=5)


class Run:
    def __init__(self, options):
        self.options = options
        self.children = Children()
        self.work = tempfile.mkdtemp(prefix="volmara-bench-")
        build = os.path.abspath(options.build)
        self.program = os.path.join(build, "app", "volmara")
        self.xshot = os.path.join(build, "tests", "app", "volmara_xshot")
        self.show_tool = os.path.join(build, "benchmarks", "app", "volmara_bench_show")
        self.headless = os.path.join(build, "benchmarks", "app", "volmara_bench_headless")
        self.alloc_counter = os.path.join(build, "benchmarks", "app", "libvolmara_alloc_counter.so")
        for tool in (self.program, self.xshot, self.show_tool, self.headless, self.alloc_counter):
            if not os.path.exists(tool):
                raise SystemExit("missing %s: build the targets volmara, volmara_xshot, volmara_bench_show, "
                                 "volmara_bench_headless and volmara_alloc_counter first" % tool)
        os.environ["XDG_CONFIG_HOME"] = os.path.join(self.work, "config")
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(self.work, "runtime")
        os.environ["FONTCONFIG_FILE"] = FONTS
        os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)
        self.screen = None
        self.results = {}
        self.unknown_shots = 0

    def fresh_settings(self):
        folder = os.path.join(self.work, "config", "volmara")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "settings.ini"), "w") as settings:
            settings.write(SETTINGS)

    def close(self):
        self.children.end_all()
        if self.options.keep:
            out("work folder kept: %s" % self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)


def figure(results, name, value, text=None):
    results[name] = value
    out("  %-44s %s" % (name, text if text is not None else ("%.3f" % value if isinstance(value, float) else value)))


def over(limit):
    return "over %d s" % limit


def measure_size(run, bridges):
    limit = run.options.step_limit
    results = run.results.setdefault(bridges, {})
    out("== %d bridge%s of %d eight-channel amplifiers (%d channels)" %
        (bridges, "" if bridges == 1 else "s", DEVICES, bridges * DEVICES * 8))
    show = os.path.join(run.work, "show-%d.cfa" % bridges)
    subprocess.run([run.show_tool, str(bridges), str(DEVICES), show], check=True, timeout=600,
                   stdout=subprocess.DEVNULL)
    sims = Simulators(run.children, bridges, run.options.bridges_per_simulator, run.work)
    try:
        measure_headless(run, sims, show, results, limit)
        with running(run, [show], bridges) as program:
            measure_start_with_file(program, show, results, limit)
        with running(run, [], bridges) as program:
            measure_session(run, program, sims, show, results, limit)
    except StepFailed as failure:
        out("  FAILED: %s (the screen as it was: %s)" % (failure, failure_shot(run, bridges)))
    finally:
        sims.stop()


def failure_shot(run, bridges):
    return os.path.join(run.work, "failed-%d.png" % bridges)


@contextlib.contextmanager
def running(run, args, bridges):
    """The program, on settings of the run's own, for the steps of the block; a failed step
    leaves a picture of the screen."""
    run.fresh_settings()
    program = Program(run, args)
    try:
        yield program
    except StepFailed:
        subprocess.run([run.xshot, failure_shot(run, bridges)], timeout=30, capture_output=True)
        raise
    finally:
        program.end()


def measure_headless(run, sims, show, results, limit):
    """The baseline: the document and the service alone, against the same simulators."""
    try:
        done = subprocess.run([run.headless, show, str(limit)], capture_output=True, text=True,
                              timeout=3 * limit + 60)
    except subprocess.TimeoutExpired:
        out("  headless: did not end")
        return
    base = dict(line.split() for line in done.stdout.splitlines() if len(line.split()) == 2)
    for key in ("open_s", "connected_s", "online_s", "offline_s"):
        if key in base:
            figure(results, "headless " + key, float(base[key]))
    if done.returncode != 0:
        out("  headless: %s" % done.stderr.strip())
    if not wait_for(lambda: sims.connected() == 0, 30, 0.5):
        out("  note: the simulators still report connections after the headless run")


def measure_start_with_file(program, show, results, limit):
    """From the launch with the show on the command line until the title names it and the
    user-interface thread is free again."""
    title = show_title(show)
    program.await_window(limit)
    if wait_for(lambda: program.title() == title, limit, 0.02, program.alive) is None:
        figure(results, "start with the file", None, over(limit))
    else:
        answered = program.answered_after(time.time(), limit)
        figure(results, "start with the file", answered - program.started if answered else None,
               "%.3f s" % (answered - program.started) if answered else over(limit))
    figure(results, "resident MB, started with the file", resident_mb(program.pid))


def measure_session(run, program, sims, show, results, limit):
    """Start without a file, File > Open from the menu, view switches, online, each main view
    online, offline."""
    shown = program.await_window(limit)
    answered = program.answered_after(time.time(), limit)
    figure(results, "start to window", answered - program.started if answered else None,
           "%.3f s (window mapped at %.3f s)" % (answered - program.started, shown) if answered else over(limit))
    figure(results, "resident MB after start", resident_mb(program.pid))
    put_away_startup_choice(program)
    measure_open(program, show, show_title(show), results, limit)
    figure(results, "resident MB after open", resident_mb(program.pid))
    measure_offline_views(program, results, limit)
    if measure_online(program, sims, sims.bridges, results, limit):
        measure_online_views(program, sims, results, run.options.interval, limit)
        figure(results, "resident MB online", resident_mb(program.pid))
        measure_offline(program, sims, results, limit)


def show_title(show):
    return "%s - Volmara" % os.path.basename(show)


def put_away_startup_choice(program):
    """The start-up choice (no configuration yet), a window without a title, is answered with
    Escape."""
    for _ in range(20):
        others = [w for w in (program.shown_windows() or []) if w != program.window]
        if not others:
            return
        program.screen.xdo("windowfocus", "--sync", others[-1])
        program.key("Escape")
        time.sleep(0.3)


def open_file_dialog(program):
    """File > Open through the menu: Alt+F, then O once the menu is shown (a window of its own);
    the file dialog's id once it has the focus, or None."""
    listed = lambda: set((program.screen.xdo("search", "--onlyvisible", "--class", ".") or "").split())
    before = listed()
    program.key("alt+f")
    if not wait_for(lambda: listed() - before, 10, 0.05, program.alive):
        return None
    program.key("o")
    dialog = wait_for(lambda: [w for w in (program.shown_windows() or []) if w != program.window], 20, 0.1,
                      program.alive)
    if not dialog:
        return None
    focused = lambda: (program.screen.xdo("getwindowfocus") or "").strip() == dialog[-1]
    if not wait_for(focused, 5, 0.1, program.alive):
        program.screen.xdo("windowfocus", "--sync", dialog[-1])
    return dialog[-1]


def measure_open(program, show, title, results, limit):
    for _ in range(3):
        program.focus_main()
        dialog = open_file_dialog(program)
        if dialog:
            break
        program.key("Escape")
    else:
        raise StepFailed("File > Open showed no file dialog")
    program.screen.xdo("type", "--delay", "5", show)
    time.sleep(0.3)
    program.key("Return")
    start = time.monotonic()
    wall = time.time()
    named = wait_for(lambda: program.title() == title, limit, 0.02, program.alive)
    if named is None:
        figure(results, "File > Open", None, over(limit))
        raise StepFailed("the title did not name the show after File > Open")
    answered = program.answered_after(time.time(), limit)
    seconds = answered - start if answered else None
    seen = program.shot_view()
    figure(results, "File > Open", seconds, "%.3f s (the screen probe sees: %s; longest UI stall %.3f s)" %
           (seconds, seen, program.stalls(wall, wall + seconds)) if seconds else over(limit))


def switch_view(program, keys, name, results, label, limit):
    program.focus_main()
    program.key(keys)
    # Timed from the key's delivery (xdotool's own start is not the program's time); pings sent
    # from then on queue behind the key and are answered once it has been handled.
    start = time.monotonic()
    wall = time.time()
    answered = program.answered_after(wall, limit)
    seconds = answered - start if answered else None
    seen = program.shot_view()
    for _ in range(4):
        if seen == name:
            break
        time.sleep(0.5)
        seen = program.shot_view()
    figure(results, "%s: %s" % (label, name), seconds, "%.3f s (%s; longest UI stall %.3f s)" %
           (seconds, "shown" if seen == name else "the screen probe sees: " + seen,
            program.stalls(wall, wall + seconds)) if seconds else over(limit))


def measure_offline_views(program, results, limit):
    for keys, name in VIEWS[1:] + VIEWS[:1]:
        switch_view(program, keys, name, results, "view switch offline", limit)


def measure_online(program, sims, bridges, results, limit):
    """F8 until every bridge is connected (as the simulators report) and only the main window
    has been shown for the settle time (the synchronisation runs in batches, each with its
    dialog), and the user-interface thread answers again."""
    program.focus_main()
    program.key("F8")
    start = time.monotonic()
    wall = time.time()
    deadline = start + limit
    connected_at = None
    quiet_since = None
    settle = 3.0
    last_count = -1
    while time.monotonic() < deadline:
        if not program.alive():
            raise StepFailed("the program ended while going online")
        if connected_at is None:
            last_count = sims.connected()
            if last_count == bridges:
                connected_at = time.monotonic()
        if program.only_main_window():
            quiet_since = quiet_since or time.monotonic()
            if connected_at is not None and time.monotonic() - quiet_since >= settle:
                break
        else:
            quiet_since = None
        time.sleep(0.1)
    else:
        figure(results, "go online", None, "%s (%d of %d bridges connected; longest UI stall so far %.1f s)" %
               (over(limit), last_count if connected_at is None else bridges, bridges, program.stalls(wall)))
        program.shoot("online-over-limit")
        return False
    answered = program.answered_after(quiet_since - start + wall, limit)
    done = max(quiet_since, answered or quiet_since)
    figure(results, "go online", done - start, "%.3f s (all connected at %.3f s; longest UI stall %.3f s)" %
           (done - start, connected_at - start, program.stalls(wall)))
    results["go online stall"] = program.stalls(wall)
    return True


def measure_online_views(program, sims, results, interval, limit):
    for keys, name in VIEWS[1:] + VIEWS[:1]:
        switch_view(program, keys, name, results, "view switch online", limit)
        time.sleep(2)
        before = sample(program, sims)
        time.sleep(interval)
        after = sample(program, sims)
        report_interval(program, sims, name, before, after, results)


def sample(program, sims):
    return {"time": time.monotonic(), "cpu": process_cpu_seconds(program.pid), "threads": threads(program.pid),
            "allocs": allocations(program.allocs), "udp": udp_datagrams_received(),
            "pairs": sims.meter_pairs(), "sims": sims.cpu_seconds()}


def report_interval(program, sims, view, before, after, results):
    seconds = after["time"] - before["time"]
    pid = program.pid
    cpu = 100 * (after["cpu"] - before["cpu"]) / seconds
    by_kind = {"ui": 0.0, "service": 0.0, "library": 0.0}
    by_name = {"service": {}, "library": {}, "ui": {}}
    for tid, (name, used) in after["threads"].items():
        if tid not in before["threads"]:
            continue   # started within the interval: its time before is unknown
        spent = used - before["threads"][tid][1]
        kind = thread_kind(pid, tid, name)
        by_kind[kind] += spent
        by_name[kind][name] = by_name[kind].get(name, 0.0) + spent
    pairs = after["pairs"] - before["pairs"]
    udp = after["udp"] - before["udp"]
    allocs = {"ui": 0, "service": 0, "library": 0}
    for tid, count in after["allocs"].items():
        made = count - before["allocs"].get(tid, 0)
        names = after["threads"].get(tid) or before["threads"].get(tid)
        allocs[thread_kind(pid, tid, names[0]) if names else "library"] += made
    total_allocs = sum(allocs.values())
    sims_cpu = [100 * (a - b) / seconds for a, b in zip(after["sims"], before["sims"])]
    key = "online " + view
    figure(results, key + ": process % of a core", cpu)
    def named(kind):
        spent = sorted(by_name[kind].items(), key=lambda item: -item[1])
        return ", ".join("%s %.2f" % (name, 100 * used / seconds) for name, used in spent if used > 0) or "-"
    figure(results, key + ": service threads %", 100 * by_kind["service"] / seconds,
           "%.2f (%s); UI thread %.2f; toolkit threads %.2f (%s)" % (
               100 * by_kind["service"] / seconds, named("service"), 100 * by_kind["ui"] / seconds,
               100 * by_kind["library"] / seconds, named("library")))
    # The poll thread is the document's, which reads the meters for the views; the rest of the
    # service figure is the network service's own threads.
    network_service = by_kind["service"] - by_name["service"].get(POLL_THREAD, 0.0)
    figure(results, key + ": network service's threads %", 100 * network_service / seconds,
           "%.2f (the service threads less the document's %s thread)" % (100 * network_service / seconds, POLL_THREAD))
    per = pairs if pairs > 0 else udp
    figure(results, key + ": allocations per datagram", total_allocs / per if per else float("nan"),
           "%.1f (service threads %.1f, UI thread %.1f; %d meter datagrams, %d UDP datagrams received in %.1f s)" % (
               total_allocs / per if per else float("nan"), allocs["service"] / per if per else float("nan"),
               allocs["ui"] / per if per else float("nan"), pairs, udp, seconds))
    results[key + ": service allocations per datagram"] = allocs["service"] / per if per else float("nan")
    out("  %-44s %.1f per second per bridge; simulator processes %s %% of a core" % (
        "meter datagrams sent", pairs / seconds / sims.bridges, ", ".join("%.0f" % c for c in sims_cpu)))


def measure_offline(program, sims, results, limit):
    program.focus_main()
    program.key("F7")
    start = time.monotonic()
    wall = time.time()
    gone = wait_for(lambda: sims.connected() == 0, limit, 0.2, program.alive)
    if gone is None:
        figure(results, "go offline", None, over(limit))
        return
    answered = program.answered_after(wall, limit)
    done = max(time.monotonic() if answered is None else answered, start)
    figure(results, "go offline", done - start, "%.3f s (longest UI stall %.3f s)" % (done - start, program.stalls(wall)))


def summary(run):
    out()
    out("== Ratios to the baselines")
    for bridges, results in sorted(run.results.items()):
        def ratio(a, b):
            x, y = results.get(a), results.get(b)
            return "%.2fx" % (x / y) if x and y else "-"
        share = None
        if results.get("start with the file") and results.get("start to window"):
            share = results["start with the file"] - results["start to window"]
        out("  %2d bridges: go online %s of headless (target 2x); File > Open %s of the start with the file "
            "(target 1.5x), %s of the file's share of that start (start with it less start to window)" % (
                bridges, ratio("go online", "headless online_s"), ratio("File > Open", "start with the file"),
                "%.2fx" % (results["File > Open"] / share) if share and share > 0 and results.get("File > Open")
                else "-"))
    if 8 not in run.results:
        return
    small = run.results[8]
    for top in [size for size in sorted(run.results) if size > 8]:
        network = top / 8.0
        large = run.results[top]
        out("== Growth from 8 to %d bridges (the network grows %.2fx; a figure within it grows no faster)" %
            (top, network))
        for name, value in small.items():
            if not isinstance(value, float) or value <= 0:
                continue
            other = large.get(name)
            if not isinstance(other, float):
                out("  %-56s not measured at %d bridges" % (name, top))
                continue
            growth = other / value
            out("  %-56s %.2fx%s" % (name, growth, "  grows faster than the network" if growth > network else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sizes", default="1,8,32,63")
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "plain"))
    parser.add_argument("--step-limit", type=int, default=300, help="seconds each step may take")
    parser.add_argument("--interval", type=float, default=10.0, help="seconds of each CPU and allocation sample")
    parser.add_argument("--bridges-per-simulator", type=int, default=8)
    parser.add_argument("--keep", action="store_true", help="keep the work folder (logs, files)")
    options = parser.parse_args()
    run = Run(options)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        out("whole-program benchmark: %s, load average %s" % (run.program, open("/proc/loadavg").read().split()[0]))
        run.screen = Screen(run.children, run.work)
        for size in [int(s) for s in options.sizes.split(",")]:
            measure_size(run, size)
        summary(run)
    except StepFailed as failure:
        out("FAILED: %s" % failure)
        return 1
    finally:
        run.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
