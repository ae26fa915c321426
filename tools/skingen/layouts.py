"""Where LightBlue puts each element: one layout rule per family.

A rule returns the blocks of its family (a strip, a header, a page), each with its size and
the slot (x, y, w, h) of every element, keyed by the data file's user column ("<block>#<item>").
All faces of one element share its slot. Each family's rule stands alone so that a page's real
artwork can replace its placeholder layout without touching the others.
"""
import collections

import faces
import layouts_dip

Slot = collections.namedtuple('Slot', 'x y w h')


class Block:
    """One picture surface: a strip, a header or a page, with the elements placed on it."""

    def __init__(self, width, height, title='', opaque=False, expanded_height=None):
        self.width, self.height = width, height
        self.expanded_height = expanded_height or height
        self.title = title
        self.opaque = opaque          # items are copied opaque: no transparent pixels in faces
        self.slots = {}               # user -> Slot
        self.labels = {}              # user -> text on a button
        self.painted = set()          # users whose unlit face is part of the background
        self.fields = set()           # users whose text area gets a white field


def block_of(user):
    return user.split('#')[0]


# ---- meter strips: a channel or group strip, and the pane's left header of each ----------------

STRIP_WIDTH, STRIP_HEIGHT, STRIP_EXPANDED = 76, 330, 470
LED_ROWS = (48, 66, 84, 102)


def _header(block, buttons):
    b = Block(STRIP_WIDTH, STRIP_HEIGHT, opaque=True)
    for n, (item, label) in enumerate(buttons):
        user = block + '#' + item
        b.slots[user] = Slot(4, 22 + n * 20, 68, 16)
        b.labels[user] = label
        b.painted.add(user)
    return b


def _strip(block, leds, solo, mute, expand, meter, bottom_buttons, painted):
    b = Block(STRIP_WIDTH, STRIP_HEIGHT, opaque=True, expanded_height=STRIP_EXPANDED)
    b.slots[block + '#1'] = Slot(3, 4, 12, 12)
    b.slots[block + '#2'] = Slot(18, 3, 54, 14)
    for user in solo:
        b.slots[block + '#' + user] = Slot(4, 22, 32, 16)
        b.labels[block + '#' + user] = 'SOLO'
    b.slots[block + '#' + mute] = Slot(40, 22, 32, 16)
    b.labels[block + '#' + mute] = 'MUTE'
    for (user, label), y in zip(leds, LED_ROWS):
        b.slots[block + '#' + user] = Slot(6, y, 12, 12)
        b.labels[block + '#' + user] = label   # written beside the LED
    b.slots[block + '#' + meter] = Slot(58, 48, 12, 230)
    for n, (user, label) in enumerate(expand):
        b.slots[block + '#' + user] = Slot(4 + n * 36, 286, 32, 16)
        b.labels[block + '#' + user] = label
    for n, (user, label) in enumerate(bottom_buttons):
        b.slots[block + '#' + user] = Slot(4, 306, 68, 16)
        b.labels[block + '#' + user] = label
    # The sign column of an expanded strip starts below the collapsed part.
    for user in ('14', '15', '23', 'signs'):
        b.slots[block + '#' + user] = Slot(6, STRIP_HEIGHT + 6, 16, 14)
    b.painted = {block + '#' + u for u in painted}
    return b


def channel_strip():
    return {
        'ChLeft': _header('ChLeft', [('hidesolo', 'SOLO'), ('expall', 'ALL'), ('expwf', 'F/W'), ('hidemute', 'MUTE')]),
        'ChStrip': _strip('ChStrip', leds=[('4', 'OK'), ('6', 'FAULT'), ('8', 'WARN'), ('9', 'CLIP')],
                          solo=['3'], mute='12', expand=[('5', '+'), ('7', 'F/W')], meter='10',
                          bottom_buttons=[('13', 'DETAILS')],
                          painted=['3', '4', '5', '6', '7', '8', '9', '10', '12', '13']),
    }


def group_strip():
    strip = _strip('GrpStrip', leds=[('5', 'FAULT'), ('7', 'WARN'), ('8', 'CLIP')],
                   solo=['3', '4'], mute='11', expand=[('6', '+'), ('12', 'MBR')], meter='9',
                   bottom_buttons=[('13', 'DETAILS')],
                   # the expand button, clear solo and details draw their own unlit faces
                   painted=['3', '5', '7', '8', '9', '11', '12'])
    return {
        'GrpLeft': _header('GrpLeft', [('hidesolo', 'SOLO'), ('expwf', 'F/W'), ('hidemute', 'MUTE')]),
        'GrpStrip': strip,
    }


# ---- detail pages: a title band and the elements in rows ---------------------------------------

PAGE_WIDTH, PAGE_MARGIN, TITLE_HEIGHT, GAP = 640, 10, 24, 8


def _page(block, title, keys, labels=None, back=('1', 'back')):
    """Places the page's elements in id order, left to right in rows; the Back button sits in
    the title band."""
    b = Block(PAGE_WIDTH, 0, title=title)
    b.labels = {block + '#' + k: v for k, v in (labels or {}).items()}
    elements = collections.OrderedDict()
    for key in keys:
        if key.user != '-' and not key.kind.startswith('background'):
            elements.setdefault(key.user, []).append(key)
    x, y, row_height = PAGE_MARGIN, TITLE_HEIGHT + PAGE_MARGIN, 0
    cover = None  # the covers say why the physical side is not shown: one at a time, one place
    for user, members in elements.items():
        if user.split('#')[1] in back:
            b.slots[user] = Slot(PAGE_WIDTH - 50, 4, 44, 16)
            b.labels[user] = 'BACK'
            continue
        if members[0].kind.startswith('cover') and cover:
            b.slots[user] = cover
            continue
        w, h = faces.element_size(members[0].kind)
        if x + w > PAGE_WIDTH - PAGE_MARGIN:
            x, y, row_height = PAGE_MARGIN, y + row_height + GAP, 0
        b.slots[user] = Slot(x, y, w, h)
        if members[0].kind.startswith('cover'):
            cover = b.slots[user]
        if members[0].kind == 'text':
            b.fields.add(user)
        x += w + GAP
        row_height = max(row_height, h)
    b.height = b.expanded_height = y + row_height + PAGE_MARGIN
    return b


def _single_page(block, title, labels=None):
    return lambda keys: {block: _page(block, title, keys, labels)}


FAMILY_RULES = {
    'ChStrip': lambda keys: channel_strip(),
    'GrpStrip': lambda keys: group_strip(),
    # The strips show the signs in their sign column, copied opaque like every strip item.
    'Sign': lambda keys: {**channel_strip(), **group_strip()},
    'MatchDevP1': _single_page('MatchDevP1', 'DEVICE INFORMATION'),
    'Channel': _single_page('Channel', 'CHANNEL', {'4': 'F/W', '5': 'FAULT', '6': 'WARN', '25': 'SOLO', '26': 'MUTE'}),
    'SubnetP21': _single_page('SubnetP21', 'BRIDGE INFORMATION'),
    'SubnetP21Control': _single_page('SubnetP21Control', 'BRIDGE CONTROL', {'PwrOff': 'OFF', 'PwrOn': 'ON'}),
}
FAMILY_RULES.update(layouts_dip.RULES)


def layout(family, keys):
    """The blocks of a family, or none for families without pictures (logo, fonts, signs)."""
    rule = FAMILY_RULES.get(family)
    return rule(keys) if rule else {}
