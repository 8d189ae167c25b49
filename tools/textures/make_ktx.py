"""Writes the ETC2 copies (KTX 1) of the game's textures that the OpenGL ES path loads instead of the
PNG: "X.png.ktx" beside every "X.png" under assets/ (Texture::Load takes NAME + ".ktx" where it
exists). Opaque pictures become RGB8_ETC2 (half a byte a texel), pictures with alpha RGBA8_ETC2_EAC
(one byte); each with all its mip levels. Prints every file with its size and the error against the
PNG (PSNR of the decoded top level), so a poor copy shows.

    python3 tools/textures/make_ktx.py [PNG...]
"""
import glob
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(__file__))
from etc2 import decode, write_ktx  # noqa: E402
from pngkit import read_png  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def psnr(a, b):
    mse = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return float("inf") if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


# Below this the copy is not written (and an old one removed): ETC2 shares one brightness offset per
# pixel across red, green and blue, so a picture whose channels are separate grey maps (the ground
# detail's four surfaces) loses most of its grain and stays a PNG on every path.
MIN_PSNR = 35.0


def convert(path):
    img = read_png(path)
    # A picture whose alpha is all opaque needs no alpha blocks.
    if img.shape[2] == 4 and img[:, :, 3].min() == 255:
        img = img[:, :, :3]
    out = path + ".ktx"
    write_ktx(out, img)
    h, w, c = img.shape
    with open(out, "rb") as f:
        data = f.read()
    # The top level sits after the 64-byte header and its 4-byte size.
    level0 = data[68:68 + ((w + 3) // 4) * ((h + 3) // 4) * (16 if c == 4 else 8)]
    quality = psnr(decode(level0, w, h, c == 4), img)
    name = os.path.relpath(out, ROOT)
    if quality < MIN_PSNR:
        os.remove(out)
        print(f"make_ktx: {name} not written: PSNR {quality:.1f} dB is below {MIN_PSNR} dB (the PNG stays)")
        return
    print(f"make_ktx: {name} {w}x{h} {'RGBA' if c == 4 else 'RGB'} {len(data)} bytes, PSNR {quality:.1f} dB")


def main():
    paths = sys.argv[1:] or sorted(glob.glob(os.path.join(ROOT, "assets", "**", "*.png"), recursive=True))
    for path in paths:
        convert(path)


if __name__ == "__main__":
    main()
