"""Byte codecs of the bridge protocol, seen from the bridge: control datagrams, packet framing,
the message header, payload values and objects, device identities and the amplifiers' own
frames. Pure functions over bytes; nothing here touches a socket or a clock."""

import ipaddress
import struct

# Ports and limits of the protocol.
PROGRAM_PORT = 65102      # where the program's adapters listen
BRIDGE_PORT = 65103       # where a bridge hears everything the program sends by UDP
CTRL_MAGIC = 0x19790401
CTRL_SIZE = 96
MAX_DATAGRAM = 8192       # the program reads at most this much per datagram
MAX_PAYLOAD = 8192
HEADER_SIZE = 19
PDU_VECTOR = 0xFF00
PDU_TYPE = 1

# Control datagram codes (offset 12).
QUERY = 0
BRIDGEAVAILABLE = 1
ANSWERACK = 3
QUERYDONE = 4
CONNECT = 10
CONNECTOK = 11
CONNECTDENIED = 12
CONNECTPORTERROR = 13
CANTALLOCPORTS = 14
DISCONNECT = 15
SECURE_CONNECTION_DISABLED = 16
INCORRECT_PWD = 17

CODE_NAMES = {
    QUERY: "QUERY", BRIDGEAVAILABLE: "BRIDGEAVAILABLE", ANSWERACK: "ANSWERACK",
    QUERYDONE: "QUERYDONE", CONNECT: "CONNECT", CONNECTOK: "CONNECTOK",
    CONNECTDENIED: "CONNECTDENIED", CONNECTPORTERROR: "CONNECTPORTERROR",
    CANTALLOCPORTS: "CANTALLOCPORTS", DISCONNECT: "DISCONNECT",
    SECURE_CONNECTION_DISABLED: "SECURE_CONNECTION_DISABLED", INCORRECT_PWD: "INCORRECT_PWD",
}

# Message ids.
MSG_STILL_WORKING = 1
MSG_AMP_COMMANDS = 2
MSG_SUBNET_CTRL = 3
MSG_TOPOLOGY = 4
MSG_BRIDGE_STATUS = 5
MSG_FAST_METER = 6
MSG_INDICATOR = 7
MSG_METER_REQUEST = 8
MSG_NET_CFG = 9
MSG_BRIDGE_CFG = 10
MSG_SECURITY_PASSWORD = 14

# The kind that belongs to each id; the program refuses a reply whose kind differs.
MSG_KINDS = {
    MSG_AMP_COMMANDS: 2, MSG_SUBNET_CTRL: 1, MSG_TOPOLOGY: 1, MSG_BRIDGE_STATUS: 1,
    MSG_FAST_METER: 1, MSG_INDICATOR: 2, MSG_METER_REQUEST: 1, MSG_NET_CFG: 1,
    MSG_BRIDGE_CFG: 1, MSG_SECURITY_PASSWORD: 1,
}

# Payload types.
PAYLOAD_UNSOLICITED = 0
PAYLOAD_REPLY = 1
PAYLOAD_REQUEST = 2

KEEPALIVE_REQUEST = b"@P9@"
KEEPALIVE_ANSWER = b"@P21@\0"


class WireError(ValueError):
    """Bytes that do not form what they claim to be."""


def ip_to_int(text):
    return int(ipaddress.IPv4Address(text))


def int_to_ip(value):
    return str(ipaddress.IPv4Address(value & 0xFFFFFFFF))


# ---------------------------------------------------------------------------------------------
# Control datagrams: exactly 96 bytes, big-endian fields.

class Control:
    """One decoded control datagram. Only the fields the code uses are filled."""

    def __init__(self, code, sender=0, target=0, port=0, password=b""):
        self.code = code
        self.sender = sender
        self.target = target
        self.port = port
        self.password = password

    def __repr__(self):
        return "%s(sender=%s target=%s port=%d)" % (
            CODE_NAMES.get(self.code, str(self.code)), int_to_ip(self.sender),
            int_to_ip(self.target), self.port)


def is_control(datagram):
    """The program's own rule: at least 96 bytes that start with the magic."""
    return len(datagram) >= CTRL_SIZE and struct.unpack_from(">I", datagram, 0)[0] == CTRL_MAGIC


def parse_control(datagram):
    if not is_control(datagram):
        raise WireError("not a control datagram")
    sender, target, code = struct.unpack_from(">III", datagram, 4)
    (port,) = struct.unpack_from(">H", datagram, 48)
    # The password field is 64..74 with byte 74 always 0; a missing NUL still ends at 74.
    password = bytes(datagram[64:75]).split(b"\0", 1)[0][:10]
    return Control(code, sender, target, port, password)


def _control_base(code, sender, target):
    buf = bytearray(CTRL_SIZE)
    struct.pack_into(">IIII", buf, 0, CTRL_MAGIC, sender, target, code)
    return buf


def pack_control(code, sender, target, port=0, password=b""):
    buf = _control_base(code, sender, target)
    struct.pack_into(">H", buf, 48, port & 0xFFFF)
    pw = password[:10]
    buf[64:64 + len(pw)] = pw
    return bytes(buf)


def _text_field(text, size):
    """A NUL-ended text of at most size bytes, the NUL inside the field."""
    raw = text.encode("latin-1")[:size - 1]
    return raw + b"\0" * (size - len(raw))


def pack_availability(sender, target, identity, subnet, devices, compatible, model,
                      version_text, version_mark, name, secure):
    """The availability answer (code 1) in the project's field mapping: model identity at 48..54
    (platform, model, third value, variant), serial at 16, subnet at 20, device count at 24,
    compatible flag at 28 (32 bits), version text at 64, version mark at 76, name at 77, secure at 88."""
    buf = _control_base(BRIDGEAVAILABLE, sender, target)
    struct.pack_into(">III", buf, 16, identity & 0xFFFFFFFF, subnet, devices)
    struct.pack_into(">I", buf, 28, 1 if compatible else 0)
    struct.pack_into(">HHHH", buf, 48, *[v & 0xFFFF for v in model])
    buf[64:76] = _text_field(version_text, 12)
    buf[76] = 1 if version_mark else 0
    buf[77:88] = _text_field(name, 11)
    buf[88] = 1 if secure else 0
    return bytes(buf)


# ---------------------------------------------------------------------------------------------
# Packet framing: PDUs with LE length, vector and type, padded to even length, then a BE
# checksum over everything before it.

def checksum(data):
    a = b = 0
    for byte in data:
        a = (a + byte) & 0xFFFFFFFF
        b = (b + a) & 0xFFFFFFFF
    return b


def pack_pdu(data, vector=PDU_VECTOR, pdu_type=PDU_TYPE):
    size = len(data)
    if size + 6 <= 255:
        head = bytes([0xBF, size + 6])
    elif size + 8 > 65435:
        head = bytes([0xBF, 0x01]) + struct.pack("<I", size + 10)
    else:
        head = bytes([0xBF, 0x00]) + struct.pack("<H", size + 8)
    unit = head + struct.pack("<HH", vector, pdu_type) + bytes(data)
    if len(unit) % 2:
        unit += b"\0"
    return unit


def pack_packet(units):
    """A datagram of several PDU data blocks (each already a whole message)."""
    content = b"".join(pack_pdu(u) for u in units)
    return content + struct.pack(">I", checksum(content))


def walk_packet(datagram):
    """Returns (pdus, error): pdus is a list of (vector, type, data) read before any error.
    A wrong checksum yields no PDUs at all; a malformed PDU ends the walk."""
    if len(datagram) < 4:
        return [], "shorter than a checksum"
    content = bytes(datagram[:-4])
    (stored,) = struct.unpack(">I", datagram[-4:])
    if checksum(content) != stored:
        return [], "wrong checksum"
    pdus = []
    vector = pdu_type = 0
    data = b""
    offset = 0
    while offset < len(content):
        if offset + 2 > len(content):
            return pdus, "PDU header cut at %d" % offset
        flags = content[offset]
        first = content[offset + 1]
        if first == 0:
            if offset + 4 > len(content):
                return pdus, "16-bit length cut at %d" % offset
            (length,) = struct.unpack_from("<H", content, offset + 2)
            field = 3
        elif first == 1:
            if offset + 6 > len(content):
                return pdus, "32-bit length cut at %d" % offset
            (length,) = struct.unpack_from("<I", content, offset + 2)
            field = 5
        else:
            length = first
            field = 1
        header = 1 + field + (2 if flags & 0x10 else 0) + (2 if flags & 0x20 else 0)
        if length < header or length - (1 + field) <= 2:
            return pdus, "PDU length %d below its header at %d" % (length, offset)
        end = offset + length
        if end > len(content):
            return pdus, "PDU at %d runs past the content" % offset
        pos = offset + 1 + field
        if flags & 0x10:
            (vector,) = struct.unpack_from("<H", content, pos)
            pos += 2
        if flags & 0x20:
            (pdu_type,) = struct.unpack_from("<H", content, pos)
            pos += 2
        if flags & 0x80:
            data = content[pos:end]
        pdus.append((vector, pdu_type, data))
        offset = end + (length & 1)
    return pdus, None


# ---------------------------------------------------------------------------------------------
# Message header: 19 bytes, big-endian.

_HEADER = struct.Struct(">IBIIBBI")


class Message:
    def __init__(self, msg_id, kind, payload_type, seq, payload=b"", unsolicited=0):
        self.msg_id = msg_id
        self.kind = kind
        self.payload_type = payload_type
        self.seq = seq
        self.payload = bytes(payload)
        self.unsolicited = unsolicited

    def __repr__(self):
        return "Message(id=%d kind=%d type=%d seq=%d size=%d)" % (
            self.msg_id, self.kind, self.payload_type, self.seq, len(self.payload))


def pack_message(msg):
    return _HEADER.pack(HEADER_SIZE, msg.unsolicited, msg.seq & 0xFFFFFFFF, msg.msg_id,
                        msg.kind, msg.payload_type, len(msg.payload)) + msg.payload


def parse_message(data):
    """The program's acceptance rule: header length 19, payload at most 8192 bytes, and the
    data exactly header plus payload."""
    if len(data) < HEADER_SIZE:
        raise WireError("message shorter than its header")
    hlen, unsolicited, seq, msg_id, kind, ptype, size = _HEADER.unpack_from(data, 0)
    if hlen != HEADER_SIZE:
        raise WireError("header length %d" % hlen)
    if size > MAX_PAYLOAD:
        raise WireError("payload size %d" % size)
    if len(data) != HEADER_SIZE + size:
        raise WireError("payload size %d for %d data bytes" % (size, len(data) - HEADER_SIZE))
    return Message(msg_id, kind, ptype, seq, data[HEADER_SIZE:], unsolicited)


# ---------------------------------------------------------------------------------------------
# Payload values: big-endian integers, one-byte bools, byte vectors with a class header.

_VECTOR_NAME = b"CSTLVector\0"


class Writer:
    def __init__(self):
        self.buf = bytearray()

    def u8(self, v):
        self.buf += struct.pack(">B", v & 0xFF)
        return self

    def boolean(self, v):
        return self.u8(1 if v else 0)

    def u32(self, v):
        self.buf += struct.pack(">I", v & 0xFFFFFFFF)
        return self

    def i32(self, v):
        self.buf += struct.pack(">i", v)
        return self

    def raw(self, data):
        self.buf += data
        return self

    def vector(self, data):
        self.u32(len(_VECTOR_NAME)).raw(_VECTOR_NAME).u32(1).u32(len(data)).raw(data)
        return self

    def bytes(self):
        return bytes(self.buf)


class Reader:
    def __init__(self, data):
        self.data = bytes(data)
        self.pos = 0

    def remaining(self):
        return len(self.data) - self.pos

    def raw(self, n):
        if n < 0 or self.remaining() < n:
            raise WireError("payload ends %d bytes early" % (n - self.remaining()))
        out = self.data[self.pos:self.pos + n]
        self.pos += n
        return out

    def u8(self):
        return self.raw(1)[0]

    def boolean(self):
        return self.u8() != 0

    def u32(self):
        return struct.unpack(">I", self.raw(4))[0]

    def i32(self):
        return struct.unpack(">i", self.raw(4))[0]

    def vector(self):
        name_len = self.u32()
        if name_len != len(_VECTOR_NAME) or self.raw(name_len) != _VECTOR_NAME:
            raise WireError("not a byte vector")
        if self.u32() != 1:
            raise WireError("byte vector version")
        return self.raw(self.u32())


# ---------------------------------------------------------------------------------------------
# Payload objects.

def pack_subnet_ctrl(all_mute, mute, solo, counter):
    return Writer().u32(1).boolean(all_mute).boolean(mute).boolean(solo).u32(counter).bytes()


def read_subnet_ctrl(reader):
    if reader.u32() != 1:
        raise WireError("subnet control version")
    return reader.boolean(), reader.boolean(), reader.boolean(), reader.u32()


def pack_bridge_cfg(verify_loop, gpi_actions):
    w = Writer().u32(3).u32(1).boolean(verify_loop).boolean(False)
    for v in (0, 1000, 5, 0):
        w.u32(v)
    for v in gpi_actions:
        w.u32(v)
    return w.bytes()


def pack_bridge_status(topology_id, flags, gpi_states):
    """flags: line communication bad, line current too high, loop not closed."""
    w = Writer().u32(3).u32(topology_id).u32(0).u32(0).u32(0)
    for f in flags:
        w.boolean(f)
    for _ in range(4):
        w.boolean(False)
    for g in gpi_states:
        w.i32(g)
    return w.bytes()


def pack_net_cfg(dhcp, address, netmask, gateway, secure, name):
    w = Writer().u32(3).boolean(dhcp).u32(address).u32(netmask).u32(gateway).u32(0).u32(0).u32(0)
    w.boolean(secure)
    raw = name.encode("latin-1")[:10]
    w.raw(raw + b"\0" * (11 - len(raw)))
    return w.u32(0).bytes()


def pack_security_password(password):
    return Writer().u8(1).u8(len(password)).raw(password).bytes()


def read_security_password(reader):
    if reader.u8() != 1:
        raise WireError("password version")
    return reader.raw(reader.u8())


# ---------------------------------------------------------------------------------------------
# Device identity record (17 bytes) and the amplifiers' frames.

def fletcher_check(data):
    """The second sum of Fletcher-16: the identity check byte and the frames' check byte."""
    s1 = s2 = 0
    for byte in data:
        s1 = (s1 + byte) % 255
        s2 = (s2 + s1) % 255
    return s2


def pack_identity(serial, platform, model, third, variant, label_len, label_addr, version,
                  bad_check=False):
    rec = bytearray(17)
    rec[0] = 4
    rec[1:4] = struct.pack(">I", serial & 0xFFFFFF)[1:]
    struct.pack_into(">HH", rec, 4, ((platform & 0x7FF) << 5) | (variant & 0x1F),
                     ((model & 0x7FF) << 5) | (third & 0x1F))
    rec[11] = label_len & 0xFF
    struct.pack_into(">H", rec, 12, label_addr & 0xFFFF)
    rec[14] = fletcher_check(rec[:14]) ^ (0x5A if bad_check else 0)
    rec[16] = ((version[0] & 0xF) << 4) | (version[1] & 0xF)
    return bytes(rec)


def pack_data_frame(data):
    """A data frame: N = data + check byte; short form while the frame fits 31 bytes."""
    n = len(data) + 1
    head = bytes([n]) if n + 1 <= 31 else bytes([0, n & 0xFF])
    return head + bytes(data) + bytes([fletcher_check(data)])


def pack_status_frame(status):
    """The 'V' command-status reply: 83 4C 56 status."""
    return bytes([0x83, 0x4C, 0x56, status & 0xFF])


class FrameRequest:
    """A decoded request frame: a command (code and parameter bytes) or a memory read."""

    def __init__(self, kind, code=0, params=b"", mem_type=0, address=0, count=0, echo=b""):
        self.kind = kind          # "command" or "memory"
        self.code = code
        self.params = params
        self.mem_type = mem_type
        self.address = address
        self.count = count
        self.echo = echo          # the 4 request bytes a memory answer repeats


def parse_request_frame(frame):
    if len(frame) < 2:
        raise WireError("frame of %d bytes" % len(frame))
    b0 = frame[0]
    if b0 & 0xC0 == 0x80:
        length = b0 & 0x1F
        if len(frame) < length + 1 or length < 2 or frame[1] != 0x4C:
            raise WireError("bad command frame")
        return FrameRequest("command", code=frame[2], params=bytes(frame[3:length + 1]))
    if b0 & 0xC0 == 0:
        if b0 & 0x1F:
            n, start = b0 & 0x1F, 1
        else:
            n, start = frame[1], 2
        if n < 1 or len(frame) < start + n:
            raise WireError("data frame cut")
        data, check = frame[start:start + n - 1], frame[start + n - 1]
        if fletcher_check(data) != check:
            raise WireError("data frame check byte")
        if len(data) != 4 or data[0] & 0xF0 != 0x20:
            raise WireError("not a memory request")
        return FrameRequest("memory", mem_type=data[0] & 0x0F, address=(data[1] << 8) | data[2],
                            count=data[3], echo=bytes(data))
    raise WireError("frame start byte 0x%02X" % b0)
