"""Mesh building for the playground, in the game's frame (x right, y up, z forward, metres).

Pure Python so the layout can be checked without Blender. A Chunk is a list of flat-shaded triangles
with one colour per triangle: the renderer draws a chunk with one vertex-coloured material, so every
area of the map costs one draw call however many colours it has. Triangles wind clockwise seen from
their outward side, as the engine expects.
"""
import math


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return (a[0] / n, a[1] / n, a[2] / n) if n > 1e-9 else (0.0, 1.0, 0.0)


def rot_y(p, degrees):
    """Rotates a point about +y by `degrees` (left-handed: +90 turns +z into +x)."""
    r = math.radians(degrees)
    c, s = math.cos(r), math.sin(r)
    return (p[0] * c + p[2] * s, p[1], -p[0] * s + p[2] * c)


def shade(color, factor):
    # The alpha is a surface code (see the "Ground" shader), not a colour: it stays.
    return (min(1.0, color[0] * factor), min(1.0, color[1] * factor), min(1.0, color[2] * factor),
            color[3] if len(color) > 3 else 1.0)


class Chunk:
    """Triangles of one draw call. `solid` chunks also become static mesh colliders."""

    def __init__(self, name, solid=True):
        self.name = name
        self.solid = solid
        self.tris = []  # (a, b, c, colour)

    def tri(self, a, b, c, color):
        self.tris.append((a, b, c, color))

    def quad(self, a, b, c, d, color):
        """a b c d clockwise seen from the outside."""
        self.tri(a, b, c, color)
        self.tri(a, c, d, color)

    def extend(self, other):
        self.tris.extend(other.tris)

    def box(self, center, size, color, yaw=0.0, top=None):
        hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2

        def p(x, y, z):
            return add(center, rot_y((x * hx, y * hy, z * hz), yaw))

        top = top or color
        side = shade(color, 0.85)
        # Each face seen from outside, clockwise.
        self.quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), top)  # +y
        self.quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), shade(color, 0.5))  # -y
        self.quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), side)  # +z
        self.quad(p(1, -1, -1), p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), side)  # -z
        self.quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), shade(color, 0.75))  # +x
        self.quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), shade(color, 0.75))  # -x

    def cylinder(self, center, radius, height, color, segments=16, caps=True, axis="y", yaw=0.0, top=None):
        """A cylinder along `axis` ("y" upright, "z" lying along z before `yaw`)."""
        def p(angle, h):
            if axis == "y":
                local = (math.cos(angle) * radius, h, math.sin(angle) * radius)
            else:
                local = (math.cos(angle) * radius, math.sin(angle) * radius, h)
            return add(center, rot_y(local, yaw))

        h0, h1 = -height / 2, height / 2
        for i in range(segments):
            a0 = 2 * math.pi * i / segments
            a1 = 2 * math.pi * (i + 1) / segments
            c = shade(color, 0.8 + 0.2 * math.cos(a0))
            if axis == "y":
                self.quad(p(a0, h0), p(a0, h1), p(a1, h1), p(a1, h0), c)
                if caps:
                    self.tri(p(a0, h1), add(center, (0, h1, 0)), p(a1, h1), top or color)
                    self.tri(p(a1, h0), add(center, (0, h0, 0)), p(a0, h0), shade(color, 0.5))
            else:
                self.quad(p(a0, h0), p(a1, h0), p(a1, h1), p(a0, h1), c)
                if caps:
                    self.tri(p(a1, h1), add(center, rot_y((0, 0, h1), yaw)), p(a0, h1), top or color)
                    self.tri(p(a0, h0), add(center, rot_y((0, 0, h0), yaw)), p(a1, h0), top or color)

    def sphere(self, center, radius, colors, segments=12, rings=8):
        """A sphere whose faces alternate through `colors` (a football's panels)."""
        for r in range(rings):
            t0 = math.pi * r / rings
            t1 = math.pi * (r + 1) / rings
            for s in range(segments):
                p0 = 2 * math.pi * s / segments
                p1 = 2 * math.pi * (s + 1) / segments

                def v(t, ph):
                    return add(center, (radius * math.sin(t) * math.cos(ph), radius * math.cos(t),
                                        radius * math.sin(t) * math.sin(ph)))
                c = colors[(r + s) % len(colors)]
                a, b, cc, d = v(t0, p0), v(t0, p1), v(t1, p1), v(t1, p0)
                if r == 0:
                    self.tri(a, cc, d, c)
                elif r == rings - 1:
                    self.tri(a, b, d, c)
                else:
                    self.quad(a, b, cc, d, c)

    def lathe(self, center, profile, color_at, segments=10):
        """A solid of revolution about +y: profile is [(radius, height)] from bottom to top."""
        for i in range(len(profile) - 1):
            r0, y0 = profile[i]
            r1, y1 = profile[i + 1]
            col = color_at(i)
            for s in range(segments):
                a0 = 2 * math.pi * s / segments
                a1 = 2 * math.pi * (s + 1) / segments

                def v(r, y, a):
                    return add(center, (math.cos(a) * r, y, math.sin(a) * r))
                if r0 < 1e-6:
                    self.tri(v(r1, y1, a0), v(r1, y1, a1), v(0, y0, 0), col)
                elif r1 < 1e-6:
                    self.tri(v(r0, y0, a0), v(0, y1, 0), v(r0, y0, a1), col)
                else:
                    self.quad(v(r0, y0, a0), v(r1, y1, a0), v(r1, y1, a1), v(r0, y0, a1), col)


def frames_along(points, ups=None):
    """Per point: (position, forward, right, up) of a path; `ups` gives the up of each point."""
    out = []
    n = len(points)
    for i, p in enumerate(points):
        a = points[max(0, i - 1)]
        b = points[min(n - 1, i + 1)]
        fwd = norm(sub(b, a))
        up = ups[i] if ups else (0.0, 1.0, 0.0)
        right = norm(cross(up, fwd))  # left-handed: up x forward = right
        up = norm(cross(fwd, right))
        out.append((p, fwd, right, up))
    return out


def ribbon(chunk, points, width, color, ups=None, thickness=0.6, curb=None, curb_height=0.35, stripe=None):
    """A road along `points`: a top surface `width` wide, its sides and underside, optional curbs
    (alternating `curb` colours) and a centre stripe colour every other segment."""
    fr = frames_along(points, ups)
    hw = width / 2
    for i in range(len(fr) - 1):
        p0, _, r0, u0 = fr[i]
        p1, _, r1, u1 = fr[i + 1]
        l0, rr0 = add(p0, mul(r0, -hw)), add(p0, mul(r0, hw))
        l1, rr1 = add(p1, mul(r1, -hw)), add(p1, mul(r1, hw))
        d0, d1 = mul(u0, -thickness), mul(u1, -thickness)
        c = color(i) if callable(color) else color
        chunk.quad(l0, l1, rr1, rr0, c)
        if stripe and i % 2 == 0:
            s = 0.25
            lift0, lift1 = mul(u0, 0.03), mul(u1, 0.03)
            chunk.quad(add(add(p0, mul(r0, -s)), lift0), add(add(p1, mul(r1, -s)), lift1),
                       add(add(p1, mul(r1, s)), lift1), add(add(p0, mul(r0, s)), lift0), stripe)
        chunk.quad(add(rr0, d0), rr0, rr1, add(rr1, d1), shade(c, 0.6))  # right side
        chunk.quad(add(l1, d1), l1, l0, add(l0, d0), shade(c, 0.6))  # left side
        chunk.quad(add(l0, d0), add(rr0, d0), add(rr1, d1), add(l1, d1), shade(c, 0.4))  # underside
        if curb:
            cc = curb[i % len(curb)]
            for side in (-1, 1):
                r0s, r1s = mul(r0, side * hw), mul(r1, side * hw)
                r0i, r1i = mul(r0, side * (hw - 0.5)), mul(r1, side * (hw - 0.5))
                ch = curb_height(i) if callable(curb_height) else curb_height
                h0, h1 = mul(u0, ch), mul(u1, ch)
                a, b = add(p0, r0s), add(p1, r1s)
                ai, bi = add(p0, r0i), add(p1, r1i)
                if side > 0:
                    chunk.quad(add(ai, h0), add(bi, h1), add(b, h1), add(a, h0), cc)
                    chunk.quad(ai, bi, add(bi, h1), add(ai, h0), shade(cc, 0.8))
                else:
                    chunk.quad(add(a, h0), add(b, h1), add(bi, h1), add(ai, h0), cc)
                    chunk.quad(add(ai, h0), add(bi, h1), bi, ai, shade(cc, 0.8))
    return fr


def tube(chunk, points, radius, colors, segments=16, open_top=0):
    """The inside of a tube along `points` (drivable from within); `open_top` segments left out at the
    top so the chase camera can see in."""
    fr = frames_along(points)
    for i in range(len(fr) - 1):
        p0, _, r0, u0 = fr[i]
        p1, _, r1, u1 = fr[i + 1]
        for s in range(segments):
            a0 = 2 * math.pi * s / segments - math.pi / 2
            a1 = 2 * math.pi * (s + 1) / segments - math.pi / 2
            # angle 0 at the bottom (-up), growing towards +right
            def v(p, r, u, a):
                return add(add(p, mul(u, radius * (math.sin(a) + 1.0))), mul(r, radius * math.cos(a)))
            top = abs(s + 0.5 - segments * 0.5) < open_top / 2
            if top:
                continue
            c = colors[(i // 2 + s) % len(colors)]
            # The inner face looks at the tube's axis; the outer skin, a little wider, looks away from it.
            chunk.quad(v(p0, r0, u0, a0), v(p1, r1, u1, a0), v(p1, r1, u1, a1), v(p0, r0, u0, a1), c)
            grow = 1.0 + 0.4 / radius
            def w(p, r, u, a):
                return add(add(p, mul(u, radius * (grow * math.sin(a) + 1.0))), mul(r, radius * grow * math.cos(a)))
            if s not in (0, segments - 1):  # the outer skin would stick out under the road
                chunk.quad(w(p0, r0, u0, a0), w(p0, r0, u0, a1), w(p1, r1, u1, a1), w(p1, r1, u1, a0),
                           shade(c, 0.8))
    return fr


def heightfield(chunk, x0, z0, x1, z1, step, height, color_at):
    """Terrain between (x0, z0) and (x1, z1) sampled every `step` metres; height(x, z) in metres."""
    nx = int(round((x1 - x0) / step))
    nz = int(round((z1 - z0) / step))
    for i in range(nx):
        for j in range(nz):
            xa, xb = x0 + i * step, x0 + (i + 1) * step
            za, zb = z0 + j * step, z0 + (j + 1) * step
            a = (xa, height(xa, za), za)
            b = (xa, height(xa, zb), zb)
            c = (xb, height(xb, zb), zb)
            d = (xb, height(xb, za), za)
            col = color_at((a[1] + c[1]) / 2, i, j)
            chunk.quad(a, b, c, d, col)


def indexed(chunk, precision=3):
    """Shared vertices and an index list for a collider (positions rounded to `precision` decimals)."""
    verts = []
    where = {}
    indices = []
    for a, b, c, _ in chunk.tris:
        for p in (a, b, c):
            key = tuple(round(v, precision) for v in p)
            if key not in where:
                where[key] = len(verts)
                verts.append(key)
            indices.append(where[key])
    return verts, indices


def disc(chunk, center, radius, color, segments=32):
    """A flat disc facing up."""
    for s in range(segments):
        a0 = 2 * math.pi * s / segments
        a1 = 2 * math.pi * (s + 1) / segments
        p0 = add(center, (math.cos(a0) * radius, 0, math.sin(a0) * radius))
        p1 = add(center, (math.cos(a1) * radius, 0, math.sin(a1) * radius))
        chunk.tri(center, p1, p0, color)


def ring(chunk, center, inner, outer, color, segments=32, every=1):
    """A flat band between two radii facing up; `every` > 1 paints only every n-th piece (dashes)."""
    for s in range(segments):
        if s % every:
            continue
        a0 = 2 * math.pi * s / segments
        a1 = 2 * math.pi * (s + 1) / segments

        def p(r, a):
            return add(center, (math.cos(a) * r, 0, math.sin(a) * r))
        chunk.quad(p(inner, a1), p(outer, a1), p(outer, a0), p(inner, a0), color)


def wedge(chunk, start, yaw, width, length, height, color):
    """A ramp rising from `start` (the middle of its low edge) along its heading to `height`."""
    hw = width / 2

    def p(x, y, z):
        return add(start, rot_y((x, y, z), yaw))
    sl, sr = p(-hw, 0, 0), p(hw, 0, 0)
    el, er = p(-hw, 0, length), p(hw, 0, length)
    tl, tr = p(-hw, height, length), p(hw, height, length)
    chunk.quad(sl, tl, tr, sr, color)
    chunk.quad(el, er, tr, tl, shade(color, 0.7))
    chunk.tri(er, sr, tr, shade(color, 0.8))
    chunk.tri(sl, el, tl, shade(color, 0.8))
    chunk.quad(sl, sr, er, el, shade(color, 0.5))


def smooth_path(control, per_segment=6, closed=False):
    """A Catmull-Rom curve through the control points."""
    pts = list(control)
    n = len(pts)
    out = []
    segs = n if closed else n - 1
    for i in range(segs):
        p0 = pts[(i - 1) % n] if closed else pts[max(0, i - 1)]
        p1 = pts[i % n]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if closed else pts[min(n - 1, i + 2)]
        for k in range(per_segment):
            t = k / per_segment
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * ((2 * p1[j]) + (-p0[j] + p2[j]) * t + (2 * p0[j] - 5 * p1[j] + 4 * p2[j] - p3[j]) * t2
                                    + (-p0[j] + 3 * p1[j] - 3 * p2[j] + p3[j]) * t3) for j in range(3)))
    out.append(pts[0] if closed else pts[-1])
    return out


def path_length(points):
    return sum(length(sub(points[i + 1], points[i])) for i in range(len(points) - 1))


def resample(points, spacing):
    """Points every `spacing` metres along a polyline (the first and last kept)."""
    out = [points[0]]
    carry = 0.0
    for i in range(len(points) - 1):
        a, b = points[i], points[i + 1]
        seg = length(sub(b, a))
        d = spacing - carry
        while d <= seg:
            out.append(add(a, mul(sub(b, a), d / seg)))
            d += spacing
        carry = seg - (d - spacing)
    if length(sub(out[-1], points[-1])) > spacing * 0.3:
        out.append(points[-1])
    return out
