#!/usr/bin/env python3
"""Draws the tray icon and writes img/trayicon.ico (no imaging library needed).

The mark: a white circular arrow (the program starts things again) on a rounded square of
strong blue. Each size is drawn on its own pixel grid with 4x4 supersampling, so edges stay
crisp at 16 px rather than being scaled down from a large picture. Every entry is a 32-bit
BGRA DIB with alpha, plus the 1-bit AND mask that old readers expect.

Usage: python3 img/make_trayicon.py [output.ico]
"""

import math
import struct
import sys
from pathlib import Path

SIZES = (16, 20, 24, 32, 48)
SAMPLES = 4

BACKGROUND = (0x1D, 0x5F, 0xD8)  # strong blue
FOREGROUND = (0xFF, 0xFF, 0xFF)

# Geometry in units of the icon's side, origin at the top left, y downwards.
MARGIN = 0.02
CORNER = 0.22
RING_RADIUS = 0.27
ARROW_END = 20.0  # degrees clockwise from the top where the arc ends in the arrowhead
ARC_START = 95.0  # where the arc begins; the gap between the two faces the upper right
HEAD_HALF_WIDTH = 0.19
HEAD_LENGTH = 0.20


def ring_width(size):
    # At least two whole pixels at the smallest sizes so that the ring reads at 16 px.
    return max(0.13, 2.2 / size)


def in_rounded_square(x, y):
    lo, hi = MARGIN, 1.0 - MARGIN
    if not (lo <= x <= hi and lo <= y <= hi):
        return False
    cx = min(max(x, lo + CORNER), hi - CORNER)
    cy = min(max(y, lo + CORNER), hi - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def angle_of(x, y):
    # 0 at the top, growing clockwise on screen.
    return math.degrees(math.atan2(x - 0.5, -(y - 0.5))) % 360.0


def on_point(theta_degrees, radius):
    theta = math.radians(theta_degrees)
    return 0.5 + radius * math.sin(theta), 0.5 - radius * math.cos(theta)


def in_arc(x, y, width):
    r = math.hypot(x - 0.5, y - 0.5)
    if abs(r - RING_RADIUS) > width / 2:
        return False
    theta = angle_of(x, y)
    # The arc runs clockwise from ARC_START all the way round to ARROW_END.
    return not (ARROW_END < theta < ARC_START)


def in_arrowhead(x, y):
    theta = math.radians(ARROW_END)
    tangent = (math.cos(theta), math.sin(theta))  # clockwise direction at the arc's end
    ax, ay = on_point(ARROW_END, RING_RADIUS - HEAD_HALF_WIDTH)
    bx, by = on_point(ARROW_END, RING_RADIUS + HEAD_HALF_WIDTH)
    mx, my = on_point(ARROW_END, RING_RADIUS)
    tx, ty = mx + tangent[0] * HEAD_LENGTH, my + tangent[1] * HEAD_LENGTH

    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, tx, ty), side(tx, ty, ax, ay)
    has_neg = d1 < 0 or d2 < 0 or d3 < 0
    has_pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (has_neg and has_pos)


def render(size):
    """Rows of (r, g, b, a), top row first."""
    width = ring_width(size)
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            square = mark = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / size
                    y = (py + (sy + 0.5) / SAMPLES) / size
                    if in_rounded_square(x, y):
                        square += 1
                        if in_arc(x, y, width) or in_arrowhead(x, y):
                            mark += 1
            total = SAMPLES * SAMPLES
            alpha = square / total
            if square == 0:
                row.append((0, 0, 0, 0))
                continue
            share = mark / square
            colour = tuple(round(b + (f - b) * share) for b, f in zip(BACKGROUND, FOREGROUND))
            row.append(colour + (round(alpha * 255),))
        rows.append(row)
    return rows


def dib(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):  # DIBs store the bottom row first
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask = bytearray()
    stride = ((size + 31) // 32) * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = bytearray()
    blobs = bytearray()
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return directory + bytes(entries) + bytes(blobs)


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("trayicon.ico")
    out.write_bytes(ico([(size, dib(render(size))) for size in SIZES]))


if __name__ == "__main__":
    main()
