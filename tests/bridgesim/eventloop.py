"""A small single-threaded event loop: readable sockets and timers. Every wait is bounded, so a
stop request is seen within one slice."""

import heapq
import itertools
import selectors
import sys
import time
import traceback

SLICE = 0.05   # longest single wait, seconds


class Timer:
    def __init__(self, when, callback):
        self.when = when
        self.callback = callback
        self.cancelled = False

    def cancel(self):
        self.cancelled = True


class EventLoop:
    def __init__(self):
        self.selector = selectors.DefaultSelector()
        self.timers = []
        self.order = itertools.count()
        self.stopping = False
        self.errors = 0

    @staticmethod
    def now():
        return time.monotonic()

    def add_reader(self, fileobj, callback):
        self.selector.register(fileobj, selectors.EVENT_READ, callback)

    def remove_reader(self, fileobj):
        """Call before closing the socket: a closed socket can no longer be found by its fd."""
        try:
            self.selector.unregister(fileobj)
        except (KeyError, ValueError):
            pass

    def call_later(self, delay, callback):
        timer = Timer(self.now() + max(0.0, delay), callback)
        heapq.heappush(self.timers, (timer.when, next(self.order), timer))
        return timer

    def stop(self):
        self.stopping = True

    def run(self):
        while not self.stopping:
            self.run_once()

    def run_once(self):
        timeout = SLICE
        if self.timers:
            timeout = min(timeout, max(0.0, self.timers[0][0] - self.now()))
        for key, _ in self.selector.select(timeout):
            if self.stopping:
                return
            # An earlier callback of this round may have closed this one's socket.
            try:
                if self.selector.get_key(key.fileobj) is not key:
                    continue
            except (KeyError, ValueError):
                continue
            self._run(key.data, key.fileobj)
        now = self.now()
        # Timers due now run; timers they add for now wait for the next slice, which bounds
        # one round.
        due = []
        while self.timers and self.timers[0][0] <= now:
            due.append(heapq.heappop(self.timers)[2])
        for timer in due:
            if self.stopping:
                return
            if not timer.cancelled:
                self._run(timer.callback)

    def _run(self, callback, *args):
        """A fault in one handler is reported and counted, and the simulator goes on: a test
        then fails on the missing answer and finds the trace in the log."""
        try:
            callback(*args)
        except Exception:      # noqa: BLE001 - report whatever it was
            self.errors += 1
            sys.stderr.write("bridgesim: internal error\n" + traceback.format_exc())
            sys.stderr.flush()

    def close(self):
        self.selector.close()
