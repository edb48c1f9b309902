#!/usr/bin/env python3
"""Draws the sample build's icon: a steaming coffee cup on a saucer.

Writes one 32x32 image with 8 bits per pixel (a 256-entry palette) as an
.ico file. The image data is a bottom-up DIB of doubled height: the header,
the palette, the colour indices, then the 1-bit transparency mask.

    python3 resources/make_icon.py resources/sample.ico
"""
import struct
import sys

SIZE = 32

# Palette indices used by the drawing; the other entries stay black.
CLEAR, OUTLINE, CUP, CUP_SHADE, COFFEE, STEAM, SAUCER, SAUCER_SHADE, SHINE = range(9)
PALETTE = {
    CLEAR: (0, 0, 0),
    OUTLINE: (40, 26, 18),
    CUP: (236, 232, 222),
    CUP_SHADE: (190, 184, 170),
    COFFEE: (111, 66, 36),
    STEAM: (168, 178, 190),
    SAUCER: (214, 120, 48),
    SAUCER_SHADE: (160, 82, 28),
    SHINE: (255, 255, 255),
}


def draw():
    """Returns rows top to bottom of palette indices."""
    px = [[CLEAR] * SIZE for _ in range(SIZE)]

    def put(x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            px[y][x] = c

    # Steam: three wavy strands above the cup.
    for sx in (10, 15, 20):
        for y in range(2, 11):
            wobble = (0, 1, 1, 0, -1, -1, 0, 1, 1)[y - 2]
            put(sx + wobble, y, STEAM)

    # Cup body: rows 12..25, narrowing towards the bottom.
    top, bottom = 12, 25
    for y in range(top, bottom + 1):
        inset = (y - top) // 5
        left, right = 5 + inset, 24 - inset
        for x in range(left, right + 1):
            edge = x in (left, right) or y == bottom
            if edge:
                put(x, y, OUTLINE)
            elif y == top:
                put(x, y, COFFEE)
            elif x >= right - 3:
                put(x, y, CUP_SHADE)
            else:
                put(x, y, CUP)
    # Rim above the coffee.
    for x in range(5, 25):
        put(x, top - 1, OUTLINE)
    # A shine on the cup's left side.
    for y in range(14, 20):
        put(8, y, SHINE)

    # Handle: a ring on the right.
    for y in range(14, 22):
        put(27, y, OUTLINE)
    for x in (25, 26):
        put(x, 14, OUTLINE)
        put(x, 21, OUTLINE)
    for y in range(15, 21):
        put(26, y, CUP_SHADE)

    # Saucer: a wide flat ellipse under the cup.
    for y, (left, right) in {26: (2, 29), 27: (1, 30), 28: (3, 28)}.items():
        for x in range(left, right + 1):
            put(x, y, SAUCER if y < 28 else SAUCER_SHADE)
    for x in range(4, 28):
        put(x, 29, OUTLINE)
    return px


def ico_bytes(px):
    palette = b"".join(struct.pack("<BBBB", *reversed(PALETTE.get(i, (0, 0, 0))), 0) for i in range(256))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, SIZE * SIZE, 0, 0, 256, 0)
    colours = b"".join(bytes(row) for row in reversed(px))
    mask = bytearray()
    for row in reversed(px):
        bits = 0
        for x, c in enumerate(row):
            if c == CLEAR:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)   # rows of 32 bits, already 4-byte aligned
    image = header + palette + colours + bytes(mask)
    assert len(image) == 2216
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "sample.ico"
    with open(out, "wb") as f:
        f.write(ico_bytes(draw()))


if __name__ == "__main__":
    main()
