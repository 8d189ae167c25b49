"""Small helpers for the texture generators: periodic noise (so every texture tiles without a seam)
and a PNG writer, so the pipeline needs nothing beyond numpy.
"""
import struct
import zlib

import numpy as np


def periodic_noise(size, scale, rng, power=2.0):
    """Tileable noise with features about `scale` pixels wide: white noise filtered in frequency space,
    which wraps around at the edges by construction. Returns values with mean 0 and deviation 1."""
    white = rng.standard_normal((size, size))
    f = np.fft.fftfreq(size)
    fx, fy = np.meshgrid(f, f)
    r = np.sqrt(fx * fx + fy * fy)
    centre = 1.0 / max(scale, 1.0)
    # A band around the wanted feature size, falling off as a power law above it.
    filt = np.exp(-((r / centre) ** power)) * (r > 0)
    out = np.real(np.fft.ifft2(np.fft.fft2(white) * filt))
    out -= out.mean()
    return out / (out.std() + 1e-9)


def fractal(size, base_scale, octaves, rng, gain=0.55):
    """Several octaves of periodic noise, each half the size of the last."""
    total = np.zeros((size, size))
    amp, norm = 1.0, 0.0
    scale = base_scale
    for _ in range(octaves):
        total += amp * periodic_noise(size, scale, rng)
        norm += amp
        amp *= gain
        scale /= 2.0
    return total / norm


def to_byte(a, lo=0.0, hi=1.0):
    return np.clip((a - lo) / (hi - lo) * 255.0 + 0.5, 0, 255).astype(np.uint8)


def write_png(path, pixels):
    """pixels: H x W x 4 (RGBA) or H x W x 3 uint8."""
    h, w, c = pixels.shape
    kind = {3: 2, 4: 6}[c]
    raw = b"".join(b"\x00" + pixels[y].tobytes() for y in range(h))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, kind, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)
