#!/usr/bin/env python3
"""Draws the programs' eighteen icons (resources 1000 to 1017) as 16x16 and 32x32 32-bit
icon files. Run it again only to change the pictures; the results are kept in the tree."""
import colorsys
import struct
import sys

# 8x8 glyphs, one row a string, '#' white.
GLYPHS = [
    ["....##..", "....#.#.", "....#..#", "....#...", "..###...", ".####...", ".####...", "..##...."],  # 0 program
    [".#####..", ".#...##.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######."],  # 1 page
    [".#####..", ".#...##.", ".#.##.#.", ".#....#.", ".#.##.#.", ".#....#.", ".#.##.#.", ".######."],  # 2 entry
    ["..#.....", "..##....", "..###...", "..####..", "..####..", "..###...", "..##....", "..#....."],  # 3 automatic display
    ["########", "#..#...#", "#..#...#", "########", "#..#...#", "#..#...#", "#..#...#", "########"],  # 4 display cells
    ["..####..", ".#....#.", "#......#", "#....###", "#.....#.", "#.......", ".#....#.", "..####.."],  # 5 reload
    ["..#..#..", "..#..#..", ".###.#..", "..#..#..", "..#.###.", "..#..#..", "..#..#..", "..#..#.."],  # 6 common parameter
    ["...##...", "...##...", "...##...", "########", "########", "...##...", "...##...", "...##..."],  # 7 add
    ["........", "........", "........", "########", "########", "........", "........", "........"],  # 8 delete
    ["#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#......#"],  # 9 delete all
    ["...##...", "...##...", "........", "..###...", "...##...", "...##...", "...##...", "..####.."],  # 10 properties
    ["..#.....", ".###....", "..#.....", "..#..#..", "..#.###.", "..#..#..", "..#..#..", "..#..#.."],  # 11 own parameter
    ["....#...", "....##..", "#######.", "########", "#######.", "....##..", "....#...", "........"],  # 12 convert one
    ["#...#...", "##..##..", "###.###.", "########", "###.###.", "##..##..", "#...#...", "........"],  # 13 convert all
    ["..##..##", "..#...#.", ".#.....#", "#.......", ".#.....#", "..#...#.", "..##..##", "........"],  # 14 script tools
    [".####...", "#....#..", "#.......", ".####...", ".....#..", "#....#.#", ".####.##", "......##"],  # 15 reload scripts
    ["########", "########", "#......#", "#.####.#", "#......#", "#.###..#", "#......#", "########"],  # 16 output window
    ["..###...", ".#...#..", "#.....#.", "#.....#.", "#.....#.", ".#...#..", "..#####.", "......##"],  # 17 searcher
]


def image(n, size):
    r, g, b = colorsys.hsv_to_rgb((n * 0.137) % 1.0, 0.65, 0.78)
    back = (int(b * 255), int(g * 255), int(r * 255), 255)  # BGRA
    pixels = [[(0, 0, 0, 0)] * size for _ in range(size)]
    radius = size // 6
    for y in range(size):
        for x in range(size):
            dx = max(radius - x, x - (size - 1 - radius), 0)
            dy = max(radius - y, y - (size - 1 - radius), 0)
            if dx * dx + dy * dy <= radius * radius:
                pixels[y][x] = back
    cell = (size - size // 4) // 8
    offset = (size - cell * 8) // 2
    for gy, row in enumerate(GLYPHS[n]):
        for gx, c in enumerate(row):
            if c == "#":
                for y in range(cell):
                    for x in range(cell):
                        pixels[offset + gy * cell + y][offset + gx * cell + x] = (255, 255, 255, 255)
    # Rows bottom-up; the AND mask marks the transparent pixels.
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


def icon(n):
    images = [image(n, 16), image(n, 32)]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, body in zip((16, 32), images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    return data + b"".join(images)


folder = sys.argv[1]
for n in range(len(GLYPHS)):
    with open(f"{folder}/{1000 + n}.ico", "wb") as f:
        f.write(icon(n))
