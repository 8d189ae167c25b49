"""What surrounds the competitions: stands full of spectators beside the football pitch and the
basket court, woods between the areas, and beyond the island's wall a coast with a town and the sea,
so every area reads from the chase camera and the island never floats in an empty sky.

Pure Python like the rest of the layout. The stands are solid (a car can bump them); the land beyond
the wall is out of reach and has no colliders. Everything here is seeded, so a rebuild is identical.
"""
import math
import random

from playground_kit import Chunk, add, disc, rot_y, shade

GRASS = (0.33, 0.53, 0.21, 0.8)
SAND = (0.85, 0.75, 0.5, 0.6)
CONCRETE = (0.62, 0.62, 0.60, 1)
SEAT_COLOURS = [(0.15, 0.35, 0.85, 1), (0.85, 0.15, 0.12, 1), (0.95, 0.95, 0.95, 1)]
SHIRTS = [(0.85, 0.15, 0.12, 1), (0.15, 0.35, 0.85, 1), (0.95, 0.82, 0.1, 1), (0.95, 0.95, 0.95, 1),
          (0.1, 0.1, 0.12, 1), (0.2, 0.6, 0.3, 1), (1.0, 0.5, 0.1, 1), (0.55, 0.25, 0.75, 1)]
SKIN = [(0.95, 0.8, 0.65, 1), (0.78, 0.58, 0.42, 1), (0.55, 0.38, 0.26, 1)]
WATER = (0.10, 0.33, 0.45, 1)
ROOF = (0.55, 0.22, 0.16, 1)
WALLS = [(0.88, 0.84, 0.74, 1), (0.80, 0.76, 0.70, 1), (0.70, 0.72, 0.76, 1), (0.92, 0.90, 0.86, 1),
         (0.76, 0.62, 0.50, 1)]
GLASS = (0.22, 0.32, 0.42, 1)
TRUNK = (0.40, 0.26, 0.14, 1)
LEAVES = [(0.16, 0.42, 0.16, 1), (0.20, 0.48, 0.18, 1), (0.24, 0.40, 0.14, 1)]


def stand(chunk, crowd, centre, length, yaw, rng, rows=5, colour=None):
    """Tiers rising away from the field, a back wall and a roof into `chunk`, and a spectator on most
    seats into `crowd` (drawn, but not worth a collider). `centre` is the front edge's middle at ground
    level; the stand rises towards local -z."""
    tread, riser = 1.1, 0.6
    seat = colour or SEAT_COLOURS[0]

    def at(x, y, z):
        return add(centre, rot_y((x, y, z), yaw))

    for r in range(rows):
        h = riser * (r + 1)
        chunk.box(at(0, h / 2, -tread * (r + 0.5)), (length, h, tread), shade(CONCRETE, 0.9 + 0.02 * r), yaw,
                  top=CONCRETE)
        # Seats: a coloured strip on each tier's front edge.
        chunk.box(at(0, h + 0.2, -tread * r - 0.25), (length - 0.4, 0.4, 0.35), shade(seat, 0.9 + 0.03 * r), yaw)
        x = -length / 2 + 0.6
        while x < length / 2 - 0.6:
            if rng.random() < 0.7:
                shirt = rng.choice(SHIRTS)
                body_h = rng.uniform(0.55, 0.75)
                px = x + rng.uniform(-0.1, 0.1)
                pz = -tread * r - 0.65
                person(crowd, at(px, h, pz), body_h, shirt, rng.choice(SKIN), yaw)
            x += 0.75
    back = riser * rows
    depth = tread * rows
    chunk.box(at(0, (back + 3.0) / 2, -depth - 0.2), (length + 0.6, back + 3.0, 0.4), CONCRETE, yaw)
    for sx in (-1, 1):
        chunk.box(at(sx * (length / 2 + 0.3), (back + 3.0) / 2, -depth / 2), (0.4, back + 3.0, depth + 0.4),
                  shade(CONCRETE, 0.9), yaw)
    chunk.box(at(0, back + 3.2, -depth / 2), (length + 1.4, 0.3, depth + 1.6), seat, yaw)


def facade(chunk, base, yaw, side, offset, width, y0, y1, colour):
    """A flat band on a building's face at local z = side * offset, seen from outside."""
    def p(x, y):
        return add(base, rot_y((x * side, y, side * offset), yaw))
    hw = width / 2
    chunk.quad(p(-hw, y0), p(hw, y0), p(hw, y1), p(-hw, y1), colour)


def person(chunk, feet, body_h, shirt, skin, yaw):
    """A seated spectator facing the field (local +z): body and head without the faces nobody sees
    (under, behind), so a full stand stays cheap."""
    def box(centre, hx, hy, hz, colour):
        def p(x, y, z):
            return add(centre, rot_y((x * hx, y * hy, z * hz), yaw))
        chunk.quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), colour)  # top
        chunk.quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), shade(colour, 0.85))  # front
        chunk.quad(p(1, -1, 1), p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), shade(colour, 0.75))  # +x
        chunk.quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), shade(colour, 0.75))  # -x
    box(add(feet, (0, body_h / 2, 0)), 0.225, body_h / 2, 0.15, shirt)
    box(add(feet, (0, body_h + 0.14, 0)), 0.13, 0.14, 0.13, skin)


def tree(chunk, at, h, rng):
    chunk.cylinder(add(at, (0, 1.5 * h, 0)), 0.35 * h, 3.0 * h, TRUNK, segments=5)
    leaf = rng.choice(LEAVES)
    if rng.random() < 0.6:
        chunk.lathe(add(at, (0, 2.5 * h, 0)), [(0.0, 0.0), (2.4 * h, 0.01), (1.6 * h, 2.2 * h), (0.0, 5.5 * h)],
                    lambda i: shade(leaf, 0.9 + 0.1 * i), segments=6)
    else:
        # A round crown for the broadleaf trees, so the woods are not all firs.
        chunk.lathe(add(at, (0, 2.4 * h, 0)), [(0.0, 0.0), (1.8 * h, 0.6 * h), (2.3 * h, 1.8 * h), (1.6 * h, 3.2 * h),
                                              (0.0, 3.8 * h)], lambda i: shade(leaf, 0.85 + 0.08 * i), segments=7)


def woods(m, spots, open_ground, rng):
    """Clumps of trees in the open grass, added to the quarter of the map's trees they stand in, so a
    wood costs no draw call of its own. A tree that would stand on an area, a road or a ramp is left out."""
    quarters = {c.name: c for c in m.decor}
    for cx, cz, radius, count in spots:
        for _ in range(count):
            a = rng.uniform(0, 2 * math.pi)
            d = radius * math.sqrt(rng.random())
            x, z = cx + d * math.cos(a), cz + d * math.sin(a)
            if not open_ground(x, z):
                continue
            name = "Trees" + ("W" if x < 0 else "E") + ("S" if z < 0 else "N")
            if name not in quarters:
                quarters[name] = Chunk(name, solid=True)
                m.decor.append(quarters[name])
            tree(quarters[name], (x, 0, z), rng.uniform(0.8, 1.5), rng)


def building(chunk, base, w, d, h, yaw, rng):
    wall = rng.choice(WALLS)
    chunk.box(add(base, (0, h / 2, 0)), (w, h, d), wall, yaw, top=shade(wall, 0.8))
    # Window bands on the two long faces: one dark strip per floor, slightly proud of the wall.
    floors = max(1, int(h / 3.2))
    for f in range(floors):
        y = 1.6 + f * 3.2
        if y + 0.8 > h:
            break
        for side in (-1, 1):
            facade(chunk, base, yaw, side, d / 2 + 0.05, w * 0.86, y - 0.6, y + 0.6, GLASS)
    if h < 9 and rng.random() < 0.7:
        # A pitched roof on the low houses.
        hw, hd = w / 2 + 0.3, d / 2 + 0.3

        def p(x, y, z):
            return add(base, rot_y((x, y, z), yaw))
        top = h + min(w, d) * 0.35
        chunk.quad(p(-hw, h, -hd), p(-hw, top, 0), p(hw, top, 0), p(hw, h, -hd), ROOF)
        chunk.quad(p(hw, h, hd), p(hw, top, 0), p(-hw, top, 0), p(-hw, h, hd), shade(ROOF, 0.85))
        chunk.tri(p(-hw, h, hd), p(-hw, top, 0), p(-hw, h, -hd), shade(wall, 0.9))
        chunk.tri(p(hw, h, -hd), p(hw, top, 0), p(hw, h, hd), shade(wall, 0.9))


def coast(m, rng, island=500.0):
    """The land outside the wall: a grass ring with a town, a beach and the sea to the horizon."""
    land = Chunk("Coast", solid=False)
    outer, beach, sea = 760.0, 820.0, 2300.0
    # Grass ring as four slabs around the island square, just below the island's ground.
    for k in range(4):
        def r(p):
            return rot_y(p, 90 * k)
        land.quad(r((-outer, -0.05, island)), r((-outer, -0.05, outer)), r((outer, -0.05, outer)),
                  r((outer, -0.05, island)), GRASS)
    # The beach slopes into the water; the sea reaches past the fog.
    for k in range(4):
        def r(p):
            return rot_y(p, 90 * k)
        land.quad(r((-outer, -0.05, outer)), r((-beach, -1.2, beach)), r((beach, -1.2, beach)),
                  r((outer, -0.05, outer)), SAND)
        land.quad(r((-beach, -1.0, beach)), r((-sea, -1.0, sea)), r((sea, -1.0, sea)), r((beach, -1.0, beach)),
                  WATER)
    m.decor_far.append(land)
    town = Chunk("Town", solid=False)
    for k in range(4):
        yaw = 90 * k
        x = -outer + 30
        while x < outer - 30:
            depth = rng.uniform(530, 720)
            tall = rng.random() < 0.22
            w, d = rng.uniform(10, 22), rng.uniform(10, 18)
            h = rng.uniform(18, 55) if tall else rng.uniform(5, 12)
            base = rot_y((x, 0, depth), yaw)
            building(town, base, w, d, h, yaw, rng)
            if rng.random() < 0.5:
                tree(town, rot_y((x + w / 2 + 4, 0, depth - d / 2 - 6), yaw), rng.uniform(0.9, 1.4), rng)
            x += w + rng.uniform(6, 20)
    m.decor_far.append(town)


def spectators(m, rng):
    """Stands behind the football pitch's long walls and beside the basket court."""
    c = Chunk("Stands", solid=True)
    crowd = Chunk("Crowd", solid=False)
    cx, cz = -160.0, 160.0
    for sz in (-1, 1):
        # Two blocks a side with a gap at the middle gate.
        for sx in (-1, 1):
            stand(c, crowd, (cx + sx * 19.0, 0, cz + sz * 28.5), 28.0, 180 if sz > 0 else 0, rng,
                  colour=SEAT_COLOURS[0 if sx < 0 else 1])
    stand(c, crowd, (160.0, 0, 130.0 + 35 + 63), 40.0, 180, rng, rows=4, colour=SEAT_COLOURS[2])
    m.decor += [c, crowd]


def scenery(m, open_ground):
    rng = random.Random(1405)
    spectators(m, rng)
    woods(m, [(-420, 200, 45, 30), (-420, -60, 40, 26), (-20, -180, 30, 16), (240, -330, 45, 26),
              (-380, 450, 30, 14), (60, 190, 26, 12), (-60, -440, 30, 14), (420, -440, 40, 20),
              (-90, 460, 25, 10), (200, 460, 25, 10)], open_ground, rng)
    coast(m, rng)
