#!/usr/bin/env python3
"""Draws assets/emberflow.png, the source picture of assets/fire.dat: the name, as "ember" and
"flow" half the picture apart, in bold rounded strokes.

Black on white, 480 x 720 (the fire's 2:3 shape), an 8-bit grey PNG; the letters are our own
geometry, no font. Then, from the build folder:
    ./emberflow-image ../assets/emberflow.png ../assets/fire.dat
"""
import math
import struct
import sys
import zlib

WIDTH, HEIGHT = 480, 720
STROKE = 0.36  # stroke width, in x-heights


def arc(cx, cy, r, start, end, steps=48):
    """Points on a circle from angle start to end, degrees, counter-clockwise for end > start."""
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


# Each letter: its advance and its strokes (polylines) in x-heights, y up from the baseline.
LETTERS = {
    "e": (1.0, [[(0.02, 0.5), (0.98, 0.5)] + arc(0.5, 0.5, 0.48, 0, 310)]),
    "m": (1.16, [[(0, 0), (0, 1)],
                 [(0, 0.62)] + arc(0.29, 0.66, 0.29, 180, 0) + [(0.58, 0)],
                 [(0.58, 0.62)] + arc(0.87, 0.66, 0.29, 180, 0) + [(1.16, 0)]]),
    "b": (1.0, [[(0, 0), (0, 1.55)], arc(0.5, 0.5, 0.48, 0, 360)]),
    "r": (0.7, [[(0, 0), (0, 1)], [(0, 0.45)] + arc(0.5, 0.5, 0.48, 180, 75)]),
    "f": (0.72, [[(0.28, 0), (0.28, 1.2)] + arc(0.63, 1.2, 0.35, 180, 40), [(0, 0.98), (0.66, 0.98)]]),
    "l": (0.0, [[(0, 0), (0, 1.55)]]),
    "o": (1.0, [arc(0.5, 0.5, 0.48, 0, 360)]),
    "w": (1.3, [[(0, 1), (0.32, 0), (0.65, 0.8), (0.98, 0), (1.3, 1)]]),
}
GAP = 0.42  # between letters


def segments(word, x0, y0, size):
    """The strokes of word in picture pixels, starting at (x0, baseline y0), x-height size."""
    out = []
    x = 0.0
    for letter in word:
        advance, strokes = LETTERS[letter]
        for line in strokes:
            points = [(x0 + (x + px) * size, y0 - py * size) for px, py in line]
            out += list(zip(points, points[1:]))
        x += advance + GAP
    return out


def word_width(word):
    return sum(LETTERS[c][0] for c in word) + GAP * (len(word) - 1)


def distance(px, py, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    ex, ey = ax + t * dx - px, ay + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


def draw():
    size = 66.0  # x-height in pixels
    lines = ["ember", "flow"]
    # Half the field apart: the map scrolls through the flames every 200 frames, so one of the
    # two words is always near the bright middle.
    baselines = [HEIGHT * 0.25 + size / 2, HEIGHT * 0.75 + size / 2]
    strokes = []
    for word, base in zip(lines, baselines):
        strokes += segments(word, (WIDTH - (word_width(word) + STROKE) * size) / 2 + STROKE * size / 2, base, size)
    half = STROKE * size / 2
    grey = bytearray([255]) * (WIDTH * HEIGHT)
    for (a, b) in strokes:
        left = int(max(0, min(a[0], b[0]) - half - 2))
        right = int(min(WIDTH - 1, max(a[0], b[0]) + half + 2))
        top = int(max(0, min(a[1], b[1]) - half - 2))
        bottom = int(min(HEIGHT - 1, max(a[1], b[1]) + half + 2))
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                # Coverage of the pixel, from its centre's distance to the stroke's edge.
                ink = max(0.0, min(1.0, half - distance(x + 0.5, y + 0.5, a, b) + 0.5))
                level = round(255 * (1 - ink))
                if level < grey[y * WIDTH + x]:
                    grey[y * WIDTH + x] = level
    return grey


def png(grey):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(grey[y * WIDTH:(y + 1) * WIDTH]) for y in range(HEIGHT))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 0, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: draw-emblem.py OUT.png")
    with open(sys.argv[1], "wb") as out:
        out.write(png(draw()))
