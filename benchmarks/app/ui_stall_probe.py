#!/usr/bin/python3
"""Measures how long the program's user-interface thread leaves the window system unanswered.

Sends the window manager's ping (_NET_WM_PING, a WM_PROTOCOLS client message) to the program's
main window every 20 ms; Qt answers it on its user-interface thread by sending it back to the
root window, where this probe listens. Each answer is written as one line

    SENT_WALL_CLOCK LATENCY_SECONDS

and, when the probe is ended (SIGTERM), each unanswered ping as "SENT_WALL_CLOCK pending AGE".
A thread busy for a second leaves fifty pings unanswered, the first of them about a second.

    ui_stall_probe.py WINDOW_ID LOG_FILE

Needs python3-xlib (Debian), run with /usr/bin/python3 and DISPLAY set.
"""
import select
import signal
import sys
import time

from Xlib import X, display, protocol

PERIOD = 0.020


def main(window_id, log_path):
    dpy = display.Display()
    root = dpy.screen().root
    # The answer goes to the root window with the structure masks: listening to the notifying
    # ones is enough, and leaves the redirection (a window manager's) free.
    root.change_attributes(event_mask=X.SubstructureNotifyMask | X.StructureNotifyMask)
    window = dpy.create_resource_object("window", window_id)
    protocols = dpy.intern_atom("WM_PROTOCOLS")
    ping = dpy.intern_atom("_NET_WM_PING")
    log = open(log_path, "w", buffering=1)
    sent = {}   # sequence number -> (wall clock, monotonic clock)
    ending = []
    signal.signal(signal.SIGTERM, lambda *_: ending.append(1))
    signal.signal(signal.SIGINT, lambda *_: ending.append(1))
    sequence = 1
    next_ping = time.monotonic()
    while not ending:
        now = time.monotonic()
        if now >= next_ping:
            event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                                 data=(32, [ping, sequence, window_id, 0, 0]))
            window.send_event(event, event_mask=0)
            dpy.flush()
            sent[sequence] = (time.time(), now)
            sequence = (sequence + 1) & 0x7FFFFFFF or 1
            next_ping = max(next_ping + PERIOD, now)
        timeout = max(0.0, next_ping - time.monotonic())
        try:
            readable = select.select([dpy.fileno()], [], [], timeout)[0]
        except InterruptedError:
            continue
        # pending_events() counts only what the library has read already: the first event of a
        # readable connection is read by next_event(), which then does not block.
        events = [dpy.next_event()] if readable else []
        while dpy.pending_events():
            events.append(dpy.next_event())
        for event in events:
            if event.type != X.ClientMessage or event.client_type != protocols:
                continue
            values = event.data[1]
            if values[0] != ping or values[1] not in sent:
                continue
            wall, start = sent.pop(values[1])
            log.write("%.6f %.6f\n" % (wall, time.monotonic() - start))
    now = time.monotonic()
    for wall, start in sent.values():
        log.write("%.6f pending %.6f\n" % (wall, now - start))
    log.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(int(sys.argv[1], 0), sys.argv[2])
