"""Self-test of the bridge simulator: starts it on loopback and plays the program's side of the
protocol by hand (adapter 127.0.0.1, bridges on 127.0.0.2 and up). Every wait is bounded.

The discovery broadcast to 255.255.255.255 is tested only inside a private network namespace
(unshare -rn); that test skips itself where unprivileged namespaces are not allowed."""

import json
import os
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import amplifier    # noqa: E402
import wire         # noqa: E402
from wire import Message, Reader, Writer   # noqa: E402

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
# Bytecode caches would land in the source tree.
sys.dont_write_bytecode = True
SCRIPT = os.path.join(HERE, "bridgesim.py")
ADAPTER = "127.0.0.1"
ADAPTER_INT = wire.ip_to_int(ADAPTER)
B1, B2 = "127.0.0.2", "127.0.0.3"
WAIT = 1.5          # the longest single wait for something that must arrive
QUIET = 0.15        # how long "nothing (more) arrives" is watched


class Simulator:
    """The simulator as a child process, commanded through its stdin."""

    def __init__(self, *args):
        self.proc = subprocess.Popen([PYTHON, "-B", SCRIPT, "--exit-on-eof"] + list(args),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.buffer = b""
        self.ready = self.read_line(5.0)
        if not self.ready or not self.ready.startswith("READY "):
            self.stop()
            raise RuntimeError("simulator not ready: %r" % self.ready)
        self.details = dict(w.split("=", 1) for w in self.ready.split()[1:])

    def read_line(self, timeout):
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return None
            chunk = os.read(fd, 4096)
            if not chunk:
                return None
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode()

    def command(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        answer = self.read_line(WAIT)
        if answer is None or not answer.startswith("OK"):
            raise AssertionError("%s -> %r" % (line, answer))
        return answer[3:]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(2.0)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc.stdin.close()
        self.proc.stdout.close()
        return self.proc.returncode


class Program:
    """The program's side: a receive socket on the adapter, an unbound send socket, and a
    broadcast socket bound to the adapter."""

    def __init__(self):
        self.rx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.rx.bind((ADAPTER, wire.PROGRAM_PORT))
        self.tx = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.bc = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.bc.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        self.bc.bind((ADAPTER, 0))
        self.tcp = []

    def close(self):
        for s in [self.rx, self.tx, self.bc] + self.tcp:
            s.close()

    def drain(self):
        while select.select([self.rx], [], [], 0)[0]:
            self.rx.recvfrom(65536)

    def query(self, address="127.255.255.255"):
        self.bc.sendto(wire.pack_control(wire.QUERY, ADAPTER_INT, 0), (address, wire.BRIDGE_PORT))

    def send_control(self, code, bridge_ip, port=0, password=b""):
        self.tx.sendto(wire.pack_control(code, ADAPTER_INT, wire.ip_to_int(bridge_ip), port,
                                         password), (bridge_ip, wire.BRIDGE_PORT))

    def receive(self, accept, timeout=WAIT):
        """The first datagram for which accept(data, source ip) is not None, or None."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.rx], [], [], left)[0]:
                return None
            data, (src, _) = self.rx.recvfrom(65536)
            result = accept(data, src)
            if result is not None:
                return result

    def control(self, codes, timeout=WAIT):
        def accept(data, src):
            if wire.is_control(data):
                ctrl = wire.parse_control(data)
                if ctrl.code in codes:
                    return ctrl, data, src
            return None
        return self.receive(accept, timeout)

    def connect(self, bridge_ip, password=b"", port=50001):
        self.send_control(wire.CONNECT, bridge_ip, port, password)
        return self.control(set(wire.CODE_NAMES) - {wire.BRIDGEAVAILABLE})

    def open_tcp(self, bridge_ip, port):
        tcp = socket.create_connection((bridge_ip, port), timeout=WAIT)
        self.tcp.append(tcp)
        return tcp

    def session(self, bridge_ip, password=b""):
        ctrl, _, _ = self.connect(bridge_ip, password)
        assert ctrl.code == wire.CONNECTOK, ctrl
        return self.open_tcp(bridge_ip, ctrl.port)

    @staticmethod
    def messages(data, src):
        if wire.is_control(data):
            return []
        pdus, error = wire.walk_packet(data)
        assert error is None, error
        return [(wire.parse_message(unit), src) for _, _, unit in pdus]

    def send_request(self, bridge_ip, msg_id, payload=b"", seq=1):
        datagram = wire.pack_packet([wire.pack_message(
            Message(msg_id, wire.MSG_KINDS[msg_id], wire.PAYLOAD_REQUEST, seq, payload))])
        self.tx.sendto(datagram, (bridge_ip, wire.BRIDGE_PORT))
        return datagram

    def reply(self, timeout=WAIT):
        def accept(data, src):
            for msg, source in self.messages(data, src):
                if msg.payload_type == wire.PAYLOAD_REPLY:
                    return msg, source
            return None
        found = self.receive(accept, timeout)
        return found[0] if found else None

    def request(self, bridge_ip, msg_id, payload=b"", seq=1):
        self.send_request(bridge_ip, msg_id, payload, seq)
        return self.reply()


def amp_commands(*records):
    """An id-2 payload; records are ("frame", target, bytes) or ("power", device, kind, value)."""
    w = Writer().u32(len(records))
    for rec in records:
        if rec[0] == "frame":
            w.i32(0).i32(-1).vector(rec[2]).vector(b"").u32(rec[1])
        else:
            w.i32(rec[2]).i32(-1).u32(0).u32(rec[1]).i32(rec[3]).i32(-1)
    return w.bytes()


def read_amp_reply(payload):
    r = Reader(payload)
    out = []
    for _ in range(r.u32()):
        kind, result = r.i32(), r.i32()
        if kind == 0:
            r.vector()
            out.append((kind, result, r.vector(), r.u32()))
        else:
            out.append((kind, result, r.u32(), r.u32(), r.i32(), r.i32()))
    return out


def memory_read(mem_type, address, count):
    return wire.pack_data_frame(bytes([0x20 | mem_type, address >> 8, address & 0xFF, count]))


def collect_answers(program, expected):
    """Availability answers by source address: the expected number, then any more that come
    within QUIET."""
    found = {}
    while len(found) <= expected:
        got = program.control({wire.BRIDGEAVAILABLE}, WAIT if len(found) < expected else QUIET)
        if got is None:
            break
        found[got[2]] = got
    return found


# ---------------------------------------------------------------------------------------------

class WireTest(unittest.TestCase):
    """The simulator's own codecs against the worked examples of the protocol."""

    def test_checksum_and_one_pdu_packet(self):
        self.assertEqual(wire.checksum(b"\x01\x02\x03"), 10)
        packet = wire.pack_packet([bytes(range(19))])
        self.assertEqual(len(packet), 30)
        self.assertEqual(packet[:6], bytes([0xBF, 0x19, 0x00, 0xFF, 0x01, 0x00]))
        self.assertEqual(packet[25], 0)                                   # pad
        self.assertEqual(packet[26:], struct.pack(">I", wire.checksum(packet[:26])))

    def test_length_forms(self):
        for size, head in ((249, bytes([0xBF, 255])),
                           (250, bytes([0xBF, 0]) + struct.pack("<H", 258)),
                           (65427, bytes([0xBF, 0]) + struct.pack("<H", 65435)),
                           (65428, bytes([0xBF, 1]) + struct.pack("<I", 65438))):
            with self.subTest(size=size):
                unit = wire.pack_pdu(bytes(size))
                self.assertEqual(unit[:len(head)], head)
                pdus, error = wire.walk_packet(unit + struct.pack(">I", wire.checksum(unit)))
                self.assertIsNone(error)
                self.assertEqual(len(pdus[0][2]), size)

    def test_walk_refuses_malformed_pdus(self):
        cases = {
            "16-bit length 0": bytes([0xBF, 0, 0, 0]),
            "32-bit length 0": bytes([0xBF, 1, 0, 0, 0, 0]),
            "one-byte length below the header": bytes([0xBF, 5, 0, 0xFF, 1, 0]),
            "end past the content": bytes([0xBF, 40, 0, 0xFF, 1, 0, 1, 2]),
        }
        for name, content in cases.items():
            with self.subTest(name):
                pdus, error = wire.walk_packet(content + struct.pack(">I", wire.checksum(content)))
                self.assertEqual(pdus, [])
                self.assertIsNotNone(error)
        good = wire.pack_packet([bytes(20)])
        bad = bytearray(good)
        bad[8] ^= 1
        self.assertEqual(wire.walk_packet(bytes(bad)), ([], "wrong checksum"))

    def test_pdu_without_vector_and_type_inherits_them(self):
        first = wire.pack_pdu(b"abcd")
        second = bytes([0x80, 6]) + b"wxyz"      # data only
        content = first + second
        pdus, error = wire.walk_packet(content + struct.pack(">I", wire.checksum(content)))
        self.assertIsNone(error)
        self.assertEqual(pdus[1], (wire.PDU_VECTOR, wire.PDU_TYPE, b"wxyz"))

    def test_identity_and_frame_check_bytes(self):
        example = bytes([0x04, 0, 0, 1, 0, 0x20, 0, 0x20, 0, 0, 0, 0, 0, 0])
        self.assertEqual(wire.fletcher_check(example), 0x45)
        rec = wire.pack_identity(1, 1, 1, 0, 0, 0, 0, (1, 0))
        self.assertEqual(rec[:14], example)
        self.assertEqual(rec[14], 0x45)
        self.assertEqual(memory_read(3, 20, 3), bytes([0x05, 0x23, 0x00, 0x14, 0x03, 0xB7]))
        long_frame = wire.pack_data_frame(bytes(30))
        self.assertEqual(long_frame[:2], bytes([0, 31]))

    def test_label_memory(self):
        # The program reads "AMP 1" from 41 02 41 4D 50 B0 31 00: the label starts after 02.
        self.assertEqual(amplifier.encode_label("AMP 1"), bytes([2, 0x41, 0x4D, 0x50, 0xB0, 0x31, 0]))


class AmplifierTest(unittest.TestCase):
    """The status bits and levels the program decodes, per fault switch."""

    @staticmethod
    def indicator(amp):
        rec = amp.indicator_record()
        return rec[4], rec[5], rec[6], rec[11], rec[12]

    @staticmethod
    def fast_channels(amp, count):
        rec = amp.fast_record(phase=0)
        packed = int.from_bytes(rec[4:7], "little") | int.from_bytes(rec[7:10], "little") << 24
        return [(packed >> (6 * c)) & 0x3F for c in range(count)]

    def test_indicator_bits_of_a_four_channel_amplifier(self):
        cases = [  # (faults, powered) -> D0, D1, D2, P, Q
            ({}, True, (0x0F, 0xF0, 0x50, 1, 0)),
            ({}, False, (0x0F, 0xF0, 0x10, 0, 0)),
            ({"dc": 0x1}, True, (0x0E, 0xF0, 0x50, 1, 0)),
            ({"vhf": 0x2}, True, (0x0F, 0xD0, 0x50, 1, 0)),
            ({"hiz": 0x4}, True, (0x4F, 0xF0, 0x50, 1, 0)),
            ({"temp": 2}, True, (0x0F, 0xFA, 0x5A, 1, 0)),
            ({"short": 0x1}, True, (0x0F, 0xF0, 0x70, 1, 0)),
            ({"avglimiter": None}, True, (0x0F, 0xF0, 0x40, 1, 0)),
            ({"powerfault": None}, False, (0x0F, 0xF0, 0x10, 1, 0)),
            ({"powerwarning": None}, True, (0x0F, 0xF0, 0x50, 0, 0)),
        ]
        for faults, powered, expected in cases:
            with self.subTest(faults=faults, powered=powered):
                amp = amplifier.Amplifier(7, 1, 1, powered=powered, faults=faults)
                self.assertEqual(self.indicator(amp), expected)

    def test_levels_carry_faults_as_the_platform_codes_them(self):
        p1 = amplifier.Amplifier(7, 1, 1, faults={"short": 0x1, "limiter": 0x2})
        channels = self.fast_channels(p1, 4)
        self.assertEqual(channels[0], 1 << 1)                  # limiter active, level 1
        self.assertEqual(channels[1] & 1, 0)                   # limiter active
        self.assertEqual(channels[2] & 1, 1)                   # limiter off
        p34 = amplifier.Amplifier(8, 4, 5, faults={"short": 0x1, "vhf": 0x2, "dc": 0x4})
        channels = self.fast_channels(p34, 8)
        self.assertEqual([c >> 1 for c in channels[:3]], [1, 2, 3])
        self.assertTrue(all(c >> 1 in (0, 4, 5, 6, 7) for c in channels[3:]))
        off = amplifier.Amplifier(9, 5, 1, powered=False)
        self.assertEqual(self.fast_channels(off, 2), [1, 1])   # level 0, limiter off

    def test_frames_follow_the_platform_dialect(self):
        ok, unknown = wire.pack_status_frame(0), wire.pack_status_frame(3)
        for platform, model, solo, mute in ((1, 1, 0x96, 0xA6), (4, 3, 0x55, 0x65)):
            amp = amplifier.Amplifier(7, platform, model)
            other = 0x55 if solo == 0x96 else 0x96
            with self.subTest(platform=platform):
                self.assertEqual(amp.handle_frame(bytes([0x83, 0x4C, solo, 0x0D])), (0, ok))
                self.assertEqual(amp.handle_frame(bytes([0x83, 0x4C, mute, 0x02])), (0, ok))
                self.assertEqual(amp.handle_frame(bytes([0x83, 0x4C, other, 0x02])), (0, unknown))
                self.assertEqual((amp.solo_mask, amp.mute_mask()), (0x0D, 0x02))

    def test_dip_change_is_flagged_until_the_window_is_read(self):
        amp = amplifier.Amplifier(7, 4, 5)
        amp.set_dip(bytes([1, 2, 3, 4, 5, 6]))
        self.assertEqual(self.indicator(amp)[2] & 0x80, 0x80)
        result, frame = amp.handle_frame(memory_read(3, 16, 6))
        self.assertEqual(frame, wire.pack_data_frame(bytes([0x23, 0, 16, 6, 1, 2, 3, 4, 5, 6])))
        self.assertEqual(self.indicator(amp)[2] & 0x80, 0)
        with self.assertRaises(ValueError):
            amp.set_dip(bytes(3))                              # P34 has six switch bytes


    def test_memory_windows_of_every_platform(self):
        # The blocks the program reads, per platform and channel count: (platform, model) ->
        # DIP window, calibration address, temperature address and sensor count.
        cases = [
            ((1, 1), (20, 3), 8, 23, 4),     # P1, 4 channels
            ((5, 1), (20, 3), 8, 23, 2),     # P38, 2 channels
            ((5, 3), (20, 3), 8, 23, 4),     # P38, 4 channels
            ((4, 3), (16, 6), 4, 22, 2),     # P34, 4 channels: two channels per sensor
            ((4, 5), (16, 6), 4, 22, 4),     # P34, 8 channels
        ]
        for (platform, model), (dip_addr, dip_size), cal, temps, sensors in cases:
            with self.subTest(platform=platform, model=model):
                dip = bytes(range(1, dip_size + 1))
                amp = amplifier.Amplifier(7, platform, model, dip=dip)
                amp.set_temperatures([100 + i for i in range(sensors)])
                for address, data in ((dip_addr, dip), (cal, amplifier.DEFAULT_CALIBRATION),
                                      (temps, bytes([100 + i for i in range(sensors)]
                                                    + [amplifier.DEFAULT_REFERENCE]))):
                    result, frame = amp.handle_frame(memory_read(3, address, len(data)))
                    self.assertEqual(frame, wire.pack_data_frame(
                        bytes([0x23, 0, address, len(data)]) + data))

    def test_mute_set_at_the_amplifier_is_read_as_the_mute_byte(self):
        amp = amplifier.Amplifier(7, 4, 5)
        amp.set_mute_mask(0x81)
        self.assertEqual(amp.handle_frame(memory_read(3, 0, 1))[1],
                         wire.pack_data_frame(bytes([0x23, 0, 0, 1, 0x81])))
        with self.assertRaises(ValueError):
            amp.set_mute_mask(0x100)

    def test_calibration_is_answered_as_set(self):
        amp = amplifier.Amplifier(7, 5, 3)
        amp.set_calibration(bytes([20, 20, 0, 80, 10, 220]))   # full scale = zero: refused later
        self.assertEqual(amp.handle_frame(memory_read(3, 8, 6))[1],
                         wire.pack_data_frame(bytes([0x23, 0, 8, 6, 20, 20, 0, 80, 10, 220])))
        with self.assertRaises(ValueError):
            amp.set_calibration(bytes(5))


class ConfigTest(unittest.TestCase):
    def test_amplifier_lists(self):
        import config
        self.assertEqual(config.parse_amp_spec("P1.1x2,-,4.5.1"),
                         [(1, 1, 0), (1, 1, 0), None, (4, 5, 1)])
        for bad in ("1", "1.1x0", "P9.1", "1.1x61"):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                config.parse_amp_spec(bad)

    def test_amplifier_lists_per_bridge(self):
        import config

        def network(*argv):
            configs = config.configs_from_args(config.build_parser().parse_args(list(argv)))
            return [[(a.serial, a.platform, a.model) if a else None for a in c.positions]
                    for c in configs]

        self.assertEqual(network("--bridges", "2"),
                         [[(1001, 1, 1), (1002, 1, 1), (1003, 5, 3), (1004, 4, 5)],
                          [(1005, 1, 1), (1006, 1, 1), (1007, 5, 3), (1008, 4, 5)]])
        self.assertEqual(network("--bridges", "2", "--amps", "P38.1"),
                         [[(1001, 5, 1)], [(1002, 5, 1)]])
        # One list per bridge; the serials count on over the bridges.
        self.assertEqual(network("--bridges", "2", "--amps", "1.1", "--amps", "5.1,-,4.3"),
                         [[(1001, 1, 1)], [(1002, 5, 1), None, (1003, 4, 3)]])
        for counts in (("--bridges", "3", "--amps", "1.1", "--amps", "1.1"),
                       ("--bridges", "1", "--amps", "1.1", "--amps", "1.1")):
            with self.subTest(counts=counts), self.assertRaises(ValueError):
                network(*counts)

    def test_json_configuration(self):
        import config
        doc = {"bridges": [{"ip": "127.0.0.5", "password": "pw", "topology_id": 9,
                            "amps": [{"serial": 5, "platform": "P38", "model": 3, "label": "L",
                                      "faults": {"temp": 1}}, None]}]}
        (cfg,) = config.configs_from_json(doc, False)
        self.assertEqual((cfg.secure, cfg.password, cfg.topology_id), (True, b"pw", 9))
        self.assertEqual(cfg.positions[1], None)
        self.assertEqual((cfg.positions[0].channels, cfg.positions[0].faults), (4, {"temp": 1}))
        for broken in ({"bridges": [{"ip": "127.0.0.5", "colour": 1}]},
                       {"bridges": [{"ip": "192.168.1.5"}]},
                       {"bridges": [{"ip": "127.0.0.5", "flags": [1]}]},
                       {"bridges": []}):
            with self.subTest(broken=broken), self.assertRaises(ValueError):
                config.configs_from_json(broken, False)


# ---------------------------------------------------------------------------------------------

class LiveTestCase(unittest.TestCase):
    ARGS = []

    @classmethod
    def setUpClass(cls):
        cls.sim = Simulator(*cls.ARGS)
        try:
            cls.program = Program()
        except OSError:
            cls.sim.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.program.close()
        errors = json.loads(cls.sim.command("stats"))["internal_errors"]
        code = cls.sim.stop()
        if code != 0 or errors:
            raise AssertionError("the simulator exited with %s after %d internal errors"
                                 % (code, errors))

    def setUp(self):
        self.program.drain()

    def tearDown(self):
        for line in ("fault clear", "connect normal", "keepalive normal"):
            self.sim.command(line)
        for tcp in self.program.tcp:
            tcp.close()
        self.program.tcp.clear()
        for ip in (B1, B2):
            self.program.send_control(wire.DISCONNECT, ip)


class DiscoveryTest(LiveTestCase):
    ARGS = ["--bridges", "2", "--amps", "1.1x2,-,5.3"]

    def answers(self, expected):
        return collect_answers(self.program, expected)

    def test_query_is_answered_by_every_bridge_from_its_own_address(self):
        self.sim.command("@%s password secret" % B2)
        try:
            self.program.query()
            found = self.answers(2)
        finally:
            self.sim.command("@%s password" % B2)
        self.assertEqual(sorted(found), [B1, B2])
        for ip, (ctrl, raw, _) in found.items():
            with self.subTest(bridge=ip):
                self.assertEqual(len(raw), wire.CTRL_SIZE)
                self.assertEqual(ctrl.sender, wire.ip_to_int(ip))
                self.assertEqual(ctrl.target, ADAPTER_INT)
                self.assertEqual(struct.unpack_from(">HHHH", raw, 48), (3, 1, 5, 0))
                serial, subnet, devices = struct.unpack_from(">III", raw, 16)
                self.assertEqual(devices, 3)            # the empty position is no device
                self.assertEqual(struct.unpack_from(">I", raw, 28)[0], 1)   # a 32-bit flag
                self.assertEqual(raw[64:69], b"1.02\0")
                self.assertEqual(raw[75], 0)
                self.assertEqual(raw[87], 0)
        self.assertNotEqual(found[B1][1][16:20], found[B2][1][16:20])
        self.assertEqual((found[B1][1][88], found[B1][1][77]), (0, 0))     # open, no name
        self.assertEqual(found[B2][1][88], 1)                              # secure, named
        self.assertEqual(found[B2][1][77:83], b"SIM-2\0")

    def test_a_bridge_acknowledged_keeps_quiet_until_the_query_is_done(self):
        self.program.query()
        self.assertEqual(len(self.answers(2)), 2)
        self.program.send_control(wire.ANSWERACK, B1)
        time.sleep(0.05)           # the ack travels on another socket than the next query
        self.program.query()
        self.assertEqual(sorted(self.answers(1)), [B2])
        self.program.send_control(wire.QUERYDONE, B1)
        time.sleep(0.05)
        self.program.query()
        self.assertEqual(sorted(self.answers(2)), [B1, B2])


class ImpostorTest(LiveTestCase):
    ARGS = ["--bridges", "1", "--impostor", "127.0.0.9"]
    IMPOSTOR = "127.0.0.9"

    def test_the_impostor_repeats_the_bridges_answer_first_and_accepts_no_connection(self):
        for _ in range(2):      # also after an acknowledgement
            self.program.query()
            first = self.program.control({wire.BRIDGEAVAILABLE})
            second = self.program.control({wire.BRIDGEAVAILABLE})
            self.assertEqual((first[2], second[2]), (self.IMPOSTOR, B1))
            self.assertEqual(first[0].sender, wire.ip_to_int(self.IMPOSTOR))
            self.assertEqual(first[1][12:], second[1][12:])       # the bridge's description
            self.program.send_control(wire.ANSWERACK, self.IMPOSTOR)
            time.sleep(0.05)
        self.program.send_control(wire.CONNECT, self.IMPOSTOR, port=50001)
        self.assertIsNone(self.program.control(set(wire.CODE_NAMES) - {wire.BRIDGEAVAILABLE}, QUIET))
        self.assertEqual(self.program.connect(B1)[0].code, wire.CONNECTOK)


class AcceptingImpostorsTest(LiveTestCase):
    IMPOSTORS = ("127.0.0.9", "127.0.0.10")
    ARGS = ["--bridges", "1", "--impostor", IMPOSTORS[0], "--impostor", IMPOSTORS[1],
            "--impostor-connect", "normal"]

    def test_impostors_answer_ahead_accept_and_hear_only_their_own_commands(self):
        first = self.IMPOSTORS[0]
        self.sim.command("@%s down" % first)
        self.program.query()
        sources = [self.program.control({wire.BRIDGEAVAILABLE})[2] for _ in range(2)]
        self.assertEqual(sources, [self.IMPOSTORS[1], B1])
        self.sim.command("@%s up" % first)
        self.program.query()
        sources = [self.program.control({wire.BRIDGEAVAILABLE})[2] for _ in range(3)]
        self.assertEqual(sources, [first, self.IMPOSTORS[1], B1])
        self.assertEqual(self.program.connect(first)[0].code, wire.CONNECTOK)
        self.program.send_control(wire.DISCONNECT, first, 50001)
        stats = json.loads(self.sim.command("@%s stats" % first))
        self.assertEqual(stats[first]["got_CONNECT"], 1)
        self.assertNotIn(first, json.loads(self.sim.command("stats")))


class ConnectTest(LiveTestCase):
    ARGS = ["--bridges", "2"]

    def setUp(self):
        super().setUp()
        self.sim.command("@%s password secret" % B2)

    def test_passwords(self):
        cases = [(B1, b"", wire.CONNECTOK), (B1, b"anything", wire.CONNECTOK),
                 (B2, b"secret", wire.CONNECTOK), (B2, b"wrong", wire.INCORRECT_PWD),
                 (B2, b"", wire.INCORRECT_PWD)]
        for ip, password, code in cases:
            with self.subTest(bridge=ip, password=password):
                ctrl, raw, src = self.program.connect(ip, password)
                self.assertEqual(ctrl.code, code)
                self.assertEqual(src, ip)
                self.assertEqual(ctrl.sender, wire.ip_to_int(ip))
                self.assertEqual(ctrl.target, ADAPTER_INT)
                self.assertEqual(len(raw), wire.CTRL_SIZE)
                if code == wire.CONNECTOK:
                    self.assertEqual(ctrl.port, 50001)       # the proposed port, echoed
                    self.program.send_control(wire.DISCONNECT, ip, ctrl.port)

    def test_connect_then_keep_alive_then_disconnect(self):
        tcp = self.program.session(B2, b"secret")
        tcp.sendall(b"@P9@\0")
        self.assertEqual(tcp.recv(64), b"@P21@\0")
        tcp.sendall(b"@P9@\0@P9@\0")                  # two requests read at once: two answers
        got = b""
        deadline = time.monotonic() + WAIT
        while len(got) < 12 and time.monotonic() < deadline:
            got += tcp.recv(64)
        self.assertEqual(got, b"@P21@\0" * 2)
        self.program.send_control(wire.DISCONNECT, B2, 50001)
        self.assertEqual(tcp.recv(64), b"")           # the bridge closed its side

    def test_repeated_connect_is_answered_with_the_same_port(self):
        first, _, _ = self.program.connect(B1)
        second, _, _ = self.program.connect(B1)
        self.assertEqual((first.code, second.code), (wire.CONNECTOK, wire.CONNECTOK))
        self.assertEqual(first.port, second.port)
        self.program.open_tcp(B1, first.port)

    def test_connect_modes(self):
        self.sim.command("@%s connect ignore,next=1" % B1)
        self.program.send_control(wire.CONNECT, B1, 50001)
        self.assertIsNone(self.program.control({wire.CONNECTOK, wire.CONNECTDENIED}, QUIET))
        self.assertEqual(self.program.connect(B1)[0].code, wire.CONNECTOK)   # back to normal
        for mode, code in (("deny", wire.CONNECTDENIED), ("cantalloc", wire.CANTALLOCPORTS),
                           ("secure-disabled", wire.SECURE_CONNECTION_DISABLED)):
            with self.subTest(mode=mode):
                self.sim.command("@%s connect %s" % (B1, mode))
                self.assertEqual(self.program.connect(B1)[0].code, code)
        self.sim.command("@%s connect porterror" % B1)
        ctrl = self.program.connect(B1, port=50123)[0]
        self.assertEqual((ctrl.code, ctrl.port), (wire.CONNECTPORTERROR, 50123))
        self.sim.command("@%s connect wrong-target" % B1)
        ctrl = self.program.connect(B1)[0]
        self.assertEqual((ctrl.code, ctrl.target), (wire.CONNECTOK, 0))
        self.sim.command("@%s connect no-tcp" % B1)
        ctrl = self.program.connect(B1, port=50124)[0]
        self.assertEqual(ctrl.code, wire.CONNECTOK)
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection((B1, ctrl.port), timeout=WAIT).close()


class ExchangeTest(LiveTestCase):
    ARGS = ["--amps", "1.1,-,4.5,5.1", "--rate", "0"]

    def setUp(self):
        super().setUp()
        self.tcp = self.program.session(B1)
        self.seq = 100

    def request(self, msg_id, payload=b""):
        self.seq += 1
        reply = self.program.request(B1, msg_id, payload, self.seq)
        self.assertIsNotNone(reply, "no reply to id %d" % msg_id)
        self.assertEqual((reply.msg_id, reply.kind, reply.seq, reply.unsolicited),
                         (msg_id, wire.MSG_KINDS[msg_id], self.seq, 0))
        return reply

    def test_topology(self):
        r = Reader(self.request(wire.MSG_TOPOLOGY).payload)
        topology_id, value_b, count = r.u32(), r.boolean(), r.u32()
        self.assertEqual(count, 4)
        records = [r.raw(28) for _ in range(count)]
        self.assertEqual(r.remaining(), 0)
        self.assertEqual((records[1][6], records[1][7]), (0, 0))           # the empty position
        identities = [rec[8:25] for rec in records if rec[6] and rec[7]]
        self.assertEqual([struct.unpack(">I", b"\0" + i[1:4])[0] for i in identities],
                         [1001, 1002, 1003])
        self.assertEqual([(i[4] << 3 | i[5] >> 5, i[6] << 3 | i[7] >> 5) for i in identities],
                         [(1, 1), (4, 5), (5, 1)])
        for ident in identities:
            self.assertEqual(ident[0], 4)
            self.assertEqual(ident[14], wire.fletcher_check(ident[:14]))
        state = json.loads(self.sim.command("state"))[0]
        self.assertEqual(state["topology_id"], topology_id)

    def test_frames_mute_solo_memory(self):
        mute = bytes([0x83, 0x4C, 0xA6, 0x05])
        solo_p34 = bytes([0x83, 0x4C, 0x55, 0xFE])
        reply = read_amp_reply(self.request(wire.MSG_AMP_COMMANDS, amp_commands(
            ("frame", 1001, mute), ("frame", 1002, solo_p34), ("frame", 4242, mute),
            ("frame", 1001, memory_read(3, 0, 1)), ("frame", 1001, memory_read(2, 0x40, 10)),
            ("frame", 1001, memory_read(3, 250, 10)))).payload)
        self.assertEqual(len(reply), 6)
        self.assertEqual(reply[0], (0, 0, bytes([0x83, 0x4C, 0x56, 0]), 1001))
        self.assertEqual(reply[1], (0, 0, bytes([0x83, 0x4C, 0x56, 0]), 1002))
        self.assertEqual(reply[2][:3], (0, 1, b""))                        # nobody there
        self.assertEqual(reply[3][2], wire.pack_data_frame(bytes([0x23, 0, 0, 1, 0x05])))
        label = reply[4][2][5:-1]
        self.assertEqual(label, amplifier.encode_label("Amp 1001"))
        self.assertEqual(reply[5][2][:3], bytes([0x83, 0x4C, 0x56]))      # outside the memory
        self.assertNotEqual(reply[5][2][3], 0)
        amps = {a["serial"]: a for a in json.loads(self.sim.command("state"))[0]["positions"] if a}
        self.assertEqual((amps[1001]["mute"], amps[1002]["solo"]), (0x05, 0xFE))

    def test_power(self):
        reply = read_amp_reply(self.request(wire.MSG_AMP_COMMANDS, amp_commands(
            ("power", 1003, 2, 0), ("power", 1003, 1, 2), ("power", 1003, 2, 0),
            ("power", 4242, 2, 0))).payload)
        (_, r0, token0, dev0, on0, st0), (_, r1, token1, _, on1, st1), (_, _, _, _, on2, _), \
            (_, r3, _, _, _, st3) = reply
        self.assertEqual((r0, dev0, on0, st0), (0, 1003, 1, 0))
        self.assertEqual((r1, on1, st1), (0, 0, 0))
        self.assertNotEqual(token0, token1)
        self.assertEqual(on2, 0)
        self.assertEqual((r3, st3), (1, -1))           # absent: no answer from the device
        self.request(wire.MSG_AMP_COMMANDS, amp_commands(("power", 1003, 1, 3)))

    def test_subnet_control_counts_each_change_once(self):
        def subnet(value, all_mute, mute, counter, seq=None):
            payload = Writer().u32(value).raw(wire.pack_subnet_ctrl(all_mute, mute, False,
                                                                    counter)).bytes()
            if seq is None:
                reply = self.request(wire.MSG_SUBNET_CTRL, payload)
            else:
                reply = self.program.request(B1, wire.MSG_SUBNET_CTRL, payload, seq)
            r = Reader(reply.payload)
            r.u32()
            return wire.read_subnet_ctrl(r)
        current = subnet(0, False, False, 0)
        flip, start = not current[0], current[3]
        self.assertEqual(subnet(2, flip, False, start), (flip, False, False, start + 1))
        # The same request again (a resend): the cached reply, the counter rises only once.
        self.assertEqual(subnet(2, flip, False, start, seq=self.seq)[3], start + 1)
        self.assertEqual(subnet(1, flip, False, start + 1)[3], start + 1)   # no change
        self.assertEqual(subnet(1, not flip, False, start + 1)[3], start + 2)

    def test_a_new_tcp_connection_forgets_the_cached_replies(self):
        def write(all_mute, seq):
            payload = Writer().u32(2).raw(wire.pack_subnet_ctrl(all_mute, False, False, 0)).bytes()
            r = Reader(self.program.request(B1, wire.MSG_SUBNET_CTRL, payload, seq).payload)
            r.u32()
            return wire.read_subnet_ctrl(r)
        first = write(True, 5)
        write(False, 6)
        self.tcp.close()                      # the program reconnects: a new executer
        self.program.send_control(wire.DISCONNECT, B1)
        self.program.session(B1)
        again = write(True, 5)                # the same bytes, answered afresh
        self.assertEqual(again[0], True)
        self.assertEqual(again[3], first[3] + 2)

    def test_settings_messages(self):
        r = Reader(self.request(wire.MSG_NET_CFG, wire.pack_net_cfg(False, 0, 0, 0, False, ""))
                   .payload)
        self.assertEqual(r.u32(), 3)
        self.assertEqual(len(r.data), 45)
        r = Reader(self.request(wire.MSG_BRIDGE_CFG, Writer().u32(0).raw(
            wire.pack_bridge_cfg(False, [0] * 6)).bytes()).payload)
        self.assertEqual((r.u32(), r.u32(), len(r.data)), (0, 3, 54))
        payload = Writer().i32(-1).raw(wire.pack_security_password(b"newpw1")).bytes()
        r = Reader(self.request(wire.MSG_SECURITY_PASSWORD, payload).payload)
        self.assertEqual(r.u32(), 1)                  # this bridge has no secure connection
        self.assertEqual(wire.read_security_password(r), b"newpw1")
        self.assertEqual(self.request(wire.MSG_METER_REQUEST, Writer().u32(0).bytes()).payload, b"")

    def test_unsolicited_status_and_meter_pairs(self):
        status = self.program.receive(lambda d, s: next(
            (m for m, _ in self.program.messages(d, s) if m.msg_id == wire.MSG_BRIDGE_STATUS),
            None))
        self.assertIsNotNone(status)
        self.assertEqual((status.unsolicited, status.payload_type, len(status.payload)), (1, 0, 39))
        topology_id = struct.unpack_from(">I", status.payload, 4)[0]
        self.request(wire.MSG_METER_REQUEST, Writer().u32(50).bytes())
        pairs = []

        def accept(data, src):
            msgs = [m for m, _ in self.program.messages(data, src)]
            return msgs if msgs and msgs[0].msg_id == wire.MSG_INDICATOR else None
        for _ in range(3):
            pairs.append(self.program.receive(accept))
        self.request(wire.MSG_METER_REQUEST, Writer().u32(0).bytes())
        seqs = []
        for indicator, fast in pairs:
            self.assertEqual((indicator.msg_id, indicator.kind, fast.msg_id, fast.kind), (7, 2, 6, 1))
            self.assertEqual(indicator.seq, fast.seq)
            self.assertEqual((indicator.unsolicited, fast.unsolicited), (1, 1))
            for msg, size in ((indicator, 13), (fast, 12)):
                key, count = struct.unpack_from(">II", msg.payload)
                self.assertEqual((key, count), (topology_id, 4))
                self.assertEqual(len(msg.payload), 8 + count * size)
            record = indicator.payload[8:21]
            self.assertEqual(struct.unpack(">I", record[:4])[0], 1001)
            self.assertEqual(record[6] & 0x40, 0x40)                  # powered
            self.assertEqual((record[11], record[12]), (1, 0))
            seqs.append(indicator.seq)
        self.assertNotIn(0, seqs)
        self.assertEqual(seqs, sorted(set(seqs)))

    def test_topology_change_raises_the_id_and_sends_a_status(self):
        before = json.loads(self.sim.command("state"))[0]["topology_id"]
        self.sim.command("add 2001 P38.3")
        try:
            status = self.program.receive(lambda d, s: next(
                (m for m, _ in self.program.messages(d, s)
                 if m.msg_id == wire.MSG_BRIDGE_STATUS
                 and struct.unpack_from(">I", m.payload, 4)[0] != before), None))
            self.assertIsNotNone(status)
            r = Reader(self.request(wire.MSG_TOPOLOGY).payload)
            self.assertEqual(r.u32(), struct.unpack_from(">I", status.payload, 4)[0])
            r.boolean()
            records = [r.raw(28) for _ in range(r.u32())]
            self.assertEqual(struct.unpack(">I", b"\0" + records[1][9:12])[0], 2001)
        finally:
            self.sim.command("remove 2001")


class FaultTest(LiveTestCase):
    ARGS = ["--rate", "0", "--status-period", "5000"]

    def test_dropped_reply_is_answered_again_on_resend(self):
        self.program.session(B1)
        self.sim.command("fault drop,what=reply,next=1")
        datagram = self.program.send_request(B1, wire.MSG_TOPOLOGY, seq=7)
        self.assertIsNone(self.program.reply(QUIET))
        self.program.tx.sendto(datagram, (B1, wire.BRIDGE_PORT))     # the program's resend
        reply = self.program.reply()
        self.assertEqual((reply.msg_id, reply.seq), (wire.MSG_TOPOLOGY, 7))
        stats = json.loads(self.sim.command("stats"))[B1]
        self.assertEqual((stats["request_4"], stats["repeats"], stats["fault_drop"]), (2, 1, 1))

    def test_reply_falsifications(self):
        self.program.session(B1)
        cases = [("corrupt,what=reply,next=1", "checksum"),
                 ("wrongseq,next=1", "seq"), ("wrongid,value=12,next=1", "id"),
                 ("truncate,next=1", "size")]
        for seq, (rule, field) in enumerate(cases, start=20):
            with self.subTest(rule=rule):
                self.sim.command("fault " + rule)
                self.program.send_request(B1, wire.MSG_TOPOLOGY, seq=seq)
                data = self.program.receive(lambda d, s: None if wire.is_control(d) else d)
                pdus, error = wire.walk_packet(data)
                if field == "checksum":
                    self.assertEqual(error, "wrong checksum")
                    continue
                msg = wire.parse_message(pdus[0][2])
                self.assertEqual(field == "seq", msg.seq != seq)
                self.assertEqual(field == "id", msg.msg_id == 12)
                self.assertEqual(field == "size", len(msg.payload) < 121)

    def test_duplicated_and_delayed_replies(self):
        self.program.session(B1)
        self.sim.command("fault dup,what=reply,id=4,next=1")
        self.program.send_request(B1, wire.MSG_TOPOLOGY, seq=30)
        self.assertEqual([self.program.reply().seq, self.program.reply().seq], [30, 30])
        self.assertIsNone(self.program.reply(QUIET))
        self.sim.command("fault delay,what=reply,ms=200,next=1")
        start = time.monotonic()
        self.program.send_request(B1, wire.MSG_TOPOLOGY, seq=31)
        self.assertEqual(self.program.reply().seq, 31)
        self.assertGreaterEqual(time.monotonic() - start, 0.2)

    def test_received_connect_requests_lost(self):
        self.sim.command("fault drop,dir=in,what=control,code=10,next=1")
        self.program.send_control(wire.CONNECT, B1, 50001)
        self.assertIsNone(self.program.control({wire.CONNECTOK}, QUIET))
        self.assertEqual(self.program.connect(B1)[0].code, wire.CONNECTOK)   # the repeat

    def test_fewer_records_in_an_amplifier_reply(self):
        self.program.session(B1)
        self.sim.command("fault fewer,next=1")
        reply = self.program.request(B1, wire.MSG_AMP_COMMANDS, amp_commands(
            ("power", 1001, 2, 0), ("power", 1002, 2, 0)), seq=3)
        self.assertEqual(len(read_amp_reply(reply.payload)), 1)

    def test_keep_alive_faults(self):
        tcp = self.program.session(B1)
        self.sim.command("keepalive stop")
        tcp.sendall(b"@P9@\0")
        self.assertEqual(select.select([tcp], [], [], QUIET)[0], [])
        self.sim.command("keepalive nonul,next=1")
        tcp.sendall(b"@P9@\0")
        self.assertEqual(tcp.recv(64), b"@P21@")
        tcp.sendall(b"@P9@\0")
        self.assertEqual(tcp.recv(64), b"@P21@\0")                   # back to normal
        self.sim.command("close")
        tcp.settimeout(WAIT)
        self.assertEqual(tcp.recv(64), b"")

    def test_down_and_restart(self):
        tcp = self.program.session(B1)
        self.sim.command("down")
        tcp.settimeout(WAIT)
        self.assertEqual(tcp.recv(64), b"")                    # connections end
        self.program.query()
        self.assertIsNone(self.program.control({wire.BRIDGEAVAILABLE}, QUIET))
        self.sim.command("up")
        self.program.query()
        self.assertIsNotNone(self.program.control({wire.BRIDGEAVAILABLE}))
        self.sim.command("restart 100")                        # down, and back by itself
        answer = None
        deadline = time.monotonic() + 3 * WAIT
        while answer is None and time.monotonic() < deadline:
            self.program.query()
            answer = self.program.control({wire.BRIDGEAVAILABLE}, 0.1)
        self.assertIsNotNone(answer)


class LifetimeTest(unittest.TestCase):
    def test_silent_program_is_dropped_and_sigterm_ends_the_simulator(self):
        sim = Simulator("--keepalive-timeout", "0.3", "--rate", "50", "--meter-mode", "split",
                        "--control-port", "0")
        try:
            host, port = sim.details["control"].split(":")
            with socket.create_connection((host, int(port)), timeout=WAIT) as control:
                control.sendall(b"ping\nstatus\n")
                answers = b""
                while answers.count(b"\n") < 2:
                    answers += control.recv(256)
                self.assertEqual(answers, b"OK pong\nOK status sent\n")
            program = Program()
            try:
                tcp = program.session(B1)
                # split: indicator and fast meter message in datagrams of their own
                first = program.receive(lambda d, s: [m.msg_id for m, _ in program.messages(d, s)
                                                      if m.msg_id in (6, 7)] or None)
                self.assertIn(first, ([7], [6]))
                tcp.settimeout(WAIT)
                start = time.monotonic()
                self.assertEqual(tcp.recv(64), b"")               # no "@P9@" for 0.3 s
                self.assertLess(time.monotonic() - start, 3.0)
            finally:
                program.close()
        finally:
            # The loop sees SIGTERM within 50 ms; the margin is for a loaded machine.
            start = time.monotonic()
            self.assertEqual(sim.stop(), 0)
            self.assertLess(time.monotonic() - start, 2.0)

    def test_bad_configuration_is_refused_before_any_socket(self):
        import bridgesim
        for args in (["--ip", "10.1.2.3"], ["--amps", "1.1x99"], ["--fault", "explode"],
                     ["--connect", "maybe"], ["--serial-base", "16777215"]):
            with self.subTest(args=args):
                self.assertEqual(bridgesim.main(["--no-stdin"] + args), 2)


# ---------------------------------------------------------------------------------------------

def _namespace_allowed():
    if not shutil.which("unshare") or not shutil.which("ip"):
        return False
    try:
        return subprocess.run(["unshare", "-rn", "true"], capture_output=True,
                              timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class BroadcastInNamespaceTest(unittest.TestCase):
    """The real discovery broadcast to 255.255.255.255, from a socket bound to the adapter,
    inside a private network namespace with only lo up."""

    def test_broadcast_discovery(self):
        if not _namespace_allowed():
            self.skipTest("unprivileged network namespaces are not allowed here")
        env = dict(os.environ, VOLMARA_BRIDGESIM_IN_NETNS="1")
        proc = subprocess.run(
            ["unshare", "-rn", "sh", "-c",
             "ip link set lo up && exec %s -B -m unittest -q test_bridgesim.InsideNamespace" % PYTHON],
            cwd=HERE, env=env, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr.decode(errors="replace"))


@unittest.skipUnless(os.environ.get("VOLMARA_BRIDGESIM_IN_NETNS"), "runs inside a namespace")
class InsideNamespace(unittest.TestCase):
    def test_broadcast_reaches_the_bridges(self):
        for listen in ("255.255.255.255", "0.0.0.0"):
            with self.subTest(discovery=listen):
                sim = Simulator("--bridges", "2", "--discovery", listen)
                program = Program()
                try:
                    program.query("255.255.255.255")
                    self.assertEqual(sorted(collect_answers(program, 2)), [B1, B2])
                    self.assertEqual(program.connect(B2)[0].code, wire.CONNECTOK)
                finally:
                    program.close()
                    self.assertEqual(sim.stop(), 0)


if __name__ == "__main__":
    unittest.main()
