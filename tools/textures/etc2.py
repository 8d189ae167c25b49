"""A small ETC2 encoder (and decoder, to check it) in numpy, plus the KTX 1 container the game's loader
reads (engine::Texture::FromKtx).

Colour blocks use the two modes every ETC2 decoder shares with its predecessor (individual and
differential base colours, both sub-block splits, the best of the eight modifier tables per
sub-block), so a block never lands in the T, H or planar modes by accident: a differential base pair
is used only where the second colour stays in range. Alpha uses the EAC block of RGBA8_ETC2_EAC
(base, multiplier and the best of the sixteen tables). Every choice is an exhaustive search over a
small set, so the output depends on nothing but the input pixels.
"""
import struct

import numpy as np

RGB8_ETC2 = 0x9274
RGBA8_ETC2_EAC = 0x9278
GL_RGB = 0x1907
GL_RGBA = 0x1908

# Modifier tables of the colour blocks: a pixel index 0..3 picks +small, +large, -small, -large.
COLOR_TABLES = np.array([[2, 8], [5, 17], [9, 29], [13, 42], [18, 60], [24, 80], [33, 106], [47, 183]])
COLOR_MODS = np.stack([COLOR_TABLES[:, 0], COLOR_TABLES[:, 1], -COLOR_TABLES[:, 0], -COLOR_TABLES[:, 1]], 1)

ALPHA_MODS = np.array([
    [-3, -6, -9, -15, 2, 5, 8, 14], [-3, -7, -10, -13, 2, 6, 9, 12], [-2, -5, -8, -13, 1, 4, 7, 12],
    [-2, -4, -6, -13, 1, 3, 5, 12], [-3, -6, -8, -12, 2, 5, 7, 11], [-3, -7, -9, -11, 2, 6, 8, 10],
    [-4, -7, -8, -11, 3, 6, 7, 10], [-3, -5, -8, -11, 2, 4, 7, 10], [-2, -6, -8, -10, 1, 5, 7, 9],
    [-2, -5, -8, -10, 1, 4, 7, 9], [-2, -4, -8, -10, 1, 3, 7, 9], [-2, -5, -7, -10, 1, 4, 6, 9],
    [-3, -4, -7, -10, 2, 3, 6, 9], [-1, -2, -3, -10, 0, 1, 2, 9], [-4, -6, -8, -9, 3, 5, 7, 8],
    [-3, -5, -7, -9, 2, 4, 6, 8]])

# A block's 16 pixels in the order the bit fields number them: column by column (index x * 4 + y).
# Pixels are given to the coder as arrays [block, y, x, channel]; these pick them in that order.
_YS = np.array([i % 4 for i in range(16)])
_XS = np.array([i // 4 for i in range(16)])
# Which sub-block each pixel (in bit order) belongs to: split into left/right or (flipped) top/bottom.
_SUB = {0: (_XS >= 2).astype(int), 1: (_YS >= 2).astype(int)}

_CHUNK = 2048  # blocks per pass, so the search's arrays stay a few megabytes


def _blocks(img):
    """(H, W, C) uint8 -> (N, 16, C) int32 in bit order; the image is padded to whole blocks."""
    h, w, c = img.shape
    ph, pw = (h + 3) // 4 * 4, (w + 3) // 4 * 4
    if (ph, pw) != (h, w):
        img = np.pad(img, ((0, ph - h), (0, pw - w), (0, 0)), mode="edge")
    b = img.reshape(ph // 4, 4, pw // 4, 4, c).transpose(0, 2, 1, 3, 4).reshape(-1, 4, 4, c)
    return b[:, _YS, _XS, :].astype(np.int32), ph // 4, pw // 4


def _best_tables(px, base):
    """px (N, 8, 3) pixels of one sub-block, base (N, 3) its colour: the best table per block, its
    error and each pixel's index."""
    cand = np.clip(base[:, None, None, :] + COLOR_MODS[None, :, :, None], 0, 255)  # N, 8 tables, 4, 3
    diff = px[:, None, :, None, :] - cand[:, :, None, :, :]  # N, 8, 8 px, 4, 3
    err = (diff * diff).sum(-1)  # N, 8, 8, 4
    idx = err.argmin(-1)  # N, 8, 8
    best = err.min(-1).sum(-1)  # N, 8
    table = best.argmin(-1)
    n = np.arange(len(px))
    return table, best[n, table], idx[n, table]


def _encode_color(px):
    """px (N, 16, 3) -> (N,) uint64 colour blocks."""
    n = len(px)
    best_err = np.full(n, np.inf)
    out = np.zeros(n, dtype=np.uint64)
    for flip in (0, 1):
        sub = _SUB[flip]
        parts = [px[:, sub == s, :] for s in (0, 1)]  # each N, 8, 3
        avg = [p.mean(1) for p in parts]
        q4 = [np.clip(np.rint(a * 15 / 255), 0, 15).astype(np.int64) for a in avg]
        q5 = [np.clip(np.rint(a * 31 / 255), 0, 31).astype(np.int64) for a in avg]
        delta = q5[1] - q5[0]
        diff_ok = np.all((delta >= -4) & (delta <= 3), axis=1)
        for differential in (0, 1):
            if differential:
                bases = [(q << 3) | (q >> 2) for q in q5]
            else:
                bases = [q * 17 for q in q4]
            fits = [_best_tables(parts[s], bases[s]) for s in (0, 1)]
            err = fits[0][1] + fits[1][1]
            if differential:
                err = np.where(diff_ok, err, np.inf)
            better = err < best_err
            if not better.any():
                continue
            if differential:
                d = delta & 7
                colors = ((q5[0][:, 0] << 59) | (d[:, 0] << 56) | (q5[0][:, 1] << 51) | (d[:, 1] << 48) |
                          (q5[0][:, 2] << 43) | (d[:, 2] << 40))
            else:
                colors = ((q4[0][:, 0] << 60) | (q4[1][:, 0] << 56) | (q4[0][:, 1] << 52) | (q4[1][:, 1] << 48) |
                          (q4[0][:, 2] << 44) | (q4[1][:, 2] << 40))
            word = colors | (fits[0][0].astype(np.int64) << 37) | (fits[1][0].astype(np.int64) << 34)
            word |= (differential << 33) | (flip << 32)
            indices = np.zeros((n, 16), dtype=np.int64)
            indices[:, sub == 0] = fits[0][2]
            indices[:, sub == 1] = fits[1][2]
            bit = np.arange(16, dtype=np.int64)
            word |= (((indices >> 1) & 1) << (16 + bit)).sum(1) | ((indices & 1) << bit).sum(1)
            out = np.where(better, word.astype(np.uint64), out)
            best_err = np.where(better, err, best_err)
    return out


def _encode_alpha(a):
    """a (N, 16) -> (N,) uint64 EAC alpha blocks."""
    n = len(a)
    lo, hi = a.min(1), a.max(1)
    base = ((lo + hi + 1) // 2).astype(np.int64)
    best_err = np.full(n, np.inf)
    out = np.zeros(n, dtype=np.uint64)
    for t in range(16):
        mods = ALPHA_MODS[t]
        span = mods.max() - mods.min()
        # The multiplier that stretches this table over the block's range, and its neighbours.
        centre = np.clip(np.rint((hi - lo) / span), 1, 15).astype(np.int64)
        for step in (-1, 0, 1):
            mult = np.clip(centre + step, 1, 15)
            cand = np.clip(base[:, None] + mods[None, :] * mult[:, None], 0, 255)  # N, 8
            diff = a[:, :, None] - cand[:, None, :]
            err = diff * diff
            idx = err.argmin(-1)
            total = err.min(-1).sum(-1)
            better = total < best_err
            word = (base << 56) | (mult << 52) | (t << 48)
            word |= (idx.astype(np.int64) << (45 - 3 * np.arange(16, dtype=np.int64))).sum(1)
            out = np.where(better, word.astype(np.uint64), out)
            best_err = np.where(better, total, best_err)
    return out


def encode(img):
    """(H, W, 3 or 4) uint8 -> the level's bytes: RGB8_ETC2 for three channels, RGBA8_ETC2_EAC for four."""
    blocks, _, _ = _blocks(img)
    words = []
    for start in range(0, len(blocks), _CHUNK):
        b = blocks[start:start + _CHUNK]
        color = _encode_color(b[:, :, :3])
        if img.shape[2] == 4:
            words.append(np.stack([_encode_alpha(b[:, :, 3]), color], 1).reshape(-1))
        else:
            words.append(color)
    return np.concatenate(words).astype(">u8").tobytes()


def decode(data, width, height, alpha):
    """The inverse of encode for the modes it writes: (H, W, 3 or 4) uint8."""
    words = np.frombuffer(data, dtype=">u8").astype(np.uint64).astype(object)
    step = 2 if alpha else 1
    bw, bh = (width + 3) // 4, (height + 3) // 4
    out = np.zeros((bh * 4, bw * 4, 4 if alpha else 3), dtype=np.uint8)
    for i in range(bw * bh):
        by, bx = divmod(i, bw)
        w = int(words[i * step + step - 1])
        flip, differential = (w >> 32) & 1, (w >> 33) & 1
        tables = ((w >> 37) & 7, (w >> 34) & 7)
        if differential:
            first = np.array([(w >> 59) & 31, (w >> 51) & 31, (w >> 43) & 31])
            delta = np.array([(w >> 56) & 7, (w >> 48) & 7, (w >> 40) & 7])
            delta = np.where(delta >= 4, delta - 8, delta)
            second = first + delta
            bases = [(q << 3) | (q >> 2) for q in (first, second)]
        else:
            bases = [np.array([(w >> 60) & 15, (w >> 52) & 15, (w >> 44) & 15]) * 17,
                     np.array([(w >> 56) & 15, (w >> 48) & 15, (w >> 40) & 15]) * 17]
        for p in range(16):
            x, y = p // 4, p % 4
            s = int(_SUB[flip][p])
            index = (((w >> (16 + p)) & 1) << 1) | ((w >> p) & 1)
            out[by * 4 + y, bx * 4 + x, :3] = np.clip(bases[s] + COLOR_MODS[tables[s]][index], 0, 255)
        if alpha:
            a = int(words[i * 2])
            base, mult, table = (a >> 56) & 255, (a >> 52) & 15, (a >> 48) & 15
            for p in range(16):
                x, y = p // 4, p % 4
                index = (a >> (45 - 3 * p)) & 7
                out[by * 4 + y, bx * 4 + x, 3] = min(255, max(0, base + ALPHA_MODS[table][index] * mult))
    return out[:height, :width]


def mip_chain(img):
    """The picture and every half-size level down to 1 x 1 (2 x 2 box filter, rounded)."""
    levels = [img]
    cur = img.astype(np.float64)
    while max(cur.shape[:2]) > 1:
        h, w = cur.shape[:2]
        if h > 1:  # an odd last row or column is dropped
            cur = (cur[0:h // 2 * 2:2] + cur[1:h // 2 * 2:2]) / 2
        if w > 1:
            cur = (cur[:, 0:w // 2 * 2:2] + cur[:, 1:w // 2 * 2:2]) / 2
        levels.append(np.clip(np.rint(cur), 0, 255).astype(np.uint8))
    return levels


def write_ktx(path, img):
    """Writes `img` (H, W, 3 or 4 uint8, top row first, as the PNG loader uploads it) with all its mip
    levels as a KTX 1 file of ETC2 (RGB) or ETC2 + EAC alpha (RGBA)."""
    alpha = img.shape[2] == 4
    levels = mip_chain(img)
    h, w = img.shape[:2]
    header = b"\xabKTX 11\xbb\r\n\x1a\n" + struct.pack(
        "<13I", 0x04030201, 0, 1, 0, RGBA8_ETC2_EAC if alpha else RGB8_ETC2, GL_RGBA if alpha else GL_RGB,
        w, h, 0, 0, 1, len(levels), 0)
    body = b""
    for level in levels:
        data = encode(level)
        body += struct.pack("<I", len(data)) + data  # whole blocks: always a multiple of 4 bytes
    with open(path, "wb") as f:
        f.write(header + body)
    return levels
