"""A hostile bridge: well-framed datagrams with wrong content, sent on a bridge's live
connections on command, to show that the program refuses them and carries on.

  records N     a meter pair whose record count claims N records more than it carries
  ghosts N      a meter pair with N records more than the topology has positions (meter data
                for amplifiers that do not exist), the count matching the records
  unasked N     N replies (amplifier commands, topology, subnet control) under sequence numbers
                the program never sent
  identities    every amplifier takes another serial number while the topology id stays, as if
                the bridge handed out different identities for the same topology
  flood N       N unsolicited datagrams at once: meter pairs and bridge statuses, in turn

Each kind counts in the bridge's stats as hostile_<kind>."""

import struct

import wire
from wire import Message, Writer

KINDS = ("records", "ghosts", "unasked", "identities", "flood")
MAX_COUNT = 100000
# Sequence numbers far from where a program's executer counts.
UNASKED_SEQ = 0x7FFF0000
SERIAL_SHIFT = 100000


def run(bridge, args):
    if not args or args[0] not in KINDS:
        raise ValueError("hostile %s [N]" % "|".join(KINDS))
    kind = args[0]
    count = int(args[1], 0) if len(args) > 1 else 1
    if not 0 < count <= MAX_COUNT:
        raise ValueError("N is 1..%d" % MAX_COUNT)
    if kind == "identities":
        _change_identities(bridge)
    else:
        live = [conn for conn in bridge.connections.values() if conn.live()]
        for conn in live:
            SENDERS[kind](bridge, conn, count)
    bridge.stats["hostile_" + kind] += count
    return count


def _meter(bridge, conn, records, claimed):
    """One meter pair of the given records (indicator, fast) under a record count."""
    conn.meter_seq = (conn.meter_seq + 1) & 0xFFFFFFFF or 1
    head = struct.pack(">II", bridge.cfg.topology_id, claimed)
    indicator = head + b"".join(r[0] for r in records)
    fast = head + b"".join(r[1] for r in records)
    units = [
        wire.pack_message(Message(wire.MSG_INDICATOR, 2, wire.PAYLOAD_UNSOLICITED, conn.meter_seq,
                                  indicator, unsolicited=1)),
        wire.pack_message(Message(wire.MSG_FAST_METER, 1, wire.PAYLOAD_UNSOLICITED, conn.meter_seq,
                                  fast, unsolicited=1)),
    ]
    bridge.send_udp(wire.pack_packet(units), conn.adapter_ip, "meter", msg_id=wire.MSG_INDICATOR)


def _records(bridge):
    """The records of every position, as the bridge's own meter data carries them."""
    phase = 0
    return [(amp.indicator_record(), amp.fast_record(phase)) if amp else (bytes(13), bytes(12))
            for amp in bridge.cfg.positions]


def _send_records(bridge, conn, count):
    records = _records(bridge)
    _meter(bridge, conn, records, min(len(records) + count, 0xFFFFFFFF))


def _send_ghosts(bridge, conn, count):
    records = _records(bridge)
    # A powered, faulty amplifier on every position that does not exist.
    ghost = (bytes([0, 0, 0, 0, 0x00, 0x00, 0x7F, 0, 0, 0, 0, 1, 0]), bytes([0xFF] * 12))
    records += [ghost] * count
    # One datagram holds at most so many records; the rest follow in more pairs.
    per_pair = (wire.MAX_DATAGRAM - 200) // (13 + 12)
    for first in range(0, len(records), per_pair):
        part = records[first:first + per_pair]
        _meter(bridge, conn, part, len(part))


def _send_unasked(bridge, conn, count):
    mute_answer = bytes([0x83, 0x4C, 0x56, 0x00])
    replies = [
        (wire.MSG_AMP_COMMANDS, struct.pack(">I", 1)
         + Writer().i32(0).i32(0).vector(b"").vector(mute_answer).u32(1001).bytes()),
        (wire.MSG_TOPOLOGY, Writer().u32(bridge.cfg.topology_id + 7).boolean(True).u32(0).bytes()),
        (wire.MSG_SUBNET_CTRL, Writer().u32(0).raw(wire.pack_subnet_ctrl(True, True, True, 99)).bytes()),
    ]
    for i in range(count):
        msg_id, payload = replies[i % len(replies)]
        message = Message(msg_id, wire.MSG_KINDS[msg_id], wire.PAYLOAD_REPLY, UNASKED_SEQ + i, payload)
        bridge.send_udp(wire.pack_packet([wire.pack_message(message)]), conn.adapter_ip, "reply",
                        msg_id=msg_id)


def _flood(bridge, conn, count):
    for i in range(count):
        if i % 2:
            bridge.send_status(conn)
        else:
            bridge.send_meter(conn)


def _change_identities(bridge):
    for amp in bridge.cfg.positions:
        if amp is not None:
            amp.serial = (amp.serial + SERIAL_SHIFT) % 0xFFFFFF or 1


SENDERS = {"records": _send_records, "ghosts": _send_ghosts, "unasked": _send_unasked,
           "flood": _flood}
