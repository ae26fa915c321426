#!/usr/bin/python3
"""Bridge simulator: plays one or several RBX-24E bridges, with the amplifiers behind them, so
that the program's transport runs for real on one machine. Prints "READY ..." on stdout once its
sockets are bound; takes commands on stdin (and optionally a TCP control port); exits cleanly on
SIGTERM or SIGINT. See README.md for the options and commands."""

import copy
import os
import signal
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import bridge       # noqa: E402
import config       # noqa: E402
import control      # noqa: E402
import faults       # noqa: E402
import wire         # noqa: E402
from eventloop import EventLoop   # noqa: E402

MAX_LINE = 4096


class LineChannel:
    """Reads command lines from one file descriptor or socket and answers each with one line.
    read() gives the bytes there are, b"" at the end, None when nothing is there after all."""

    def __init__(self, loop, controller, read, write, on_end):
        self.loop = loop
        self.controller = controller
        self.read = read
        self.write = write
        self.on_end = on_end
        self.buffer = b""

    def on_readable(self, _):
        try:
            data = self.read()
        except OSError:
            data = b""
        if data is None:
            return
        if not data:
            self.on_end()
            return
        self.buffer += data
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            answer = self.controller.execute(line.decode("latin-1"))
            try:
                self.write((answer + "\n").encode("latin-1", "replace"))
            except OSError:
                pass
        if len(self.buffer) > MAX_LINE:
            self.buffer = b""
            try:
                self.write(b"ERR line too long\n")
            except OSError:
                pass


class Simulator:
    def __init__(self, args):
        self.args = args
        self.loop = EventLoop()
        settings = config.settings_from_args(args)
        configs = config.configs_from_args(args)
        config.check_unique(configs)
        rng = faults.make_rng(args.seed)
        self.bridges = []
        for cfg in configs:
            b = bridge.Bridge(self.loop, cfg, copy.copy(settings), rng)
            for rule in args.fault:
                b.faults.add(rule)
            self.bridges.append(b)
        # An impostor repeats the first bridge's answer from an address of its own, ahead of the
        # bridges at every query, and answers a connect request as told (by default not at all):
        # a forger of that bridge's identity. Only commands addressed to it reach it.
        self.impostors = []
        for address in args.impostor:
            cfg = copy.deepcopy(configs[0])
            cfg.ip = config.check_ip(address, args.allow_non_loopback)
            impostor_settings = copy.copy(settings)
            impostor_settings.answer_every_query = True
            impostor_settings.connect_mode = args.impostor_connect
            self.impostors.append(bridge.Bridge(self.loop, cfg, impostor_settings, rng))
        self.controller = control.Controller(self.bridges, self.loop, self.impostors)
        self.discovery = None
        self.control_server = None
        self.control_clients = []

    def open(self):
        """Binds every socket; raises OSError when one cannot be bound."""
        for b in self.impostors + self.bridges:
            b.open()
        if self.args.discovery != "none":
            self._open_discovery(self.args.discovery)
        if self.args.control_port is not None:
            server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            server.bind(("127.0.0.1", self.args.control_port))
            server.listen(4)
            server.setblocking(False)
            self.control_server = server
            self.loop.add_reader(server, self._on_control_accept)
        if not self.args.no_stdin:
            channel = LineChannel(self.loop, self.controller, lambda: os.read(0, 4096),
                                  self._write_stdout, self._stdin_ended)
            try:
                self.loop.add_reader(0, channel.on_readable)
            except (OSError, ValueError):
                pass        # stdin is a plain file or /dev/null: nothing to wait for

    def _open_discovery(self, address):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            if address == "0.0.0.0":
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((address, self.args.bridge_port))
            sock.setblocking(False)
        except OSError:
            sock.close()
            raise
        self.discovery = sock
        self.loop.add_reader(sock, self._on_discovery)

    def _on_discovery(self, sock):
        """A query broadcast reaches every bridge; anything else goes to the bridge it names."""
        for _ in range(bridge.RECV_BATCH):
            try:
                data, (src_ip, _) = sock.recvfrom(65536)
            except BlockingIOError:
                return
            except OSError:
                continue
            if not wire.is_control(data):
                continue
            ctrl = wire.parse_control(data)
            for b in self.impostors + self.bridges:
                if ctrl.code == wire.QUERY or ctrl.target == b.ip_int:
                    b.receive(data, src_ip)

    def _on_control_accept(self, server):
        try:
            client, _ = server.accept()
        except OSError:
            return
        client.setblocking(False)

        def end():
            self.loop.remove_reader(client)
            client.close()
            if client in self.control_clients:
                self.control_clients.remove(client)

        def read():
            try:
                return client.recv(4096)
            except BlockingIOError:
                return None
        channel = LineChannel(self.loop, self.controller, read, client.sendall, end)
        self.control_clients.append(client)
        self.loop.add_reader(client, channel.on_readable)

    @staticmethod
    def _write_stdout(data):
        os.write(1, data)

    def _stdin_ended(self):
        self.loop.remove_reader(0)
        if self.args.exit_on_eof:
            self.loop.stop()

    def ready_line(self):
        parts = ["READY", "bridges=" + ",".join(b.cfg.ip for b in self.bridges),
                 "bridge_port=%d" % self.args.bridge_port,
                 "program_port=%d" % self.args.program_port]
        if self.discovery:
            parts.append("discovery=%s:%d" % self.discovery.getsockname())
        if self.control_server:
            parts.append("control=%s:%d" % self.control_server.getsockname())
        parts.append("pid=%d" % os.getpid())
        return " ".join(parts)

    def close(self):
        for b in self.impostors + self.bridges:
            b.close()
        for sock in [self.discovery, self.control_server] + self.control_clients:
            if sock:
                self.loop.remove_reader(sock)
                sock.close()
        self.loop.close()


def main(argv):
    args = config.build_parser().parse_args(argv)
    try:
        sim = Simulator(args)
    except (ValueError, KeyError, OSError) as err:
        sys.stderr.write("bridgesim: %s\n" % err)
        return 2
    signal.signal(signal.SIGTERM, lambda *_: sim.loop.stop())
    signal.signal(signal.SIGINT, lambda *_: sim.loop.stop())
    try:
        sim.open()
    except OSError as err:
        sys.stderr.write("bridgesim: cannot bind: %s\n" % err)
        sim.close()
        return 2
    try:
        Simulator._write_stdout((sim.ready_line() + "\n").encode())
    except OSError:
        pass
    try:
        sim.loop.run()
    finally:
        sim.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
