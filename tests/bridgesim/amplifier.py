"""One simulated amplifier behind a bridge: identity, power, mute and solo state, memory spaces,
fault switches, and the records it contributes to the bridge's meter and indicator data."""

import struct

import wire

# (platform id, model number) -> channel count, for the models the program knows.
KNOWN_MODELS = {
    (1, 1): 4, (1, 2): 4, (1, 3): 4, (1, 4): 4, (1, 6): 4,
    (4, 2): 8, (4, 3): 4, (4, 4): 4, (4, 5): 8,
    (5, 1): 2, (5, 2): 2, (5, 3): 4, (5, 4): 2, (5, 5): 2, (5, 6): 4, (5, 7): 2,
}
PLATFORM_NAMES = {"P1": 1, "P34": 4, "P38": 5}

P34 = 4

# Where the program reads each block (memory type 3), per dialect: P1/P38 and P34.
_LAYOUT = {
    0: {"mute": 0, "dip": (20, 3), "calibration": 8, "temperatures": 23},
    1: {"mute": 0, "dip": (16, 6), "calibration": 4, "temperatures": 22},
}
MEMORY_SIZE = 256
LABEL_ADDRESS = 0x40      # in memory type 2
MEMORY_TYPES = 4

# Default memory contents: a calibration that passes the program's checks (full scale above
# zero) and plausible temperatures. Calibration bytes: sensor full scale, sensor and reference
# zero, unused, compensation threshold, compensation factor, reference full scale. The reference
# stays below the threshold, so nothing is compensated and a sensor byte b reads as
# (b - 20) * 100 // 180 percent: 38 for the default 90.
DEFAULT_CALIBRATION = bytes([200, 20, 0, 80, 10, 220])
CALIBRATION_SIZE = 6
DEFAULT_TEMPERATURE = 90
DEFAULT_REFERENCE = 60

# Fault switches. The channel faults take a channel mask (default: every channel).
CHANNEL_FAULTS = ("dc", "vhf", "short", "hiz", "limiter")
VALUE_FAULTS = ("reject", "temp")
FLAG_FAULTS = ("absent", "stuck", "avglimiter", "powerfault", "powerwarning", "badcheck")
ALL_FAULTS = CHANNEL_FAULTS + VALUE_FAULTS + FLAG_FAULTS


def encode_label(text):
    """The device's label memory: 02, the text with blanks and punctuation up to '/' moved to
    0xB0..0xBF (plain bytes up to '.' end the label), then a 00 byte."""
    out = bytearray([0x02])
    for ch in text.encode("latin-1"):
        out.append(ch + 0x90 if 0x20 <= ch <= 0x2F else ch)
    out.append(0)
    return bytes(out)


class Amplifier:
    def __init__(self, serial, platform, model, variant=0, third=0, channels=None, label="",
                 version=(1, 0), powered=True, dip=None, faults=None, calibration=None):
        if not 0 < serial <= 0xFFFFFF:
            raise ValueError("serial %d outside 1..16777215" % serial)
        self.serial = serial
        self.platform = platform
        self.model = model
        self.variant = variant
        self.third = third
        self.channels = channels or KNOWN_MODELS.get((platform, model), 4)
        if not 1 <= self.channels <= 8:
            raise ValueError("channel count %d" % self.channels)
        self.dialect = 1 if platform == P34 else 0
        self.label = label
        self.version = version
        self.powered = powered
        self.token = 1
        self.solo_mask = 0xFF if self.dialect else 0x0F   # as the frame carries it: 1 = not soloed
        self.faults = {}
        self.dip_changed = False
        self.memory = [bytearray(MEMORY_SIZE) for _ in range(MEMORY_TYPES)]
        layout = _LAYOUT[self.dialect]
        self.set_calibration(calibration if calibration is not None else DEFAULT_CALIBRATION)
        self.set_temperatures([DEFAULT_TEMPERATURE] * self.sensor_count())
        addr, size = layout["dip"]
        self.memory[3][addr:addr + size] = bytes(dip) if dip else bytes(size)
        self.set_label(label)
        for name, value in (faults or {}).items():
            self.set_fault(name, value)

    # -- configuration -------------------------------------------------------------------------

    def sensor_count(self):
        return self.channels if self.dialect == 0 else max(1, self.channels // 2)

    def set_temperatures(self, values):
        n = self.sensor_count()
        values = list(values)[:n] + [DEFAULT_TEMPERATURE] * (n - len(values))
        addr = _LAYOUT[self.dialect]["temperatures"]
        self.memory[3][addr:addr + n + 1] = bytes(values + [DEFAULT_REFERENCE])

    def set_calibration(self, data):
        """Any six bytes, a calibration the program must refuse (full scale at or below zero)
        included: the memory answers what it holds."""
        if len(data) != CALIBRATION_SIZE:
            raise ValueError("the calibration block has %d bytes" % CALIBRATION_SIZE)
        addr = _LAYOUT[self.dialect]["calibration"]
        self.memory[3][addr:addr + CALIBRATION_SIZE] = bytes(data)

    def set_label(self, text):
        self.label = text
        raw = encode_label(text)[:MEMORY_SIZE - LABEL_ADDRESS]
        self.memory[2][LABEL_ADDRESS:] = bytes(MEMORY_SIZE - LABEL_ADDRESS)
        self.memory[2][LABEL_ADDRESS:LABEL_ADDRESS + len(raw)] = raw
        self.label_len = len(raw)

    def set_dip(self, data):
        addr, size = _LAYOUT[self.dialect]["dip"]
        if len(data) != size:
            raise ValueError("this amplifier has %d DIP-switch bytes" % size)
        self.memory[3][addr:addr + size] = data
        self.dip_changed = True

    def set_fault(self, name, value=None):
        if name not in ALL_FAULTS:
            raise ValueError("unknown fault %r (known: %s)" % (name, ", ".join(ALL_FAULTS)))
        if name in CHANNEL_FAULTS:
            value = (1 << self.channels) - 1 if value is None else int(value)
        elif name == "reject":
            value = 1 if value is None else int(value)
            if not 0 < value <= 255:
                raise ValueError("reject needs a status 1..255")
        elif name == "temp":
            value = 3 if value is None else int(value)
            if not 0 <= value <= 3:
                raise ValueError("temperature code 0..3")
        else:
            value = True
        self.faults[name] = value

    def clear_faults(self):
        self.faults.clear()

    def mute_mask(self):
        return self.memory[3][_LAYOUT[self.dialect]["mute"]]

    def set_mute_mask(self, mask):
        """Mutes channels at the amplifier itself (bit i = channel i+1), as a mute frame would."""
        if not 0 <= mask <= 0xFF:
            raise ValueError("the mute byte holds 8 channels")
        self.memory[3][_LAYOUT[self.dialect]["mute"]] = mask

    def identity(self):
        return wire.pack_identity(self.serial, self.platform, self.model, self.third, self.variant,
                                  self.label_len, LABEL_ADDRESS, self.version,
                                  bad_check="badcheck" in self.faults)

    def describe(self):
        return {
            "serial": self.serial, "platform": self.platform, "model": self.model,
            "variant": self.variant, "channels": self.channels, "label": self.label,
            "powered": self.powered, "token": self.token, "mute": self.mute_mask(),
            "solo": self.solo_mask, "faults": dict(self.faults),
        }

    # -- commands --------------------------------------------------------------------------------

    def handle_frame(self, request):
        """A frame command (kind 0): returns (result, reply frame)."""
        if "absent" in self.faults:
            return 1, b""
        if "reject" in self.faults:
            return 0, wire.pack_status_frame(self.faults["reject"])
        try:
            frame = wire.parse_request_frame(request)
        except wire.WireError:
            return 0, wire.pack_status_frame(2)
        if frame.kind == "command":
            return 0, self._command(frame)
        return 0, self._memory_read(frame)

    def _command(self, frame):
        solo_code, mute_code = (0x55, 0x65) if self.dialect else (0x96, 0xA6)
        if frame.code not in (solo_code, mute_code) or not frame.params:
            return wire.pack_status_frame(3)
        mask = frame.params[0]
        if frame.code == solo_code:
            self.solo_mask = mask
        else:
            self.memory[3][_LAYOUT[self.dialect]["mute"]] = mask
        return wire.pack_status_frame(0)

    def _memory_read(self, frame):
        # A memory answer echoes the 4 request bytes; its count byte limits it to 250 data bytes.
        if frame.mem_type >= MEMORY_TYPES or frame.address + frame.count > MEMORY_SIZE \
                or frame.count > 250:
            return wire.pack_status_frame(4)
        data = bytes(self.memory[frame.mem_type][frame.address:frame.address + frame.count])
        dip_addr, dip_size = _LAYOUT[self.dialect]["dip"]
        if frame.mem_type == 3 and frame.address <= dip_addr \
                and frame.address + frame.count >= dip_addr + dip_size:
            self.dip_changed = False
        return wire.pack_data_frame(frame.echo + data)

    def power(self, kind, value):
        """A power set (kind 1) or query (kind 2): returns (result, token, value, status)."""
        if "absent" in self.faults:
            return 1, 0, 0, -1
        status = 0
        if kind == 1:
            wanted = {3: True, 2: False}.get(value)
            if wanted is None:
                status = 2
            elif "stuck" in self.faults:
                status = 1 if wanted != self.powered else 0
            elif wanted != self.powered:
                self.powered = wanted
                self.token = (self.token + 1) & 0xFFFFFFFF
        return 0, self.token, 1 if self.powered else 0, status

    # -- unsolicited records -----------------------------------------------------------------------

    def _channel_fault(self, name, channel):
        return bool(self.faults.get(name, 0) & (1 << channel))

    def level_code(self, channel, phase):
        """The level bits of one channel: a slow triangle per channel while powered."""
        if not self.powered:
            return 0
        if self.dialect == 1:
            for code, name in ((1, "short"), (2, "vhf"), (3, "dc")):
                if self._channel_fault(name, channel):
                    return code
            return (0, 4, 5, 6, 7, 6, 5, 4)[(phase + channel) % 8]
        if self._channel_fault("short", channel):
            return 1
        step = (phase + 3 * channel) % 62
        return step if step < 32 else 62 - step

    def fast_record(self, phase):
        levels = [0, 0]
        for c in range(min(self.channels, 8)):
            limiter_off = 0 if (self._channel_fault("limiter", c)
                                or self._channel_fault("short", c)) else 1
            bits = limiter_off | (self.level_code(c, phase) << 1)
            levels[c // 4] |= bits << (6 * (c % 4))
        return struct.pack(">I", self.serial) + levels[0].to_bytes(3, "little") \
            + levels[1].to_bytes(3, "little") + bytes(2)

    def indicator_record(self):
        d0 = d1 = d2 = 0
        temp = self.faults.get("temp", 0)
        if self.dialect == 0:
            for c in range(min(self.channels, 4)):
                if not self._channel_fault("dc", c):
                    d0 |= 1 << c
                if self._channel_fault("hiz", c):
                    d0 |= 1 << (4 + c)
                if not self._channel_fault("vhf", c):
                    d1 |= 1 << (4 + c)
                if c < 2:
                    d1 |= temp << (2 * c)
                else:
                    d2 |= temp << (2 * (c - 2))
            if self.faults.get("short", 0):
                d2 |= 0x20
        else:
            for pair in range((self.channels + 1) // 2):
                d0 |= temp << (2 * pair)
            for c in range(self.channels):
                if self._channel_fault("hiz", c):
                    d1 |= 1 << c
        if "avglimiter" not in self.faults:
            d2 |= 0x10
        if self.powered:
            d2 |= 0x40
        if self.dip_changed:
            d2 |= 0x80
        # Healthy: P while on, neither while off; the two fault switches show the other states.
        p = 1 if self.powered else 0
        if "powerwarning" in self.faults and self.powered:
            p = 0
        if "powerfault" in self.faults and not self.powered:
            p = 1
        return struct.pack(">I", self.serial) + bytes([d0, d1, d2 & 0xFF]) + bytes(4) \
            + bytes([p, 0])
