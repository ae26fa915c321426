"""The line-based control commands a test sends at run time (on stdin or the TCP control port).
Each command gives one line: "OK ..." or "ERR ...". A leading "@ADDR" sends a bridge command
to that bridge (or impostor) only; without it, it goes to every bridge."""

import json

import amplifier
import bridge
import config
import hostile

HELP = ("commands: ping | stats | state | fault RULE | fault clear | connect MODE | "
        "keepalive MODE | rate N | meter on|off | status | close | restart [MS] | down | up | "
        "flag line|current|loop 0|1 | gpi N STATE | secure on|off | password PW | "
        "amp SERIAL power on|off | amp SERIAL fault NAME[=V] | amp SERIAL clear | "
        "amp SERIAL dip HEX | amp SERIAL temp T1,T2,... | amp SERIAL calibration HEX | "
        "amp SERIAL label TEXT | "
        "add SERIAL MODEL [POSITION] | remove SERIAL | hostile KIND [N] | quit")

FLAG_NAMES = {"line": 0, "current": 1, "loop": 2}


class Controller:
    def __init__(self, bridges, loop, impostors=()):
        self.bridges = bridges
        self.loop = loop
        # Reached only by commands addressed to one of them.
        self.impostors = list(impostors)

    def execute(self, line):
        try:
            return self._execute(line.strip())
        except (ValueError, KeyError, IndexError) as err:
            return "ERR %s" % err

    def _execute(self, line):
        words = line.split()
        if not words:
            return "ERR empty command; " + HELP
        targets = self.bridges
        if words[0].startswith("@"):
            targets = [b for b in self.bridges + self.impostors if b.cfg.ip == words[0][1:]]
            if not targets:
                return "ERR no bridge on %s" % words[0][1:]
            words = words[1:]
        if not words:
            return "ERR no command"
        cmd, args = words[0], words[1:]
        if cmd == "ping":
            return "OK pong"
        if cmd == "help":
            return "OK " + HELP
        if cmd == "quit":
            self.loop.stop()
            return "OK bye"
        if cmd == "stats":
            stats = {b.cfg.ip: dict(b.stats) for b in targets}
            stats["internal_errors"] = self.loop.errors
            return "OK " + json.dumps(stats, sort_keys=True)
        if cmd == "state":
            return "OK " + json.dumps([b.describe() for b in targets], sort_keys=True)
        if cmd in ("amp", "add", "remove"):
            return self._amp_command(cmd, args, targets)
        handler = getattr(self, "_cmd_" + cmd, None)
        if handler is None:
            return "ERR unknown command %r; %s" % (cmd, HELP)
        return handler(args, targets)

    # -- bridge commands -------------------------------------------------------------------------

    def _cmd_fault(self, args, targets):
        if args == ["clear"]:
            for b in targets:
                b.faults.clear()
            return "OK faults cleared"
        if len(args) != 1:
            raise ValueError("fault RULE (no blanks inside the rule) or fault clear")
        for b in targets:
            b.faults.add(args[0])
        return "OK fault %s" % args[0]

    def _cmd_connect(self, args, targets):
        for b in targets:
            b.connect_mode = bridge.Mode(args[0], bridge.CONNECT_MODES, "connect")
        return "OK connect %s" % args[0]

    def _cmd_keepalive(self, args, targets):
        for b in targets:
            b.keepalive_mode = bridge.Mode(args[0], bridge.KEEPALIVE_MODES, "keep-alive")
        return "OK keepalive %s" % args[0]

    def _cmd_rate(self, args, targets):
        rate = int(args[0], 0)
        if rate < 0:
            raise ValueError("rate counts from 0")
        for b in targets:
            b.set_default_rate(rate)
        return "OK rate %d" % rate

    def _cmd_meter(self, args, targets):
        if args not in (["on"], ["off"]):
            raise ValueError("meter on|off")
        for b in targets:
            b.set_meter_on(args[0] == "on")
        return "OK meter %s" % args[0]

    def _cmd_status(self, args, targets):
        for b in targets:
            b.status_changed()
        return "OK status sent"

    def _cmd_close(self, args, targets):
        for b in targets:
            b.close_tcp_all()
        return "OK closed"

    def _cmd_restart(self, args, targets):
        ms = int(args[0], 0) if args else 500
        if not 0 <= ms <= 60000:
            raise ValueError("restart MS, 0..60000")
        for b in targets:
            b.restart(ms / 1000.0)
        return "OK restart %d" % ms

    def _cmd_hostile(self, args, targets):
        for b in targets:
            hostile.run(b, args)
        return "OK hostile %s" % " ".join(args)

    def _cmd_down(self, args, targets):
        for b in targets:
            b.restart(None)
        return "OK down"

    def _cmd_up(self, args, targets):
        for b in targets:
            b.come_up()
        return "OK up"

    def _cmd_flag(self, args, targets):
        index = FLAG_NAMES[args[0]]
        for b in targets:
            b.cfg.flags[index] = args[1] not in ("0", "off")
            b.status_changed()
        return "OK flag %s %s" % (args[0], args[1])

    def _cmd_gpi(self, args, targets):
        index = int(args[0], 0) - 1
        if not 0 <= index <= 2:
            raise ValueError("gpi 1..3")
        for b in targets:
            b.cfg.gpi_states[index] = int(args[1], 0)
            b.status_changed()
        return "OK gpi %d %s" % (index + 1, args[1])

    def _cmd_secure(self, args, targets):
        if args not in (["on"], ["off"]):
            raise ValueError("secure on|off")
        for b in targets:
            b.cfg.secure = args[0] == "on"
        return "OK secure %s" % args[0]

    def _cmd_password(self, args, targets):
        password = args[0].encode("latin-1") if args else b""
        if len(password) > 10:
            raise ValueError("at most 10 characters")
        for b in targets:
            b.cfg.password = password
            b.cfg.secure = bool(password)
        return "OK password set"

    # -- amplifier commands ------------------------------------------------------------------------

    def _find(self, serial, targets):
        for b in targets:
            amp = b.find_amp(serial)
            if amp is not None:
                return b, amp
        raise ValueError("no amplifier %d" % serial)

    def _amp_command(self, cmd, args, targets):
        if cmd == "add":
            if len(targets) != 1 and len(self.bridges) != 1:
                raise ValueError("add needs @ADDR when several bridges run")
            serial = int(args[0], 0)
            for b in self.bridges:
                if b.find_amp(serial):
                    raise ValueError("serial %d exists" % serial)
            model, _ = config.parse_amp_item(args[1])
            if model is None:
                raise ValueError("add needs a model")
            amp = amplifier.Amplifier(serial, *model, label="Amp %d" % serial)
            position = targets[0].add_amp(amp, int(args[2], 0) if len(args) > 2 else None)
            return "OK added %d at %d topology %d" % (serial, position, targets[0].cfg.topology_id)
        if cmd == "remove":
            b, _ = self._find(int(args[0], 0), targets)
            position = b.remove_amp(int(args[0], 0))
            return "OK removed from %d topology %d" % (position, b.cfg.topology_id)
        serial = int(args[0], 0)
        b, amp = self._find(serial, targets)
        what = args[1]
        rest = args[2:]
        if what == "power":
            if rest not in (["on"], ["off"]):
                raise ValueError("power on|off")
            amp.powered = rest[0] == "on"
            amp.token = (amp.token + 1) & 0xFFFFFFFF
        elif what == "fault":
            name, _, value = rest[0].partition("=")
            amp.set_fault(name, int(value, 0) if value else None)
        elif what == "clear":
            amp.clear_faults()
        elif what == "dip":
            amp.set_dip(bytes.fromhex(rest[0]))
        elif what == "mute":
            amp.set_mute_mask(int(rest[0], 0))
        elif what == "temp":
            amp.set_temperatures([int(v, 0) for v in rest[0].split(",")])
        elif what == "calibration":
            amp.set_calibration(bytes.fromhex(rest[0]))
        elif what == "label":
            amp.set_label(" ".join(rest))
            b.topology_changed()      # the identity carries the label's length
        else:
            raise ValueError("amp SERIAL power|fault|clear|dip|mute|temp|calibration|label ...")
        return "OK amp %d %s" % (serial, " ".join(args[1:]))
