#!/usr/bin/env python3
"""Draws the tray program's icons and writes them as .ico files.

16-colour (4-bit) images with an AND mask, so they look the same on every
Windows the program runs on:
  mainframe.ico    a monitor, 32x32 and 16x16 (the program's icon)
  tray_active.ico  the same 32x32 monitor (streaming)
  tray_idle.ico    that monitor with a red cross over its lower right (idle)

usage: draw_icons.py OUTPUT_DIR
"""

import os
import struct
import sys

# The standard 16-colour palette, by name (index = position).
PALETTE = [
    ("black", (0x00, 0x00, 0x00)), ("maroon", (0x80, 0x00, 0x00)),
    ("green", (0x00, 0x80, 0x00)), ("olive", (0x80, 0x80, 0x00)),
    ("navy", (0x00, 0x00, 0x80)), ("purple", (0x80, 0x00, 0x80)),
    ("teal", (0x00, 0x80, 0x80)), ("silver", (0xC0, 0xC0, 0xC0)),
    ("gray", (0x80, 0x80, 0x80)), ("red", (0xFF, 0x00, 0x00)),
    ("lime", (0x00, 0xFF, 0x00)), ("yellow", (0xFF, 0xFF, 0x00)),
    ("blue", (0x00, 0x00, 0xFF)), ("fuchsia", (0xFF, 0x00, 0xFF)),
    ("aqua", (0x00, 0xFF, 0xFF)), ("white", (0xFF, 0xFF, 0xFF)),
]
COLOUR = {name: index for index, (name, _) in enumerate(PALETTE)}

# The monitor at each size: (colour, x0, y0, x1, y1) rectangles, inclusive,
# painted in order over a transparent canvas.
MONITOR = {
    32: [
        ("black", 1, 2, 30, 23),     # bezel outline
        ("silver", 2, 3, 29, 22),    # bezel
        ("gray", 3, 21, 29, 22),     # bezel's lower shade
        ("gray", 28, 4, 29, 22),     # bezel's right shade
        ("black", 4, 5, 26, 19),     # screen frame
        ("navy", 5, 6, 25, 18),      # screen
        ("blue", 6, 7, 24, 17),
        ("aqua", 7, 8, 12, 8),       # glare
        ("aqua", 7, 9, 9, 9),
        ("aqua", 7, 10, 7, 10),
        ("lime", 26, 21, 26, 21),    # power light
        ("black", 12, 24, 19, 26),   # neck
        ("gray", 13, 24, 18, 25),
        ("black", 7, 26, 24, 29),    # foot
        ("silver", 8, 27, 23, 28),
        ("gray", 8, 28, 23, 28),
    ],
    16: [
        ("black", 0, 1, 15, 11),
        ("silver", 1, 2, 14, 10),
        ("gray", 14, 2, 14, 10),
        ("gray", 1, 10, 14, 10),
        ("black", 2, 3, 12, 9),
        ("blue", 3, 4, 11, 8),
        ("aqua", 4, 5, 6, 5),
        ("aqua", 4, 6, 4, 6),
        ("black", 6, 12, 9, 12),
        ("gray", 7, 12, 8, 12),
        ("black", 3, 13, 12, 15),
        ("silver", 4, 14, 11, 14),
    ],
}

# The idle state's cross: two strokes three pixels wide, edged in black so it
# stands out on the bezel and on the desktop alike.
CROSS_CENTRE = (23, 22)
CROSS_HALF = 7  # how far each stroke reaches from the centre


def draw_monitor(size):
    """Rows of palette indices, None where the icon is transparent."""
    pixels = [[None] * size for _ in range(size)]
    for colour, x0, y0, x1, y1 in MONITOR[size]:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                pixels[y][x] = COLOUR[colour]
    return pixels


def add_cross(pixels):
    cx, cy = CROSS_CENTRE
    reach = CROSS_HALF + 1
    for y in range(cy - reach, cy + reach + 1):
        for x in range(cx - reach, cx + reach + 1):
            dx, dy = x - cx, y - cy
            off_diagonal = min(abs(dx - dy), abs(dx + dy))
            if off_diagonal <= 1 and max(abs(dx), abs(dy)) <= CROSS_HALF:
                pixels[y][x] = COLOUR["red"]
            elif off_diagonal <= 2:
                pixels[y][x] = COLOUR["black"]
    return pixels


def icon_image(pixels):
    """The image as an icon resource holds it: BITMAPINFOHEADER (height
    doubled for the mask), palette, 4-bit colour rows, then the 1-bit AND
    mask rows, both bottom-up and padded to 4 bytes."""
    size = len(pixels)
    colour_stride = (size * 4 + 31) // 32 * 4
    mask_stride = (size + 31) // 32 * 4
    colour_rows = bytearray()
    mask_rows = bytearray()
    for row in reversed(pixels):
        colours = bytearray(colour_stride)
        mask = bytearray(mask_stride)
        for x, index in enumerate(row):
            if index is None:
                mask[x // 8] |= 0x80 >> (x % 8)
            else:
                colours[x // 2] |= index << (4 if x % 2 == 0 else 0)
        colour_rows += colours
        mask_rows += mask
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0,
                         len(colour_rows) + len(mask_rows), 0, 0, 16, 0)
    palette = b"".join(bytes((b, g, r, 0)) for _, (r, g, b) in PALETTE)
    return header + palette + bytes(colour_rows) + bytes(mask_rows)


def ico_file(images):
    """ICONDIR, one ICONDIRENTRY per image, then the images."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for pixels, image in images:
        size = len(pixels)
        entries += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), offset)
        offset += len(image)
    return directory + entries + b"".join(image for _, image in images)


def icons():
    """File name -> the pictures it holds, largest first."""
    monitor = draw_monitor(32)
    return {
        "mainframe.ico": [monitor, draw_monitor(16)],
        "tray_active.ico": [monitor],
        "tray_idle.ico": [add_cross(draw_monitor(32))],
    }


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, pictures in icons().items():
        data = ico_file([(pixels, icon_image(pixels)) for pixels in pictures])
        with open(os.path.join(argv[1], name), "wb") as out:
            out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
