"""Writes the tyres' texture (assets/Game/Wheels/Shared/TyreTread.png): tread blocks with grooves and
sipes across the middle, sidewalls with a raised band of lettering and a rim line, all in rubber greys.

The wheel models (tools/models/make_wheel.py) map it with u around the tyre, repeated four times, and
v across its profile from one bead to the other, so the bands below match the profile's rows:
sidewall (0 to 3/11), tread (3/11 to 8/11), sidewall (8/11 to 1). Deterministic.
    python3 tools/textures/make_tyre.py [ASSETS]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngkit import periodic_noise, to_byte, write_png  # noqa: E402

W, H = 256, 128
ROWS = 11  # faces across the profile


def band(v, lo, hi):
    return (v >= lo / ROWS) & (v < hi / ROWS)


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(77)
    vv, uu = np.mgrid[0:H, 0:W]
    v = (vv + 0.5) / H
    u = (uu + 0.5) / W
    grain = periodic_noise(max(W, H), 1.5, rng)[:H, :W]
    shade = 0.075 + 0.008 * grain
    # Tread: blocks between three circumferential grooves, cut by angled sipes that meet in a chevron.
    tread = band(v, 3, 8)
    centre = 0.5
    for g in (centre - 0.11, centre, centre + 0.11):
        shade = np.where(tread & (np.abs(v - g) < 0.012), 0.02, shade)
    slant = (u * 8 + np.abs(v - centre) * 3.0) % 1.0
    shade = np.where(tread & (slant < 0.09), 0.03, shade)
    shade = np.where(tread & (slant >= 0.09), shade + 0.012, shade)
    # Shoulders: the tread's outer edges are worn a shade lighter.
    shade = np.where(band(v, 3, 3.6) | band(v, 7.4, 8), shade + 0.01, shade)
    # Sidewalls: a raised band of lettering (blocks of glyph-like strokes) and a thin line by the rim.
    for lo, hi in ((1.15, 1.85), (9.15, 9.85)):
        letters = band(v, lo, hi)
        cell = (u * 64).astype(int)
        stroke = ((cell * 7919) % 13 < 8) & (((v * H).astype(int) * 3 + cell) % 5 != 0)
        word = ((u * 4) % 1.0) < 0.55  # a name, then a gap, four times round
        shade = np.where(letters & stroke & word, 0.17, shade)
    for line in (0.55 / ROWS, 10.45 / ROWS):
        shade = np.where(np.abs(v - line) < 0.006, 0.13, shade)
    grey = to_byte(shade)
    pixels = np.stack([grey, grey, grey, np.full_like(grey, 255)], axis=-1)
    out = os.path.join(assets, "Game", "Wheels", "Shared", "TyreTread.png")
    write_png(out, pixels)
    print("wrote %s" % out)


if __name__ == "__main__":
    main()
