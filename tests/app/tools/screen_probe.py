"""Reads the whole-program test's screenshots of the main window the way a user looks at them: which
main view shows, whether the group overview's channel strips are live, whether a button is lit.

    screen_probe.py view SHOT [VIEW] prints the main view shown (or "unknown"); exit 0 when it is VIEW
    screen_probe.py live SHOT        exit 0 when a channel strip of the group overview lights OK
    screen_probe.py lit SHOT X Y     exit 0 when the pixel shows a lit (blue) button
    screen_probe.py rows SHOT        exit 0 when the device list's first row shows a device
    screen_probe.py tab SHOT X       exit 0 when the details' tab at X is the one shown
    screen_probe.py renaming SHOT X Y  exit 0 when the tree's row at Y shows its rename box at X

SHOT is a PNG of the main window (8-bit RGB or RGBA, as volmara_xshot saves it); the places
are the LightBlue skin's, in the test's window of 900x700 with the configuration tree beside the
view. Python's standard library only; a picture is decoded only down to the lowest row a check
reads, as the test reads many pictures and decoding is slow in pure Python.
"""
import struct
import sys
import zlib


def decode_png(path, last_row):
    """Rows 0 to last_row of RGB(A) bytes of a non-interlaced 8-bit PNG, and the bytes per pixel."""
    data = open(path, "rb").read()
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body[:13])
            if depth != 8 or interlace or colour not in (2, 6):
                raise ValueError(f"{path}: not an 8-bit RGB picture")
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    stride = width * channels
    raw = zlib.decompressobj().decompress(idat, (min(height, last_row + 1)) * (stride + 1))
    rows, previous = [], bytearray(stride)
    for y in range(min(height, last_row + 1)):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + (left + previous[i]) // 2) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line
    return rows, channels


class Shot:
    def __init__(self, path, last_row):
        self.rows, self.channels = decode_png(path, last_row)

    def pixel(self, x, y):
        if y >= len(self.rows) or x * self.channels >= len(self.rows[y]):
            return None
        return tuple(self.rows[y][x * self.channels:x * self.channels + 3])

    def near(self, x, y, colour, tolerance=6):
        shown = self.pixel(x, y)
        return shown is not None and all(abs(a - b) <= tolerance for a, b in zip(shown, colour))


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


# What tells the main views apart, whatever the size of the show. Mostly seen in the column right
# of every list's columns (x 800): the device list's column-group band over its header row, the
# channel list's header row alone, the power view's caption over the group list's header, the
# details' header box above the tabs. The overview is seen in its left column (x 200), where the
# first buttons of its group pane stand: right of it, a large show's group strips fill the window.
# A view missing leaves the tree's dock over the whole window: none of these.
VIEWS = {
    "device list": [(800, 66, "9db3c8"), (800, 85, "efefef"), (800, 150, "ffffff")],
    "channel list": [(800, 60, "efefef"), (800, 63, "efefef"), (800, 65, "efefef"), (800, 69, "efefef"),
                     (800, 85, "ffffff")],
    "power view": [(800, 58, "e6eef6"), (800, 66, "e6eef6"), (800, 85, "efefef"), (200, 58, "e6eef6")],
    "group overview": [(200, 58, "eaf1f8"), (200, 78, "9db3c8"), (200, 82, "ffffff"), (200, 98, "9db3c8")],
    "details": [(800, 58, "1f2d3d"), (800, 66, "d6e2ef"), (800, 89, "1f2d3d"), (800, 93, "eaf1f8")],
}


def view_of(shot):
    for name, probes in VIEWS.items():
        if all(shot.near(x, y, rgb(colour)) for x, y, colour in probes):
            return name
    return "unknown"


# The OK lights of the channel strips seen in the overview's lower pane: the first strip's at
# (275, 456), the next ones 76 pixels apart. Unlit they are grey-blue, lit green.
OK_LIGHTS = [(275 + 76 * strip, 456) for strip in range(8)]


def lit_green(colour):
    return colour is not None and colour[1] > colour[0] + 40 and colour[1] > colour[2] + 20


# The device list's first row: its device's (blue) power picture left of the name. An empty list
# shows only its white and light stripes there.
FIRST_ROW_PICTURE = [(x, y) for x in range(190, 206) for y in range(96, 111)]


def lit_blue(colour):
    return colour is not None and colour[2] > colour[0] + 60


# The details' tabs: the one shown reaches up to the top of their strip (y 96), where the others
# leave the strip's background.
TAB_TOP = 96
TAB_FACE = "d6e2ef"


# The tree's rename box over a row: a dark frame 8 pixels above the row's middle and 9 below,
# white inside right of the name, where the row shows the selection's blue before.
RENAME_FRAME_ABOVE, RENAME_FRAME_BELOW = 8, 9


def renaming(shot, x, y):
    frame = [shot.pixel(x, y - RENAME_FRAME_ABOVE), shot.pixel(x, y + RENAME_FRAME_BELOW)]
    dark = all(colour is not None and max(colour) < 0x50 for colour in frame)
    return dark and shot.near(x, y, (255, 255, 255))


def shows_view(shot, *view):
    """Prints the view shown; true when it is the one asked for, if any."""
    seen = view_of(shot)
    print(seen)
    return not view or seen == view[0]


# Each check: the lowest row it reads (None: the row of its Y argument), and the check on the
# picture decoded that far.
CHECKS = {
    "view": (max(y for probes in VIEWS.values() for _, y, _ in probes), shows_view),
    "live": (max(y for _, y in OK_LIGHTS), lambda shot: any(lit_green(shot.pixel(x, y)) for x, y in OK_LIGHTS)),
    "lit": (None, lambda shot, x, y: lit_blue(shot.pixel(int(x), int(y)))),
    "rows": (max(y for _, y in FIRST_ROW_PICTURE),
             lambda shot: any(lit_blue(shot.pixel(x, y)) for x, y in FIRST_ROW_PICTURE)),
    "tab": (TAB_TOP, lambda shot, x: shot.near(int(x), TAB_TOP, rgb(TAB_FACE))),
    "renaming": (None, lambda shot, x, y: renaming(shot, int(x), int(y))),
}


def main(argv):
    command, path, arguments = argv[1], argv[2], argv[3:]
    if command not in CHECKS:
        print(f"unknown command: {command}", file=sys.stderr)
        return 2
    last_row, check = CHECKS[command]
    shot = Shot(path, last_row if last_row is not None else int(arguments[1]) + RENAME_FRAME_BELOW)
    return 0 if check(shot, *arguments) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
