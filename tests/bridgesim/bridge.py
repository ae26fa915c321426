"""One simulated bridge: its UDP socket on <ip>:65103, the discovery and connect handshake, one
connection per program adapter (TCP keep-alive, reply cache, unsolicited data), the requests and
their replies, and the fault switches that bend all of these."""

import collections
import errno
import ipaddress
import socket
import struct
import sys
import time

import faults
import wire
from wire import Message, Reader, Writer, WireError

ACK_QUIET = 3.0           # seconds a bridge stays quiet for an adapter after an ANSWERACK
REPLY_CACHE = 512         # replies kept per connection for repeated sequence numbers
MAX_REPLY_PAYLOAD = 8161  # the largest payload that fits a one-PDU datagram of 8192 bytes
MAX_RATE = 500            # meter messages per second the simulator will send at most
RECV_BATCH = 64           # datagrams read per wake-up, so one busy socket cannot starve the rest
WATCH_PERIOD = 0.1        # seconds between keep-alive watchdog checks

CONNECT_MODES = {
    "normal": None, "ignore": None, "wrong-target": None, "no-tcp": None,
    "deny": wire.CONNECTDENIED, "porterror": wire.CONNECTPORTERROR,
    "cantalloc": wire.CANTALLOCPORTS, "secure-disabled": wire.SECURE_CONNECTION_DISABLED,
    "incorrect-password": wire.INCORRECT_PWD,
}
KEEPALIVE_MODES = ("normal", "stop", "late", "split", "nonul", "glued")


def parse_mode(text, modes, what):
    """MODE[:MS][,next=N] -> (mode, ms, remaining)."""
    head, _, rest = text.partition(",")
    mode, _, ms = head.partition(":")
    if mode not in modes:
        raise ValueError("unknown %s mode %r (known: %s)" % (what, mode, ", ".join(modes)))
    remaining = None
    if rest:
        key, _, value = rest.partition("=")
        if key != "next" or not value:
            raise ValueError("%s mode option is next=N" % what)
        remaining = int(value, 0)
        if remaining < 1:
            raise ValueError("next counts from 1")
    delay = int(ms, 0) if ms else 0
    if mode == "late" and not 0 < delay <= 60000:
        raise ValueError("late needs a delay: late:MS")
    return mode, delay, remaining


class Mode:
    """A behaviour switch that may fall back to normal after N uses."""

    def __init__(self, text, modes, what):
        self.mode, self.ms, self.remaining = parse_mode(text, modes, what)

    def use(self):
        mode, ms = self.mode, self.ms
        if self.remaining is not None:
            self.remaining -= 1
            if self.remaining == 0:
                self.mode, self.ms, self.remaining = "normal", 0, None
        return mode, ms

    def __repr__(self):
        text = self.mode + (":%d" % self.ms if self.ms else "")
        return text + ("" if self.remaining is None else ",next=%d" % self.remaining)


class BridgeConfig:
    """Everything that describes one bridge; built by the configuration reader."""

    def __init__(self, ip):
        self.ip = ip
        self.serial = 500001
        self.subnet = 1
        self.name = "SIM"
        self.firmware = "1.02"
        self.third_value = 5
        self.variant = 0
        self.version_ok = True
        self.version_mark = False
        self.secure = False
        self.password = b""
        self.positions = []          # Amplifier or None (an empty position)
        self.topology_id = 1
        self.value_b = 1
        self.side = 0                # record byte 5 of every topology entry
        self.dhcp = False
        self.netmask = "255.0.0.0"
        self.gateway = "0.0.0.0"
        self.verify_loop = False
        self.gpi_actions = [0] * 6
        self.gpi_states = [0, 0, 0]
        self.flags = [False, False, False]   # line communication bad, current high, loop open


class Settings:
    """Behaviour shared by all bridges of one run (each bridge keeps its own copy of the modes)."""

    def __init__(self):
        self.bridge_port = wire.BRIDGE_PORT
        self.program_port = wire.PROGRAM_PORT
        self.answer_every_query = False
        self.rate = 25
        self.status_period = 1.0
        self.meter_mode = "pair"
        self.keepalive_timeout = 10.0
        self.tcp_port = 0
        self.subnet_count_every_write = False
        self.secure_disabled_on_password = False
        self.password_reply = None
        self.connect_mode = "normal"
        self.keepalive_mode = "normal"
        self.allow_non_loopback = False
        self.reuse_port = False
        self.verbose = False


class Connection:
    """The bridge's side of one program adapter's connection."""

    def __init__(self, adapter, requested_port):
        self.adapter = adapter
        self.adapter_ip = wire.int_to_ip(adapter)
        self.requested_port = requested_port
        self.listener = None
        self.tcp_port = 0
        self.tcp = None
        self.tcp_tail = b""
        self.last_keepalive = time.monotonic()
        self.status_timer = None
        self.meter_timer = None
        self.reset_exchange()

    def reset_exchange(self):
        """What a new executer on the program's side starts afresh."""
        self.replies = collections.OrderedDict()
        self.meter_seq = 0
        self.status_seq = 0
        self.phase = 0
        self.rate = None             # None: the bridge's default until an id-8 request
        self.next_meter = 0.0

    def live(self):
        return self.tcp is not None


class CachedReply:
    def __init__(self, request_id, request_payload, msg_id, kind, payload, records=None):
        self.request_id = request_id
        self.request_payload = request_payload
        self.msg_id = msg_id
        self.kind = kind
        self.payload = payload
        self.records = records       # encoded command records of an id-2 reply


def next_seq(value):
    value = (value + 1) & 0xFFFFFFFF
    return value or 1


class Bridge:
    def __init__(self, loop, config, settings, rng):
        self.loop = loop
        self.cfg = config
        self.settings = settings
        self.rng = rng
        self.ip_int = wire.ip_to_int(config.ip)
        self.faults = faults.FaultSet(rng)
        self.connect_mode = Mode(settings.connect_mode, CONNECT_MODES, "connect")
        self.keepalive_mode = Mode(settings.keepalive_mode, KEEPALIVE_MODES, "keep-alive")
        self.sock = None
        self.up = False
        self.connections = {}
        self.acked = {}
        self.subnet = [False, False, False, 0]   # all-mute, mute, solo active, counter
        self.meter_on = True
        self.stats = collections.Counter()
        self.watch_timer = None
        self.restart_timer = None

    # -- lifetime ----------------------------------------------------------------------------------

    def open(self):
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            if self.settings.reuse_port:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            sock.bind((self.cfg.ip, self.settings.bridge_port))
            sock.setblocking(False)
        except OSError:
            sock.close()
            raise
        self.sock = sock
        self.loop.add_reader(sock, self._on_udp)
        self.up = True
        self.watch_timer = self.loop.call_later(WATCH_PERIOD, self._watch)

    def close(self):
        for conn in list(self.connections.values()):
            self.end_connection(conn, "bridge closing")
        if self.watch_timer:
            self.watch_timer.cancel()
            self.watch_timer = None
        if self.sock:
            self.loop.remove_reader(self.sock)
            self.sock.close()
            self.sock = None
        self.up = False
        self.acked.clear()

    def restart(self, down_seconds):
        """Goes silent like a rebooting bridge: every connection ends, nothing is answered,
        then the bridge comes back after down_seconds (never, when None)."""
        if self.restart_timer:
            self.restart_timer.cancel()
            self.restart_timer = None
        self.close()
        self.log("down")
        if down_seconds is not None:
            self.restart_timer = self.loop.call_later(down_seconds, self.come_up)

    def come_up(self):
        self.restart_timer = None
        if not self.up:
            self.open()
            self.log("up")

    def log(self, text, *args):
        if self.settings.verbose:
            sys.stderr.write("bridgesim %.3f %s: %s\n" % (time.monotonic(), self.cfg.ip,
                                                         text % args if args else text))
            sys.stderr.flush()

    # -- sending -----------------------------------------------------------------------------------

    def _may_send_to(self, ip):
        addr = ipaddress.IPv4Address(ip)
        if addr.is_unspecified or ip.endswith(".255") or addr.is_multicast:
            return False
        return addr.is_loopback or self.settings.allow_non_loopback

    def _datagram_faults(self, direction, what, msg_id, code, data, stat_prefix, drop_note):
        """Runs the datagram fault rules of one direction over a datagram: None when a rule drops
        it, else the datagram (corrupted where a rule says so), how many copies of it go and
        after how many seconds."""
        copies = 1
        delay = 0.0
        for rule in self.faults.fire(direction, what, msg_id, code, faults.DATAGRAM_ACTIONS):
            self.stats[stat_prefix + rule.action] += 1
            if rule.action == "drop":
                self.log(drop_note, what)
                return None
            if rule.action == "delay":
                delay += rule.ms / 1000.0
            elif rule.action == "dup":
                copies += 1
            elif rule.action == "corrupt":
                data = faults.corrupt(data, self.rng)
        return data, copies, delay

    def send_udp(self, data, dest_ip, what, msg_id=None, code=None):
        """Every datagram the bridge sends goes to <adapter>:65102 from the bridge's own socket,
        through the outgoing fault rules."""
        if not self.sock or not self._may_send_to(dest_ip):
            return
        if len(data) > wire.MAX_DATAGRAM:
            self.log("datagram of %d bytes not sent", len(data))
            self.stats["oversized"] += 1
            return
        faulted = self._datagram_faults("out", what, msg_id, code, data, "fault_",
                                        "fault: dropped %s")
        if faulted is None:
            return
        data, copies, delay = faulted
        dest = (dest_ip, self.settings.program_port)
        sock = self.sock

        def transmit():
            for _ in range(copies):
                try:
                    sock.sendto(data, dest)
                except OSError as err:
                    self.log("send to %s failed: %s", dest_ip, err)
        if delay > 0:
            self.loop.call_later(delay, lambda: transmit() if sock is self.sock else None)
        else:
            transmit()

    def send_control(self, code, adapter, port=0, target=None):
        """A connect answer to the adapter; its target field names the adapter unless a fault
        wants another."""
        self.stats["sent_" + wire.CODE_NAMES.get(code, str(code))] += 1
        self.send_udp(wire.pack_control(code, self.ip_int, adapter if target is None else target,
                                        port), wire.int_to_ip(adapter), "control", code=code)

    # -- receiving ---------------------------------------------------------------------------------

    def _on_udp(self, sock):
        for _ in range(RECV_BATCH):
            try:
                data, (src_ip, _) = sock.recvfrom(65536)
            except BlockingIOError:
                return
            except OSError as err:
                if err.errno in (errno.ECONNREFUSED, errno.EHOSTUNREACH, errno.ENETUNREACH):
                    continue
                self.log("receive failed: %s", err)
                return
            self.receive(data, src_ip)

    def receive(self, data, src_ip):
        """A datagram for this bridge, from its own socket or the discovery socket."""
        if not self.up:
            return
        is_ctrl = wire.is_control(data)
        what = "control" if is_ctrl else "data"
        code = struct.unpack_from(">I", data, 12)[0] if is_ctrl else None
        faulted = self._datagram_faults("in", what, None, code, data, "fault_in_",
                                        "fault: ignored a received %s datagram")
        if faulted is None:
            return
        data, copies, delay = faulted
        # A corrupted datagram is handled as what it now looks like.
        handle = self._handle_control if wire.is_control(data) else self._handle_data

        def deliver():
            for _ in range(copies):
                if self.up:
                    handle(data, src_ip)
        if delay > 0:
            self.loop.call_later(delay, deliver)
        else:
            deliver()

    # -- control datagrams -----------------------------------------------------------------------

    def _handle_control(self, data, src_ip):
        ctrl = wire.parse_control(data)
        self.stats["got_" + wire.CODE_NAMES.get(ctrl.code, str(ctrl.code))] += 1
        self.log("got %r from %s", ctrl, src_ip)
        if ctrl.code == wire.QUERY:
            self.on_query(ctrl)
        elif ctrl.code == wire.ANSWERACK:
            self.acked[ctrl.sender] = time.monotonic() + ACK_QUIET
        elif ctrl.code == wire.QUERYDONE:
            self.acked.pop(ctrl.sender, None)
        elif ctrl.code == wire.CONNECT and ctrl.target == self.ip_int:
            self._on_connect(ctrl)
        elif ctrl.code == wire.DISCONNECT and ctrl.target == self.ip_int:
            conn = self.connections.get(ctrl.sender)
            if conn:
                self.end_connection(conn, "DISCONNECT")

    def on_query(self, ctrl):
        if not self.up:
            return
        quiet_until = self.acked.get(ctrl.sender)
        if quiet_until is not None and not self.settings.answer_every_query:
            if time.monotonic() < quiet_until:
                return
            del self.acked[ctrl.sender]
        cfg = self.cfg
        answer = wire.pack_availability(
            self.ip_int, ctrl.sender, cfg.serial, cfg.subnet, self.device_count(),
            cfg.version_ok, (3, 1, cfg.third_value, cfg.variant), cfg.firmware,
            cfg.version_mark, cfg.name if cfg.secure and cfg.password else "", cfg.secure)
        self.stats["sent_BRIDGEAVAILABLE"] += 1
        self.send_udp(answer, wire.int_to_ip(ctrl.sender), "control", code=wire.BRIDGEAVAILABLE)

    def _on_connect(self, ctrl):
        adapter = ctrl.sender
        mode, _ = self.connect_mode.use()
        if mode == "ignore":
            self.log("connect ignored")
            return
        refusal = CONNECT_MODES[mode]
        if refusal is None:
            if self.cfg.secure and ctrl.password != self.cfg.password[:10]:
                refusal = wire.INCORRECT_PWD
            elif not self.cfg.secure and ctrl.password \
                    and self.settings.secure_disabled_on_password:
                refusal = wire.SECURE_CONNECTION_DISABLED
        if refusal is not None:
            self.send_control(refusal, adapter, ctrl.port if refusal == wire.CONNECTPORTERROR else 0)
            return
        conn = self.connections.get(adapter)
        wants_listener = mode != "no-tcp"
        if conn and conn.requested_port == ctrl.port \
                and (conn.listener is not None) == wants_listener:
            if not conn.live():
                # A repeat before the program got through, or a reconnect after a loss: a new
                # executer may count from 0 again.
                conn.reset_exchange()
        else:
            if conn:
                self.end_connection(conn, "new CONNECT")
            conn = Connection(adapter, ctrl.port)
            if wants_listener:
                self._listen(conn)
            else:
                conn.tcp_port = ctrl.port
            self.connections[adapter] = conn
        conn.last_keepalive = time.monotonic()
        self.send_control(wire.CONNECTOK, adapter, conn.tcp_port,
                          target=0 if mode == "wrong-target" else None)
        self.log("CONNECTOK to %s, TCP port %d", conn.adapter_ip, conn.tcp_port)

    def _listen(self, conn):
        wanted = self.settings.tcp_port or conn.requested_port
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            listener.bind((self.cfg.ip, wanted))
        except OSError:
            # The proposed port is taken here; any port will do, the program connects to the
            # port CONNECTOK names.
            listener.bind((self.cfg.ip, 0))
        listener.listen(4)
        listener.setblocking(False)
        conn.listener = listener
        conn.tcp_port = listener.getsockname()[1]
        self.loop.add_reader(listener, lambda s, c=conn: self._on_accept(c))

    def _on_accept(self, conn):
        try:
            tcp, peer = conn.listener.accept()
        except OSError:
            return
        if conn.tcp:
            self._close_tcp(conn)
            self._stop_unsolicited(conn)
        tcp.setblocking(False)
        tcp.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # A new TCP connection is a new executer on the program's side (a reconnect, or a
        # short-lived connection for a password change): its numbers may start again.
        conn.reset_exchange()
        conn.tcp = tcp
        conn.tcp_tail = b""
        conn.last_keepalive = time.monotonic()
        self.stats["tcp_accepts"] += 1
        self.log("TCP from %s:%d", *peer)
        self.loop.add_reader(tcp, lambda s, c=conn: self._on_tcp(c))
        self._start_unsolicited(conn)

    def _on_tcp(self, conn):
        try:
            data = conn.tcp.recv(4096)
        except BlockingIOError:
            return
        except OSError as err:
            data = b""
            self.log("TCP read failed: %s", err)
        if not data:
            self.end_connection(conn, "program closed TCP")
            return
        text = conn.tcp_tail + data
        count = text.count(wire.KEEPALIVE_REQUEST)
        cut = text.rfind(wire.KEEPALIVE_REQUEST)
        rest = text[cut + len(wire.KEEPALIVE_REQUEST):] if cut >= 0 else text
        conn.tcp_tail = rest[-(len(wire.KEEPALIVE_REQUEST) - 1):]
        for _ in range(count):
            conn.last_keepalive = time.monotonic()
            self.stats["keepalives"] += 1
            self._answer_keepalive(conn)

    def _answer_keepalive(self, conn):
        mode, ms = self.keepalive_mode.use()
        tcp = conn.tcp

        def send(data):
            if conn.tcp is tcp and tcp is not None:
                try:
                    tcp.send(data)
                    self.stats["keepalive_answers"] += 1
                except OSError as err:
                    self.log("keep-alive answer failed: %s", err)
        if mode == "normal":
            send(wire.KEEPALIVE_ANSWER)
        elif mode == "late":
            self.loop.call_later(ms / 1000.0, lambda: send(wire.KEEPALIVE_ANSWER))
        elif mode == "split":
            send(wire.KEEPALIVE_ANSWER[:3])
            self.loop.call_later(0.05, lambda: send(wire.KEEPALIVE_ANSWER[3:]))
        elif mode == "nonul":
            send(wire.KEEPALIVE_ANSWER[:-1])
        elif mode == "glued":
            send(wire.KEEPALIVE_ANSWER * 2)

    def _watch(self):
        """The bridge's own keep-alive rule: a program silent for too long is dropped."""
        self.watch_timer = self.loop.call_later(WATCH_PERIOD, self._watch)
        limit = self.settings.keepalive_timeout
        if limit <= 0:
            return
        now = time.monotonic()
        for conn in list(self.connections.values()):
            if now - conn.last_keepalive > limit:
                self.end_connection(conn, "no keep-alive for %.1f s" % limit)

    def _close_tcp(self, conn):
        if conn.tcp:
            self.loop.remove_reader(conn.tcp)
            conn.tcp.close()
            conn.tcp = None

    def end_connection(self, conn, why):
        self.log("connection of %s ends: %s", conn.adapter_ip, why)
        self.stats["connections_ended"] += 1
        self._stop_unsolicited(conn)
        self._close_tcp(conn)
        if conn.listener:
            self.loop.remove_reader(conn.listener)
            conn.listener.close()
            conn.listener = None
        if self.connections.get(conn.adapter) is conn:
            del self.connections[conn.adapter]

    def close_tcp_all(self):
        """The bridge closes its side of every connection (the program sees the TCP close)."""
        for conn in list(self.connections.values()):
            self.end_connection(conn, "closed on request")

    # -- framed requests ---------------------------------------------------------------------------

    def _handle_data(self, data, src_ip):
        conn = self.connections.get(wire.ip_to_int(src_ip))
        if conn is None:
            self.stats["data_from_unconnected"] += 1
            self.log("data from %s, which is not connected", src_ip)
            return
        pdus, error = wire.walk_packet(data)
        if error:
            self.stats["bad_packets"] += 1
            self.log("packet from %s: %s", src_ip, error)
        for vector, pdu_type, unit in pdus:
            if vector != wire.PDU_VECTOR or pdu_type != wire.PDU_TYPE or not unit:
                continue
            try:
                msg = wire.parse_message(unit)
            except WireError as err:
                self.stats["bad_messages"] += 1
                self.log("message from %s: %s", src_ip, err)
                return
            self._on_request(conn, msg)

    def _on_request(self, conn, msg):
        self.stats["request_%d" % msg.msg_id] += 1
        if msg.payload_type != wire.PAYLOAD_REQUEST or msg.unsolicited:
            self.log("ignored %r: not a request", msg)
            return
        # A resend carries the same bytes; anything else under a known number is a new request.
        cached = conn.replies.get(msg.seq)
        if cached is not None and cached.request_id == msg.msg_id \
                and cached.request_payload == msg.payload:
            self.stats["repeats"] += 1
            self.log("repeat of %r: cached reply", msg)
            self._send_reply(conn, msg.seq, cached)
            return
        try:
            reply = self._answer(conn, msg)
        except WireError as err:
            self.stats["bad_requests"] += 1
            self.log("%r not answered: %s", msg, err)
            return
        if reply is None:
            self.log("%r not answered", msg)
            return
        conn.replies[msg.seq] = reply
        while len(conn.replies) > REPLY_CACHE:
            conn.replies.popitem(last=False)
        self._send_reply(conn, msg.seq, reply)

    def _send_reply(self, conn, seq, reply):
        msg_id, payload = reply.msg_id, reply.payload
        for rule in self.faults.fire("out", "reply", reply.request_id, None, faults.REPLY_ACTIONS):
            self.stats["fault_" + rule.action] += 1
            self.log("fault: %s on the reply to id %d", rule.action, reply.request_id)
            if rule.action == "wrongseq":
                seq = (seq + 1) & 0xFFFFFFFF
            elif rule.action == "wrongid":
                msg_id = rule.value
            elif rule.action == "truncate":
                payload = payload[:len(payload) // 2]
            elif rule.action == "fewer" and reply.records:
                payload = struct.pack(">I", len(reply.records) - 1) + b"".join(reply.records[:-1])
        message = Message(msg_id, reply.kind, wire.PAYLOAD_REPLY, seq, payload)
        self.stats["replies"] += 1
        self.send_udp(wire.pack_packet([wire.pack_message(message)]), conn.adapter_ip, "reply",
                      msg_id=reply.request_id)

    def _answer(self, conn, msg):
        handlers = {
            wire.MSG_AMP_COMMANDS: self._amp_commands,
            wire.MSG_SUBNET_CTRL: self._subnet_ctrl,
            wire.MSG_TOPOLOGY: self._topology,
            wire.MSG_METER_REQUEST: self._meter_request,
            wire.MSG_NET_CFG: self._net_cfg,
            wire.MSG_BRIDGE_CFG: self._bridge_cfg,
            wire.MSG_SECURITY_PASSWORD: self._security_password,
        }
        handler = handlers.get(msg.msg_id)
        if handler is None:
            return None
        if msg.kind != wire.MSG_KINDS[msg.msg_id]:
            raise WireError("kind %d for id %d" % (msg.kind, msg.msg_id))
        reader = Reader(msg.payload)
        payload, records = handler(conn, reader)
        return CachedReply(msg.msg_id, msg.payload, msg.msg_id, msg.kind, payload, records)

    def find_amp(self, serial):
        for amp in self.cfg.positions:
            if amp is not None and amp.serial == serial:
                return amp
        return None

    def _amp_commands(self, conn, reader):
        count = reader.u32()
        if count * 8 > reader.remaining():
            raise WireError("%d command records in %d bytes" % (count, reader.remaining()))
        commands = []
        for _ in range(count):
            kind = reader.i32()
            reader.i32()                      # the request's result field is stale, not read
            if kind == 0:
                request = reader.vector()
                reader.vector()               # a stale reply vector may come back; ignored
                commands.append((kind, request, reader.u32()))
            elif kind in (1, 2):
                reader.u32()                  # token: only stored by the program
                device = reader.u32()
                value = reader.i32()
                reader.i32()
                commands.append((kind, value, device))
            else:
                raise WireError("command kind %d" % kind)
        # Parsed whole before any amplifier acts, so a malformed message changes nothing.
        results = []
        for kind, arg, target in commands:
            amp = self.find_amp(target)
            if kind == 0:
                result, frame = amp.handle_frame(arg) if amp else (1, b"")
                results.append((kind, result, arg, frame, target))
            else:
                results.append((kind,) + (amp.power(kind, arg) if amp else (1, 0, 0, -1))
                               + (target,))
        for echo in (True, False):
            records = []
            for entry in results:
                w = Writer().i32(entry[0])
                if entry[0] == 0:
                    _, result, request, frame, target = entry
                    w.i32(result).vector(request if echo else b"").vector(frame).u32(target)
                else:
                    _, result, token, value, status, device = entry
                    w.i32(result).u32(token).u32(device).i32(value).i32(status)
                records.append(w.bytes())
            payload = struct.pack(">I", len(records)) + b"".join(records)
            if len(payload) <= MAX_REPLY_PAYLOAD:
                return payload, records
        raise WireError("reply of %d commands does not fit a datagram" % count)

    def _subnet_ctrl(self, conn, reader):
        value = reader.u32()
        all_mute, mute, solo, _ = wire.read_subnet_ctrl(reader)
        if value in (1, 2):
            changed = [all_mute, mute, solo] != self.subnet[:3]
            if changed or self.settings.subnet_count_every_write:
                self.subnet = [all_mute, mute, solo, (self.subnet[3] + 1) & 0xFFFFFFFF]
        return Writer().u32(0).raw(wire.pack_subnet_ctrl(*self.subnet)).bytes(), None

    def _topology(self, conn, reader):
        w = Writer().u32(self.cfg.topology_id).boolean(self.cfg.value_b)
        w.u32(len(self.cfg.positions))
        for position, amp in enumerate(self.cfg.positions):
            record = bytearray(28)
            struct.pack_into(">I", record, 0, position)
            record[4] = (position + 1) & 0xFF
            if amp is not None:
                record[5] = self.cfg.side
                record[6] = record[7] = 1
                record[8:25] = amp.identity()
            w.raw(bytes(record))
        return w.bytes(), None

    def _meter_request(self, conn, reader):
        conn.rate = reader.u32()
        self.log("meter rate %d from %s", conn.rate, conn.adapter_ip)
        if conn.live():
            self._schedule_meter(conn, restart=True)
        return b"", None

    def _net_cfg(self, conn, reader):
        # The program sends the settings it holds; a bridge answers with its own.
        cfg = self.cfg
        payload = wire.pack_net_cfg(cfg.dhcp, self.ip_int, wire.ip_to_int(cfg.netmask),
                                    wire.ip_to_int(cfg.gateway), cfg.secure, cfg.name)
        return payload, None

    def _bridge_cfg(self, conn, reader):
        reader.u32()                          # any request value is a read
        return Writer().u32(0).raw(wire.pack_bridge_cfg(self.cfg.verify_loop,
                                                        self.cfg.gpi_actions)).bytes(), None

    def _security_password(self, conn, reader):
        reader.u32()
        password = wire.read_security_password(reader)
        if self.settings.password_reply is not None:
            value = self.settings.password_reply
        elif not self.cfg.secure:
            value = 1
        elif not 1 <= len(password) <= 10:
            value = 3
        else:
            self.cfg.password = password
            value = 0
            self.log("password changed")
        return Writer().u32(value).raw(wire.pack_security_password(password)).bytes(), None

    # -- unsolicited data --------------------------------------------------------------------------

    def device_count(self):
        return sum(1 for amp in self.cfg.positions if amp is not None)

    def _start_unsolicited(self, conn):
        # Status almost at once (the program finishes its side of the connect first), then
        # periodically; meter data at the default rate until the program asks for another.
        self._stop_unsolicited(conn)
        conn.status_timer = self.loop.call_later(0.05, lambda: self._status_tick(conn))
        self._schedule_meter(conn, restart=True)

    def _stop_unsolicited(self, conn):
        for timer in (conn.status_timer, conn.meter_timer):
            if timer:
                timer.cancel()
        conn.status_timer = conn.meter_timer = None

    def meter_rate(self, conn):
        rate = self.settings.rate if conn.rate is None else conn.rate
        return min(rate, MAX_RATE) if self.meter_on else 0

    def _schedule_meter(self, conn, restart=False):
        now = time.monotonic()
        if restart:
            if conn.meter_timer:
                conn.meter_timer.cancel()
            conn.next_meter = now
        conn.meter_timer = None
        rate = self.meter_rate(conn)
        if rate <= 0:
            return
        # Steady spacing without drift; after a long stall restart instead of bursting.
        conn.next_meter = max(conn.next_meter + 1.0 / rate, now)
        conn.meter_timer = self.loop.call_later(conn.next_meter - now,
                                                lambda: self._meter_tick(conn))

    def _meter_tick(self, conn):
        if not conn.live() or self.connections.get(conn.adapter) is not conn:
            return
        self.send_meter(conn)
        self._schedule_meter(conn)

    def send_meter(self, conn):
        """One indicator and fast meter pair: same sequence number, same topology key, one record
        per topology position."""
        conn.meter_seq = next_seq(conn.meter_seq)
        phase = conn.phase
        conn.phase += 1
        positions = self.cfg.positions
        head = struct.pack(">II", self.cfg.topology_id, len(positions))
        indicator = head + b"".join(amp.indicator_record() if amp else bytes(13)
                                    for amp in positions)
        fast = head + b"".join(amp.fast_record(phase) if amp else bytes(12) for amp in positions)
        units = [
            wire.pack_message(Message(wire.MSG_INDICATOR, 2, wire.PAYLOAD_UNSOLICITED,
                                      conn.meter_seq, indicator, unsolicited=1)),
            wire.pack_message(Message(wire.MSG_FAST_METER, 1, wire.PAYLOAD_UNSOLICITED,
                                      conn.meter_seq, fast, unsolicited=1)),
        ]
        self.stats["meter_pairs"] += 1
        if self.settings.meter_mode == "pair":
            self.send_udp(wire.pack_packet(units), conn.adapter_ip, "meter",
                          msg_id=wire.MSG_INDICATOR)
        else:
            for unit, msg_id in zip(units, (wire.MSG_INDICATOR, wire.MSG_FAST_METER)):
                self.send_udp(wire.pack_packet([unit]), conn.adapter_ip, "meter", msg_id=msg_id)

    def _status_tick(self, conn):
        if not conn.live() or self.connections.get(conn.adapter) is not conn:
            return
        self.send_status(conn)
        conn.status_timer = self.loop.call_later(self.settings.status_period,
                                                 lambda: self._status_tick(conn))

    def send_status(self, conn):
        conn.status_seq = next_seq(conn.status_seq)
        payload = wire.pack_bridge_status(self.cfg.topology_id, self.cfg.flags,
                                          self.cfg.gpi_states)
        msg = Message(wire.MSG_BRIDGE_STATUS, 1, wire.PAYLOAD_UNSOLICITED, conn.status_seq,
                      payload, unsolicited=1)
        self.stats["status_sent"] += 1
        self.send_udp(wire.pack_packet([wire.pack_message(msg)]), conn.adapter_ip, "status",
                      msg_id=wire.MSG_BRIDGE_STATUS)

    def status_changed(self):
        """A change the program should hear of at once."""
        for conn in self.connections.values():
            if conn.live():
                self.send_status(conn)

    def set_meter_on(self, on):
        self.meter_on = on
        for conn in self.connections.values():
            if conn.live():
                self._schedule_meter(conn, restart=True)

    def set_default_rate(self, rate):
        self.settings.rate = rate
        for conn in self.connections.values():
            conn.rate = None
            if conn.live():
                self._schedule_meter(conn, restart=True)

    # -- topology changes --------------------------------------------------------------------------

    def topology_changed(self):
        self.cfg.topology_id = (self.cfg.topology_id + 1) & 0xFFFFFFFF or 1
        self.status_changed()

    def add_amp(self, amp, position=None):
        if position is None:
            # The first empty position, else a new one at the end.
            position = next((i for i, a in enumerate(self.cfg.positions) if a is None),
                            len(self.cfg.positions))
        while len(self.cfg.positions) <= position:
            self.cfg.positions.append(None)
        if self.cfg.positions[position] is not None:
            raise ValueError("position %d holds %d" % (position, self.cfg.positions[position].serial))
        self.cfg.positions[position] = amp
        self.topology_changed()
        return position

    def remove_amp(self, serial):
        for i, amp in enumerate(self.cfg.positions):
            if amp is not None and amp.serial == serial:
                self.cfg.positions[i] = None
                self.topology_changed()
                return i
        raise ValueError("no amplifier %d on %s" % (serial, self.cfg.ip))

    # -- description -------------------------------------------------------------------------------

    def describe(self):
        cfg = self.cfg
        return {
            "ip": cfg.ip, "up": self.up, "serial": cfg.serial, "subnet": cfg.subnet,
            "name": cfg.name, "secure": cfg.secure,
            "password": cfg.password.decode("latin-1"), "topology_id": cfg.topology_id,
            "subnet_ctrl": {"all_mute": self.subnet[0], "mute": self.subnet[1],
                            "solo": self.subnet[2], "counter": self.subnet[3]},
            "flags": cfg.flags, "gpi": cfg.gpi_states,
            "connect": repr(self.connect_mode), "keepalive": repr(self.keepalive_mode),
            "faults": [repr(r) for r in self.faults.rules],
            "connections": [{"adapter": c.adapter_ip, "tcp_port": c.tcp_port, "live": c.live(),
                             "rate": self.meter_rate(c)} for c in self.connections.values()],
            "positions": [amp.describe() if amp else None for amp in cfg.positions],
        }
