#!/usr/bin/env python3
"""Draws the programs' icons as 16x16 and 32x32 32-bit icon files with anti-aliased shapes.

    tools/make-icons.py common_script/icon_list_icons               the converter's icons 1000 to 1017
    tools/make-icons.py searcher/searcher_icon_list_icons searcher  the searcher's icons 1000 to 1008

Run it again only to change the pictures; the results are kept in the tree. Every picture is
described on a 32-unit grid and drawn at each size with 4x4 sub-samples per pixel."""
import math
import struct
import sys

SUB = 4

# Colours, RGBA.
INK = (40, 48, 64, 255)
PAPER = (250, 250, 246, 255)
EDGE = (96, 104, 120, 255)
BLUE = (46, 110, 200, 255)
SKY = (120, 170, 235, 255)
GREEN = (40, 160, 70, 255)
RED = (210, 50, 50, 255)
ORANGE = (235, 150, 30, 255)
PURPLE = (130, 80, 190, 255)
GREY = (150, 156, 166, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    """Sub-sampled RGBA canvas in grid units (0..32)."""

    def __init__(self, size):
        self.size = size
        self.n = size * SUB
        self.scale = self.n / 32.0
        self.px = [[(0, 0, 0, 0)] * self.n for _ in range(self.n)]

    def _fill(self, inside, box, colour):
        x0, y0, x1, y1 = box
        s = self.scale
        for sy in range(max(0, int(y0 * s) - 1), min(self.n, int(y1 * s) + 2)):
            y = (sy + 0.5) / s
            for sx in range(max(0, int(x0 * s) - 1), min(self.n, int(x1 * s) + 2)):
                x = (sx + 0.5) / s
                if inside(x, y):
                    self.px[sy][sx] = colour

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit

        self._fill(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def rect(self, x0, y0, x1, y1, colour):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], colour)

    def rounded(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            dx = max(x0 + r - x, x - (x1 - r), 0)
            dy = max(y0 + r - y, y - (y1 - r), 0)
            return x0 <= x <= x1 and y0 <= y <= y1 and dx * dx + dy * dy <= r * r

        self._fill(inside, (x0, y0, x1, y1), colour)

    def circle(self, cx, cy, r, colour):
        self._fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r), colour)

    def ring(self, cx, cy, r, width, colour, start=0.0, end=360.0):
        """An arc from start to end degrees (clockwise from the right, y down)."""

        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            if abs(d - r) > width / 2:
                return False
            a = math.degrees(math.atan2(y - cy, x - cx)) % 360
            return (start <= a <= end) if start <= end else (a >= start or a <= end)

        e = r + width
        self._fill(inside, (cx - e, cy - e, cx + e, cy + e), colour)

    def line(self, x0, y0, x1, y1, width, colour):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], colour)
        self.circle(x0, y0, width / 2, colour)
        self.circle(x1, y1, width / 2, colour)

    def pixels(self):
        """Averages the sub-samples: rows of (B, G, R, A), top row first."""
        out = []
        for y in range(self.size):
            row = []
            for x in range(self.size):
                r = g = b = a = 0
                for sy in range(SUB):
                    for sx in range(SUB):
                        pr, pg, pb, pa = self.px[y * SUB + sy][x * SUB + sx]
                        r += pr * pa
                        g += pg * pa
                        b += pb * pa
                        a += pa
                if a == 0:
                    row.append((0, 0, 0, 0))
                else:
                    # Premultiplied-free colour: the mean colour of the covered samples.
                    row.append((round(b / a), round(g / a), round(r / a), round(a / (SUB * SUB))))
            out.append(row)
        return out


# Pieces the pictures share.
def page(c, x0=7, y0=3, x1=25, y1=29, fold=6):
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], EDGE)
    c.polygon([(x0 + 1.2, y0 + 1.2), (x1 - fold - 0.5, y0 + 1.2), (x1 - 1.2, y0 + fold + 0.5), (x1 - 1.2, y1 - 1.2),
               (x0 + 1.2, y1 - 1.2)], PAPER)
    c.polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)], GREY)


def note(c, x, y, scale, colour):
    """An eighth note whose head sits at (x, y)."""
    c.circle(x, y, 3.2 * scale, colour)
    c.line(x + 2.6 * scale, y - 0.5 * scale, x + 2.6 * scale, y - 13 * scale, 1.8 * scale, colour)
    c.line(x + 2.6 * scale, y - 13 * scale, x + 7 * scale, y - 8.5 * scale, 1.8 * scale, colour)


def grid(c, x0, y0, x1, y1, rows, cols, colour, head):
    c.rect(x0, y0, x1, y1, colour)
    c.rect(x0 + 1.2, y0 + 1.2, x1 - 1.2, y1 - 1.2, PAPER)
    h = (y1 - y0) / rows
    c.rect(x0 + 1.2, y0 + 1.2, x1 - 1.2, y0 + h, head)
    for r in range(1, rows):
        c.rect(x0, y0 + r * h - 0.6, x1, y0 + r * h + 0.6, colour)
    w = (x1 - x0) / cols
    for k in range(1, cols):
        c.rect(x0 + k * w - 0.6, y0, x0 + k * w + 0.6, y1, colour)


def sliders(c, colour):
    for i, knob in enumerate((10, 20, 14)):
        x = 8 + i * 8
        c.line(x, 5, x, 27, 2.2, GREY)
        c.rounded(x - 3.5, knob - 2.5, x + 3.5, knob + 2.5, 1.5, colour)


def arrow_circle(c, cx, cy, r, width, colour):
    c.ring(cx, cy, r, width, colour, 40, 320)
    # Arrow head at the upper end of the arc, pointing along it.
    a = math.radians(320)
    hx, hy = cx + r * math.cos(a), cy + r * math.sin(a)
    c.polygon([(hx - 4.5, hy - 3.5), (hx + 4.5, hy - 3.5), (hx, hy + 3.5)], colour)


def badge_plus(c, colour):
    c.circle(24, 24, 7, WHITE)
    c.circle(24, 24, 6, colour)
    c.rect(20.5, 22.8, 27.5, 25.2, WHITE)
    c.rect(22.8, 20.5, 25.2, 27.5, WHITE)


def badge_minus(c, colour):
    c.circle(24, 24, 7, WHITE)
    c.circle(24, 24, 6, colour)
    c.rect(20.5, 22.8, 27.5, 25.2, WHITE)


def braces(c, colour, x0=3, x1=29):
    for side in (-1, 1):
        x = x0 + 3 if side < 0 else x1 - 3
        d = -side * 3
        c.line(x, 5, x - d / 2, 6, 2.2, colour)
        c.line(x - d / 2, 6, x - d / 2, 13, 2.2, colour)
        c.line(x - d / 2, 13, x - d * 1.3, 16, 2.2, colour)
        c.line(x - d * 1.3, 16, x - d / 2, 19, 2.2, colour)
        c.line(x - d / 2, 19, x - d / 2, 26, 2.2, colour)
        c.line(x - d / 2, 26, x, 27, 2.2, colour)


def wave(c, x0, x1, cy, amp, colour, width=2.0):
    steps = 12
    pts = [(x0 + (x1 - x0) * i / steps, cy + amp * math.sin(i / steps * 4 * math.pi) * (1 - abs(i / steps - 0.5)))
           for i in range(steps + 1)]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        c.line(ax, ay, bx, by, width, colour)


# The converter's eighteen pictures, resources 1000 + n.
def p_program(c):
    c.rounded(2, 2, 30, 30, 6, BLUE)
    note(c, 11, 23, 1.1, WHITE)
    wave(c, 17, 28, 19, 5, SKY, 1.8)


def p_page(c):
    page(c)


def p_entry(c):
    page(c)
    note(c, 13, 23, 0.85, BLUE)


def p_auto_display(c):
    grid(c, 3, 5, 26, 27, 4, 2, EDGE, SKY)
    c.polygon([(22, 9), (30, 9), (25, 17), (29, 17), (19, 30), (22, 20), (18, 20)], ORANGE)


def p_display(c):
    grid(c, 3, 5, 29, 27, 4, 3, EDGE, SKY)


def p_reload(c):
    arrow_circle(c, 16, 17, 10, 4, GREEN)


def p_common_parameter(c):
    sliders(c, BLUE)


def p_add(c):
    page(c, 4, 2, 22, 28)
    badge_plus(c, GREEN)


def p_delete(c):
    page(c, 4, 2, 22, 28)
    badge_minus(c, RED)


def p_delete_all(c):
    page(c, 9, 1, 25, 22, 5)
    page(c, 4, 5, 20, 27, 5)
    c.line(17, 17, 29, 29, 3.2, RED)
    c.line(29, 17, 17, 29, 3.2, RED)


def p_properties(c):
    page(c, 4, 2, 22, 28)
    c.circle(23, 22, 8, WHITE)
    c.circle(23, 22, 7, BLUE)
    c.circle(23, 17.8, 1.4, WHITE)
    c.rect(21.9, 20.2, 24.1, 26.5, WHITE)


def p_own_parameter(c):
    sliders(c, ORANGE)


def p_convert_one(c):
    page(c, 2, 3, 16, 24, 4)
    note(c, 8, 19, 0.55, BLUE)
    c.polygon([(14, 21), (22, 21), (22, 17), (30, 24), (22, 31), (22, 27), (14, 27)], GREEN)


def p_convert_all(c):
    page(c, 6, 1, 19, 18, 4)
    page(c, 2, 5, 15, 22, 4)
    note(c, 7, 18, 0.5, BLUE)
    c.polygon([(12, 21), (20, 21), (20, 17), (29, 24), (20, 31), (20, 27), (12, 27)], GREEN)


def p_script_tools(c):
    braces(c, PURPLE)
    c.circle(16, 16, 3, ORANGE)


def p_reload_scripts(c):
    braces(c, PURPLE)
    arrow_circle(c, 16, 16.5, 5.5, 2.6, GREEN)


def p_output_window(c):
    c.rounded(2, 4, 30, 28, 2, EDGE)
    c.rect(3.2, 5.2, 28.8, 9.5, BLUE)
    c.rect(3.2, 9.5, 28.8, 26.8, INK)
    for i, w in enumerate((16, 11, 19)):
        c.rect(6, 12.5 + i * 4.5, 6 + w, 14.3 + i * 4.5, (120, 230, 140, 255))


def p_searcher(c):
    c.ring(13, 13, 8.5, 3.4, INK)
    c.circle(13, 13, 6.8, (200, 225, 250, 255))
    note(c, 11.5, 16, 0.5, BLUE)
    c.line(19.5, 19.5, 28, 28, 4.5, INK)


CONVERTER = [p_program, p_page, p_entry, p_auto_display, p_display, p_reload, p_common_parameter, p_add,
             p_delete, p_delete_all, p_properties, p_own_parameter, p_convert_one, p_convert_all,
             p_script_tools, p_reload_scripts, p_output_window, p_searcher]


# The searcher's nine pictures, resources 1000 + n: its program icon (large and small), then
# export, home, reload, output, automatic cells, display cells and search.
def magnifier(c, cx, cy, r, colour, glass=(200, 225, 250, 255)):
    c.ring(cx, cy, r, r * 0.38, colour)
    c.circle(cx, cy, r * 0.8, glass)
    c.line(cx + r * 0.75, cy + r * 0.75, cx + r * 1.75, cy + r * 1.75, r * 0.5, colour)


def folder(c, x0, y0, x1, y1, colour=ORANGE):
    c.rounded(x0, y0, x0 + (x1 - x0) * 0.45, y0 + 5, 1.5, colour)
    c.rounded(x0, y0 + 3, x1, y1, 1.5, colour)
    c.rect(x0 + 1.2, y0 + 6, x1 - 1.2, y0 + 7, (255, 200, 110, 255))


def p_s_program(c):
    c.rounded(2, 2, 30, 30, 6, GREEN)
    folder(c, 5, 6, 21, 20, (255, 214, 120, 255))
    magnifier(c, 17, 17, 6.5, WHITE, (120, 200, 140, 255))
    note(c, 15.5, 19.5, 0.4, WHITE)


def p_s_program_small(c):
    c.rounded(1, 1, 31, 31, 5, GREEN)
    magnifier(c, 13, 13, 8, WHITE, (120, 200, 140, 255))


def p_s_export(c):
    grid(c, 2, 4, 20, 28, 4, 2, EDGE, SKY)
    c.polygon([(14, 13), (22, 13), (22, 8), (31, 16), (22, 24), (22, 19), (14, 19)], GREEN)


def p_s_home(c):
    c.polygon([(16, 3), (30, 16), (26, 16), (26, 29), (6, 29), (6, 16), (2, 16)], BLUE)
    c.rect(9, 17, 23, 26.8, PAPER)
    c.rect(13.5, 19, 18.5, 29, ORANGE)


def p_s_search(c):
    folder(c, 2, 4, 24, 24)
    magnifier(c, 18, 18, 6.5, INK)


SEARCHER = [p_s_program, p_s_program_small, p_s_export, p_s_home, p_reload_scripts, p_output_window,
            p_auto_display, p_display, p_s_search]


def image(picture, size):
    c = Canvas(size)
    picture(c)
    pixels = c.pixels()
    # Rows bottom-up; the AND mask marks the fully transparent pixels.
    xor = b"".join(bytes(p) for row in reversed(pixels) for p in row)
    stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(pixels):
        bits = bytearray(stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def icon(picture, sizes=(16, 32)):
    images = [image(picture, s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return data + b"".join(images)


def write_all(folder, pictures, first_id, sizes_of=lambda n: (16, 32)):
    for n, picture in enumerate(pictures):
        with open(f"{folder}/{first_id + n}.ico", "wb") as f:
            f.write(icon(picture, sizes_of(n)))


if __name__ == "__main__":
    if len(sys.argv) > 2 and sys.argv[2] == "searcher":
        # Only the program icon carries a large image; the rest are shown small.
        write_all(sys.argv[1], SEARCHER, 1000, lambda n: (16, 32) if n == 0 else (16,))
    else:
        write_all(sys.argv[1], CONVERTER, 1000)
