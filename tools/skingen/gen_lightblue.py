"""Generates the LightBlue skin: gen_lightblue.py SkinKeys.tsv out/LightBlue.VSK

Every key of the data file gets its line: pictures as 24-bit BMP members (identical pictures
share one member), text areas and keys no widget asks for as [COORDINATES], the strip label
fonts as [FONTINFO], and the 19 colours. The archive is written deterministically."""
import collections
import hashlib
import os
import sys
import zipfile

import faces
import layouts
import layouts_strips
from raster import Canvas
from skin_keys import read_keys

SKIN_NAME = 'LightBlue'

COLOURS = {
    'CtrlModeBckndCol': faces.BAND, 'VUPkClipCol': faces.RED, 'VUPkHiCol': faces.AMBER,
    'DevViewBckndCol': faces.SURFACE, 'DevViewFgCol': faces.BAND, 'DevViewTextCol': faces.TEXT,
    'DevViewInfoTextCol': faces.TEXT, 'CfgViewGridCol': (200, 212, 224), 'CfgViewBckgndCol': faces.FIELD,
    'CfgViewInterleaveCol': (242, 246, 250), 'CfgViewTextCol': faces.TEXT, 'CfgViewMatchColumnCol': (227, 238, 249),
    'CfgViewFrameCol': faces.LINE, 'CfgViewInnerFrameCol': faces.BAND, 'CfgViewText2DCol': faces.TEXT,
    'CfgViewFill2DCol': (230, 238, 246), 'CfgViewOutline2DCol': faces.LINE, 'TreeViewBckgndCol': faces.FIELD,
    'GroupsGrayedTextCol': faces.MUTED,
}

FONTS = {
    'ChRightLabelFont': '"Arial", 7, 700, 0, %d, %d, %d, TA_LEFT|TA_TOP' % faces.TEXT,
    'GrpRightLabelFont': '"Arial", 7, 700, 0, %d, %d, %d, TA_LEFT|TA_TOP' % faces.TEXT,
}

# Letters of the signs that show no count.
SIGN_LETTERS = {
    'GroupFaultsSign': 'F', 'GroupWarningsSign': 'W', 'GroupCOMFaultsSign': 'C', 'GroupSoubnetILimFaultSign': 'I',
    'GroupClosedLoopWarningSign': 'L', 'GroupMatchFaultsSign': 'M', 'GroupMatchWarningsSign': 'M',
    'PwrOffFaultSign': 'P', 'ProtectFaultSign': 'X', 'TempFaultSign': 'T', 'OutCurrFaultSign': 'A',
    'CommFaultSign': 'C', 'MatchFaultSign': 'M', 'ChannelWarningsSign': 'W', 'OfflineWarningSign': 'O',
    'TempWarningSign': 'T', 'HighZWarningSign': 'Z', 'LowZWarningSign': 'Z', 'ClipWarningSign': 'C',
    'PowerWarningSign': 'P', 'MatchWarningSign': 'M', 'FanWarningSign': 'F', 'ProtectWarningSign': 'X',
    'GrpRightSmallOkSign': 'OK', 'ChRightSmallOkSign': 'OK', 'GrpRightSmallFaultSign': 'F',
    'GrpRightSmallWarningSign': 'W',
}
FIRST_COUNT_SIGN, LAST_COUNT_SIGN = 1523, 1558


def sign_label(key):
    if FIRST_COUNT_SIGN <= key.id <= LAST_COUNT_SIGN:
        count = (key.id - FIRST_COUNT_SIGN) % 9 + 1
        return '9+' if count == 9 else str(count)
    return SIGN_LETTERS.get(key.key, '')


class Members:
    """The archive's BMP members: one per distinct picture."""

    def __init__(self):
        self.by_content = {}
        self.files = collections.OrderedDict()

    def add(self, key, canvas):
        """The member of the picture, named after the first key that shows it."""
        data = canvas.to_bmp()
        digest = hashlib.sha1(data).hexdigest()
        if digest not in self.by_content:
            name = key.key + '.bmp'
            self.by_content[digest] = name
            self.files[name] = data
        return self.by_content[digest]


def unlit_kind(keys, disabled):
    """The face of an element that a background shows when the element is unlit."""
    kinds = [k.kind for k in keys]
    for wanted in (('button.dis', 'led.unlit') if disabled else ('button.up', 'led.unlit')):
        if wanted in kinds:
            return wanted
    return next((k for k in kinds if k.startswith('meter')), None)


def background(block, state, elements):
    """A block's background in one state: normal, sel (selected or focused), exp (expanded),
    expsel, dis (disabled)."""
    expanded = state in ('exp', 'expsel')
    height = block.expanded_height if expanded else block.height
    canvas = Canvas(block.width, height, faces.SURFACE)
    if block.title:
        canvas.rect(0, 0, block.width, layouts.TITLE_HEIGHT, faces.BAND)
        canvas.text(layouts.PAGE_MARGIN, 9, block.title, faces.TEXT)
    disabled = state == 'dis'
    ink = faces.MUTED if disabled else faces.TEXT
    for x, y, caption in block.captions:
        canvas.text(x, y, caption, ink)
    for user in sorted(block.fields):
        slot = block.slots[user]
        canvas.rect(slot.x, slot.y, slot.w, slot.h, faces.FIELD)
        canvas.frame(slot.x, slot.y, slot.w, slot.h, faces.LINE)
    for x, y, label in getattr(block, 'notes', ()):
        canvas.text(x, y, label, ink)
    for user in sorted(block.painted):
        slot = block.slots[user]
        kind = unlit_kind(elements.get(user, []), disabled)
        if kind is None:
            continue
        if kind.startswith('meter'):
            canvas.rect(slot.x, slot.y, slot.w, slot.h, faces.TRACK)
            continue
        label = block.labels.get(user, '')
        if kind.startswith('led'):
            canvas.text(slot.x + slot.w + 4, slot.y + 3, label, ink)
            label = ''
        canvas.blit(faces.face(kind, slot.w, slot.h, label, opaque_on=faces.SURFACE), slot.x, slot.y)
    if block.opaque and block.expanded_height != block.height:
        canvas.rect(0, block.height - 1, block.width, 1, faces.LINE if expanded else faces.SURFACE)
        canvas.rect(block.width - 1, 0, 1, height, faces.LINE)
        canvas.rect(4, 18, block.width - 8, 1, faces.LINE)
    if state in ('sel', 'expsel'):
        canvas.frame(0, 0, block.width, height, faces.ACCENT, thickness=2)
    return canvas


def descriptor_value(key, blocks, elements, members):
    kind = key.kind
    if kind == 'font':
        return '[FONTINFO] ' + FONTS[key.key]
    if kind in ('logo', 'filler'):
        return '[COORDINATES] 0, 0, 0, 0'
    block = blocks.get(layouts.block_of(key.user))
    if kind.startswith('background'):
        state = kind.partition('.')[2] or 'normal'
        name = members.add(key, background(block, state, elements))
        return '%s, 0, 0' % name
    slot = block.slots.get(key.user) if block else None
    if slot is None:
        w, h = faces.element_size(kind)
        slot = layouts.Slot(0, 0, w, h)
    if kind == 'text':
        return '[COORDINATES] %d, %d, %d, %d' % (slot.x + 2, slot.y + 1, slot.x + slot.w - 2, slot.y + slot.h - 1)
    if kind.startswith('stepper'):
        part = kind.partition('.')[2]
        dx, dy, w, h = faces.STEPPER_PARTS['text' if part == 'text' else part[:2]]
        slot = layouts.Slot(slot.x + dx, slot.y + dy, w, h)
    if kind.startswith('sign'):
        label = layouts_strips.sign_words(key) or sign_label(key)
    else:
        label = block.labels.get(key.user, '') if block else ''
    if kind.startswith('led'):
        label = ''
    opaque = faces.SURFACE if block and block.opaque else None
    name = members.add(key, faces.face(kind, slot.w, slot.h, label, opaque_on=opaque))
    return '%s, %d, %d' % (name, slot.x, slot.y)


def main(source, target):
    bitmaps, colours = read_keys(source)
    families = collections.OrderedDict()
    for key in bitmaps:
        families.setdefault(key.family, []).append(key)
    members = Members()
    lines = ['; %s: the default skin, generated by tools/skingen/gen_lightblue.py from ui/toolkit/SkinKeys.tsv.'
             % SKIN_NAME, '', '[Colors]']
    lines += ['%s = %d, %d, %d' % ((c.key,) + COLOURS[c.key]) for c in colours]
    lines += ['', '[Bitmaps]']
    for family, keys in families.items():
        blocks = layouts.layout(family, keys)
        elements = collections.defaultdict(list)
        for key in keys:
            elements[key.user].append(key)
        lines.append('; ' + family)
        for key in keys:
            lines.append('%s = %s' % (key.key, descriptor_value(key, blocks, elements, members)))
    descriptor = ('\r\n'.join(lines) + '\r\n').encode('ascii')

    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    temporary = target + '.tmp'
    with zipfile.ZipFile(temporary, 'w', zipfile.ZIP_DEFLATED) as archive:
        def write(name, data):
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data)
        write(SKIN_NAME + '.tsk', descriptor)
        for name, data in members.files.items():
            write(name, data)
    os.replace(temporary, target)


if __name__ == '__main__':
    main(*sys.argv[1:])
