"""LightBlue's layout of the device and bridge detail pages: the device information page
(MatchDevP1), the channel page (Channel), the bridge information page (SubnetP21) and the bridge
control page (SubnetP21Control).

Each page is a title band with the Back button at its right end, then captioned rows: a caption
at the left, the configured value in the first column, the physical (or connected) value in the
second. Values sit in white fields; the captions are painted into the page's background.
"""
import layouts

# layouts imports this module while it is being set up: its names are looked up at call time.
MARGIN, TITLE = 10, 24  # layouts.PAGE_MARGIN and layouts.TITLE_HEIGHT
ROW, FIELD_H = 22, 14
BACK_W, BACK_H, BACK_Y = 44, 16, 4  # the Back button at the right end of the title band


def _back(block, user):
    block.slots[user] = layouts.Slot(block.width - BACK_W - 6, BACK_Y, BACK_W, BACK_H)
    block.labels[user] = 'BACK'


def _field(block, user, x, y, w):
    block.slots[user] = layouts.Slot(x, y, w, FIELD_H)
    block.fields.add(user)


def _comparison_page(name, title, rows, width=470, caption_w=120, column_w=160, headers=('CONFIGURED', 'PHYSICAL')):
    """Rows of (caption, configured item, physical item); an item of None leaves its cell empty."""
    b = layouts.Block(width, 0, title=title)
    _back(b, name + '#1')
    first, second = MARGIN + caption_w, MARGIN + caption_w + column_w + 12
    y = TITLE + MARGIN
    b.captions += [(first, y, headers[0]), (second, y, headers[1])]
    y += 14
    for caption, configured, physical in rows:
        b.captions.append((MARGIN, y + 4, caption))
        for item, x in ((configured, first), (physical, second)):
            if item is not None:
                _field(b, '%s#%s' % (name, item), x, y, column_w)
        y += ROW
    b.height = b.expanded_height = y + MARGIN
    return b


def match_device(keys):
    name = 'MatchDevP1'
    page = _comparison_page(name, 'DEVICE INFORMATION', [
        ('DEVICE NAME', 2, None), ('MODEL', 3, 4), ('SOFTWARE', 5, 7), ('SERIAL NUMBER', 8, 9),
        ('SUBNET', 10, 11), ('DEVICE NUMBER', 12, 13)])
    # The physical software text is never filled: it shares the version's place, unseen.
    page.slots[name + '#6'] = page.slots[name + '#7']
    return {name: page}


def bridge_info(keys):
    name = 'SubnetP21'
    rows = [('NAME', 'ConfName', None), ('SUBNET', 'ConfSubnetID', 'PhysSubnetID'), ('DHCP', 'ConfDHCP', 'PhysDHCP'),
            ('IP ADDRESS', 'ConfIPAddr', 'PhysIPAddr'), ('MODEL', 'ConfModel', 'PhysModel'),
            ('SERIAL NUMBER', 'ConfSerialNr', 'PhysSerialNr'), ('SOFTWARE', 'ConfSWVer', 'PhysSWVer'),
            ('DEVICES', 'ConfDevices', 'PhysDevices'), ('SECURE LINK', None, 'PhysSecConn')]
    return {name: _comparison_page(name, 'BRIDGE INFORMATION', rows, headers=('CONFIGURED', 'CONNECTED'))}


def bridge_control(keys):
    name = 'SubnetP21Control'
    u = lambda item: name + '#' + item  # noqa: E731
    b = layouts.Block(660, 0, title='BRIDGE CONTROL')
    _back(b, u('back'))
    y = TITLE + MARGIN
    b.captions.append((MARGIN, y + 5, 'SUBNET POWER'))
    for n, (item, label) in enumerate((('PwrOff', 'ALL OFF'), ('PwrOn', 'ALL ON'))):
        b.slots[u(item)] = layouts.Slot(MARGIN + 110 + n * 70, y, 62, 18)
        b.labels[u(item)] = label
    _field(b, u('SubnetPwr'), MARGIN + 260, y + 2, 90)
    y += 28
    for n, (item, caption) in enumerate((('FrontLock', 'FRONT PANEL LOCK'), ('EthCtrlLock', 'ETHERNET LOCK'))):
        x = MARGIN + n * 250
        b.captions.append((x, y + 4, caption))
        b.slots[u(item)] = layouts.Slot(x + 110, y, 60, 14)
    y += ROW + 6
    rows = [('CONFIGURED DEVICES', 'TotNbrConfDev'), ('FOUND DEVICES', 'TotNbrPhysDev'), ('DEVICES ON OUT', 'DevOnOut'),
            ('DEVICES ON IN', 'DevOnIn'), ('VERIFY CLOSED LOOP', 'VerifyClosedLoop'), ('LOOP CLOSED', 'ClosedLoop'),
            ('LINE CURRENT', 'QuillnetCurr'), ('LINE COMMUNICATION', 'QuillnetComm')]
    for n, (caption, item) in enumerate(rows):
        x = MARGIN + (n % 2) * 320
        b.captions.append((x, y + 4, caption))
        _field(b, u(item), x + 130, y, 150)
        if n % 2:
            y += ROW
    y += 8
    state_x, first_x, second_x = MARGIN + 60, MARGIN + 140, MARGIN + 400
    b.captions += [(state_x, y, 'STATE'), (first_x, y, 'ACTION ON CLOSING / RISING'),
                   (second_x, y, 'ACTION ON OPENING / FALLING')]
    y += 14
    for gpi, (first, second) in ((1, ('LowToHigh', 'HighToLow')), (2, ('OpenToClosed', 'ClosedToOpen')),
                                 (3, ('OpenToClosed', 'ClosedToOpen'))):
        b.captions.append((MARGIN, y + 4, 'GPI %d' % gpi))
        _field(b, u('GPI%dState' % gpi), state_x, y, 70)
        _field(b, u('GPI%d%s' % (gpi, first)), first_x, y, 250)
        _field(b, u('GPI%d%s' % (gpi, second)), second_x, y, 240)
        y += ROW
    b.height = b.expanded_height = y + MARGIN
    return {name: b}


def channel(keys):
    name = 'Channel'
    u = lambda item: '%s#%d' % (name, item)  # noqa: E731
    b = layouts.Block(420, 0, title='CHANNEL')
    _back(b, u(1))
    y = TITLE + MARGIN
    for n, (item, caption) in enumerate(((2, 'DEVICE'), (3, 'CHANNEL'))):
        b.captions.append((MARGIN, y + n * 20 + 4, caption))
        _field(b, u(item), MARGIN + 60, y + n * 20, 200)
    top = y + 48
    # The output meter under its clip LED, and the temperature meter; their tracks are painted.
    b.slots[u(18)] = layouts.Slot(MARGIN + 10, top, 12, 12)
    for item, x, caption in ((19, MARGIN + 10, 'OUT'), (20, MARGIN + 40, 'TEMP')):
        b.slots[u(item)] = layouts.Slot(x, top + 18, 12, 160)
        b.painted.add(u(item))
        b.captions.append((x - 4, top + 184, caption))
    # Status LEDs with their captions beside them.
    for n, (item, label) in enumerate(((21, 'FAULT'), (22, 'WARNING'), (23, 'CURRENT'), (24, 'POWER'))):
        b.slots[u(item)] = layouts.Slot(MARGIN + 80, top + 18 + n * 22, 12, 12)
        b.labels[u(item)] = label
        b.painted.add(u(item))
    for n, (item, label) in enumerate(((25, 'SOLO'), (26, 'MUTE'))):
        b.slots[u(item)] = layouts.Slot(MARGIN + 80 + n * 52, top + 120, 46, 18)
        b.labels[u(item)] = label
    # The lists of faults and warnings, opened and closed by their buttons.
    lists_x = MARGIN + 190
    for n, (item, label) in enumerate(((4, 'F/W'), (5, 'FAULTS'), (6, 'WARNINGS'))):
        b.slots[u(item)] = layouts.Slot(lists_x + n * 68, top, 62, 16)
        b.labels[u(item)] = label
    frame_h = 8 + 4 * FIELD_H
    for frame, first_line, y in ((7, 8, top + 22), (12, 13, top + 22 + frame_h + 6)):
        b.slots[u(frame)] = layouts.Slot(lists_x, y, 200, frame_h)
        for line in range(4):
            b.slots[u(first_line + line)] = layouts.Slot(lists_x + 4, y + 5 + line * FIELD_H, 192, FIELD_H)
    b.slots[u(17)] = layouts.Slot(lists_x, top + 22 + frame_h, 200, 6)
    b.height = b.expanded_height = top + 200
    return {name: b}


RULES = {
    'MatchDevP1': match_device,
    'Channel': channel,
    'SubnetP21': bridge_info,
    'SubnetP21Control': bridge_control,
}
