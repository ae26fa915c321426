"""Datagram and reply faults: rules that drop, delay, duplicate, corrupt or falsify what a bridge
sends (or drop, delay, duplicate and corrupt what it receives), each with a probability or for
the next N matching datagrams.

A rule is written ACTION[,key=value]...:
  actions on datagrams: drop, delay (ms=), dup, corrupt
  actions on replies:   wrongseq, wrongid (value=, default 13), truncate, fewer
  keys: dir=out|in (default out), what=all|control|data|reply|meter|status (default all;
        replies for the reply actions), id=N (message id of the request or message),
        code=N (control code), p=PROBABILITY, next=N (the rule ends after N uses), ms=N, value=N
"""

import random

DATAGRAM_ACTIONS = ("drop", "delay", "dup", "corrupt")
REPLY_ACTIONS = ("wrongseq", "wrongid", "truncate", "fewer")
WHATS = ("all", "control", "data", "reply", "meter", "status")


class FaultRule:
    def __init__(self, text):
        parts = [p.strip() for p in text.split(",") if p.strip()]
        if not parts:
            raise ValueError("empty fault rule")
        self.text = text
        self.action = parts[0]
        if self.action not in DATAGRAM_ACTIONS + REPLY_ACTIONS:
            raise ValueError("unknown fault action %r" % self.action)
        self.direction = "out"
        self.what = "reply" if self.action in REPLY_ACTIONS else "all"
        self.msg_id = None
        self.code = None
        self.probability = 1.0
        self.remaining = None
        self.ms = 600
        self.value = 13
        for part in parts[1:]:
            key, sep, value = part.partition("=")
            if not sep:
                raise ValueError("fault option %r needs key=value" % part)
            if key == "dir":
                if value not in ("in", "out"):
                    raise ValueError("dir is in or out")
                self.direction = value
            elif key == "what":
                if value not in WHATS:
                    raise ValueError("what is one of %s" % ", ".join(WHATS))
                self.what = value
            elif key == "id":
                self.msg_id = int(value, 0)
            elif key == "code":
                self.code = int(value, 0)
            elif key == "p":
                self.probability = float(value)
                if not 0.0 <= self.probability <= 1.0:
                    raise ValueError("p is a probability")
            elif key == "next":
                self.remaining = int(value, 0)
                if self.remaining < 1:
                    raise ValueError("next counts from 1")
            elif key == "ms":
                self.ms = int(value, 0)
                if not 0 <= self.ms <= 60000:
                    raise ValueError("ms is 0..60000")
            elif key == "value":
                self.value = int(value, 0)
            else:
                raise ValueError("unknown fault option %r" % key)
        if self.action in REPLY_ACTIONS and (self.what != "reply" or self.direction != "out"):
            raise ValueError("%s applies to replies the bridge sends" % self.action)
        if self.direction == "in" and self.what in ("reply", "meter", "status"):
            raise ValueError("received datagrams are control or data")

    def matches(self, direction, what, msg_id, code):
        if direction != self.direction:
            return False
        if self.what != "all" and self.what != what \
                and not (self.what == "data" and what in ("reply", "meter", "status")):
            return False
        if self.msg_id is not None and self.msg_id != msg_id:
            return False
        if self.code is not None and self.code != code:
            return False
        return True

    def __repr__(self):
        left = "" if self.remaining is None else " (%d left)" % self.remaining
        return self.text + left


class FaultSet:
    """The rules of one bridge. Several rules may fire on one datagram."""

    def __init__(self, rng):
        self.rules = []
        self.rng = rng

    def add(self, text):
        self.rules.append(FaultRule(text))

    def clear(self):
        self.rules.clear()

    def fire(self, direction, what, msg_id=None, code=None, actions=None):
        """The rules that apply to this datagram, used up as they fire."""
        fired = []
        for rule in list(self.rules):
            if actions is not None and rule.action not in actions:
                continue
            if not rule.matches(direction, what, msg_id, code):
                continue
            if self.rng.random() >= rule.probability:
                continue
            fired.append(rule)
            if rule.remaining is not None:
                rule.remaining -= 1
                if rule.remaining == 0:
                    self.rules.remove(rule)
        return fired


def corrupt(datagram, rng):
    """Flips one bit of a byte before the checksum, so the checksum no longer matches."""
    data = bytearray(datagram)
    if len(data) > 4:
        pos = rng.randrange(0, len(data) - 4)
    else:
        pos = 0
    if data:
        data[pos] ^= 0x01 << rng.randrange(8)
    return bytes(data)


def make_rng(seed):
    return random.Random(seed)
