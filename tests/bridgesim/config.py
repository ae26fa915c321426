"""Command-line options and the JSON configuration file: which bridges to play, with which
amplifiers, and how they behave."""

import argparse
import ipaddress
import json

import amplifier
import bridge
import wire

DEFAULT_AMPS = "1.1x2,5.3,4.5"
MAX_POSITIONS = 60


def parse_amp_item(text):
    """[P]PLATFORM.MODEL[.VARIANT][xCOUNT] -> (platform, model, variant, count); '-' or 'empty'
    -> an empty topology position."""
    text = text.strip()
    if text in ("-", "empty"):
        return None, 1
    body, _, count = text.partition("x")
    parts = body.split(".")
    if len(parts) not in (2, 3):
        raise ValueError("amplifier %r: PLATFORM.MODEL[.VARIANT][xCOUNT]" % text)
    platform = amplifier.PLATFORM_NAMES.get(parts[0].upper())
    if platform is None:
        platform = int(parts[0], 0)
    model = int(parts[1], 0)
    variant = int(parts[2], 0) if len(parts) == 3 else 0
    n = int(count, 0) if count else 1
    if not 1 <= n <= MAX_POSITIONS:
        raise ValueError("amplifier count %d" % n)
    return (platform, model, variant), n


def parse_amp_spec(text):
    out = []
    for item in (text.split(",") if text.strip() else []):
        model, n = parse_amp_item(item)
        out.extend([model] * n)
    if len(out) > MAX_POSITIONS:
        raise ValueError("a bridge holds at most %d positions" % MAX_POSITIONS)
    return out


def amps_per_bridge(lists, bridges):
    """The --amps lists: none means the default on every bridge, one goes to every bridge, and
    otherwise one per bridge, in order."""
    lists = lists or [DEFAULT_AMPS]
    if len(lists) == 1:
        return [parse_amp_spec(lists[0])] * bridges
    if len(lists) != bridges:
        raise ValueError("--amps given %d times for %d bridges (once, or once per bridge)"
                         % (len(lists), bridges))
    return [parse_amp_spec(text) for text in lists]


def parse_version(text):
    major, _, minor = str(text).partition(".")
    return int(major), int(minor or 0)


def build_parser():
    p = argparse.ArgumentParser(
        prog="bridgesim.py",
        description="Plays one or several RBX-24E bridges with their amplifiers on loopback "
                    "(or a given address) so that the program's transport runs for real.")
    g = p.add_argument_group("bridges")
    g.add_argument("--bridges", type=int, default=1, metavar="N",
                   help="number of bridges, on --first-ip and the addresses after it (default 1)")
    g.add_argument("--first-ip", default="127.0.0.2", metavar="ADDR",
                   help="address of the first bridge (default 127.0.0.2)")
    g.add_argument("--ip", action="append", default=[], metavar="ADDR",
                   help="a bridge on this address (repeatable; replaces --bridges/--first-ip)")
    g.add_argument("--amps", action="append", default=[], metavar="LIST",
                   help="amplifiers of every bridge, in topology order: comma-separated "
                        "[P]PLATFORM.MODEL[.VARIANT][xCOUNT], '-' for an empty position "
                        "(default %s); given once per bridge, the lists go to the bridges "
                        "in order" % DEFAULT_AMPS)
    g.add_argument("--labels", default="", metavar="L1,L2,...",
                   help="labels of the amplifiers in order (default 'Amp <serial>')")
    g.add_argument("--serial-base", type=int, default=1001, metavar="N",
                   help="serial number of the first amplifier; the others count up (default 1001)")
    g.add_argument("--bridge-serial-base", type=int, default=500001, metavar="N",
                   help="serial number of the first bridge (default 500001)")
    g.add_argument("--password", default=None, metavar="PW",
                   help="enable secure connection on every bridge with this password")
    g.add_argument("--name", default="SIM", metavar="TEXT",
                   help="bridge name prefix; bridges are named TEXT-1, TEXT-2... (default SIM)")
    g.add_argument("--subnet", type=int, default=1, metavar="N",
                   help="subnet number of the first bridge; the others count up (default 1)")
    g.add_argument("--firmware", default="1.02", metavar="TEXT", help="version text (default 1.02)")
    g.add_argument("--third-value", type=int, default=5, metavar="N",
                   help="third value of the bridge's model identity (default 5; 0 = unsupported)")
    g.add_argument("--incompatible", action="store_true",
                   help="clear the version-compatible flag of the availability answer")
    g.add_argument("--config", metavar="FILE",
                   help="JSON description of the bridges (see README); replaces the options above")

    g = p.add_argument_group("network")
    g.add_argument("--discovery", default="127.255.255.255", metavar="ADDR",
                   help="address of the socket that hears discovery broadcasts: 127.255.255.255 "
                        "(default), 255.255.255.255 or 0.0.0.0 inside a namespace, or none")
    g.add_argument("--bridge-port", type=int, default=wire.BRIDGE_PORT, metavar="N",
                   help="UDP port of the bridges (default 65103)")
    g.add_argument("--program-port", type=int, default=wire.PROGRAM_PORT, metavar="N",
                   help="UDP port the program listens on (default 65102)")
    g.add_argument("--allow-non-loopback", action="store_true",
                   help="allow bridge and program addresses outside 127.0.0.0/8 (only inside a "
                        "private network namespace)")

    g = p.add_argument_group("behaviour")
    g.add_argument("--answer-every-query", action="store_true",
                   help="answer every query, also after an ANSWERACK")
    g.add_argument("--impostor", action="append", default=[], metavar="ADDR",
                   help="one more sender on ADDR (may be given again) that answers every query "
                        "with the first bridge's identity, ahead of the bridges; commands reach "
                        "it only as @ADDR")
    g.add_argument("--impostor-connect", default="ignore", metavar="MODE",
                   help="how the impostors answer a connect request, as --connect (default "
                        "ignore: no answer; normal accepts and serves the first bridge's "
                        "amplifiers)")
    g.add_argument("--rate", type=int, default=25, metavar="N",
                   help="meter pairs per second before the program sends an id-8 request "
                        "(default 25; 0 = none until asked)")
    g.add_argument("--status-period", type=int, default=1000, metavar="MS",
                   help="bridge status period (default 1000)")
    g.add_argument("--meter-mode", choices=("pair", "split"), default="pair",
                   help="indicator and fast meter message in one datagram (pair, default) or in "
                        "two (split)")
    g.add_argument("--keepalive-timeout", type=float, default=10.0, metavar="S",
                   help="end a connection after S seconds without '@P9@' (default 10; 0 = never)")
    g.add_argument("--tcp-port", type=int, default=0, metavar="N",
                   help="TCP port to offer (default 0: the port the program proposes)")
    g.add_argument("--subnet-count-every-write", action="store_true",
                   help="raise the subnet-control counter on every write, not only on changes")
    g.add_argument("--secure-disabled-on-password", action="store_true",
                   help="a bridge without secure connection answers SECURE_CONNECTION_DISABLED "
                        "to a connect that carries a password")
    g.add_argument("--password-reply", type=int, default=None, metavar="N",
                   help="reply value of every id-14 password change (default: 0 success, 1 when "
                        "secure connection is off, 3 for a bad length)")
    g.add_argument("--seed", type=int, default=1, metavar="N",
                   help="seed of the random numbers behind probabilistic faults (default 1)")

    g = p.add_argument_group("faults")
    g.add_argument("--fault", action="append", default=[], metavar="RULE",
                   help="a datagram or reply fault rule (repeatable; see README)")
    g.add_argument("--connect", default="normal", metavar="MODE",
                   help="connect answer: normal, ignore, deny, porterror, cantalloc, "
                        "secure-disabled, incorrect-password, wrong-target, no-tcp; ',next=N' "
                        "returns to normal after N connects")
    g.add_argument("--keepalive", default="normal", metavar="MODE",
                   help="keep-alive answer: normal, stop, late:MS, split, nonul, glued; ',next=N' "
                        "returns to normal after N answers")

    g = p.add_argument_group("control and output")
    g.add_argument("--control-port", type=int, default=None, metavar="N",
                   help="line-based TCP control port on 127.0.0.1 (0 = any free port, named in "
                        "the READY line; default none)")
    g.add_argument("--no-stdin", action="store_true", help="do not read commands from stdin")
    g.add_argument("--exit-on-eof", action="store_true",
                   help="exit when stdin ends (so a crashed test leaves no simulator behind)")
    g.add_argument("-v", "--verbose", action="store_true", help="log protocol events to stderr")
    return p


def check_ip(text, allow_non_loopback):
    addr = ipaddress.IPv4Address(text)
    if not addr.is_loopback and not allow_non_loopback:
        raise ValueError("%s is not a loopback address (use --allow-non-loopback inside a "
                         "private network namespace)" % text)
    return str(addr)


def settings_from_args(args):
    s = bridge.Settings()
    s.bridge_port = args.bridge_port
    s.program_port = args.program_port
    s.answer_every_query = args.answer_every_query
    s.rate = max(0, args.rate)
    s.status_period = max(50, args.status_period) / 1000.0
    s.meter_mode = args.meter_mode
    s.keepalive_timeout = args.keepalive_timeout
    s.tcp_port = args.tcp_port
    s.subnet_count_every_write = args.subnet_count_every_write
    s.secure_disabled_on_password = args.secure_disabled_on_password
    s.password_reply = args.password_reply
    s.connect_mode = args.connect
    s.keepalive_mode = args.keepalive
    s.allow_non_loopback = args.allow_non_loopback
    s.reuse_port = args.discovery == "0.0.0.0"
    s.verbose = args.verbose
    return s


def configs_from_args(args):
    if args.config:
        with open(args.config, encoding="utf-8") as f:
            return configs_from_json(json.load(f), args.allow_non_loopback)
    if args.ip:
        ips = [check_ip(ip, args.allow_non_loopback) for ip in args.ip]
    else:
        if not 1 <= args.bridges <= 200:
            raise ValueError("--bridges is 1..200")
        first = int(ipaddress.IPv4Address(check_ip(args.first_ip, args.allow_non_loopback)))
        ips = [check_ip(str(ipaddress.IPv4Address(first + i)), args.allow_non_loopback)
               for i in range(args.bridges)]
    models_per_bridge = amps_per_bridge(args.amps, len(ips))
    labels = [l for l in args.labels.split(",")] if args.labels else []
    serial = args.serial_base
    configs = []
    for k, ip in enumerate(ips):
        cfg = bridge.BridgeConfig(ip)
        cfg.serial = args.bridge_serial_base + k
        cfg.subnet = (args.subnet + k - 1) % 63 + 1
        cfg.name = ("%s-%d" % (args.name, k + 1))[:10]
        cfg.firmware = args.firmware
        cfg.third_value = args.third_value
        cfg.version_ok = not args.incompatible
        if args.password is not None:
            cfg.secure = True
            cfg.password = args.password.encode("latin-1")[:10]
        for i, model in enumerate(models_per_bridge[k]):
            if model is None:
                cfg.positions.append(None)
                continue
            label = labels[i] if i < len(labels) else "Amp %d" % serial
            cfg.positions.append(amplifier.Amplifier(serial, *model, label=label))
            serial += 1
        configs.append(cfg)
    return configs


_BRIDGE_KEYS = {"ip", "serial", "subnet", "name", "firmware", "third_value", "variant",
                "version_ok", "version_mark", "password", "secure", "topology_id", "value_b",
                "side", "dhcp", "netmask", "gateway", "verify_closed_loop", "gpi_actions",
                "gpi_states", "flags", "amps"}
_AMP_KEYS = {"serial", "platform", "model", "variant", "third", "channels", "label", "version",
             "powered", "dip", "faults", "calibration"}


def _amp_from_json(obj):
    unknown = set(obj) - _AMP_KEYS
    if unknown:
        raise ValueError("unknown amplifier keys: %s" % ", ".join(sorted(unknown)))
    platform = obj["platform"]
    if isinstance(platform, str):
        platform = amplifier.PLATFORM_NAMES[platform.upper()]
    return amplifier.Amplifier(
        obj["serial"], platform, obj["model"], obj.get("variant", 0), obj.get("third", 0),
        obj.get("channels"), obj.get("label", "Amp %d" % obj["serial"]),
        parse_version(obj.get("version", "1.0")), obj.get("powered", True),
        bytes(obj["dip"]) if "dip" in obj else None, obj.get("faults"),
        bytes(obj["calibration"]) if "calibration" in obj else None)


def configs_from_json(doc, allow_non_loopback):
    configs = []
    for obj in doc.get("bridges", []):
        unknown = set(obj) - _BRIDGE_KEYS
        if unknown:
            raise ValueError("unknown bridge keys: %s" % ", ".join(sorted(unknown)))
        cfg = bridge.BridgeConfig(check_ip(obj["ip"], allow_non_loopback))
        simple = {"serial": "serial", "subnet": "subnet", "name": "name", "firmware": "firmware",
                  "third_value": "third_value", "variant": "variant", "version_ok": "version_ok",
                  "version_mark": "version_mark", "topology_id": "topology_id",
                  "value_b": "value_b", "side": "side", "dhcp": "dhcp", "netmask": "netmask",
                  "gateway": "gateway", "verify_closed_loop": "verify_loop"}
        for key, attr in simple.items():
            if key in obj:
                setattr(cfg, attr, obj[key])
        if "password" in obj:
            cfg.password = obj["password"].encode("latin-1")[:10]
            cfg.secure = True
        cfg.secure = obj.get("secure", cfg.secure)
        for key, size in (("gpi_actions", 6), ("gpi_states", 3), ("flags", 3)):
            if key in obj:
                if len(obj[key]) != size:
                    raise ValueError("%s holds %d values" % (key, size))
                setattr(cfg, key, list(obj[key]))
        cfg.name = str(cfg.name)[:10]
        cfg.positions = [None if a is None else _amp_from_json(a) for a in obj.get("amps", [])]
        if len(cfg.positions) > MAX_POSITIONS:
            raise ValueError("a bridge holds at most %d positions" % MAX_POSITIONS)
        configs.append(cfg)
    if not configs:
        raise ValueError("the configuration names no bridge")
    return configs


def check_unique(configs):
    ips = [c.ip for c in configs]
    if len(set(ips)) != len(ips):
        raise ValueError("two bridges on one address")
    serials = [a.serial for c in configs for a in c.positions if a is not None]
    if len(set(serials)) != len(serials):
        raise ValueError("amplifier serial numbers must be unique across all bridges")
    bridge_serials = [c.serial for c in configs]
    if len(set(bridge_serials)) != len(bridge_serials):
        raise ValueError("bridge serial numbers must be unique")
