"""Writes the playground's ground detail texture (assets/Scenes/Playground/GroundDetail.png).

One tileable 512x512 RGBA image whose four channels are four grey detail maps, one per surface:
red asphalt, green grass, blue dirt, alpha sand. The "Ground" shader tints the map's vertex colour
with the channel its surface code picks, so the whole island keeps one material and one draw call per
area while every surface gets its own grain. Deterministic: rerunning it reproduces the committed file.
    python3 tools/textures/make_ground.py [ASSETS]
"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngkit import fractal, periodic_noise, to_byte, write_png  # noqa: E402

SIZE = 512  # 4 m of ground at the shader's tiling: about 8 mm a texel


def specks(size, count, radius, rng):
    """Round bright grains (stones, pebbles) scattered with wrap-around so the tile stays seamless."""
    out = np.zeros((size, size))
    yy, xx = np.mgrid[0:size, 0:size]
    for _ in range(count):
        cx, cy = rng.uniform(0, size, 2)
        r = radius * rng.uniform(0.5, 1.4)
        dx = (xx - cx + size / 2) % size - size / 2
        dy = (yy - cy + size / 2) % size - size / 2
        d = np.sqrt(dx * dx + dy * dy) / r
        out = np.maximum(out, np.clip(1.0 - d, 0, 1) ** 0.7 * rng.uniform(0.5, 1.0))
    return out


def asphalt(rng):
    grain = fractal(SIZE, 6, 4, rng)
    stones = specks(SIZE, 900, 2.6, rng)
    patches = periodic_noise(SIZE, 90, rng)
    a = 0.5 + 0.09 * grain + 0.22 * stones - 0.05 * np.clip(patches, 0, None)
    # Hairline cracks: thin dark valleys of a mid-scale noise.
    crack = np.abs(periodic_noise(SIZE, 40, rng))
    a -= 0.18 * np.clip(1.0 - crack / 0.05, 0, 1)
    return a


def grass(rng):
    clumps = fractal(SIZE, 30, 3, rng)
    blades = periodic_noise(SIZE, 1.6, rng)
    # Blades seen from above: short strokes, stretched along one axis and then another.
    streak = 0.5 * (np.roll(blades, 1, 0) + np.roll(blades, 2, 0)) + 0.5 * (np.roll(blades, 1, 1) + blades)
    g = 0.5 + 0.13 * clumps + 0.11 * streak
    flowers = specks(SIZE, 60, 2.0, rng)
    return g + 0.12 * flowers


def dirt(rng):
    base = fractal(SIZE, 40, 5, rng)
    pebbles = specks(SIZE, 500, 3.5, rng)
    d = 0.5 + 0.14 * base + 0.2 * pebbles
    dark = np.clip(periodic_noise(SIZE, 18, rng), 0, None)
    return d - 0.08 * dark


def sand(rng):
    grain = periodic_noise(SIZE, 1.2, rng)
    yy, xx = np.mgrid[0:SIZE, 0:SIZE] / SIZE
    warp = periodic_noise(SIZE, 120, rng) * 0.04
    # Wind ripples: a whole number of waves across the tile so it stays seamless.
    ripples = np.sin(2 * np.pi * (9 * xx + 3 * yy + warp))
    return 0.5 + 0.06 * grain + 0.07 * ripples + 0.05 * fractal(SIZE, 60, 2, rng)


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets")
    rng = np.random.default_rng(1405)
    channels = [asphalt(rng), grass(rng), dirt(rng), sand(rng)]
    pixels = np.stack([to_byte(c) for c in channels], axis=-1)
    out = os.path.join(assets, "Scenes", "Playground", "GroundDetail.png")
    write_png(out, pixels)
    means = ", ".join("%.3f" % (c.mean()) for c in channels)
    print("wrote %s (channel means %s)" % (out, means))


if __name__ == "__main__":
    main()
