"""Builds one car of the catalogue: blender -b --factory-startup -P make_car.py -- ASSETS NAME

Writes ASSETS/Game/Cars/Models/NAME.glb (the meshes, one object per part) and the car's template
ASSETS/Game/Cars/<file>.json, which places every part with its components. The body is a loft of
rounded cross-sections; panels, glass and trim are cut from it by zone so their edges meet exactly
and the shading runs on across the gaps.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import car_details  # noqa: E402
import catalogue  # noqa: E402
import meshkit as mk  # noqa: E402

DARK = (0.035, 0.035, 0.04, 1.0)
UNDER = (0.02, 0.02, 0.02, 1.0)
SEAM = (0.01, 0.01, 0.012, 1.0)
CHROME = (0.75, 0.76, 0.78, 1.0)
WHITE = (1.0, 1.0, 1.0, 1.0)


class Body:
    """The car's shape as functions of z, and the loft built from them."""

    def __init__(self, c):
        self.c = c
        self.zf = c["front"]
        self.zr = c["front"] - c["length"]
        self.zc = (self.zf + self.zr) / 2
        self.half = c["length"] / 2

    def width(self, z):
        pf, pr = self.c["plan"]
        t = (z - self.zc) / self.half
        p = pf if t > 0 else pr
        t = min(abs(t), 0.9995)
        return self.c["width"] / 2 * (1 - t ** p) ** (1 / p)

    def top(self, z):
        return mk.keyed(self.c["top"], z)

    def belt(self, z):
        return min(mk.keyed(self.c["belt"], z), self.top(z) - 0.02)

    def bottom(self, z):
        t = abs((z - self.zc) / self.half)
        return self.c["ride"] + 0.12 * t ** 6

    def arch(self, z):
        """Height of the wheel arches' top edge at z (0 where no arch)."""
        r = self.c["wheelRadius"] + 0.07
        best = 0.0
        for za in (self.c["wheelbase"] / 2, -self.c["wheelbase"] / 2):
            d = abs(z - za)
            if d < r:
                best = max(best, self.c["wheelRadius"] + math.sqrt(r * r - d * d))
        return best

    def half_ring(self, z):
        """22 points (x, y, s) from the bottom centre round the right side to the roof centre."""
        w, b, belt, top = self.width(z), self.bottom(z), self.belt(z), self.top(z)
        tumble = self.c["tumble"]
        wt = max(0.05, w - 0.05 - (top - belt) * tumble)
        rb = min(0.12, (belt - b) * 0.3)
        rt = min(0.12, (top - belt) * 0.45 + 0.02, wt * 0.5)
        pts = []
        for f in (0.0, 0.3, 0.55, 0.75, 0.9):
            pts.append((f * (w - rb), b))
        for a in (-60, -30, 0):
            r = math.radians(a)
            pts.append((w - rb + rb * math.cos(r), b + rb + rb * math.sin(r)))
        for s in (0.25, 0.5, 0.75, 1.0):
            pts.append((w + 0.02 * w * math.sin(math.pi * s), b + rb + (belt - b - rb) * s))
        for s in (0.25, 0.5, 0.75, 1.0):
            pts.append((w + (wt - w) * s ** 1.25, belt + (top - rt - belt) * s))
        for a in (30, 60, 90):
            r = math.radians(a)
            pts.append((wt - rt + rt * math.cos(r), top - rt + rt * math.sin(r)))
        crown = self.c["crown"]
        for f in (0.66, 0.33, 0.0):
            x = (wt - rt) * f
            pts.append((x, top + crown * (1 - f * f) * min(1.0, (top - belt) * 4)))
        return pts

    def stations(self):
        c = self.c
        n = 28
        zs = [self.zr + (self.zf - self.zr) * (0.5 - 0.5 * math.cos(math.pi * i / n)) for i in range(n + 1)]
        keys = [c["windscreen"][0], c["windscreen"][1], c["rearWindow"][0], c["rearWindow"][1], c["bPillar"],
                c["bonnet"][0], c["bonnet"][1], c["boot"][0], c["boot"][1], c["bumpers"][0], c["bumpers"][1]]
        for d in c["doors"]:
            keys += [d[0], d[1]]
        r = c["wheelRadius"] + 0.07
        # Stations round each arch, so its edge is a smooth curve and not a staircase.
        for za in (c["wheelbase"] / 2, -c["wheelbase"] / 2):
            keys += [za + r * math.sin(a * math.pi / 16) for a in range(-8, 9, 2)]
        for k in keys:
            if self.zr + 0.05 < k < self.zf - 0.05:
                zs = [z for z in zs if abs(z - k) > 0.025] + [k]
        return sorted(zs)


def classify(c, body, z, k, y, raised):
    """Which part and material a loft face belongs to; k is the ring segment, y its mean height."""
    ws, rw, bp = c["windscreen"], c["rearWindow"], c["bPillar"]
    open_top = c.get("openTop", False)
    if k <= 4:
        return "Body", "Trim", UNDER
    if raised and k <= 5:
        return "Body", "Trim", UNDER
    if z > c["bumpers"][0] and y < c["bumperTop"][0]:
        return "Bumper_Front", "Paint", WHITE
    if z < c["bumpers"][1] and y < c["bumperTop"][1]:
        return "Bumper_Rear", "Paint", WHITE
    if not open_top:
        if 12 <= k <= 13 and rw[0] + 0.02 < z < ws[1] - 0.02:
            if abs(z - bp) < 0.05 or any(abs(z - p) < 0.04 for p in c.get("pillars", [])):
                return "Body", "Trim", DARK
            return "Glass", "Glass", WHITE
        if k == 14 and rw[0] < z < ws[1]:
            return "Body", "Trim", DARK
        if 16 <= k and ws[1] + 0.02 < z < ws[0] - 0.03:
            return "Glass", "Glass", WHITE
        if 16 <= k and rw[1] + 0.03 < z < rw[0] - 0.02:
            return "Glass", "Glass", WHITE
        if k == 15 and (ws[1] < z < ws[0] or rw[1] < z < rw[0]):
            return "Body", "Paint", WHITE
    bed = c.get("bed")
    if bed and k >= 13 and bed[1] < z < bed[0]:
        return "Body", "Trim", DARK
    if k >= 11 and c["bonnet"][0] < z < c["bonnet"][1]:
        return "Bonnet", "Paint", WHITE
    if k >= 11 and c["boot"][1] < z < c["boot"][0] and y > c["bootLow"]:
        return "Boot", "Paint", WHITE
    for i, d in enumerate(c["doors"]):
        if 6 <= k <= 11 and d[1] < z < d[0]:
            return ("Door_F" if i == 0 else "Door_R"), "Paint", WHITE
    return "Body", "Paint", WHITE


def build_loft(c, body):
    zs = body.stations()
    rings = []
    for z in zs:
        half = body.half_ring(z)
        arch = body.arch(z)
        inner = c["track"] - 0.16
        pts, raised = [], []
        for i, (x, y) in enumerate(half):
            r = False
            if arch > 0 and y < arch and x > inner - 0.06 and i <= 12:
                t = mk.smoothstep((x - (inner - 0.06)) / 0.12)
                ny = y + (arch - y) * t
                r = ny > y + 0.005
                y = ny
            pts.append((x, y))
            raised.append(r)
        # s: distance along the half ring, 0 at the bottom centre and 1 at the roof centre.
        acc = [0.0]
        for a, b in zip(pts, pts[1:]):
            acc.append(acc[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
        s = [v / acc[-1] for v in acc]
        rings.append((z, pts, raised, s))
    return rings


def loft_parts(c, body):
    rings = build_loft(c, body)
    nh = len(rings[0][1])
    # Full rings: the right half from bottom to roof (x >= 0), then the left half back down.
    idx = []
    verts = []
    for z, pts, raised, s in rings:
        row = []
        for i, (x, y) in enumerate(pts):
            row.append(len(verts))
            verts.append((x, y, z))
        for i in range(nh - 2, 0, -1):
            x, y = pts[i]
            row.append(len(verts))
            verts.append((-x, y, z))
        idx.append(row)
    ring_n = len(idx[0])
    faces = []
    for j in range(len(rings) - 1):
        for i in range(ring_n):
            i1 = (i + 1) % ring_n
            q = [idx[j][i], idx[j + 1][i], idx[j + 1][i1], idx[j][i1]]
            faces.append((j, i, q))
    # Close the nose and the tail: a fan from the middle of the end ring.
    for j, sign in ((0, -1.0), (len(rings) - 1, 1.0)):
        z = rings[j][0]
        ys = [verts[v][1] for v in idx[j]]
        centre = len(verts)
        verts.append((0.0, sum(ys) / len(ys), z + sign * 0.015))
        for i in range(ring_n):
            i1 = (i + 1) % ring_n
            faces.append((j, i, [idx[j][i], idx[j][i1], centre]))
    # Smooth normals over the whole loft, so panels and body shade as one surface.
    acc = [(0.0, 0.0, 0.0)] * len(verts)
    oriented = []
    for j, i, q in faces:
        p = [verts[v] for v in q]
        n = mk.cross(mk.sub(p[1], p[0]), mk.sub(p[2], p[0]))
        if len(p) == 4:
            n = mk.add(n, mk.cross(mk.sub(p[2], p[0]), mk.sub(p[3], p[0])))
        cen = (sum(v[0] for v in p) / len(p), sum(v[1] for v in p) / len(p), sum(v[2] for v in p) / len(p))
        axis = (0.0, (body.bottom(cen[2]) + body.top(cen[2])) / 2, cen[2])
        if len(p) == 3:
            # An end cap faces along the car, away from its middle.
            axis = (0.0, cen[1], body.zc)
        if mk.dot(n, mk.sub(cen, axis)) < 0:
            q = q[::-1]
            n = mk.scale(n, -1)
        oriented.append((j, i, q))
        for v in q:
            acc[v] = mk.add(acc[v], n)
    normals = [mk.norm(n) for n in acc]

    def seg_of(i):
        # Ring position i to (half segment k, side): the right half runs 0..nh-1, the left back down.
        if i < nh - 1:
            return i, 1
        return (ring_n - 1 - i), -1

    parts = {}
    maps = {}
    L = c["length"]
    for j, i, q in oriented:
        k, side = seg_of(i)
        z = (rings[j][0] + rings[min(j + 1, len(rings) - 1)][0]) / 2
        ys = [verts[v][1] for v in q]
        zr = rings[j]
        j1 = min(j + 1, len(rings) - 1)
        raised = rings[j][2][min(k, nh - 1)] or rings[j1][2][min(k, nh - 1)] or \
            rings[j][2][min(k + 1, nh - 1)] or rings[j1][2][min(k + 1, nh - 1)]
        # An end cap is the nose or tail itself, never underbody.
        kc = max(k, 7) if len(q) == 3 else k
        name, mat, col = classify(c, body, z, kc, sum(ys) / len(ys), raised and len(q) == 4)
        if name.startswith("Door_"):
            name += "L" if side < 0 else "R"
        part = parts.setdefault(name, mk.Part(name))
        m = maps.setdefault(name, {})
        ids = []
        uvs = []
        cols = []
        for v in q:
            # Paint carries the body's ambient occlusion in its vertex colours.
            vc = col
            if mat == "Paint":
                ao = car_details.occlusion(c, verts[v])
                vc = (col[0] * ao, col[1] * ao, col[2] * ao, col[3])
            cols.append(vc)
            # A vertex per colour: the exporter keeps one colour per vertex.
            key = (v, vc)
            if key not in m:
                m[key] = part.vertex(verts[v], normals[v])
            ids.append(m[key])
            # Vinyl UVs: along the car and round its half ring, the same on both sides of every car.
            if v >= ring_n * len(rings):
                uvs.append((min(1.0, max(0.0, (verts[v][2] - body.zr) / L)), 0.5))
                continue
            vi = v % ring_n
            jj = v // ring_n
            kk = vi if vi < nh else ring_n - vi
            uvs.append(((verts[v][2] - body.zr) / L, rings[jj][3][kk]))
        part.face(ids, mat, uvs, cols)
    return parts, normals


def backside(part, material="Trim", colour=SEAM, inset=0.012):
    """A dark inside for a panel, so it reads as sheet metal once it swings open or falls off."""
    n0 = len(part.verts)
    base = {}
    for idx, m, uv, col in list(part.faces):
        ids = []
        for v in idx:
            if v not in base:
                nrm = part.normals[v] or (0, 0, 0)
                base[v] = part.vertex(mk.sub(part.verts[v], mk.scale(nrm, inset)), mk.scale(nrm, -1))
            ids.append(base[v])
        part.face(ids[::-1], material, None, colour)
    return n0


def surface_z(body, x, front):
    """z of the body's nose (or tail) at half-width x."""
    lo, hi = (body.zc, body.zf) if front else (body.zr, body.zc)
    for _ in range(40):
        mid = (lo + hi) / 2
        inside = body.width(mid) > x
        if front:
            lo, hi = (mid, hi) if inside else (lo, mid)
        else:
            lo, hi = (lo, mid) if inside else (mid, hi)
    return (lo + hi) / 2


def lamp(part, body, x, y0, y1, front, material, colour, grow=0.0, depth=0.06, wide=0.16):
    z = surface_z(body, abs(x), front)
    dz = 0.01
    # Lay the lens's long axis along the nose's curve in plan.
    dx = abs(body.width(z - dz) - body.width(z + dz))
    yaw = math.degrees(math.atan2(2 * dz, dx)) * (1 if x > 0 else -1) * (1 if front else -1)
    ry = (y1 - y0) / 2 + grow
    centre = (x, (y0 + y1) / 2, z - (depth * 0.45 if front else -depth * 0.45))
    mk.convex(part, mk.superellipsoid, centre, (wide + grow, ry, depth + grow), material, colour, seg=10, rings=4,
              exp=(0.35, 0.35), yaw=yaw)


def build(c):
    body = Body(c)
    parts, _ = loft_parts(c, body)
    trim = parts["Body"]
    W = c["width"] / 2
    zf, zr = body.zf, body.zr
    ws, rw = c["windscreen"], c["rearWindow"]

    # Panels: a dark inside each, and the hinge as the origin.
    for name, p in parts.items():
        if name in ("Body", "Glass"):
            continue
        backside(p)
        lo, hi = p.bounds()
        if name == "Bonnet":
            z = c["bonnet"][0]
            p.pivot = (0.0, body.top(z), z)
        elif name == "Boot":
            z = c["boot"][0]
            p.pivot = (0.0, body.top(z), z)
        elif name.startswith("Door_"):
            front = c["doors"][0 if name[5] == "F" else 1][0]
            x = body.width(front) * (1 if name.endswith("R") else -1)
            p.pivot = (x, (lo[1] + hi[1]) / 2, front)
        else:
            p.pivot = ((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2)
    if "Glass" in parts:
        backside(parts["Glass"], "Glass", WHITE, 0.004)

    # Cabin, engine bay and boot insides, seen through the glass or an open panel.
    belt_mid = body.belt((ws[1] + rw[0]) / 2)
    cab_z = (ws[0] + rw[1]) / 2
    cab_len = (ws[0] - rw[1]) / 2
    mk.convex(trim, mk.superellipsoid, (0, (c["ride"] + belt_mid) / 2 + 0.05, cab_z),
              (W * 0.9, (belt_mid - c["ride"]) / 2 - 0.05, cab_len * 0.95), "Trim", (0.06, 0.055, 0.05, 1),
              seg=10, rings=6, exp=(0.3, 0.3))
    bz = (c["bonnet"][0] + c["bonnet"][1]) / 2
    by = body.belt(bz)
    mk.convex(trim, mk.superellipsoid, (0, (c["ride"] + by) / 2 + 0.04, bz),
              (W * 0.85, (by - c["ride"]) / 2 - 0.04, (c["bonnet"][1] - c["bonnet"][0]) / 2 * 0.9), "Trim",
              (0.05, 0.05, 0.055, 1), seg=10, rings=6, exp=(0.3, 0.3))
    # Dashboard and seats.
    # The dashboard stays under the windscreen, behind the bonnet's rear edge.
    dash_z = ws[0] - 0.3
    mk.convex(trim, mk.superellipsoid, (0, body.belt(dash_z) - 0.03, dash_z), (W * 0.78, 0.06, 0.12), "Trim",
              (0.08, 0.08, 0.085, 1), seg=10, rings=6, exp=(0.3, 0.3))
    seat_z = c["bPillar"] + 0.05
    drv_x = -W * 0.42
    for row in range(2 if c["seats"] > 2 else 1):
        sz = seat_z - row * 0.75
        if sz - 0.2 < rw[1]:
            break
        for sx in (drv_x, -drv_x):
            mk.convex(trim, mk.superellipsoid, (sx, belt_mid + 0.08, sz - 0.12), (0.2, 0.28, 0.06), "Trim",
                      (0.12, 0.1, 0.09, 1), seg=8, rings=6, exp=(0.4, 0.4), pitch=-12)

    # Grille, number plates, mirrors, exhaust.
    head = c["lamps"]["head"]
    gy = (head[0] + head[1]) / 2 - 0.05
    gz = surface_z(body, W * 0.3, True)
    mk.convex(trim, mk.superellipsoid, (0, gy, gz - 0.02), (W * 0.38, 0.07, 0.05), "Trim", (0.02, 0.02, 0.022, 1),
              seg=12, rings=6, exp=(0.25, 0.3))
    py = c["bumperTop"][0] - 0.17
    pz = surface_z(body, 0.3, True)
    mk.convex(trim, mk.superellipsoid, (0, py, pz + 0.005), (0.24, 0.06, 0.02), "Trim", (0.92, 0.92, 0.9, 1),
              seg=6, rings=2, exp=(0.2, 0.2))
    ry = c["bumperTop"][1] + 0.05
    rz = surface_z(body, 0.3, False)
    mk.convex(trim, mk.superellipsoid, (0, ry, rz - 0.005), (0.24, 0.06, 0.02), "Trim", (0.92, 0.92, 0.9, 1),
              seg=6, rings=2, exp=(0.2, 0.2))
    car_details.plate(trim, (0, py, pz + 0.025), (0.24, 0.06), 1, c["name"])
    car_details.plate(trim, (0, ry, rz - 0.025), (0.24, 0.06), -1, c["name"])
    if not c.get("openTop"):
        mz = ws[0] - 0.12
        for s in (-1, 1):
            mw = body.width(mz)
            mk.convex(trim, mk.superellipsoid, (s * (mw + 0.07), body.belt(mz) + 0.1, mz), (0.08, 0.06, 0.05), "Trim",
                      DARK, seg=8, rings=6, exp=(0.5, 0.5))
    ex = W * 0.55
    mk.convex(trim, mk.tube, (ex, c["ride"] + 0.06, zr + 0.25), (ex, c["ride"] + 0.06, zr - 0.03), 0.04, "Trim",
              CHROME, seg=10)
    for extra in c.get("extras", []):
        EXTRAS[extra](c, body, parts)

    # Lamps: the lenses live in the trim (what an unlit lamp looks like), the glow over them switches.
    glow_head = mk.Part("Lamp_Head")
    glow_brake = mk.Part("Lamp_Brake")
    glow_rev = mk.Part("Lamp_Reverse")
    hx = W * 0.66
    tail = c["lamps"]["tail"]
    for s in (-1, 1):
        # A dark housing round a pale lens, so the lamp reads as a lamp even when it is off.
        lamp(trim, body, s * hx, head[0] - 0.015, head[1] + 0.015, True, "Trim", (0.03, 0.03, 0.035, 1), wide=0.2,
             depth=0.05)
        lamp(trim, body, s * hx, head[0], head[1], True, "Trim", (0.7, 0.74, 0.8, 1), wide=0.18, depth=0.058)
        lamp(glow_head, body, s * hx, head[0], head[1], True, "LampHead", WHITE, grow=0.006, wide=0.18, depth=0.058)
        lamp(trim, body, s * W * 0.74, tail[0], tail[1], False, "Trim", (0.3, 0.02, 0.02, 1), wide=0.15)
        lamp(glow_brake, body, s * W * 0.74, tail[0], tail[1], False, "LampTail", (1.0, 0.08, 0.04, 1), grow=0.006,
             wide=0.15)
        rx, r0 = W * 0.42, tail[0] - 0.02
        lamp(trim, body, s * rx, r0 - 0.05, r0, False, "Trim", (0.5, 0.5, 0.5, 1), wide=0.06, depth=0.04)
        lamp(glow_rev, body, s * rx, r0 - 0.05, r0, False, "LampTail", WHITE, grow=0.005, wide=0.06, depth=0.04)
    parts["Lamp_Head"] = glow_head
    parts["Lamp_Brake"] = glow_brake
    parts["Lamp_Reverse"] = glow_rev
    parts["Pilot"] = pilot(c, body, drv_x, seat_z)
    return body, parts


def pilot(c, body, x, seat_z):
    """The driver: helmet, head, torso, arms on the wheel, in the catalogue's shirt colour."""
    p = mk.Part("Pilot")
    belt = body.belt(seat_z)
    head_y = belt + 0.5 if c.get("openTop") else min(belt + 0.5, body.top(seat_z) - 0.17)
    shirt = tuple(c["shirt"]) + (1,)
    skin = (0.85, 0.62, 0.48, 1)
    mk.convex(p, mk.superellipsoid, (x, head_y - 0.33, seat_z), (0.19, 0.24, 0.12), "Trim", shirt, seg=10, rings=6,
              exp=(0.6, 0.6))
    mk.convex(p, mk.superellipsoid, (x, head_y, seat_z + 0.01), (0.095, 0.115, 0.105), "Trim", skin, seg=10, rings=8,
              exp=(0.9, 0.9))
    mk.convex(p, mk.superellipsoid, (x, head_y + 0.035, seat_z - 0.005), (0.108, 0.095, 0.115), "Trim",
              (0.95, 0.95, 0.95, 1) if c["id"] % 2 else (0.1, 0.1, 0.12, 1), seg=10, rings=6, exp=(0.9, 0.9))
    wheel_z = seat_z + 0.45
    wheel_y = head_y - 0.33
    for s in (-1, 1):
        sh = (x + s * 0.17, head_y - 0.18, seat_z)
        hand = (x + s * 0.13, wheel_y + 0.03, wheel_z - 0.03)
        mk.convex(p, mk.tube, sh, hand, 0.045, "Trim", shirt, seg=6)
    ring = []
    for i in range(12):
        a = 2 * math.pi * i / 12
        ring.append((x + 0.17 * math.cos(a), wheel_y + 0.17 * math.sin(a) * 0.8, wheel_z + 0.17 * math.sin(a) * 0.3))
    for i in range(12):
        mk.convex(p, mk.tube, ring[i], ring[(i + 1) % 12], 0.018, "Trim", (0.03, 0.03, 0.03, 1), seg=5)
    return p


def extra_spare(c, body, parts):
    t = parts["Body"]
    z = body.zr - 0.12
    y = (c["bumperTop"][1] + body.top(body.zr)) / 2
    mk.convex(t, mk.superellipsoid, (0, y, z), (0.36, 0.36, 0.13), "Trim", (0.03, 0.03, 0.03, 1), seg=16, rings=8,
              exp=(1.0, 0.5), pitch=90)
    mk.convex(t, mk.superellipsoid, (0, y, z - 0.1), (0.2, 0.2, 0.05), "Trim", CHROME, seg=12, rings=6,
              exp=(1.0, 0.5), pitch=90)


def extra_rack(c, body, parts):
    t = parts["Body"]
    z0, z1 = c["windscreen"][1] - 0.1, c["rearWindow"][0] + 0.1
    y = body.top((z0 + z1) / 2) + c["crown"] + 0.1
    w = body.width((z0 + z1) / 2) * 0.7
    for s in (-1, 1):
        mk.convex(t, mk.tube, (s * w, y, z0), (s * w, y, z1), 0.025, "Trim", DARK, seg=6)
    for f in (0.0, 0.33, 0.66, 1.0):
        z = z0 + (z1 - z0) * f
        mk.convex(t, mk.tube, (-w, y, z), (w, y, z), 0.02, "Trim", DARK, seg=6)


def extra_cage(c, body, parts):
    t = parts["Body"]
    zb = c["bPillar"]
    zf = c["windscreen"][0] - 0.05
    w = body.width(zb) * 0.78
    yb = body.belt(zb)
    y = yb + 0.75
    col = (0.9, 0.75, 0.05, 1)
    for s in (-1, 1):
        mk.convex(t, mk.tube, (s * w, yb, zb), (s * w * 0.9, y, zb + 0.05), 0.035, "Trim", col, seg=8)
        mk.convex(t, mk.tube, (s * w * 0.9, y, zb + 0.05), (s * w * 0.9, y - 0.05, zf + 0.35), 0.035, "Trim", col, seg=8)
        mk.convex(t, mk.tube, (s * w * 0.9, y - 0.05, zf + 0.35), (s * w, body.belt(zf), zf), 0.035, "Trim", col, seg=8)
        mk.convex(t, mk.tube, (s * w, yb, zb), (s * w * 0.6, yb - 0.02, zb - 0.7), 0.03, "Trim", col, seg=8)
    mk.convex(t, mk.tube, (-w * 0.9, y, zb + 0.05), (w * 0.9, y, zb + 0.05), 0.035, "Trim", col, seg=8)
    mk.convex(t, mk.tube, (-w * 0.9, y - 0.05, zf + 0.35), (w * 0.9, y - 0.05, zf + 0.35), 0.035, "Trim", col, seg=8)
    # The little windscreen of an open car.
    g = parts.setdefault("Glass", mk.Part("Glass"))
    mk.convex(g, mk.superellipsoid, (0, body.belt(zf) + 0.16, zf - 0.02), (w * 0.85, 0.16, 0.01), "Glass", WHITE,
              seg=8, rings=4, exp=(0.2, 0.2), pitch=-25)


def extra_scoop(c, body, parts):
    b = parts["Bonnet"]
    z = (c["bonnet"][0] + c["bonnet"][1]) / 2 - 0.1
    mk.convex(b, mk.superellipsoid, (0, body.top(z) + 0.02, z), (0.28, 0.07, 0.35), "Paint", WHITE, seg=12, rings=6,
              exp=(0.4, 0.5))
    mk.convex(b, mk.superellipsoid, (0, body.top(z) + 0.04, z + 0.33), (0.22, 0.035, 0.02), "Trim", UNDER, seg=8,
              rings=4, exp=(0.3, 0.3))


def extra_wing(c, body, parts):
    b = parts["Boot"]
    z = c["boot"][1] + 0.12
    y = body.top(z) + 0.2
    w = body.width(z) * 0.85
    mk.convex(b, mk.superellipsoid, (0, y, z), (w, 0.02, 0.14), "Paint", WHITE, seg=12, rings=4, exp=(0.3, 0.5),
              pitch=-6)
    for s in (-1, 1):
        mk.convex(b, mk.tube, (s * w * 0.6, body.top(z) - 0.02, z + 0.02), (s * w * 0.6, y, z), 0.02, "Trim", DARK,
                  seg=6)


EXTRAS = {"spare": extra_spare, "rack": extra_rack, "cage": extra_cage, "scoop": extra_scoop, "wing": extra_wing}

MATERIALS = {"Paint": "Game/Cars/Shared/Paint", "Trim": "Game/Cars/Shared/Trim", "Glass": "Game/Cars/Shared/Glass",
             "LampHead": "Game/Cars/Shared/LampHead", "LampTail": "Game/Cars/Shared/LampTail"}
PANELS = {"Bumper_Front": "FrontBumper", "Bumper_Rear": "RearBumper", "Bonnet": "Hood", "Boot": "Trunk",
          "Door_FL": "FrontLeftDoor", "Door_FR": "FrontRightDoor", "Door_RL": "RearLeftDoor",
          "Door_RR": "RearRightDoor"}


def r4(v):
    return [round(x, 4) for x in v]


def renderer(c, part):
    mats = []
    for _, m, _, _ in part.faces:
        if m not in mats:
            mats.append(m)
    return {"type": "MeshRenderer", "mesh": "Game/Cars/Models/%s.glb#%s" % (c["name"], part.name),
            "materials": [MATERIALS[m] for m in mats]}, mats


def part_node(c, part, extra=None):
    comp, mats = renderer(c, part)
    comps = [comp]
    if "Paint" in mats:
        comps.append({"type": "CarPart", "partType": "Body", "materialIndex": mats.index("Paint")})
    if part.name == "Glass":
        comps.append({"type": "CarPart", "partType": "Glass", "materialIndex": 0})
    if part.name in PANELS:
        lo, hi = part.bounds()
        centre = [(lo[i] + hi[i]) / 2 - part.pivot[i] for i in range(3)]
        size = [max(0.05, hi[i] - lo[i]) for i in range(3)]
        comps.append({"type": "BoxCollider", "size": r4(size), "center": r4(centre), "enabled": False})
        comps.append({"type": "CarDetachable", "panel": PANELS[part.name]})
    comps += extra or []
    return {"name": part.name, "layer": "Vehicles", "position": r4(part.pivot), "components": comps}


def template(c, body, parts):
    R = c["wheelRadius"]
    susp = 0.25
    top_y = R + susp * 0.5
    W = c["width"] / 2
    half_len = c["length"] / 2
    low = min(c["ride"] + 0.06, top_y - 0.1)
    belt = body.belt(0.0)
    chassis_w = max(c["width"] - 0.1, 2 * c["track"] + 0.1)
    children = [
        {"name": "Chassis", "layer": "Vehicles", "components": [
            {"type": "BoxCollider", "size": r4([chassis_w, belt - low, c["length"] - 0.15]),
             "center": r4([0, (belt + low) / 2, body.zc]), "friction": 0.4},
            {"type": "BoxCollider", "size": r4([c["width"] - 0.35, max(0.2, body.top(0.0) - belt - 0.05),
                                                (c["windscreen"][1] - c["rearWindow"][0]) + 0.3]),
             "center": r4([0, (body.top(0.0) + belt) / 2, (c["windscreen"][1] + c["rearWindow"][0]) / 2]),
             "friction": 0.4}]},
        {"name": "Sensor", "layer": "Vehicles", "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": r4([chassis_w + 0.1, body.top(0.0) - low + 0.1,
                                                                  c["length"] + 0.1]),
             "center": r4([0, (body.top(0.0) + low) / 2, body.zc])}]},
    ]
    order = ["Body", "Bumper_Front", "Bumper_Rear", "Bonnet", "Boot", "Door_FL", "Door_FR", "Door_RL", "Door_RR",
             "Glass"]
    for name in order:
        if name in parts:
            children.append(part_node(c, parts[name]))
    for name, kind in (("Lamp_Head", "Night"), ("Lamp_Brake", "Brake"), ("Lamp_Reverse", "Reverse")):
        node = part_node(c, parts[name], [{"type": "CarPart", "partType": "Light", "materialIndex": 0}]
                         if name == "Lamp_Head" else None)
        children.append({"name": "Lamps_" + name[5:], "components": [{"type": "CarLight", "lightType": kind}],
                         "children": [node]})
    children.append(part_node(c, parts["Pilot"], [{"type": "CarPilot"}]))
    wz = c["wheelbase"] / 2
    for key, x, z in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        front = z > 0
        name = "Wheel_" + key
        children.append({
            "name": name, "layer": "Vehicles", "position": r4([x * c["track"], top_y, z * wz]),
            "components": [
                {"type": "VehicleWheel", "radius": R, "suspensionDistance": susp, "front": front, "steer": front,
                 "handbrake": not front, "visual": name + "/Holder"},
                {"type": "CarWheelMount", "holder": name + "/Holder"}],
            "children": [{"name": "Holder", "position": [0, -susp * 0.5, 0],
                          "scale": r4([R / 0.34] * 3)}]})
    children.append({"name": "Shadow", "components": [
        {"type": "MeshRenderer", "mesh": "Plane", "materials": ["Game/Cars/Shared/Shadow"], "castShadows": False},
        {"type": "AmbientPlane", "meshRenderer": "Shadow", "height": 0.8, "rotationLimit": 0.3}],
        "scale": r4([(c["width"] + 0.5) / 10, 1, (c["length"] + 0.6) / 10])})
    mass = c["mass"]
    return {
        "name": c["name"], "layer": "Vehicles",
        "components": [
            {"type": "Car"},
            {"type": "CarMissions"},
            {"type": "RigidBody", "mass": mass, "centerOfMass": r4([0, 0.45 * (belt / 0.95), 0.05]),
             "angularDrag": 0.05},
            {"type": "CarController", "behaviour": 1, "maxEngineTorque": 400, "maxSpeed": 200, "brakeTorque": 2500},
            {"type": "LocalCarDuties"},
            engine_sound(c["kind"]),
            {"type": "CarEffects"},
            {"type": "CarBatch"}],
        "children": children,
        "model": {"kind": c["kind"], "description": c["description"], "triangles": 0},
    }


# The engine's voice by the kind of car, and the rpm its loop was made at (tools/audio-gen/synth.py).
ENGINE_VOICES = {"hatchback": ("Engine_1", 3000), "saloon": ("Engine_1", 3000), "van": ("Engine_1", 3000),
                 "pick-up": ("Engine_2", 2400), "off-roader": ("Engine_2", 2400), "muscle car": ("Engine_3", 3000),
                 "sports car": ("Engine_4", 3600), "buggy": ("Engine_4", 3600)}


def engine_sound(kind):
    clip, rpm = ENGINE_VOICES[kind]
    return {"type": "CarEngineSound", "engineClip": "Sounds/" + clip, "clipRpm": rpm,
            "shiftClip": "Sounds/Shift_1", "skidClip": "Sounds/Skid_1", "dirtClip": "Sounds/Dirt_1",
            "nitroClip": "Sounds/Nitro_1", "landClip": "Sounds/Land_1", "crashClip": "Sounds/Crash_1",
            "hitClip": "Sounds/Hit_1", "panelClip": "Sounds/PanelOff_1"}


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    assets, name = args[0], args[1]
    c = catalogue.car(name)
    import blendkit
    blendkit.reset_scene()
    body, parts = build(c)
    for p in parts.values():
        blendkit.make_object(p)
    wz = c["wheelbase"] / 2
    for key, x, z in (("FL", -1, 1), ("FR", 1, 1), ("RL", -1, -1), ("RR", 1, -1)):
        blendkit.make_empty("Wheel_" + key, (x * c["track"], c["wheelRadius"], z * wz))
    out = os.path.join(assets, "Game", "Cars", "Models")
    os.makedirs(out, exist_ok=True)
    blendkit.export(os.path.join(out, c["name"] + ".glb"))
    t = template(c, body, parts)
    t["model"]["triangles"] = sum(p.triangles() for p in parts.values())
    with open(os.path.join(assets, "Game", "Cars", c["file"] + ".json"), "w") as f:
        json.dump(t, f, indent=1, sort_keys=False)
        f.write("\n")


if __name__ == "__main__":
    main()
