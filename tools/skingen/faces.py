"""The LightBlue look: its palette and the picture of every element kind and face.

Flat surfaces, one accent colour (a clear blue) for everything lit or pressed, status colours
only where a state means fault (red), warning (amber) or good (green), and dark text on light
fields. Transparent parts are magenta; elements copied opaque (strip items) get the surface
colour there instead."""
from raster import Canvas, MAGENTA

SURFACE = (234, 241, 248)        # page and strip surface
BAND = (214, 226, 239)           # title bands and headers
FIELD = (255, 255, 255)          # text fields
LINE = (157, 179, 200)           # frames and borders
TEXT = (31, 45, 61)              # text on light fields
MUTED = (138, 150, 163)          # disabled text and faces
DISABLED = (226, 231, 236)       # disabled fills
ACCENT = (47, 111, 181)          # the one accent: lit, pressed, selected
ACCENT_LIGHT = (120, 166, 220)   # lit but not pressed
ON_ACCENT = (255, 255, 255)
GREEN = (45, 170, 80)
DARK_GREEN = (28, 110, 52)
AMBER = (240, 170, 0)
RED = (214, 54, 44)
UNLIT = (190, 202, 214)
TRACK = (200, 212, 225)          # empty meter track

# Element sizes by kind (the part before the dot).
SIZES = {
    'button': (34, 16), 'switch': (10, 20), 'led': (12, 12), 'icon': (12, 12), 'sign': (16, 14),
    'cover': (200, 64), 'meter': (12, 160), 'marker': (16, 8), 'frame': (130, 44), 'text': (96, 14),
    'face': (16, 12), 'stepper': (60, 14),
}
# A stepper's parts inside its element: the text left, the up arrow above the down arrow. The
# page draws the text at the top left of its rectangle (the background paints the white field
# under the whole stepper), so the text's rectangle sits inside the field with a margin that
# centres a value of the stepper's small font vertically.
STEPPER_PARTS = {'text': (3, 2, 41, 12), 'up': (46, 0, 14, 7), 'dn': (46, 7, 14, 7)}

COVER_TEXT = {'offline': 'OFFLINE', 'poweroff': 'POWER OFF', 'unknown': 'NOT READ'}


def element_size(kind):
    return SIZES[kind.split('.')[0]]


def _clear(w, h, opaque_on):
    return Canvas(w, h, opaque_on if opaque_on else MAGENTA)


def button(state, w, h, label='', opaque_on=None):
    fills = {'up': (FIELD, LINE, TEXT), 'dn': (ACCENT, ACCENT, ON_ACCENT), 'lit': (ACCENT_LIGHT, ACCENT, ON_ACCENT),
             'dis': (DISABLED, UNLIT, MUTED), 'green': (GREEN, DARK_GREEN, ON_ACCENT),
             'red': (RED, RED, ON_ACCENT), 'yellow': (AMBER, AMBER, TEXT)}
    fill, border, ink = fills[state]
    c = _clear(w, h, opaque_on)
    c.rect(1, 0, w - 2, h, border)
    c.rect(0, 1, w, h - 2, border)
    c.rect(1, 1, w - 2, h - 2, fill)
    if label:
        c.centred_text(0, 0, w, h, label, ink)
    return c


def switch(state, w, h):
    """A DIP switch: a slot with a knob, up when on."""
    c = Canvas(w, h, MAGENTA)
    slot, knob = {'off': (LINE, FIELD), 'on': (ACCENT, FIELD), 'dis': (DISABLED, UNLIT)}[state]
    c.rect(0, 0, w, h, slot)
    knob_h = h // 2 - 1
    c.rect(2, 2 if state == 'on' else h - 2 - knob_h, w - 4, knob_h, knob)
    return c


def led(state, w, h, opaque_on=None):
    colour = {'unlit': UNLIT, 'lit': GREEN, 'green': GREEN, 'yellow': AMBER, 'red': RED}[state]
    c = _clear(w, h, opaque_on)
    c.disc(w / 2, h / 2, min(w, h) / 2, LINE if state == 'unlit' else colour)
    c.disc(w / 2, h / 2, min(w, h) / 2 - 1.2, colour)
    return c


def icon(state, w, h, opaque_on=None):
    """The focus mark (a triangle pointing at the label) and the bridged link mark."""
    c = _clear(w, h, opaque_on)
    if state in ('lit', 'bridgedlit'):
        c.triangle(1, 2, w - 2, h - 4, ACCENT, up=False)
    if state in ('bridged', 'bridgedlit'):
        colour = ACCENT if state == 'bridgedlit' else MUTED
        c.frame(0, h // 2 - 2, w // 2 + 1, 5, colour)
        c.frame(w // 2 - 1, h // 2 - 2, w // 2 + 1, 5, colour)
    return c


def sign(style, w, h, label, opaque_on=None):
    """Four styles: fault (red), warning (amber), match fault and match warning (outlined), ok."""
    c = _clear(w, h, opaque_on)
    fill, ink, outline = {
        'fault': (RED, ON_ACCENT, RED), 'warning': (AMBER, TEXT, AMBER), 'matchfault': (FIELD, RED, RED),
        'matchwarning': (FIELD, TEXT, AMBER), 'ok': (GREEN, ON_ACCENT, GREEN)}[style]
    c.rect(1, 0, w - 2, h, outline)
    c.rect(0, 1, w, h - 2, outline)
    c.rect(2, 2, w - 4, h - 4, fill)
    if style in ('matchfault', 'matchwarning'):
        c.rect(1, 1, w - 2, 1, outline)
        c.rect(1, h - 2, w - 2, 1, outline)
    c.centred_text(0, 0, w, h, label, ink)
    return c


def cover(state, w, h):
    c = Canvas(w, h, BAND)
    c.frame(0, 0, w, h, LINE)
    c.centred_text(0, 0, w, h, COVER_TEXT[state], TEXT)
    return c


def meter(state, w, h):
    """The full-height bar of a level meter, drawn clipped to the level: green, amber near the
    top, red at the top; the low bar of a group is the same in lighter tones. Segments 3 pixels
    high with a 1-pixel gap in the surface colour."""
    c = Canvas(w, h, SURFACE)
    light = state == 'low'
    for top in range(0, h, 4):
        level = 1 - top / h
        colour = RED if level > 0.9 else AMBER if level > 0.75 else GREEN
        if light:
            colour = tuple((v + 255) // 2 for v in colour)
        c.rect(0, top + 1, w, 3, colour)
    return c


def marker(state, w, h):
    """The bridge marker between a pair of channels: a bracket, accent for the configured side."""
    c = Canvas(w, h, MAGENTA)
    colour = ACCENT if state == 'conf' else TEXT
    c.rect(0, h // 2 - 1, w, 2, colour)
    c.rect(0, 0, 2, h, colour)
    c.rect(w - 2, 0, 2, h, colour)
    return c


def frame(state, w, h):
    """The box behind a channel page's expanded fault or warning lines."""
    c = Canvas(w, h, MAGENTA)
    head = {'fault': RED, 'warning': AMBER, 'spacer': LINE}[state]
    c.rect(0, 0, w, h, LINE)
    c.rect(1, 1, w - 2, h - 2, FIELD)
    c.rect(0, 0, w, 3, head)
    return c


def stepper_part(part, w, h):
    """The parts of an up-down stepper: the text field and the two arrow buttons."""
    if part == 'text':
        c = Canvas(w, h, FIELD)
        c.frame(0, 0, w, h, LINE)
        return c
    up = part.startswith('up')
    state = part[2:] or 'normal'
    fill, ink = {'normal': (FIELD, TEXT), 'sel': (ACCENT, ON_ACCENT), 'dis': (DISABLED, MUTED)}[state]
    c = Canvas(w, h, LINE)
    c.rect(1, 1 if up else 0, w - 2, h - 1, fill)
    c.triangle(w // 2 - 3, 2 if up else 1, 6, 3, ink, up=up)
    return c


def placeholder_face(w, h):
    """A page face whose artwork comes with its page: a neutral tile."""
    c = Canvas(w, h, MAGENTA)
    c.rect(0, 0, w, h, LINE)
    c.rect(1, 1, w - 2, h - 2, FIELD)
    return c


def face(kind, w, h, label='', opaque_on=None):
    """The picture of one face of an element kind ("button.dn", "led.red", ...), w x h pixels."""
    base, _, state = kind.partition('.')
    if base == 'button':
        return button(state, w, h, label, opaque_on)
    if base == 'switch':
        return switch(state, w, h)
    if base == 'led':
        return led(state, w, h, opaque_on)
    if base == 'icon':
        return icon(state, w, h, opaque_on)
    if base == 'sign':
        return sign(state, w, h, label, opaque_on)
    if base == 'cover':
        return cover(state, w, h)
    if base == 'meter':
        return meter(state, w, h)
    if base == 'marker':
        return marker(state, w, h)
    if base == 'frame':
        return frame(state, w, h)
    if base == 'stepper':
        return stepper_part(state, w, h)
    if base == 'face':
        return placeholder_face(w, h)
    raise ValueError('no picture for kind ' + kind)
