"""Details the cars' loft does not give them: the characters and blue band of the number plates, and
ambient occlusion baked into the paint's vertex colours (darker low down and inside the wheel arches),
so a car reads as solid from the chase camera without another texture or draw call.
"""
import hashlib
import math

BLUE = (0.1, 0.25, 0.7, 1.0)
INK = (0.05, 0.05, 0.06, 1.0)

# Persian digits and a letter as strokes in a unit cell (x right, y up): each stroke four corners.
_V = [(0.42, 0.0), (0.58, 0.0), (0.58, 1.0), (0.42, 1.0)]
GLYPHS = {
    "0": [[(0.38, 0.38), (0.62, 0.38), (0.62, 0.62), (0.38, 0.62)]],
    "1": [_V],
    "2": [_V, [(0.58, 0.86), (0.92, 0.86), (0.92, 1.0), (0.58, 1.0)]],
    "3": [_V, [(0.58, 0.86), (0.74, 0.86), (0.74, 1.0), (0.58, 1.0)],
          [(0.8, 0.78), (0.94, 0.78), (0.94, 1.0), (0.8, 1.0)]],
    "4": [_V, [(0.58, 0.86), (0.9, 0.86), (0.9, 1.0), (0.58, 1.0)],
          [(0.58, 0.56), (0.86, 0.56), (0.86, 0.7), (0.58, 0.7)]],
    "5": [[(0.22, 0.1), (0.78, 0.1), (0.78, 0.24), (0.22, 0.24)], [(0.22, 0.56), (0.78, 0.56), (0.78, 0.7), (0.22, 0.7)],
          [(0.22, 0.1), (0.36, 0.1), (0.36, 0.7), (0.22, 0.7)], [(0.64, 0.1), (0.78, 0.1), (0.78, 0.7), (0.64, 0.7)]],
    "6": [_V, [(0.1, 0.86), (0.42, 0.86), (0.42, 1.0), (0.1, 1.0)]],
    "7": [[(0.1, 1.0), (0.26, 1.0), (0.58, 0.0), (0.42, 0.0)], [(0.74, 1.0), (0.9, 1.0), (0.58, 0.0), (0.42, 0.0)]],
    "8": [[(0.42, 1.0), (0.58, 1.0), (0.26, 0.0), (0.1, 0.0)], [(0.42, 1.0), (0.58, 1.0), (0.9, 0.0), (0.74, 0.0)]],
    "9": [_V, [(0.12, 0.62), (0.42, 0.62), (0.42, 1.0), (0.12, 1.0)]],
    # The letter: a bowl with a dot beneath.
    "b": [[(0.05, 0.3), (0.95, 0.3), (0.95, 0.44), (0.05, 0.44)], [(0.05, 0.3), (0.17, 0.3), (0.17, 0.62), (0.05, 0.62)],
          [(0.83, 0.3), (0.95, 0.3), (0.95, 0.62), (0.83, 0.62)], [(0.42, 0.02), (0.58, 0.02), (0.58, 0.16), (0.42, 0.16)]],
}


def plate_text(name):
    """The car's own registration, the same on every build: two digits, a letter, three digits, two."""
    h = hashlib.md5(name.encode()).hexdigest()
    digits = [str(int(ch, 16) % 9 + 1) if k % 3 else str(int(ch, 16) % 10) for k, ch in enumerate(h)]
    return digits[0:2] + ["b"] + digits[2:5] + ["|"] + digits[5:7]


def plate(part, centre, half, facing, name):
    """Characters on the plate whose face is at `centre` (half size `half` = (w, h)), facing -z
    (`facing` -1, the tail) or +z (1, the nose). Text runs left to right as a viewer facing it sees."""
    cx, cy, cz = centre
    hw, hh = half
    z = cz + facing * 0.004
    n = (0.0, 0.0, float(facing))
    # Seen from behind (looking along +z) screen right is +x; from the front it is -x.
    right = 1.0 if facing < 0 else -1.0

    def quad(corners, colour):
        pts = [(cx + right * x, cy + y, z) for x, y in corners]
        ids = [part.vertex(p, n) for p in pts]
        # Clockwise as its viewer sees it.
        part.face(ids if facing < 0 else ids[::-1], "Trim", None, colour)

    band = hw * 0.16
    quad([(-hw + 0.006, -hh + 0.006), (-hw + band, -hh + 0.006), (-hw + band, hh - 0.006), (-hw + 0.006, hh - 0.006)], BLUE)
    chars = plate_text(name)
    x0, x1 = -hw + band + 0.012, hw - 0.01
    cell = (x1 - x0) / len(chars)
    ch_h = hh * 1.2
    for k, ch in enumerate(chars):
        left = x0 + k * cell
        if ch == "|":
            # The region box's divider.
            quad([(left + cell * 0.45, -hh + 0.008), (left + cell * 0.55, -hh + 0.008),
                  (left + cell * 0.55, hh - 0.008), (left + cell * 0.45, hh - 0.008)], INK)
            continue
        w = cell * 0.8
        for stroke in GLYPHS[ch]:
            quad([(left + cell * 0.1 + u * w, -ch_h / 2 + v * ch_h) for u, v in stroke], INK)


def _smooth(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def occlusion(c, p):
    """How much sky a point of the body sees, 0.55-1: less low down near the road, less still in the
    wheel arches, where the tyre and the arch shade each other."""
    ride, top = c["ride"], max(y for _, y in c["top"])
    a = 0.72 + 0.28 * _smooth(0.0, 0.4, (p[1] - ride) / max(0.1, top - ride))
    wz = c["wheelbase"] / 2
    r = c["wheelRadius"]
    if abs(p[0]) > c["track"] - 0.35:
        for z in (wz, -wz):
            d = math.hypot(p[2] - z, p[1] - r)
            a *= 1.0 - 0.3 * _smooth(r + 0.3, r + 0.04, d)
    return max(0.55, a)
