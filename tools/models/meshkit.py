"""Geometry without Blender: parts made of vertices, faces, corner UVs and colours, in the game's frame.

Shapes here are closed and outward-facing: superellipsoids (rounded boxes, lenses, heads), tubes
between two points, revolved profiles (tyres, rims). blendkit turns a Part into a Blender object.
"""
import math


def lerp(a, b, t):
    return a + (b - a) * t


def smoothstep(t):
    t = max(0.0, min(1.0, t))
    return t * t * (3.0 - 2.0 * t)


def keyed(keys, z):
    """Value of (z, v) keys at z, eased between neighbours; keys may come in either order."""
    ks = sorted(keys)
    if z <= ks[0][0]:
        return ks[0][1]
    if z >= ks[-1][0]:
        return ks[-1][1]
    for (z0, v0), (z1, v1) in zip(ks, ks[1:]):
        if z0 <= z <= z1:
            return lerp(v0, v1, smoothstep((z - z0) / (z1 - z0)))
    return ks[-1][1]


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    l = math.sqrt(dot(a, a))
    return (0.0, 0.0, 0.0) if l < 1e-12 else (a[0] / l, a[1] / l, a[2] / l)


def rot_y(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


def rot_x(p, deg):
    c, s = math.cos(math.radians(deg)), math.sin(math.radians(deg))
    return (p[0], p[1] * c - p[2] * s, p[1] * s + p[2] * c)


class Part:
    """One object of a model: faces with a material name each, corner UVs and colours.

    Faces wind counter-clockwise seen from outside in the game's frame read as right-handed (the
    exporter and the engine's loader agree on the mirror); `smooth` normals are averaged per vertex.
    """

    def __init__(self, name, pivot=(0.0, 0.0, 0.0)):
        self.name = name
        self.pivot = pivot
        self.verts = []
        self.normals = []  # per vertex, or None to let Blender average
        self.faces = []    # (indices, material, uvs, colours)

    def vertex(self, p, n=None):
        self.verts.append(p)
        self.normals.append(n)
        return len(self.verts) - 1

    def face(self, idx, material, uvs=None, colour=(1, 1, 1, 1)):
        uvs = uvs or [(0.0, 0.0)] * len(idx)
        cols = colour if isinstance(colour, list) else [colour] * len(idx)
        self.faces.append((list(idx), material, list(uvs), cols))

    def merge(self, other):
        base = len(self.verts)
        self.verts += other.verts
        self.normals += other.normals
        for idx, m, uv, c in other.faces:
            self.faces.append(([i + base for i in idx], m, uv, c))
        return self

    def triangles(self):
        return sum(len(f[0]) - 2 for f in self.faces)

    def bounds(self):
        xs = [v[0] for v in self.verts]
        ys = [v[1] for v in self.verts]
        zs = [v[2] for v in self.verts]
        return (min(xs), min(ys), min(zs)), (max(xs), max(ys), max(zs))


def grid(part, rows, material, colour, closed_u=True, closed_v=False, uv=None, flip=False):
    """Quads over a grid of vertex ids rows[i][j]; u runs along a row, v across rows."""
    nv = len(rows)
    nu = len(rows[0])
    for i in range(nv - 1 + (1 if closed_v else 0)):
        for j in range(nu - 1 + (1 if closed_u else 0)):
            i1, j1 = (i + 1) % nv, (j + 1) % nu
            q = [rows[i][j], rows[i][j1], rows[i1][j1], rows[i1][j]]
            if flip:
                q.reverse()
            uvs = None
            if uv:
                uvs = [uv(i, j), uv(i, j1), uv(i1, j1), uv(i1, j)]
                if flip:
                    uvs.reverse()
            part.face(q, material, uvs, colour)


def superellipsoid(part, centre, radii, material, colour, seg=12, rings=8, exp=(0.4, 0.4), yaw=0.0, pitch=0.0,
                   uv=None):
    """A rounded box: exponent 1 is an ellipsoid, small exponents square it off."""
    def spow(x, e):
        return math.copysign(abs(x) ** e, x)

    rows = []
    top = None
    bottom = None
    for i in range(1, rings):
        phi = -math.pi / 2 + math.pi * i / rings
        row = []
        for j in range(seg):
            th = 2 * math.pi * j / seg
            x = spow(math.cos(phi), exp[0]) * spow(math.cos(th), exp[1])
            z = spow(math.cos(phi), exp[0]) * spow(math.sin(th), exp[1])
            y = spow(math.sin(phi), exp[0])
            p = (x * radii[0], y * radii[1], z * radii[2])
            # Normal of the implicit surface, good enough for shading a rounded box.
            n = norm((x / radii[0], y / radii[1], z / radii[2]))
            p, n = rot_x(p, pitch), rot_x(n, pitch)
            p, n = rot_y(p, yaw), rot_y(n, yaw)
            row.append(part.vertex(add(centre, p), n))
        rows.append(row)
    pb = rot_y(rot_x((0, -radii[1], 0), pitch), yaw)
    pt = rot_y(rot_x((0, radii[1], 0), pitch), yaw)
    bottom = part.vertex(add(centre, pb), norm(pb))
    top = part.vertex(add(centre, pt), norm(pt))
    # Rows run bottom to top and each row runs from +x towards +z: outward faces go (i,j),(i+1,j),(i+1,j+1).
    grid(part, rows, material, colour, closed_u=True, flip=True)
    n = seg
    for j in range(n):
        part.face([bottom, rows[0][j], rows[0][(j + 1) % n]], material, None, colour)
        part.face([top, rows[-1][(j + 1) % n], rows[-1][j]], material, None, colour)


def tube(part, a, b, radius, material, colour, seg=8):
    """A capped cylinder from point a to point b."""
    axis = norm(sub(b, a))
    ref = (0, 1, 0) if abs(axis[1]) < 0.9 else (1, 0, 0)
    u = norm(cross(axis, ref))
    v = cross(axis, u)
    ra, rb = [], []
    for j in range(seg):
        th = 2 * math.pi * j / seg
        d = add(scale(u, math.cos(th)), scale(v, math.sin(th)))
        ra.append(part.vertex(add(a, scale(d, radius)), d))
        rb.append(part.vertex(add(b, scale(d, radius)), d))
    for j in range(seg):
        j1 = (j + 1) % seg
        part.face([ra[j], ra[j1], rb[j1], rb[j]], material, None, colour)
    ca = part.vertex(a, scale(axis, -1))
    cb = part.vertex(b, axis)
    for j in range(seg):
        j1 = (j + 1) % seg
        part.face([ca, ra[j1], ra[j]], material, None, colour)
        part.face([cb, rb[j], rb[j1]], material, None, colour)


def revolve(part, profile, seg, material, colour, centre=(0, 0, 0), closed=True, uv=None, angle0=0.0):
    """Turns (radius, x) profile points about the x axis; outward when the profile runs from -x side
    round the outside to +x."""
    rows = []
    for (r, x) in profile:
        row = []
        for j in range(seg):
            th = 2 * math.pi * j / seg + angle0
            p = (x, r * math.cos(th), r * math.sin(th))
            row.append(part.vertex(add(centre, p)))
        rows.append(row)
    grid(part, rows, material, colour, closed_u=closed, flip=False, uv=uv)
    return rows


def face_normal(part, idx):
    p0, p1, p2 = part.verts[idx[0]], part.verts[idx[1]], part.verts[idx[2]]
    n = cross(sub(p1, p0), sub(p2, p0))
    if len(idx) == 4:
        p3 = part.verts[idx[3]]
        n = add(n, cross(sub(p2, p0), sub(p3, p0)))
    return n


def face_centre(part, idx):
    c = (0.0, 0.0, 0.0)
    for i in idx:
        c = add(c, part.verts[i])
    return scale(c, 1.0 / len(idx))


def orient(part, first_face, inside):
    """Turns faces from first_face on so that they face away from inside(centre) -> point."""
    for k in range(first_face, len(part.faces)):
        idx, m, uv, col = part.faces[k]
        c = face_centre(part, idx)
        if dot(face_normal(part, idx), sub(c, inside(c))) < 0:
            part.faces[k] = (idx[::-1], m, uv[::-1], col[::-1])


def convex(part, builder, *args, **kwargs):
    """Runs a shape builder and orients its faces away from the shape's centroid."""
    f0, v0 = len(part.faces), len(part.verts)
    builder(part, *args, **kwargs)
    vs = part.verts[v0:]
    c = scale(
        (sum(v[0] for v in vs), sum(v[1] for v in vs), sum(v[2] for v in vs)), 1.0 / max(1, len(vs)))
    orient(part, f0, lambda p: c)
