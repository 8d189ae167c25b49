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


def read_png(path):
    """An 8-bit RGB or RGBA PNG (not interlaced) as H x W x 3 or 4 uint8, top row first."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        at += 12 + length
    w, h, depth, kind, _, _, interlace = header
    if depth != 8 or kind not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB/RGBA PNGs without interlacing are read")
    c = 3 if kind == 2 else 4
    raw = np.frombuffer(zlib.decompress(idat), dtype=np.uint8).reshape(h, 1 + w * c)
    out = np.zeros((h, w * c), dtype=np.int32)
    prev = np.zeros(w * c, dtype=np.int32)
    for y in range(h):
        kind_of_row, row = raw[y, 0], raw[y, 1:].astype(np.int32)
        if kind_of_row == 0:
            cur = row
        elif kind_of_row == 2:
            cur = (row + prev) & 255
        else:  # sub, average and paeth read the pixel to the left: one pixel at a time
            cur = np.zeros_like(row)
            for x in range(w * c):
                left = cur[x - c] if x >= c else 0
                up, corner = prev[x], (prev[x - c] if x >= c else 0)
                if kind_of_row == 1:
                    pred = left
                elif kind_of_row == 3:
                    pred = (left + up) // 2
                else:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                cur[x] = (row[x] + pred) & 255
        out[y] = cur
        prev = cur
    return out.reshape(h, w, c).astype(np.uint8)
