#!/usr/bin/env python3
"""Draws the program's icon: a text page under a green magnifier.

    make_icon.py [FILE.ico]             the window's icon, search_text_icon.ico (kept in the repository)
    make_icon.py --hicolor DIR NAME     the desktop's icons: DIR/SIZExSIZE/apps/NAME.png for the
                                        hicolor theme's sizes and DIR/scalable/apps/NAME.svg

Standard library only. The shapes are given once, below, in the unit square; each bitmap size is
drawn from them with 4x4 supersampling (stored in the ICO as a 32-bit BGRA bitmap with its mask,
the form every ICO reader understands, or as an RGBA PNG), and the SVG draws the same shapes.
"""
import math
import os
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128)
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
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


# The shapes, in the unit square with y downwards.
GLASS_X, GLASS_Y, GLASS_R = 0.60, 0.58, 0.22  # the magnifier's outer circle
RIM_WIDTH = 0.055
GLASS_ALPHA = 235
HANDLE_FROM = (GLASS_X + 0.16, GLASS_Y + 0.16)
HANDLE_TO = (0.93, 0.93)
HANDLE_HALF_WIDTH = 0.06
PAGE_X0, PAGE_Y0, PAGE_X1, PAGE_Y1 = 0.12, 0.05, 0.72, 0.92
PAGE_CORNER = 0.03
FOLD = 0.16  # the folded corner's side, at the top right
EDGE = 0.035  # the page's outline
LINE_TOPS = (0.26, 0.38, 0.50, 0.62, 0.74)
LINE_HEIGHT = 0.05
LINE_LEFT = PAGE_X0 + 0.09
HIT_LINE = 2  # the highlighted one


def line_right(i):
    return 0.60 if i % 2 == 0 else 0.50


def colour_at(x, y):
    """The colour (r, g, b, a) of the point (x, y) of the unit square, y downwards."""
    # Magnifier: the glass and its rim, then the handle, drawn over the page.
    gx, gy, gr = GLASS_X, GLASS_Y, GLASS_R
    d = math.hypot(x - gx, y - gy)
    if d <= gr:
        return GLASS + (GLASS_ALPHA,) if d <= gr - RIM_WIDTH else RIM + (255,)
    if distance_to_segment(x, y, *HANDLE_FROM, *HANDLE_TO) <= HANDLE_HALF_WIDTH:
        return HANDLE + (255,)
    # The page with a folded corner.
    x0, y0, x1, y1 = PAGE_X0, PAGE_Y0, PAGE_X1, PAGE_Y1
    fold = FOLD
    if inside_rounded_rect(x, y, x0, y0, x1, y1, PAGE_CORNER) and not (x > x1 - fold and y < y0 + fold and
                                                                        (x - (x1 - fold)) > (y - y0)):
        edge = EDGE
        if x < x0 + edge or x > x1 - edge or y < y0 + edge or y > y1 - edge:
            return PAGE_EDGE + (255,)
        if x > x1 - fold - edge and y < y0 + fold + edge and abs((x - (x1 - fold)) - (y - y0)) < edge:
            return PAGE_EDGE + (255,)
        for i, top in enumerate(LINE_TOPS):
            if top <= y <= top + LINE_HEIGHT and LINE_LEFT <= x <= line_right(i):
                return (LINE_HIT if i == HIT_LINE else LINE) + (255,)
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


def png(size, pixels):
    """An RGBA PNG of the rendered pixels."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    rows = bytearray()
    for row in range(size):
        rows.append(0)  # no filter
        for r, g, b, a in pixels[row * size:(row + 1) * size]:
            rows += bytes((r, g, b, a))
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(bytes(rows), 9)) +
            chunk(b'IEND', b''))


def svg():
    """The same shapes as an SVG of 256 by 256 units. The page and the handle stay out of the
    glass, as in the bitmaps, where the glass is not drawn over the page but instead of it."""
    u = 256
    def n(v):
        return ('%.3f' % (v * u)).rstrip('0').rstrip('.')
    def hexc(colour):
        return '#%02x%02x%02x' % colour
    x0, y0, x1, y1, c = PAGE_X0, PAGE_Y0, PAGE_X1, PAGE_Y1, PAGE_CORNER
    page = (f'M{n(x0 + c)},{n(y0)} H{n(x1 - FOLD)} L{n(x1)},{n(y0 + FOLD)} V{n(y1 - c)} '
            f'Q{n(x1)},{n(y1)} {n(x1 - c)},{n(y1)} H{n(x0 + c)} Q{n(x0)},{n(y1)} {n(x0)},{n(y1 - c)} '
            f'V{n(y0 + c)} Q{n(x0)},{n(y0)} {n(x0 + c)},{n(y0)} Z')
    # Inside the outline; the folded edge's band is EDGE wide along the axes, EDGE / sqrt(2) across.
    e = EDGE
    inner = (f'M{n(x0 + e)},{n(y0 + e)} H{n(x1 - FOLD)} L{n(x1 - e)},{n(y0 + FOLD)} V{n(y1 - e)} '
             f'H{n(x0 + e)} Z')
    lines = ''.join(
        f'<rect x="{n(LINE_LEFT)}" y="{n(top)}" width="{n(line_right(i) - LINE_LEFT)}" height="{n(LINE_HEIGHT)}" '
        f'fill="{hexc(LINE_HIT if i == HIT_LINE else LINE)}"/>' for i, top in enumerate(LINE_TOPS))
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{u}" height="{u}" viewBox="0 0 {u} {u}">\n'
        f'<defs><mask id="outside-glass"><rect width="{u}" height="{u}" fill="#fff"/>'
        f'<circle cx="{n(GLASS_X)}" cy="{n(GLASS_Y)}" r="{n(GLASS_R)}" fill="#000"/></mask></defs>\n'
        f'<g mask="url(#outside-glass)">\n'
        f'<path d="{page}" fill="{hexc(PAGE_EDGE)}"/>\n'
        f'<path d="{inner}" fill="{hexc(PAGE)}"/>\n'
        f'{lines}\n'
        f'<line x1="{n(HANDLE_FROM[0])}" y1="{n(HANDLE_FROM[1])}" x2="{n(HANDLE_TO[0])}" y2="{n(HANDLE_TO[1])}" '
        f'stroke="{hexc(HANDLE)}" stroke-width="{n(2 * HANDLE_HALF_WIDTH)}" stroke-linecap="round"/>\n'
        f'</g>\n'
        f'<circle cx="{n(GLASS_X)}" cy="{n(GLASS_Y)}" r="{n(GLASS_R - RIM_WIDTH / 2)}" fill="{hexc(GLASS)}" '
        f'fill-opacity="{GLASS_ALPHA / 255:.3f}" stroke="{hexc(RIM)}" stroke-width="{n(RIM_WIDTH)}"/>\n'
        f'</svg>\n')


def write_file(path, data):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def write_hicolor(folder, name):
    for size in HICOLOR_SIZES:
        write_file(os.path.join(folder, f'{size}x{size}', 'apps', name + '.png'), png(size, render(size)))
    write_file(os.path.join(folder, 'scalable', 'apps', name + '.svg'), svg().encode())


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
    if len(sys.argv) == 4 and sys.argv[1] == '--hicolor':
        write_hicolor(sys.argv[2], sys.argv[3])
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else 'search_text_icon.ico')
