#!/usr/bin/env python3
"""Draws the site's static images (GIF89a) and its icon (ICO).

Standard library only. The drawings are simple vector shapes rendered with
supersampled coverage onto a white (or transparent) canvas, then written with
an exact palette. The generated files are committed; run this again only when
a drawing changes:

    python3 tools/make_images.py            # writes into site/
    python3 tools/make_images.py --out DIR  # writes into DIR (same layout)
"""

import argparse
import math
import os
import struct

SS = 4  # samples per pixel along each axis

WHITE = (255, 255, 255)
RED = (0xEF, 0x00, 0x00)
BLUE = (0x00, 0x6D, 0xBA)
NAVY = (0x00, 0x33, 0x66)
GREY = (0xBB, 0xBB, 0xBB)
DARK_GREY = (0x66, 0x66, 0x66)
LIGHT_GREY = (0xCC, 0xCC, 0xCC)
GREEN = (0x1E, 0x8C, 0x2E)
FOLDER_YELLOW = (0xF2, 0xC2, 0x3C)
FOLDER_EDGE = (0xB0, 0x84, 0x10)

# A 5 x 7 pixel font: each glyph is seven rows of five columns.
FONT = {
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'J': ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Q': [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    'a': [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    'b': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "####."],
    'c': [".....", ".....", ".####", "#....", "#....", "#....", ".####"],
    'd': ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    'e': [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    'f': ["..##.", ".#...", ".#...", "####.", ".#...", ".#...", ".#..."],
    'g': [".....", ".....", ".####", "#...#", ".####", "....#", ".###."],
    'h': ["#....", "#....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'i': ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    'j': ["...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."],
    'k': ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    'l': [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'm': [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    'n': [".....", ".....", "####.", "#...#", "#...#", "#...#", "#...#"],
    'o': [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    'p': [".....", "####.", "#...#", "#...#", "####.", "#....", "#...."],
    'q': [".....", ".####", "#...#", "#...#", ".####", "....#", "....#"],
    'r': [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    's': [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    't': [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    'u': [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    'v': [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'w': [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
    'x': [".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    'y': [".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."],
    'z': [".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"],
    '?': [".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."],
    ' ': [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


class Canvas:
    """An RGBA canvas with premultiplied colour, painted by coverage."""

    def __init__(self, width, height, background=WHITE):
        self.w, self.h = width, height
        if background is None:
            self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]
        else:
            r, g, b = background
            self.px = [[r, g, b, 1.0] for _ in range(width * height)]

    def paint(self, bbox, inside, colour, alpha=1.0):
        """Composites `colour` over every pixel by the share of its samples
        for which inside(x, y) holds (x, y in pixel units)."""
        x0, y0, x1, y1 = bbox
        x0, y0 = max(0, int(math.floor(x0))), max(0, int(math.floor(y0)))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        step = 1.0 / SS
        offs = [(i + 0.5) * step for i in range(SS)]
        r, g, b = colour
        for py in range(y0, y1):
            for px in range(x0, x1):
                hits = 0
                for oy in offs:
                    for ox in offs:
                        if inside(px + ox, py + oy):
                            hits += 1
                if not hits:
                    continue
                c = alpha * hits / (SS * SS)
                p = self.px[py * self.w + px]
                p[0] = c * r + (1 - c) * p[0]
                p[1] = c * g + (1 - c) * p[1]
                p[2] = c * b + (1 - c) * p[2]
                p[3] = c + (1 - c) * p[3]

    # Shapes ---------------------------------------------------------------

    def rect(self, x0, y0, x1, y1, colour, alpha=1.0):
        self.paint((x0, y0, x1, y1),
                   lambda x, y: x0 <= x < x1 and y0 <= y < y1, colour, alpha)

    def round_rect(self, x0, y0, x1, y1, radius, colour):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + radius), x1 - radius)
            cy = min(max(y, y0 + radius), y1 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
        self.paint((x0, y0, x1, y1), inside, colour)

    def frame(self, x0, y0, x1, y1, width, colour):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            return (x < x0 + width or x >= x1 - width or
                    y < y0 + width or y >= y1 - width)
        self.paint((x0, y0, x1, y1), inside, colour)

    def ellipse(self, cx, cy, rx, ry, colour):
        self.paint((cx - rx, cy - ry, cx + rx, cy + ry),
                   lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0,
                   colour)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            n = len(points)
            for i in range(n):
                ax, ay = points[i]
                bx, by = points[(i + 1) % n]
                if (ay > y) != (by > y):
                    if x < ax + (y - ay) * (bx - ax) / (by - ay):
                        hit = not hit
            return hit
        self.paint((min(xs), min(ys), max(xs), max(ys)), inside, colour)

    def line(self, ax, ay, bx, by, width, colour):
        """A straight stroke with round ends."""
        half = width / 2.0
        dx, dy = bx - ax, by - ay
        length2 = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            qx, qy = ax + t * dx - x, ay + t * dy - y
            return qx * qx + qy * qy <= half * half
        self.paint((min(ax, bx) - half, min(ay, by) - half,
                    max(ax, bx) + half, max(ay, by) + half), inside, colour)

    def text(self, x, y, scale, string, colour, bold=False):
        """Draws `string` in the pixel font, top left at (x, y); returns the
        width drawn. Bold widens every stroke by one canvas pixel."""
        advance = 6 * scale
        glyphs = [FONT[ch] for ch in string]
        widen = 1.0 / scale if bold else 0.0

        def inside(px, py):
            gx = (px - x) / scale
            gy = (py - y) / scale
            row = int(math.floor(gy))
            if row < 0 or row >= 7:
                return False
            index = int(math.floor(gx / 6))
            if index < 0 or index >= len(glyphs):
                return False
            col_f = gx - index * 6
            rows = glyphs[index][row]
            for col in (int(math.floor(col_f)), int(math.floor(col_f - widen))):
                if 0 <= col < 5 and rows[col] == '#':
                    return True
            return False
        width = advance * len(string) - scale
        self.paint((x, y, x + width + scale, y + 7 * scale), inside, colour)
        return width

    # Output ---------------------------------------------------------------

    def pixels(self):
        """Straight (not premultiplied) RGBA bytes per pixel, row by row."""
        out = []
        for r, g, b, a in self.px:
            if a <= 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append((clamp(r / a), clamp(g / a), clamp(b / a), clamp(a * 255)))
        return out


def clamp(value):
    return max(0, min(255, int(round(value))))


# GIF89a ------------------------------------------------------------------------

def lzw_encode(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    code_size = min_code_size + 1
    table = {}
    next_code = end + 1
    emit(clear, code_size)
    prefix = indices[0]
    for k in indices[1:]:
        key = (prefix, k)
        if key in table:
            prefix = table[key]
            continue
        emit(prefix, code_size)
        if next_code < 4096:
            table[key] = next_code
            next_code += 1
            if next_code > (1 << code_size) and code_size < 12:
                code_size += 1
        else:
            emit(clear, code_size)
            table = {}
            next_code = end + 1
            code_size = min_code_size + 1
        prefix = k
    emit(prefix, code_size)
    emit(end, code_size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def gif_bytes(width, height, rgba):
    """An uncompressed-palette GIF89a of the pixels; a pixel with alpha
    below one half becomes the transparent colour."""
    transparent = any(a < 128 for _, _, _, a in rgba)
    step = 1
    while True:
        def key(p):
            return tuple(min(255, (c // step) * step + (step // 2 if step > 1 else 0))
                         for c in p[:3])
        colours = sorted({key(p) for p in rgba if p[3] >= 128})
        if len(colours) + (1 if transparent else 0) <= 256:
            break
        step *= 2
    palette = list(colours)
    if transparent:
        palette.append((0, 0, 0))
    index_of = {c: i for i, c in enumerate(colours)}
    trans_index = len(palette) - 1 if transparent else None
    indices = [trans_index if p[3] < 128 else index_of[key(p)] for p in rgba]

    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table_size = 1 << bits
    palette += [(0, 0, 0)] * (table_size - len(palette))

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | (bits - 1), 0, 0)
    for c in palette:
        data += bytes(c)
    if transparent:
        data += bytes([0x21, 0xF9, 4, 0x01, 0, 0, trans_index, 0])
    data += bytes([0x2C]) + struct.pack("<HHHHB", 0, 0, width, height, 0)
    min_code_size = max(2, bits)
    data.append(min_code_size)
    packed = lzw_encode(indices, min_code_size)
    for i in range(0, len(packed), 255):
        chunk = packed[i:i + 255]
        data.append(len(chunk))
        data += chunk
    data.append(0)
    data.append(0x3B)
    return bytes(data)


# ICO (32-bit BMP entries) -------------------------------------------------------

def ico_bytes(images):
    """images: list of (size, rgba pixels) squares."""
    header = struct.pack("<HHH", 0, 1, len(images))
    entries = b""
    blobs = b""
    offset = 6 + 16 * len(images)
    for size, rgba in images:
        mask_row = ((size + 31) // 32) * 4
        bmp = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                          size * size * 4 + mask_row * size, 0, 0, 0, 0)
        for y in range(size - 1, -1, -1):
            for x in range(size):
                r, g, b, a = rgba[y * size + x]
                bmp += bytes([b, g, r, a])
        for y in range(size - 1, -1, -1):
            row = bytearray(mask_row)
            for x in range(size):
                if rgba[y * size + x][3] < 128:
                    row[x // 8] |= 0x80 >> (x % 8)
            bmp += bytes(row)
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32,
                               len(bmp), offset)
        blobs += bmp
        offset += len(bmp)
    return header + entries + blobs


# Drawings -----------------------------------------------------------------------

def folder_emblem(cv, x, y, w, h, body=RED, tab=None, letter=True):
    """The Quorvel emblem: a folder with a white Q on it."""
    tab = tab or body
    r = max(0.6, h * 0.1)
    cv.round_rect(x, y, x + w * 0.45, y + h * 0.3, r, tab)
    cv.polygon([(x + w * 0.35, y), (x + w * 0.5, y + h * 0.18),
                (x + w * 0.35, y + h * 0.3)], tab)
    cv.round_rect(x, y + h * 0.15, x + w, y + h, r, body)
    if letter:
        ring = min(w, h * 0.85) * 0.26
        cx, cy = x + w * 0.5, y + h * 0.58
        stroke = max(1.0, ring * 0.42)
        cv.paint((cx - ring - stroke, cy - ring - stroke,
                  cx + ring + stroke, cy + ring + stroke),
                 lambda px, py: ring - stroke / 2 <= math.hypot(px - cx, py - cy)
                 <= ring + stroke / 2, WHITE)
        cv.line(cx + ring * 0.35, cy + ring * 0.35, cx + ring * 1.15,
                cy + ring * 1.15, stroke, WHITE)


def logo(width, height):
    """The emblem and the name side by side. The name is drawn at the largest
    whole scale that leaves room for the emblem, so that it stays crisp."""
    cv = Canvas(width, height)
    margin = max(1.0, round(width * 0.03))
    gap = max(2.0, round(width * 0.03))
    scale = 1
    while 41 * (scale + 1) + height * 0.48 + 2 * margin + gap <= width:
        scale += 1
    text_w = 41 * scale
    emblem_h = min(height * 0.6, (width - text_w - 2 * margin - gap) / 1.2)
    emblem_w = emblem_h * 1.2
    left = round((width - (emblem_w + gap + text_w)) / 2.0)
    top = (height - emblem_h) / 2.0
    folder_emblem(cv, left, top, emblem_w, emblem_h)
    tx = round(left + emblem_w + gap)
    ty = round(top + emblem_h - 7 * scale - (1 + scale) - emblem_h * 0.06)
    cv.text(tx, ty, scale, "Quorvel", NAVY, bold=scale >= 2)
    rule_y = ty + 7 * scale + scale
    cv.rect(tx, rule_y, tx + text_w, rule_y + max(1, scale // 2 + (scale > 2)), RED)
    return cv


def site_banner(width, height):
    cv = Canvas(width, height)
    big, small = 3, 2
    base = height - 6  # text baseline, close to the bottom of the cell
    x = 4
    x += cv.text(x, base - 7 * big, big, "Quorvel", RED, bold=True) + 14
    cv.rect(x - 7, base - 7 * big, x - 6, base, LIGHT_GREY)
    cv.text(x, base - 7 * small, small, "web file manager and sharing", NAVY)
    return cv


def arrow_vertical(size, colour, with_bar):
    """An upward arrow; with a bar above it for "top"."""
    cv = Canvas(size, size)
    s = size / 12.0
    top = 1.0 * s
    if with_bar:
        cv.rect(1.5 * s, 0.8 * s, 10.5 * s, 2.3 * s, colour)
        top = 3.0 * s
    cv.polygon([(6 * s, top), (11 * s, top + 5 * s), (7.5 * s, top + 5 * s),
                (7.5 * s, 11.5 * s), (4.5 * s, 11.5 * s), (4.5 * s, top + 5 * s),
                (1 * s, top + 5 * s)], colour)
    return cv


def arrow_horizontal(size, colour, pointing_left, ring):
    """A round button with an arrow pointing left (download) or right
    (upload)."""
    cv = Canvas(size, size)
    c = size / 2.0
    cv.ellipse(c, c, c - 0.5, c - 0.5, colour)
    cv.ellipse(c, c, c - 2.5, c - 2.5, WHITE if ring else colour)
    ink = colour if ring else WHITE
    d = -1 if pointing_left else 1
    u = size / 25.0
    pts = [(c + d * 7 * u, c), (c + d * 1 * u, c - 6 * u), (c + d * 1 * u, c - 2.5 * u),
           (c - d * 7 * u, c - 2.5 * u), (c - d * 7 * u, c + 2.5 * u),
           (c + d * 1 * u, c + 2.5 * u), (c + d * 1 * u, c + 6 * u)]
    cv.polygon(pts, ink)
    return cv


def button_background(width, height):
    cv = Canvas(width, height)
    for y in range(height):
        t = y / float(height - 1)
        v = 0xFA - t * (0xFA - 0xD9)
        cv.rect(0, y, width, y + 1, (v, v, v + 2 if v < 253 else v))
    return cv


def checkbox(checked):
    cv = Canvas(11, 11)
    cv.frame(0, 0, 11, 11, 1, DARK_GREY)
    if checked:
        cv.line(2.6, 5.6, 4.6, 7.8, 1.6, GREEN)
        cv.line(4.6, 7.8, 8.6, 2.8, 1.6, GREEN)
    return cv


def close_button():
    cv = Canvas(16, 16)
    cv.round_rect(0.5, 0.5, 15.5, 15.5, 3, RED)
    cv.line(5, 5, 11, 11, 2.0, WHITE)
    cv.line(11, 5, 5, 11, 2.0, WHITE)
    return cv


def help_icon():
    cv = Canvas(16, 16)
    cv.ellipse(8, 8, 7.5, 7.5, BLUE)
    cv.text(5.5, 3.2, 1.35, "?", WHITE, bold=True)
    return cv


def file_icon():
    cv = Canvas(11, 11)
    outline = [(1.5, 0.5), (7, 0.5), (9.5, 3), (9.5, 10.5), (1.5, 10.5)]
    cv.polygon(outline, DARK_GREY)
    cv.polygon([(2.5, 1.5), (6.5, 1.5), (6.5, 3.5), (8.5, 3.5), (8.5, 9.5), (2.5, 9.5)],
               WHITE)
    for y in (5, 7):
        cv.rect(3.5, y, 7.5, y + 0.8, (0x88, 0xA8, 0xC8))
    return cv


def folder_icon():
    cv = Canvas(11, 11)
    cv.rect(0.5, 1.5, 5, 3.5, FOLDER_EDGE)
    cv.rect(0.5, 2.5, 10.5, 10, FOLDER_EDGE)
    cv.rect(1.5, 3.5, 9.5, 9, FOLDER_YELLOW)
    return cv


def solid(width, height, colour):
    cv = Canvas(width, height)
    cv.rect(0, 0, width, height, colour)
    return cv


def spacer(width, height):
    return Canvas(width, height, background=None)


def favicon(size):
    cv = Canvas(size, size, background=None)
    folder_emblem(cv, size * 0.03, size * 0.1, size * 0.94, size * 0.8)
    return cv


# The images of the site: name -> drawing. Sizes in the names are height x
# width, as the pages show them.
IMAGES = {
    "qvlogo30x60.gif": lambda: logo(60, 30),
    "qvlogo60x120.gif": lambda: logo(120, 60),
    "qvlogo80x160.gif": lambda: logo(160, 80),
    "qvsite42x530.gif": lambda: site_banner(530, 42),
    "arrowtope.gif": lambda: arrow_vertical(12, BLUE, True),
    "arrowtopd.gif": lambda: arrow_vertical(12, GREY, True),
    "arrowupe.gif": lambda: arrow_vertical(12, BLUE, False),
    "arrowupd.gif": lambda: arrow_vertical(12, GREY, False),
    "arrowlse.gif": lambda: arrow_horizontal(25, BLUE, True, False),
    "arrowlsd.gif": lambda: arrow_horizontal(25, GREY, True, False),
    "arrowrse.gif": lambda: arrow_horizontal(25, BLUE, False, False),
    "arrowrsd.gif": lambda: arrow_horizontal(25, GREY, False, False),
    "arrowlde.gif": lambda: arrow_horizontal(25, NAVY, True, True),
    "arrowrde.gif": lambda: arrow_horizontal(25, NAVY, False, True),
    "btn-bgr.gif": lambda: button_background(70, 23),
    "chk_yes11x11.gif": lambda: checkbox(True),
    "chk_no11x11.gif": lambda: checkbox(False),
    "close16x16.gif": close_button,
    "quest_b.gif": help_icon,
    "file11x11.gif": file_icon,
    "folder11x11.gif": folder_icon,
    "red_dot1x1.gif": lambda: solid(1, 1, RED),
    "red_v1x2.gif": lambda: solid(1, 2, RED),
    "gray_h1x1.gif": lambda: solid(1, 1, LIGHT_GREY),
    "a.gif": lambda: spacer(11, 12),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "site"))
    args = parser.parse_args()
    images_dir = os.path.join(args.out, "docroot", "images", "qv", "qvimg")
    qv_dir = os.path.join(args.out, "docroot", "qv")
    os.makedirs(images_dir, exist_ok=True)
    os.makedirs(qv_dir, exist_ok=True)
    for name, draw in sorted(IMAGES.items()):
        cv = draw()
        with open(os.path.join(images_dir, name), "wb") as f:
            f.write(gif_bytes(cv.w, cv.h, cv.pixels()))
    icon = ico_bytes([(s, favicon(s).pixels()) for s in (16, 32)])
    with open(os.path.join(qv_dir, "favicon.ico"), "wb") as f:
        f.write(icon)


if __name__ == "__main__":
    main()
