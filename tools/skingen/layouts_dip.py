"""LightBlue's DIP-switch pages (P1, P34 with 4 and 8 channels, P38 with 2, 3 and 4 channels).

A page reads like the amplifier's back panel beside its meaning: the configured half (the
clickable switch bank, a match LED under each group of switches, then the decoded controls
with one column per channel) and the physical half in the same arrangement (the bank read from
the amplifier and its decoded values), which the covers hide as a whole; the output calculator
runs along the bottom. Elements are recognised by their key names, so one rule serves every
layout; the labels are painted into the background."""
import collections
import re

import layouts
from raster import text_width

MARGIN, TITLE = 10, 24
SWITCH_PITCH, SWITCH_W, SWITCH_H, GROUP_GAP = 12, 10, 20, 10
ROW = 20
LABEL_W = 52                  # the row labels of the global column
GLOBAL_W = 150                # the global column: label and control
COLUMN_W = 66                 # one channel column
LED, MARKER = (12, 12), (16, 8)
STEPPER, BUTTON, VALUE = (60, 14), (38, 16), (44, 14)   # a button holds POWER with room
MAX_SIDE_BY_SIDE = 1000       # wider pages put the physical half below the configured half

FACE_SUFFIX = re.compile(r'(Off|On|Dis|Text|GreenLED|Sel)$')
CHANNEL = re.compile(r'^(VPL\d|HardMode|HighPass)([A-H])$')
GROUP_NAMES = {'OptionActive': 'OA', 'FanMasked': 'FM', 'GPI2LvlTrig': 'GPI', 'GPIQuill': 'COM'}


def _stem(key, prefix):
    name = key.key[len(prefix):] if key.key.startswith(prefix) else key.key
    return FACE_SUFFIX.sub('', name)


def _group(setting):
    """The switch group a setting of the bank belongs to: a channel letter, a pair or a name."""
    m = CHANNEL.match(setting)
    if m:
        return m.group(2)
    if setting.startswith('Gain'):
        return {'GainAD': 'GAIN AD', 'GainEH': 'GAIN EH'}.get(setting[:6], 'GAIN')
    if setting.startswith('Bridge'):
        return setting[len('Bridge'):]
    return GROUP_NAMES.get(setting, setting.upper())


def _match_group(stem):
    """The bank group a match LED sits under (None for the overall status)."""
    if stem == 'MatchStatus':
        return None
    if stem == 'GPILTStatus':
        return 'GPI'
    if stem == 'GPIQLStatus':
        return 'COM'
    rest = stem[len('Match'):]
    for name, group in (('OA', 'OA'), ('FM', 'FM'), ('GainAD', 'GAIN AD'), ('GainEH', 'GAIN EH'), ('Gain', 'GAIN')):
        if rest == name:
            return group
    if rest.startswith('Bridge'):
        return rest[len('Bridge'):]
    return rest[-1]             # VPL, Mode or HP of a channel


class _Elements:
    """The page's elements by what they are, each a user of the data file."""

    def __init__(self, prefix, keys):
        by_user = collections.OrderedDict()
        for key in keys:
            if key.user != '-' and not key.kind.startswith('background'):
                by_user.setdefault(key.user, []).append(key)
        self.bank = {'Conf': [], 'Phys': []}           # (user, group) in id order
        self.match = collections.OrderedDict()         # group -> [users]
        self.status = None
        self.named = {}                                # stem -> user
        self.covers = []
        for user, members in by_user.items():
            first = members[0]
            stem = _stem(first, prefix)
            kind = first.kind
            if kind.startswith('switch') and stem[:4] in self.bank:
                self.bank[stem[:4]].append((user, _group(stem[4:])))
            elif kind.startswith('led') and (stem.startswith('Match') or stem.startswith('GPI')):
                group = _match_group(stem)
                if group is None:
                    self.status = user
                else:
                    self.match.setdefault(group, []).append(user)
            elif kind.startswith('cover'):
                self.covers.append(user)
            elif kind.startswith('marker'):
                self.named[first.key[first.key.index('Bridge') - 4:]] = user   # ConfBridgeB, PhysBridgeB
            else:
                self.named[stem] = user
        # A bank runs in the order of its items, as the amplifier's back panel has them.
        for side in self.bank.values():
            side.sort(key=lambda entry: int(entry[0].split('#')[1]))
        # The physical bank mirrors the configured one group for group.
        order = {}
        for _, group in self.bank['Conf']:
            order.setdefault(group, len(order))
        self.bank['Phys'].sort(key=lambda entry: order.get(entry[1], len(order)))

    def letters(self):
        seen = []
        for _, group in self.bank['Conf']:
            if len(group) == 1 and group not in seen:
                seen.append(group)
        return seen

    def pairs(self):
        return [g for _, g in self.bank['Conf'] if len(g) == 2 and g.isalpha() and g.isupper() and g not in ('OA', 'FM')]


# The groups of channels E-H: an eight-channel bank shows them in a row of their own.
UPPER_HALF = {'GAIN EH', 'GH', 'EF', 'H', 'G', 'F', 'E'}


def _bank(block, x0, y, switches, match, with_leds):
    """One bank in rows (the upper half of eight channels first). Returns its width and the y
    below it; places the switches, the group labels and, under each group of the configured
    bank, its match LEDs (the physical bank leaves their room free, so both halves align)."""
    rows, row = [], []
    for user, group in switches:
        if row and row[-1][1] in UPPER_HALF and group not in UPPER_HALF:
            rows.append(row)
            row = []
        row.append((user, group))
    rows.append(row)
    width = 0
    for row in rows:
        x = x0
        groups = collections.OrderedDict()
        for user, group in row:
            groups.setdefault(group, []).append(user)
        for group, users in groups.items():
            leds = match.get(group, []) if with_leds else []
            span = max(len(users) * SWITCH_PITCH - 2, text_width(group), len(leds) * 14 - 2)
            sx = x + (span - (len(users) * SWITCH_PITCH - 2)) // 2
            for n, user in enumerate(users):
                block.slots[user] = layouts.Slot(sx + n * SWITCH_PITCH, y, SWITCH_W, SWITCH_H)
            block.notes.append((x + (span - text_width(group)) // 2, y + SWITCH_H + 4, group))
            lx = x + (span - (len(leds) * 14 - 2)) // 2
            for n, user in enumerate(leds):
                block.slots[user] = layouts.Slot(lx + n * 14, y + SWITCH_H + 14, *LED)
            x += span + GROUP_GAP
        width = max(width, x - GROUP_GAP - x0)
        y += SWITCH_H + 14 + LED[1] + 6
    return width, y


def _place(block, user, x, y, size, label=None):
    if user is None:
        return
    block.slots[user] = layouts.Slot(x, y, *size)
    if label:
        block.labels[user] = label
    if size in (STEPPER, VALUE):
        block.fields.add(user)      # a white field behind the value


def _half(block, elements, side, x0, y0):
    """The configured or the physical half. Returns (width, bottom)."""
    conf = side == 'Conf'
    named = elements.named
    block.notes.append((x0, y0, 'CONFIGURED' if conf else 'PHYSICAL'))
    bank_width, y = _bank(block, x0, y0 + 12, elements.bank[side], elements.match, conf)
    top = y + 6
    rows = []                                     # (label, user, size, button label)
    if conf:
        rows.append(('POWER', named.get('PowerOnGreen'), BUTTON, 'POWER'))
        rows.append(('MATCH', elements.status, LED, None))
        for stem, label in (('Gain', 'GAIN'), ('GainAD', 'GAIN AD'), ('GainEH', 'GAIN EH')):
            rows.append((label, named.get(stem), STEPPER, None))
        rows.append(('OPTION', named.get('OptionActive'), BUTTON, 'OA'))
        rows.append(('FAN', named.get('FanMasked'), BUTTON, 'FM'))
        for pair in elements.pairs():
            rows.append(('BRIDGE', named.get('Bridged' + pair), BUTTON, pair))
    else:
        rows.append(('POWER', named.get('PowerLED'), LED, None))
        for stem, label in (('PhysGain', 'GAIN'), ('PhysGainAD', 'GAIN AD'), ('PhysGainEH', 'GAIN EH')):
            rows.append((label, named.get(stem), VALUE, None))
        rows.append(('OPTION', named.get('OptionActiveLED'), LED, None))
        rows.append(('FAN', named.get('FanMaskedLED'), LED, None))
        for pair in elements.pairs():
            rows.append(('BRIDGE', named.get('PhysBridge' + pair + 'Bn'), BUTTON, pair))
    gy = top
    for label, user, size, button in rows:
        if user is None:
            continue
        block.notes.append((x0, gy + 4, label))
        _place(block, user, x0 + LABEL_W, gy, size, button)
        gy += ROW
    cy = top
    letters = elements.letters()
    for n, letter in enumerate(letters):
        cx = x0 + GLOBAL_W + n * COLUMN_W
        block.notes.append((cx, cy + 4, letter))
        _place(block, named.get(side + 'Bridge' + letter), cx + 10, cy + 3, MARKER)
        if conf:
            column = [(named.get('VPL' + letter), STEPPER, None), (named.get('HardMode' + letter), BUTTON, 'MODE'),
                      (named.get('HighPass' + letter), BUTTON, 'HP')]
        else:
            column = [(named.get('PhysVPL' + letter), VALUE, None), (named.get('Mode' + letter + 'LED'), LED, None),
                      (named.get('HP' + letter + 'LED'), LED, None)]
        ry = cy + ROW
        for user, size, button in column:
            if user is None:
                continue
            _place(block, user, cx, ry, size, button)
            ry += ROW
        gy = max(gy, ry)
    if not conf:
        block.notes.append((x0 + GLOBAL_W - 40, top + ROW + 4, 'VPL'))
        block.notes.append((x0 + GLOBAL_W - 40, top + 2 * ROW + 4, 'MODE'))
        if any(named.get('HP' + letter + 'LED') for letter in letters):
            block.notes.append((x0 + GLOBAL_W - 40, top + 3 * ROW + 4, 'HP'))
    width = max(bank_width, GLOBAL_W + len(letters) * COLUMN_W)
    return width, gy


def _output(block, elements, x0, y0):
    named = elements.named
    block.notes.append((x0, y0, 'OUTPUT'))
    y = y0 + 12
    block.notes.append((x0, y + 4, 'UNIT'))
    _place(block, named.get('Sens'), x0 + LABEL_W, y, STEPPER)
    # The row labels end a column gap before the first channel's fields.
    labels = ('LOAD', 'POWER W', 'INPUT')
    label_x = x0 + GLOBAL_W - GROUP_GAP - max(text_width(label) for label in labels)
    for n, label in enumerate(labels):
        block.notes.append((label_x, y + (n + 1) * ROW + 4, label))
    letters = elements.letters()
    for n, letter in enumerate(letters):
        cx = x0 + GLOBAL_W + n * COLUMN_W
        block.notes.append((cx, y + 4, letter))
        _place(block, named.get('Z' + letter), cx, y + ROW, STEPPER)
        for row, stem in ((2, 'OutPwr'), (3, 'Vrms')):
            user = named.get(stem + letter)
            _place(block, user, cx, y + row * ROW, STEPPER)
    return GLOBAL_W + len(letters) * COLUMN_W, y + 4 * ROW


def page(family, title):
    prefix = 'DIPSwitches' + family

    def rule(keys):
        elements = _Elements(prefix, keys)
        block = layouts.Block(0, 0, title=title)
        block.notes = []
        back = next((user for user in elements.named.values() if user.endswith('#1')), None)
        if back:
            block.slots[back] = layouts.Slot(0, 4, 44, 16)
            block.labels[back] = 'BACK'
        if not elements.bank['Conf']:
            # A background without items (the P38 page of three channels).
            block.width, block.height = 640, 200
            block.expanded_height = block.height
            return {family: block}
        top = TITLE + MARGIN
        conf_width, conf_bottom = _half(block, elements, 'Conf', MARGIN, top)
        phys_x = MARGIN + conf_width + 3 * MARGIN
        side_by_side = phys_x + conf_width <= MAX_SIDE_BY_SIDE
        phys_x, phys_y = (phys_x, top) if side_by_side else (MARGIN, conf_bottom + MARGIN)
        phys_width, phys_bottom = _half(block, elements, 'Phys', phys_x, phys_y)
        cover = layouts.Slot(phys_x - 4, phys_y + 10, phys_width + 8, phys_bottom - phys_y - 6)
        for user in elements.covers:
            block.slots[user] = cover
        out_y = max(conf_bottom, phys_bottom) + MARGIN
        out_width, bottom = _output(block, elements, MARGIN, out_y)
        block.width = max(MARGIN + conf_width, phys_x + phys_width, MARGIN + out_width) + MARGIN
        block.height = block.expanded_height = bottom + MARGIN
        if back:
            block.slots[back] = layouts.Slot(block.width - 50, 4, 44, 16)
        return {family: block}
    return rule


RULES = {
    'P1': page('P1', 'P1 DIP SWITCHES'),
    'P34ch4': page('P34ch4', 'P34 DIP SWITCHES 4 CH'),
    'P34ch8': page('P34ch8', 'P34 DIP SWITCHES 8 CH'),
    'P38ch2': page('P38ch2', 'P38 DIP SWITCHES 2 CH'),
    'P38ch3': page('P38ch3', 'P38 DIP SWITCHES 3 CH'),
    'P38ch4': page('P38ch4', 'P38 DIP SWITCHES 4 CH'),
}
