"""Draws the vinyl decals: python3 make_vinyls.py ASSETS

White masks with alpha (the car paint tints them with the vinyl colour), 256 x 256, laid out for the
body's vinyl UVs that every car shares: u runs along the car from the tail (0) to the nose (1), v round
its cross-section from the middle of the underside (0) to the middle of the roof (1), the same on both
sides. So a stripe at v 0.95 runs over bonnet, roof and boot, a band at v 0.4 along the doors. The
third number of a vinyl's file name repeats it that many times each way.
"""
import math
import os
import struct
import sys
import zlib

N = 256


def png(path, alpha):
    rows = []
    for y in range(N):
        row = bytearray([0])
        for x in range(N):
            a = max(0, min(255, int(alpha[y * N + x] * 255 + 0.5)))
            row += bytes((255, 255, 255, a))
        rows.append(bytes(row))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def draw(fn):
    """fn(u, v) -> coverage 0..1, sampled 2x2 per pixel for smooth edges. Row 0 is v = 0: the renderer
    samples the first row of an image at v = 0."""
    out = [0.0] * (N * N)
    for y in range(N):
        for x in range(N):
            s = 0.0
            for dy in (0.25, 0.75):
                for dx in (0.25, 0.75):
                    s += fn((x + dx) / N, (y + dy) / N)
            out[y * N + x] = s / 4
    return out


def band(t, a, b):
    return 1.0 if a <= t <= b else 0.0


def stripes(u, v):
    # Twin racing stripes over bonnet, roof and boot.
    return max(band(v, 0.955, 1.0), band(v, 0.90, 0.935))


def side_stripe(u, v):
    # A band along the doors that narrows towards the nose.
    w = 0.05 * (1.0 - 0.6 * max(0.0, u - 0.55) / 0.45)
    return band(v, 0.42 - w, 0.42 + w)


def flames(u, v):
    # Tongues licking back from the nose over the sides.
    length = 0.35 + 0.25 * (0.5 + 0.5 * math.sin(v * 40.0)) + 0.08 * math.sin(v * 97.0)
    return 1.0 if (1.0 - u) < length * (0.55 + 0.45 * math.sin(v * math.pi)) and 0.2 < v < 0.85 else 0.0


def checker(u, v):
    # A chequered flag band on the rear half, eight squares high.
    if not 0.3 < v < 0.7:
        return 0.0
    return 1.0 if (int(u * 16) + int(v * 20)) % 2 == 0 else 0.0


def bolt(u, v):
    # A lightning bolt along the side.
    x = u * 8.0 % 1.0 if 0.2 < u < 0.8 else -1.0
    if x < 0:
        return 0.0
    centre = 0.45 + (0.08 if int(u * 8) % 2 else -0.08) * (x - 0.5) * 2.0
    return band(v, centre - 0.03, centre + 0.03)


def two_tone(u, v):
    # The lower body in the second colour, with a crisp line above the sills.
    return 1.0 if v < 0.36 + 0.015 * math.sin(u * math.pi * 2.0) else 0.0


def dots(u, v):
    # Round spots of three sizes (camouflage when repeated).
    best = 0.0
    for (cu, cv, r) in ((0.2, 0.3, 0.09), (0.65, 0.25, 0.06), (0.45, 0.7, 0.11), (0.85, 0.75, 0.07),
                        (0.1, 0.85, 0.05)):
        du = min(abs(u - cu), 1 - abs(u - cu))
        dv = min(abs(v - cv), 1 - abs(v - cv))
        best = max(best, 1.0 if du * du + dv * dv < r * r else 0.0)
    return best


def roundel(u, v):
    # A racing roundel on the doors.
    d = math.hypot((u - 0.5) * 1.6, (v - 0.45) * 1.0)
    return 1.0 if 0.09 < d < 0.12 or d < 0.06 else 0.0


VINYLS = [("f_Vinyl_0_0_1", None), ("m_Vinyl_1_400_1", stripes), ("m_Vinyl_2_500_2", side_stripe),
          ("g_Vinyl_3_20_1", flames), ("g_Vinyl_4_25_2", checker), ("m_Vinyl_5_600_1", bolt),
          ("k_Vinyl_6_3_1", two_tone), ("g_Vinyl_7_30_3", dots), ("m_Vinyl_8_400_1", roundel)]


def main():
    out = os.path.join(sys.argv[1], "Game", "Materials", "Vinyls")
    os.makedirs(out, exist_ok=True)
    for name, fn in VINYLS:
        png(os.path.join(out, name + ".png"), [0.0] * (N * N) if fn is None else draw(fn))


if __name__ == "__main__":
    main()
