"""Plots a soak run's CSV (seconds, rss_kb, cpu_percent, commands) as a PNG of two panels,
resident memory and CPU share over time, with the standard library only: the pixels are drawn
here and the PNG is written with zlib.

    python3 plot.py soak.csv soak.png
"""

import csv
import struct
import sys
import zlib

WIDTH, PANEL, MARGIN = 800, 260, 50
HEIGHT = 2 * PANEL + 3 * MARGIN // 2
WHITE, BLACK, GREY = (255, 255, 255), (0, 0, 0), (200, 200, 200)
BLUE, RED = (30, 80, 200), (200, 40, 30)

# A 3x5 font for the labels: each glyph five rows of three bits.
FONT = {
    "0": (7, 5, 5, 5, 7), "1": (2, 6, 2, 2, 7), "2": (7, 1, 7, 4, 7), "3": (7, 1, 7, 1, 7),
    "4": (5, 5, 7, 1, 1), "5": (7, 4, 7, 1, 7), "6": (7, 4, 7, 5, 7), "7": (7, 1, 1, 1, 1),
    "8": (7, 5, 7, 5, 7), "9": (7, 5, 7, 1, 7), ".": (0, 0, 0, 0, 2), " ": (0, 0, 0, 0, 0),
    "%": (5, 1, 2, 4, 5), "K": (5, 5, 6, 5, 5), "B": (6, 5, 6, 5, 6), "s": (0, 3, 6, 3, 6),
    "C": (7, 4, 4, 4, 7), "P": (7, 5, 7, 4, 4), "U": (5, 5, 5, 5, 7), "R": (7, 5, 6, 5, 5),
    "S": (7, 4, 7, 1, 7), "-": (0, 0, 7, 0, 0),
}
SCALE = 2


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [bytearray(WHITE * width) for _ in range(height)]

    def dot(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][3 * x:3 * x + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, colour):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.dot(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), colour)

    def text(self, x, y, text, colour=BLACK):
        for glyph in text:
            for row, bits in enumerate(FONT.get(glyph, FONT[" "])):
                for col in range(3):
                    if bits & (4 >> col):
                        for dy in range(SCALE):
                            for dx in range(SCALE):
                                self.dot(x + col * SCALE + dx, y + row * SCALE + dy, colour)
            x += 4 * SCALE

    def png(self):
        raw = b"".join(b"\0" + bytes(row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def panel(canvas, top, xs, ys, colour, name, unit):
    left, right, bottom = MARGIN + 20, WIDTH - MARGIN // 2, top + PANEL
    low, high = min(ys), max(ys)
    if high == low:
        low, high = low - 1, high + 1
    t_end = max(xs[-1], 1)
    for x0, y0, x1, y1 in ((left, top, left, bottom), (left, bottom, right, bottom)):
        canvas.line(x0, y0, x1, y1, BLACK)
    for fraction in (0.25, 0.5, 0.75):
        y = round(bottom - fraction * (bottom - top))
        canvas.line(left + 1, y, right, y, GREY)
    canvas.text(4, top, "%.0f" % high if high >= 100 else "%.1f" % high)
    canvas.text(4, bottom - 10, "%.0f" % low if low >= 100 else "%.1f" % low)
    canvas.text(left + 8, top - 14, name + " " + unit, colour)
    canvas.text(right - 60, bottom + 6, "%.0f s" % t_end)
    points = [(left + (x / t_end) * (right - left), bottom - (y - low) / (high - low) * (bottom - top))
              for x, y in zip(xs, ys)]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        canvas.line(round(x0), round(y0), round(x1), round(y1), colour)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: plot.py SOAK.csv OUT.png\n")
        return 2
    with open(argv[1], newline="") as source:
        rows = list(csv.DictReader(source))
    if len(rows) < 2:
        sys.stderr.write("plot.py: fewer than two samples in %s\n" % argv[1])
        return 1
    seconds = [float(r["seconds"]) for r in rows]
    canvas = Canvas(WIDTH, HEIGHT)
    panel(canvas, MARGIN // 2, seconds, [float(r["rss_kb"]) for r in rows], BLUE, "RSS", "KB")
    panel(canvas, PANEL + MARGIN, seconds, [float(r["cpu_percent"]) for r in rows], RED, "CPU", "%")
    with open(argv[2], "wb") as out:
        out.write(canvas.png())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
