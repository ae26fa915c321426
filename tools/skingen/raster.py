"""A small raster for the skin generator: flat fills, frames, discs, triangles, a 5x7 pixel
font, and 24-bit bottom-up Windows BMP output."""
import struct

MAGENTA = (255, 0, 255)  # the skins' colour key: pixels of this colour are not drawn

GLYPHS = {
    '0': ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
    '1': ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
    '2': ['01110', '10001', '00001', '00010', '00100', '01000', '11111'],
    '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
    '4': ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
    '5': ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
    '6': ['00110', '01000', '10000', '11110', '10001', '10001', '01110'],
    '7': ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
    '8': ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
    '9': ['01110', '10001', '10001', '01111', '00001', '00010', '01100'],
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'B': ['11110', '10001', '10001', '11110', '10001', '10001', '11110'],
    'C': ['01110', '10001', '10000', '10000', '10000', '10001', '01110'],
    'D': ['11100', '10010', '10001', '10001', '10001', '10010', '11100'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'F': ['11111', '10000', '10000', '11110', '10000', '10000', '10000'],
    'G': ['01110', '10001', '10000', '10111', '10001', '10001', '01111'],
    'H': ['10001', '10001', '10001', '11111', '10001', '10001', '10001'],
    'I': ['01110', '00100', '00100', '00100', '00100', '00100', '01110'],
    'J': ['00111', '00010', '00010', '00010', '00010', '10010', '01100'],
    'K': ['10001', '10010', '10100', '11000', '10100', '10010', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10101', '10001', '10001', '10001'],
    'N': ['10001', '10001', '11001', '10101', '10011', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'P': ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'V': ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    'W': ['10001', '10001', '10001', '10101', '10101', '10101', '01010'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    'Z': ['11111', '00001', '00010', '00100', '01000', '10000', '11111'],
    '+': ['00000', '00100', '00100', '11111', '00100', '00100', '00000'],
    '-': ['00000', '00000', '00000', '11111', '00000', '00000', '00000'],
    '/': ['00001', '00010', '00010', '00100', '01000', '01000', '10000'],
    '!': ['00100', '00100', '00100', '00100', '00100', '00000', '00100'],
    '.': ['00000', '00000', '00000', '00000', '00000', '00000', '00100'],
    ' ': ['00000'] * 7,
}
GLYPH_WIDTH, GLYPH_HEIGHT, GLYPH_ADVANCE = 5, 7, 6


def text_width(text):
    return len(text) * GLYPH_ADVANCE - 1 if text else 0


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = bytearray(bytes(colour) * (width * height))

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            at = (y * self.width + x) * 3
            self.pixels[at:at + 3] = bytes(colour)

    def rect(self, x, y, w, h, colour):
        x0, y0, x1, y1 = max(x, 0), max(y, 0), min(x + w, self.width), min(y + h, self.height)
        if x1 <= x0:
            return
        run = bytes(colour) * (x1 - x0)
        for row in range(y0, y1):
            at = (row * self.width + x0) * 3
            self.pixels[at:at + len(run)] = run

    def frame(self, x, y, w, h, colour, thickness=1):
        self.rect(x, y, w, thickness, colour)
        self.rect(x, y + h - thickness, w, thickness, colour)
        self.rect(x, y, thickness, h, colour)
        self.rect(x + w - thickness, y, thickness, h, colour)

    def disc(self, cx, cy, r, colour):
        """A filled circle centred on the pixel grid point (cx, cy) (half-pixel centres)."""
        for y in range(int(cy - r), int(cy + r) + 1):
            for x in range(int(cx - r), int(cx + r) + 1):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, colour)

    def triangle(self, x, y, w, h, colour, up):
        """An isosceles triangle filling the box, apex up or down."""
        for row in range(h):
            half = (row + 1) * w / (2 * h) if up else (h - row) * w / (2 * h)
            left = int(round(x + w / 2 - half))
            right = int(round(x + w / 2 + half))
            self.rect(left, y + row, max(right - left, 1), 1, colour)

    def text(self, x, y, text, colour):
        for n, ch in enumerate(text.upper()):
            glyph = GLYPHS.get(ch, GLYPHS[' '])
            for row, bits in enumerate(glyph):
                for column, bit in enumerate(bits):
                    if bit == '1':
                        self.put(x + n * GLYPH_ADVANCE + column, y + row, colour)

    def centred_text(self, x, y, w, h, text, colour):
        self.text(x + (w - text_width(text)) // 2, y + (h - GLYPH_HEIGHT + 1) // 2, text, colour)

    def blit(self, other, x, y, key=None):
        """Copies other onto this canvas at (x, y); pixels of the key colour are left out."""
        keyed = bytes(key) if key else None
        for row in range(other.height):
            ty = y + row
            if not 0 <= ty < self.height:
                continue
            for column in range(other.width):
                tx = x + column
                if not 0 <= tx < self.width:
                    continue
                at = (row * other.width + column) * 3
                pixel = other.pixels[at:at + 3]
                if keyed is None or pixel != keyed:
                    target = (ty * self.width + tx) * 3
                    self.pixels[target:target + 3] = pixel

    def to_bmp(self):
        """24-bit uncompressed, bottom-up rows."""
        stride = (self.width * 3 + 3) & ~3
        padding = bytes(stride - self.width * 3)
        rows = []
        for row in range(self.height - 1, -1, -1):
            line = self.pixels[row * self.width * 3:(row + 1) * self.width * 3]
            # Windows stores blue, green, red.
            swapped = bytearray(line)
            swapped[0::3], swapped[2::3] = line[2::3], line[0::3]
            rows.append(bytes(swapped) + padding)
        data = b''.join(rows)
        header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 14 + 40)
        info = struct.pack('<IiiHHIIiiII', 40, self.width, self.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        return header + info + data
