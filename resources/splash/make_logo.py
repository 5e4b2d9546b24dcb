#!/usr/bin/env python3
"""Draws the splash logo (the letters ZAVO beside a printer printing a page) and writes it as
ZAVOLOGO_BMP.res: a 32-bit little-endian length followed by a 400 x 300, 4-bit, 16-colour,
uncompressed bitmap file of that length. Standard library only; run it again after a change
and commit both files."""

import os
import struct

WIDTH, HEIGHT = 400, 300

# The 16 colours of the palette, by name (the usual VGA set).
PALETTE = [
    ("black", 0x000000), ("maroon", 0x800000), ("green", 0x008000), ("olive", 0x808000),
    ("navy", 0x000080), ("purple", 0x800080), ("teal", 0x008080), ("silver", 0xC0C0C0),
    ("grey", 0x808080), ("red", 0xFF0000), ("lime", 0x00FF00), ("yellow", 0xFFFF00),
    ("blue", 0x0000FF), ("fuchsia", 0xFF00FF), ("aqua", 0x00FFFF), ("white", 0xFFFFFF),
]
C = {name: index for index, (name, _) in enumerate(PALETTE)}

# A 5 x 7 capital font for the few words under the name.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}


class Canvas:
    def __init__(self, background):
        self.pixels = [[background] * WIDTH for _ in range(HEIGHT)]

    def put(self, x, y, colour):
        if 0 <= x < WIDTH and 0 <= y < HEIGHT:
            self.pixels[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1)."""
        for y in range(max(0, y0), min(HEIGHT, y1)):
            row = self.pixels[y]
            for x in range(max(0, x0), min(WIDTH, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour, width=1):
        self.rect(x0, y0, x1, y0 + width, colour)
        self.rect(x0, y1 - width, x1, y1, colour)
        self.rect(x0, y0, x0 + width, y1, colour)
        self.rect(x1 - width, y0, x1, y1, colour)

    def polygon(self, points, colour):
        """Fills a polygon (even-odd rule), sampling pixel centres."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(HEIGHT, int(max(ys)) + 1)):
            cy = y + 0.5
            crossings = []
            for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    crossings.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            crossings.sort()
            for left, right in zip(crossings[::2], crossings[1::2]):
                for x in range(max(0, int(left + 0.5)), min(WIDTH, int(right + 0.5))):
                    self.pixels[y][x] = colour

    def stroke(self, x0, y0, x1, y1, width, colour):
        """A straight stroke of the given width between two points."""
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)

    def ring(self, cx, cy, rx, ry, thickness, colour):
        for y in range(int(cy - ry), int(cy + ry) + 1):
            for x in range(int(cx - rx), int(cx + rx) + 1):
                px, py = x + 0.5 - cx, y + 0.5 - cy
                outer = (px / rx) ** 2 + (py / ry) ** 2 <= 1
                inner = (px / (rx - thickness)) ** 2 + (py / (ry - thickness)) ** 2 <= 1
                if outer and not inner:
                    self.put(x, y, colour)

    def text(self, x, y, words, scale, colour):
        for ch in words:
            for row, bits in enumerate(FONT[ch]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        self.rect(x + col * scale, y + row * scale, x + (col + 1) * scale, y + (row + 1) * scale, colour)
            x += 6 * scale


def letters(canvas, x, y, height, colour):
    """The name ZAVO in thick strokes, each letter `height` high."""
    w, t = 66, 15  # letter width, stroke thickness
    gap = 16
    # Z
    canvas.rect(x, y, x + w, y + t, colour)
    canvas.rect(x, y + height - t, x + w, y + height, colour)
    canvas.polygon([(x + w - t - 6, y + t), (x + w, y + t), (x + t + 6, y + height - t), (x, y + height - t)], colour)
    x += w + gap
    # A
    canvas.polygon([(x + w / 2 - t / 2 - 2, y), (x + w / 2 + t / 2 + 2, y), (x + t, y + height), (x, y + height)], colour)
    canvas.polygon([(x + w / 2 - t / 2 - 2, y), (x + w / 2 + t / 2 + 2, y), (x + w, y + height), (x + w - t, y + height)], colour)
    canvas.rect(x + 14, y + height - 28, x + w - 14, y + height - 16, colour)
    x += w + gap
    # V
    canvas.polygon([(x, y), (x + t, y), (x + w / 2 + t / 2 + 2, y + height), (x + w / 2 - t / 2 - 2, y + height)], colour)
    canvas.polygon([(x + w - t, y), (x + w, y), (x + w / 2 + t / 2 + 2, y + height), (x + w / 2 - t / 2 - 2, y + height)], colour)
    x += w + gap
    # O
    canvas.ring(x + w / 2, y + height / 2, w / 2, height / 2, t, colour)


def printer(canvas, x, y):
    """A printer 150 wide with a page going in at the back and a printed page coming out."""
    # The blank page in the feeder at the back.
    canvas.rect(x + 30, y, x + 120, y + 50, C["white"])
    canvas.frame(x + 30, y, x + 120, y + 50, C["grey"])
    # The body: a light top, a darker front, a slot and a status light.
    canvas.rect(x, y + 40, x + 150, y + 70, C["silver"])
    canvas.rect(x, y + 70, x + 150, y + 115, C["grey"])
    canvas.frame(x, y + 40, x + 150, y + 115, C["black"], 2)
    canvas.rect(x + 20, y + 78, x + 130, y + 84, C["black"])
    canvas.rect(x + 125, y + 96, x + 137, y + 104, C["lime"])
    canvas.rect(x + 12, y + 98, x + 70, y + 102, C["silver"])
    # The printed page coming out of the slot, with lines of text and a blue heading.
    canvas.polygon([(x + 25, y + 84), (x + 125, y + 84), (x + 135, y + 160), (x + 15, y + 160)], C["white"])
    canvas.stroke(x + 25, y + 84, x + 15, y + 160, 1.5, C["grey"])
    canvas.stroke(x + 125, y + 84, x + 135, y + 160, 1.5, C["grey"])
    canvas.rect(x + 15, y + 159, x + 136, y + 161, C["grey"])
    canvas.rect(x + 32, y + 94, x + 80, y + 100, C["blue"])
    for i, length in enumerate((86, 70, 90, 60, 84, 76)):
        line_y = y + 108 + i * 8
        canvas.rect(x + 28 - i, line_y, x + 28 - i + length, line_y + 3, C["teal"] if i % 3 == 2 else C["black"])


def draw():
    canvas = Canvas(C["white"])
    canvas.frame(0, 0, WIDTH, HEIGHT, C["navy"], 4)
    canvas.frame(6, 6, WIDTH - 6, HEIGHT - 6, C["teal"], 1)
    # The name, with a shadow.
    letters(canvas, 42 + 4, 26 + 4, 72, C["navy"])
    letters(canvas, 42, 26, 72, C["blue"])
    canvas.rect(24, 114, WIDTH - 24, 118, C["teal"])
    canvas.rect(24, 118, WIDTH - 24, 120, C["aqua"])
    printer(canvas, 28, 128)
    for i, words in enumerate(("PRINTING", "SUPPORT", "TOOLS DEMO")):
        canvas.text(204 + 2, 150 + i * 34 + 2, words, 3, C["silver"])
        canvas.text(204, 150 + i * 34, words, 3, C["maroon"] if i < 2 else C["navy"])
    canvas.rect(204, 254, 374, 257, C["yellow"])
    canvas.rect(204, 257, 374, 259, C["olive"])
    return canvas


def bitmap_file(canvas):
    row_bytes = (WIDTH * 4 + 31) // 32 * 4
    palette = b"".join(struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) for _, rgb in PALETTE)
    offset = 14 + 40 + len(palette)
    image = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # rows are stored bottom-up
        row = canvas.pixels[y]
        packed = bytearray((row[x] << 4) | row[x + 1] for x in range(0, WIDTH, 2))
        image += packed + bytes(row_bytes - len(packed))
    size = offset + len(image)
    file_header = struct.pack("<2sIHHI", b"BM", size, 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 0, len(image), 2835, 2835, 16, 16)
    return file_header + info_header + palette + bytes(image)


def main():
    bmp = bitmap_file(draw())
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ZAVOLOGO_BMP.res")
    with open(out, "wb") as f:
        f.write(struct.pack("<I", len(bmp)) + bmp)
    print(f"{out}: {len(bmp)} bytes of bitmap")


if __name__ == "__main__":
    main()
