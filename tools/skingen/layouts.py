"""Where LightBlue puts each element: one layout rule per family.

A rule returns the blocks of its family (a strip, a header, a page), each with its size and
the slot (x, y, w, h) of every element, keyed by the data file's user column ("<block>#<item>").
All faces of one element share its slot. Each family's rule stands alone so that a page's real
artwork can replace its placeholder layout without touching the others.
"""
import collections

import faces
import layouts_dip
import layouts_pages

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
        self.captions = []            # (x, y, text) painted into the background


def block_of(user):
    return user.split('#')[0]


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
    'ChStrip': lambda keys: layouts_strips.channel_strip(),
    'GrpStrip': lambda keys: layouts_strips.group_strip(),
    'Sign': lambda keys: layouts_strips.sign_column(),
}
FAMILY_RULES.update(layouts_dip.RULES)
FAMILY_RULES.update(layouts_pages.RULES)


def layout(family, keys):
    """The blocks of a family, or none for families without pictures (logo, fonts, signs)."""
    rule = FAMILY_RULES.get(family)
    return rule(keys) if rule else {}


# The strips' own module uses the blocks above.
import layouts_strips  # noqa: E402
