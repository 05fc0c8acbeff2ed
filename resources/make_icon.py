#!/usr/bin/env python3
"""Draws the program's icon, search_text_icon.ico: a text page under a green magnifier.

Standard library only. Each size is drawn with 4x4 supersampling and stored as a 32-bit
BGRA bitmap with its mask, the form every ICO reader understands.
"""
import math
import struct
import sys

SIZES = (16, 24, 32, 48, 64, 128)
SUPERSAMPLE = 4

PAGE = (255, 255, 255)
PAGE_EDGE = (46, 74, 52)        # the program's text colour
LINE = (120, 144, 125)
LINE_HIT = (165, 214, 167)      # the accent colour, a highlighted line
RIM = (46, 125, 50)
GLASS = (232, 245, 233)
HANDLE = (46, 74, 52)


def inside_rounded_rect(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1


def distance_to_segment(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def colour_at(x, y):
    """The colour (r, g, b, a) of the point (x, y) of the unit square, y downwards."""
    # Magnifier: the glass and its rim, then the handle, drawn over the page.
    gx, gy, gr = 0.60, 0.58, 0.22
    d = math.hypot(x - gx, y - gy)
    if d <= gr:
        return GLASS + (235,) if d <= gr - 0.055 else RIM + (255,)
    if distance_to_segment(x, y, gx + 0.16, gy + 0.16, 0.93, 0.93) <= 0.06:
        return HANDLE + (255,)
    # The page with a folded corner.
    x0, y0, x1, y1 = 0.12, 0.05, 0.72, 0.92
    fold = 0.16
    if inside_rounded_rect(x, y, x0, y0, x1, y1, 0.03) and not (x > x1 - fold and y < y0 + fold and
                                                                (x - (x1 - fold)) > (y - y0)):
        edge = 0.035
        if x < x0 + edge or x > x1 - edge or y < y0 + edge or y > y1 - edge:
            return PAGE_EDGE + (255,)
        if x > x1 - fold - edge and y < y0 + fold + edge and abs((x - (x1 - fold)) - (y - y0)) < edge:
            return PAGE_EDGE + (255,)
        for i, top in enumerate((0.26, 0.38, 0.50, 0.62, 0.74)):
            right = 0.60 if i % 2 == 0 else 0.50
            if top <= y <= top + 0.05 and x0 + 0.09 <= x <= right:
                return (LINE_HIT if i == 2 else LINE) + (255,)
        return PAGE + (255,)
    return (0, 0, 0, 0)


def render(size):
    pixels = []
    n = SUPERSAMPLE
    for row in range(size):
        for col in range(size):
            r = g = b = a = 0
            for sy in range(n):
                for sx in range(n):
                    cr, cg, cb, ca = colour_at((col + (sx + 0.5) / n) / size, (row + (sy + 0.5) / n) / size)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a:
                pixels.append((round(r / a), round(g / a), round(b / a), round(a / (n * n))))
            else:
                pixels.append((0, 0, 0, 0))
    return pixels


def dib(size, pixels):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for row in reversed(range(size)):
        for col in range(size):
            r, g, b, a = pixels[row * size + col]
            rows += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(range(size)):
        bits = bytearray(mask_stride)
        for col in range(size):
            if pixels[row * size + col][3] == 0:
                bits[col // 8] |= 0x80 >> (col % 8)
        mask += bits
    return header + bytes(rows) + bytes(mask)


def main(path):
    images = [dib(size, render(size)) for size in SIZES]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'search_text_icon.ico')
