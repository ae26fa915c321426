"""LightBlue's meter strips: the channel and group strips, the headers at the left of their
panes, and the signs of an expanded strip.

A strip is 76 pixels wide: the label on top, solo and mute side by side, the status LEDs with
their names down the left and the level meter down the right, the expand buttons and the
details button at the bottom. Strip items are copied opaque, so the unlit buttons and LEDs are
painted into the backgrounds and every face is drawn on the strip's surface. An expanded strip
grows a column of signs below, one sign to a line, each a word and a count that says what is
wrong without a legend: "3 FAULTS", "TEMP", "OFFLINE".
"""
import layouts

Block, Slot = layouts.Block, layouts.Slot

STRIP_WIDTH, STRIP_HEIGHT, STRIP_EXPANDED = 76, 330, 470
LED_ROWS = (48, 66, 84, 102)
# The sign column of an expanded strip: below the collapsed part, the strip's width less a margin.
SIGN_SLOT = Slot(4, STRIP_HEIGHT + 6, STRIP_WIDTH - 8, 14)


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
    for user in ('14', '15', '23', 'signs'):
        b.slots[block + '#' + user] = SIGN_SLOT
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


def sign_column():
    """The signs stand in the strips' sign column, drawn on the strip's surface."""
    return {**channel_strip(), **group_strip()}


# ---- the words on the signs ----------------------------------------------------------------------

FIRST_COUNT_SIGN = 1523
# The four rows of count signs (nine each: 1 to 8 and "9+"), as "<count> <word>".
COUNT_WORDS = (('FAULT', 'FAULTS'), ('MISMATCH', 'MISMATCH'), ('WARNING', 'WARNINGS'), ('SW DIFF', 'SW DIFF'))
SIGN_WORDS = {
    'GroupFaultsSign': 'FAULTS', 'GroupWarningsSign': 'WARNINGS', 'GroupCOMFaultsSign': 'COMM FAULT',
    'GroupSoubnetILimFaultSign': 'CURR LIMIT', 'GroupClosedLoopWarningSign': 'LOOP OPEN',
    'GroupMatchFaultsSign': 'MISMATCH', 'GroupMatchWarningsSign': 'SW DIFF',
    'PwrOffFaultSign': 'POWER OFF', 'ProtectFaultSign': 'PROTECT', 'TempFaultSign': 'TEMP',
    'OutCurrFaultSign': 'OUT CURR', 'CommFaultSign': 'COMM', 'MatchFaultSign': 'MISMATCH',
    'ChannelWarningsSign': 'WARNING', 'OfflineWarningSign': 'OFFLINE', 'TempWarningSign': 'TEMP',
    'HighZWarningSign': 'HIGH Z', 'LowZWarningSign': 'LOW Z', 'ClipWarningSign': 'LIMITER',
    'PowerWarningSign': 'POWER', 'MatchWarningSign': 'SW DIFF', 'FanWarningSign': 'FAN',
    'ProtectWarningSign': 'AVG LIMIT', 'GrpRightSmallOkSign': 'OK', 'ChRightSmallOkSign': 'OK',
    'GrpRightSmallFaultSign': 'FAULT', 'GrpRightSmallWarningSign': 'WARNING',
}


def sign_words(key):
    """The text on a strip sign; None for a key that is no strip sign."""
    if key.user.split('#')[0] not in ('ChStrip', 'GrpStrip'):
        return None
    offset = key.id - FIRST_COUNT_SIGN
    if 0 <= offset < 4 * 9:
        row, count = divmod(offset, 9)
        singular, plural = COUNT_WORDS[row]
        return ('9+' if count == 8 else str(count + 1)) + ' ' + (singular if count == 0 else plural)
    return SIGN_WORDS.get(key.key)
