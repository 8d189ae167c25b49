"""The playground map: where every area, road and mission object is, in the game's frame.

`build()` returns the static chunks (one draw call and, when solid, one static mesh collider each) and
the scene's node entries (mission objects, spawn points, moving parts, triggers) as template JSON.
Everything is derived from the same numbers, so the colliders, the pictures and the mission objects
always agree. The map, seen from above (x to the right, z up the page):

    speed straight (z = 430) ............................................
    sky road (raised, z 240..380)                    |
    football (-160, 160)   coin garden (0, 100)   baskets (160, 160)  | speed road oval
    jump ramps (x = -330)  cylinder road (-255)   plaza (0, 0)  big loop (70) | (x 265..405)
    arena (-160, -160)                bowling lane (160, -190)        |
    off-road trail (south-west)       drift pad (40, -320)
"""
import math

from playground_scenery import scenery

from playground_kit import (Chunk, add, disc, heightfield, mul, norm, resample, ribbon, ring, rot_y, shade,
                            smooth_path, sub, tube, wedge)

G = 9.81
CAR_MASS = 1300.0

# Palette (linear-ish RGBA), chosen to read at a glance from the chase camera. The alpha of a ground
# colour is its surface code for the "Ground" shader (code / 20: asphalt 18, grass 16, dirt 14, sand 12);
# 1 keeps a colour plain.
ASPHALT_CODE, GRASS_CODE, DIRT_CODE, SAND_CODE = 0.9, 0.8, 0.7, 0.6
GRASS = (0.30, 0.55, 0.22, GRASS_CODE)
LUSH = (0.24, 0.50, 0.19)
DRY = (0.42, 0.56, 0.24)
ASPHALT = (0.22, 0.22, 0.25, ASPHALT_CODE)
ASPHALT2 = (0.28, 0.28, 0.31, ASPHALT_CODE)
WHITE = (0.95, 0.95, 0.95, 1)
YELLOW = (1.0, 0.82, 0.1, 1)
RED = (0.85, 0.15, 0.12, 1)
BLUE = (0.15, 0.35, 0.85, 1)
ORANGE = (1.0, 0.5, 0.1, 1)
DIRT = (0.55, 0.40, 0.25, DIRT_CODE)
DIRT2 = (0.48, 0.34, 0.20, DIRT_CODE)
SAND = (0.85, 0.75, 0.5, SAND_CODE)
CONCRETE = (0.62, 0.62, 0.60, 1)
WOOD = (0.65, 0.45, 0.25, 1)
PURPLE = (0.55, 0.25, 0.75, 1)
CYAN = (0.2, 0.75, 0.85, 1)
PITCH = (0.22, 0.52, 0.24, GRASS_CODE)
PITCH2 = (0.27, 0.60, 0.29, GRASS_CODE)
TRUNK = (0.40, 0.26, 0.14, 1)
LEAF = (0.16, 0.42, 0.16, 1)
METAL = (0.55, 0.58, 0.62, 1)

# A start holds a full room, each car this far from the next: a car is about 2 m by 4.5 m, so a field
# spawned at once never touches and a late car has room between the others.
ROOM = 16
SLOT_SPACING = 6.0
MAP_MIN_DOT = 7.0  # metres: a narrower road would vanish on the map

MISSIONS = ["WaitForPlayers", "Free", "Soccer", "Basket", "Bowling", "Collectible", "Attack", "Drift", "Jump",
            "Speed", "Distance", "Offroad", "Skyroad", "Speedroad", "SpeedroadReverse", "SkyroadRevese",
            "OffroadCylinder", "Bigloop"]


def r3(v):
    return [round(float(x), 3) for x in v]


def sound(clip, min_distance=15.0, max_distance=200.0):
    """A positional audio source for a sound the scene plays (heard at full volume within
    `min_distance` of the camera, which follows a car from some metres behind)."""
    return {"type": "AudioSource", "clip": clip, "spatial": True, "minDistance": min_distance,
            "maxDistance": max_distance}


def burst(name, position, rotation, most, colour, speed, lifetime, size, gravity, spread, additive=False):
    """Particles that a scene object bursts out on an event (a goal, a pick-up); they never stream."""
    return node(name, position, rotation, components=[
        {"type": "ParticleSystem", "playOnAwake": False, "looping": False, "maxParticles": most,
         "speed": speed, "lifetime": lifetime, "startSize": size[0], "endSize": size[1], "spread": spread,
         "gravity": [0, gravity, 0], "startColor": list(colour[:3]) + [1], "endColor": list(colour[:3]) + [0],
         "additive": additive}])


def node(name, position=(0, 0, 0), rotation=None, components=None, children=None, layer=None, active=None):
    n = {"name": name, "position": r3(position)}
    if rotation is not None:
        n["rotation"] = r3(rotation)
    if layer:
        n["layer"] = layer
    if active is not None:
        n["active"] = active
    n["components"] = components or []
    if children:
        n["children"] = children
    return n


def yaw_of(direction):
    return math.degrees(math.atan2(direction[0], direction[2]))


def flat_curve(values, step):
    """A curve through (i * step, value) with flat tangents."""
    return {"keys": [{"time": round(i * step, 3), "value": v, "inTangent": 0, "outTangent": 0}
                     for i, v in enumerate(values)]}


class Map:
    def __init__(self):
        self.chunks = []
        self.nodes = []
        self.spawns = []
        self.roads = {}  # mission name -> list of checkpoint positions (the autopilot's routes)
        self.meshes = {}  # dynamic object meshes by name (ball, pin, coin...)
        self.decor = []  # near decoration: culled by distance
        self.decor_far = []  # the land beyond the wall: always drawn, never collides
        self.slots = {}  # mission name -> the world positions of its start's places
        self.map_dots = []  # (x, z, diameter, kind): what the minimap draws, roads and areas alike

    # The minimap draws round dots only (the UI draws no turned rectangles): a road is a row of
    # overlapping dots as wide as it, an area a grid of them.
    def map_road(self, points, width, kind="road"):
        d = max(MAP_MIN_DOT, width)
        for p in resample([(q[0], 0.0, q[2]) for q in points], max(3.0, 0.45 * d)):
            self.map_dots.append((p[0], p[2], d, kind))

    def map_fill(self, centre, half, inside, kind):
        """Dots on a grid over the box of half-sizes `half` around `centre`, where `inside(dx, dz)`."""
        step = max(6.0, min(half) / 3.0)
        d = step * 1.5
        nx, nz = int(half[0] // step), int(half[1] // step)
        for i in range(-nx, nx + 1):
            for j in range(-nz, nz + 1):
                dx, dz = i * step, j * step
                if inside(dx, dz, d / 2):
                    self.map_dots.append((centre[0] + dx, centre[2] + dz, d, kind))

    def map_disc(self, centre, radius, kind):
        self.map_fill(centre, (radius, radius), lambda dx, dz, r: math.hypot(dx, dz) + r <= radius + 1e-6, kind)

    def map_rect(self, centre, size, kind):
        hx, hz = size[0] / 2, size[1] / 2
        self.map_fill(centre, (hx, hz), lambda dx, dz, r: abs(dx) + r <= hx + 1e-6 and abs(dz) + r <= hz + 1e-6, kind)

    def chunk(self, name, solid=True):
        c = Chunk(name, solid)
        self.chunks.append(c)
        return c

    def spawn(self, mission, position, heading_deg, columns=4, spacing=SLOT_SPACING, ground=None, behind=None, row_spacing=None):
        """A start for a full room: ROOM places in rows of `columns`, `spacing` metres apart, the
        first row on the point and the others `row_spacing` (else `spacing`) behind it, so the whole field faces the way on. Rows go
        straight back, or along `behind` (world points leading back from the point, a road's way in)
        turned with it, so a start on a curving road keeps its cars on the road. Each place is
        [x, y, z, yaw]: an offset in the point's frame (x right, z ahead; y follows `ground`, a height
        function of world x and z, where the start is not flat) and a turn from the point's heading.
        `range` covers every place, so a car on any of them counts as at the start."""
        if ground is not None:
            position = (position[0], ground(position[0], position[2]), position[2])
        path = [position] + list(behind or [])
        if len(path) < 2:
            path.append(add(position, rot_y((0, 0, -1000.0), heading_deg)))
        slots, world = [], []
        for row in range(-(-ROOM // columns)):
            at, back = along(path, row * (row_spacing or spacing))
            yaw = yaw_of(mul(back, -1)) if row else heading_deg
            # Middle places first: the first car to arrive takes the front row's middle, on the line
            # the start faces down, and the field fills out to the sides from there.
            for col in sorted(range(columns), key=lambda c: (abs(c - (columns - 1) / 2), c)):
                if len(slots) == ROOM:
                    break
                w = add(at, rot_y(((col - (columns - 1) / 2) * spacing, 0, 0), yaw))
                w = (w[0], ground(w[0], w[2]) if ground is not None else position[1], w[2])
                local = rot_y(sub(w, position), -heading_deg)
                turn = (yaw - heading_deg + 180) % 360 - 180
                slots.append(list(local) + [turn])
                world.append(w)
        reach = max(max(abs(w[0] - position[0]), abs(w[2] - position[2])) for w in world)
        self.slots[mission] = world
        self.spawns.append(node("Spawn_" + mission, add(position, (0, 0.4, 0)), (0, heading_deg, 0),
                                [{"type": "SpawnPoint", "missionType": mission, "range": int(math.ceil(reach)) + 3,
                                  "slots": [[round(float(x), 2) for x in sl] for sl in slots]}]))


def along(path, distance):
    """The point `distance` metres along `path` and the unit direction it runs there (the last
    segment goes on past its end)."""
    for i in range(len(path) - 1):
        a, b = path[i], path[i + 1]
        seg = math.hypot(b[0] - a[0], b[2] - a[2])
        d = norm((b[0] - a[0], 0, b[2] - a[2]))
        if distance <= seg or i == len(path) - 2:
            return add(a, mul(d, distance)), d
        distance -= seg


def tree(chunk, at, h=1.0):
    chunk.cylinder(add(at, (0, 1.5 * h, 0)), 0.35 * h, 3.0 * h, TRUNK, segments=5)
    # a cone of leaves
    chunk.lathe(add(at, (0, 2.5 * h, 0)), [(0.0, 0.0), (2.4 * h, 0.01), (1.6 * h, 2.2 * h), (0.0, 5.5 * h)],
                lambda i: shade(LEAF, 0.9 + 0.1 * i), segments=6)


def checkpoint_gate(chunk, at, fwd, width, color):
    """Two posts and a banner across the road: the gate the driver aims at."""
    right = norm((fwd[2], 0, -fwd[0]))
    yaw = yaw_of(fwd)
    for side in (-1, 1):
        p = add(at, mul(right, side * (width / 2 + 0.6)))
        chunk.box(add(p, (0, 2.5, 0)), (0.5, 5.0, 0.5), color, yaw)
    chunk.box(add(at, (0, 5.2, 0)), (width + 1.7, 0.8, 0.3), color, yaw, top=WHITE)


def build():
    m = Map()
    ground(m)
    plaza(m)
    football(m)
    baskets(m)
    bowling(m)
    arena(m)
    drift_pad(m)
    jump_ramps(m)
    speed_straight(m)
    speed_road(m)
    sky_road(m)
    offroad(m)
    cylinder_road(m)
    big_loop(m)
    coins(m)
    decor(m)
    scenery(m, lambda x, z: open_ground(x, z, m))
    return m


# --- areas -------------------------------------------------------------------------------------------------

def ground(m):
    g = m.chunk("Ground")
    # Meadow in 20 m cells whose tint drifts between lush and dry: the patches read from far off and
    # from above, and with the grass grain up close they show speed from the chase camera.
    import random
    rnd = random.Random(11)
    knots = [[rnd.random() for _ in range(12)] for _ in range(12)]

    def meadow(x, z):
        u, v = (x + 500) / 100.0, (z + 500) / 100.0
        i, j = int(u), int(v)
        fu, fv = u - i, v - j
        fu, fv = fu * fu * (3 - 2 * fu), fv * fv * (3 - 2 * fv)
        a = knots[i][j] * (1 - fu) + knots[i + 1][j] * fu
        b = knots[i][j + 1] * (1 - fu) + knots[i + 1][j + 1] * fu
        return a * (1 - fv) + b * fv

    size = 20
    for i in range(-25, 25):
        for j in range(-25, 25):
            a = (i * size, 0, j * size)
            t = meadow(a[0] + size / 2, a[2] + size / 2) + rnd.uniform(-0.06, 0.06)
            col = tuple(LUSH[k] + (DRY[k] - LUSH[k]) * t for k in range(3)) + (GRASS_CODE,)
            g.quad(a, add(a, (0, 0, size)), add(a, (size, 0, size)), add(a, (size, 0, 0)), col)
    fence = m.chunk("Fence")
    for k in range(4):
        yaw = 90 * k
        fence.box(rot_y((0, 1.5, 499), yaw), (1000, 3, 2), CONCRETE, yaw)
    # Anything that falls through the world or off an edge is sent back.
    m.nodes.append(node("FallCatcher", (0, -25, 0), components=[
        {"type": "BoxCollider", "isTrigger": True, "size": [2400, 10, 2400]}, {"type": "Teleporter"}]))


def plaza(m):
    c = m.chunk("Plaza")
    disc(c, (0, 0.04, 0), 32, ASPHALT, 40)
    m.map_disc((0, 0, 0), 32, "asphalt")
    ring(c, (0, 0.06, 0), 29, 31, YELLOW, 40, every=2)
    ring(c, (0, 0.06, 0), 8, 9, WHITE, 24)
    m.spawn("WaitForPlayers", (0, 0, -14), 0)
    m.spawn("Free", (0, 0, -14), 0)


def football(m):
    cx, cz = -160.0, 160.0
    L, W = 80.0, 50.0
    c = m.chunk("Football")
    m.map_rect((cx, 0, cz), (L, W), "pitch")
    # Striped pitch, lines, walls with two gates on the long sides.
    for i in range(10):
        x0 = cx - L / 2 + i * L / 10
        col = PITCH if i % 2 else PITCH2
        c.quad((x0, 0.05, cz - W / 2), (x0, 0.05, cz + W / 2), (x0 + L / 10, 0.05, cz + W / 2),
               (x0 + L / 10, 0.05, cz - W / 2), col)
    c.box((cx, 0.07, cz), (0.4, 0.02, W - 2), WHITE)
    ring(c, (cx, 0.07, cz), 8, 8.4, WHITE, 32)
    for sx in (-1, 1):
        c.box((cx + sx * (L / 2 - 0.2), 0.07, cz), (0.4, 0.02, W - 2), WHITE)
    wall_h = 2.2
    gate = 10.0
    for sz in (-1, 1):
        half = (L - gate) / 2
        for sx in (-1, 1):
            c.box((cx + sx * (gate / 2 + half / 2), wall_h / 2, cz + sz * (W / 2 + 0.5)), (half, wall_h, 1.0),
                  BLUE if sx < 0 else RED)
    goal_w, goal_h, goal_d = 14.0, 6.0, 5.0
    for sx in (-1, 1):
        # End walls beside the goal mouth.
        side = (W - goal_w) / 2
        for sz in (-1, 1):
            c.box((cx + sx * (L / 2 + 0.5), wall_h / 2, cz + sz * (goal_w / 2 + side / 2)), (1.0, wall_h, side),
                  BLUE if sx < 0 else RED)
        # The goal: posts, crossbar and a closed back so the ball stays in.
        gx = cx + sx * (L / 2 + goal_d / 2 + 1.0)
        col = BLUE if sx < 0 else RED
        c.box((gx + sx * goal_d / 2, goal_h / 2, cz), (0.6, goal_h, goal_w), shade(col, 0.6))
        for sz in (-1, 1):
            c.box((gx, goal_h / 2, cz + sz * (goal_w / 2 + 0.3)), (goal_d + 1.2, goal_h, 0.6), WHITE)
        c.box((gx, goal_h + 0.3, cz), (goal_d + 1.2, 0.6, goal_w + 1.2), WHITE)
        c.quad((gx - goal_d / 2 - 0.5, 0.06, cz - goal_w / 2), (gx - goal_d / 2 - 0.5, 0.06, cz + goal_w / 2),
               (gx + goal_d / 2, 0.06, cz + goal_w / 2), (gx + goal_d / 2, 0.06, cz - goal_w / 2), WHITE)
        goal = node("Goal" + ("Blue" if sx < 0 else "Red"), (gx + sx * 0.5, goal_h / 2, cz), components=[
            {"type": "BoxCollider", "isTrigger": True, "size": [goal_d - 1.0, goal_h - 0.5, goal_w - 0.6]},
            {"type": "MissionGoal"}], children=[burst("Confetti", (0, goal_h / 2, 0), (-60, 90 * -sx, 0), 120,
                                                       (BLUE if sx < 0 else RED), speed=11.0, lifetime=2.4,
                                                       size=(0.35, 0.25), gravity=-3.0, spread=40)])
        m.nodes.append(goal)
        # A goalkeeper slides across the red goal (the one the spawn faces).
        if sx > 0:
            keeper_mesh = Chunk("GoalKeeper", solid=False)
            keeper_mesh.box((0, 1.6, 0), (3.4, 3.2, 1.2), ORANGE, top=YELLOW)
            keeper_mesh.box((0, 3.6, 0), (1.0, 0.8, 1.0), (0.95, 0.8, 0.65, 1))
            m.meshes["GoalKeeper"] = keeper_mesh
            # The keeper's parent turns local x across the goal mouth.
            m.nodes.append(node("KeeperRail", (cx + sx * (L / 2 - 1.5), 0, cz), (0, 90, 0), children=[
                node("GoalKeeper", components=[
                    {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#GoalKeeper", "materials": ["Scenes/Playground/Vertex"]},
                    {"type": "RigidBody", "bodyType": "Kinematic"},
                    {"type": "BoxCollider", "size": [3.4, 3.2, 1.2], "center": [0, 1.6, 0], "bounciness": 0.3},
                    {"type": "GoalKeeper", "speed": 0.3,
                     "path": flat_curve([-3.0, 3.0, -3.0], 1.0)}], layer="Props")]))
    ball_r = 1.3
    ball = Chunk("Ball", solid=False)
    ball.sphere((0, 0, 0), ball_r, [WHITE, (0.1, 0.1, 0.1, 1), WHITE], 14, 10)
    m.meshes["Ball"] = ball
    m.nodes.append(node("SoccerBall", (cx, ball_r + 0.1, cz), layer="Ball", components=[
        {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Ball", "materials": ["Scenes/Playground/Vertex"]},
        {"type": "RigidBody", "mass": round(CAR_MASS / 6, 1), "drag": 0.15, "angularDrag": 0.4, "continuous": True},
        {"type": "SphereCollider", "radius": ball_r, "bounciness": 0.6, "friction": 0.5},
        {"type": "SoccerBall", "carImpactSound": "CarImpactSound", "objectImpactSound": "ObjectImpactSound"}],
        children=[node("CarImpactSound", components=[sound("Sounds/BallKick_1")]),
                  node("ObjectImpactSound", components=[sound("Sounds/BallBounce_1")])]))
    m.spawn("Soccer", (cx - 22, 0, cz), 90, columns=5)
    m.soccer = {"ball": (cx, ball_r, cz), "goal": (cx + L / 2 + goal_d / 2 + 1.0, 0, cz), "own": (cx - L / 2, 0, cz)}
    indicator(m, "Soccer", (cx, 0, cz))


def indicator(m, mission, at, height=14.0):
    arrow = m.meshes.get("Arrow")
    if arrow is None:
        arrow = Chunk("Arrow", solid=False)
        arrow.box((0, 3.0, 0), (1.2, 4.0, 1.2), YELLOW)
        arrow.lathe((0, 0, 0), [(0.0, 0.0), (2.6, 1.2), (0.0, 1.2001)], lambda i: ORANGE, segments=8)
        m.meshes["Arrow"] = arrow
    m.nodes.append(node("Indicator_" + mission, add(at, (0, height, 0)), components=[
        {"type": "MissionIndicator", "missionType": mission, "numberOfShow": 2, "indicator": "Arrow"}],
        children=[node("Arrow", active=False, components=[
            {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Arrow", "materials": ["Scenes/Playground/Vertex"],
             "castShadows": False},
            {"type": "AutoRotateRigid", "speed": [0, 90, 0]}])]))


def baskets(m):
    c = m.chunk("Baskets")
    base = (160.0, 0.0, 130.0)
    disc(c, add(base, (0, 0.04, 35)), 60, ASPHALT2, 36)
    m.map_disc(add(base, (0, 0, 35)), 60, "asphalt")
    m.basket_stations = []
    for k, dx in enumerate((-22.0, 22.0)):
        launch = add(base, (dx, 0, 0))
        hoop_dist, hoop_h, apex = 26.0, 9.0, 13.5
        hoop = add(launch, (0, hoop_h, hoop_dist))
        # The throw: up to the apex, then down through the ring.
        vy = math.sqrt(2 * G * apex)
        t_up = vy / G
        t_down = math.sqrt(2 * (apex - hoop_h) / G)
        vz = hoop_dist / (t_up + t_down)
        # Hoop: a square rim on a post, a backboard; the trigger just under the rim.
        open_w = 9.0
        for sx in (-1, 1):
            c.box(add(hoop, (sx * (open_w / 2 + 0.4), 0, 0)), (0.8, 0.8, open_w + 1.6), ORANGE)
            c.box(add(hoop, (0, 0, sx * (open_w / 2 + 0.4))), (open_w, 0.8, 0.8), ORANGE)
        c.box(add(hoop, (0, 4.0, open_w / 2 + 1.2)), (open_w + 4, 8.0, 0.6), WHITE)
        c.box(add(hoop, (0, 6.0, open_w / 2 + 1.0)), (3.0, 2.0, 0.2), RED)
        c.box(add(launch, (0, (hoop_h + 8) / 2, hoop_dist + open_w / 2 + 1.6)), (1.2, hoop_h + 8, 1.2), METAL)
        # A soft sand pit below the hoop.
        disc(c, add(launch, (0, 0.06, hoop_dist)), 9, SAND, 20)
        m.nodes.append(node("Basket%d" % (k + 1), add(hoop, (0, -1.2, 0)), components=[
            {"type": "BoxCollider", "isTrigger": True, "size": [open_w - 0.4, 1.6, open_w - 0.4]},
            {"type": "MissionBasket"}]))
        # The piston: a launch plate in a pit; its local -z points up (rotation x = 90).
        c.box(add(launch, (0, 0.02, 0)), (7.0, 0.04, 9.0), YELLOW)
        for sx in (-1, 1):
            c.box(add(launch, (sx * 4.2, 0.5, 0)), (1.0, 1.0, 9.0), (0.2, 0.2, 0.2, 1), top=YELLOW)
        gate_mesh = m.meshes.get("PistonGate")
        if gate_mesh is None:
            gate_mesh = Chunk("PistonGate", solid=False)
            gate_mesh.box((0, 0, 0.25), (6.0, 8.5, 0.5), (0.95, 0.75, 0.1, 1))
            m.meshes["PistonGate"] = gate_mesh
            tube_mesh = Chunk("PistonTube", solid=False)
            tube_mesh.cylinder((0, 0, -0.5), 0.9, 1.0, METAL, 10, axis="z")
            m.meshes["PistonTube"] = tube_mesh
        stroke = 1.2
        m.nodes.append(node("Piston%d" % (k + 1), add(launch, (0, -0.45, 0)), (90, 0, 0), components=[
            {"type": "PistonMechanism", "gate": "Gate", "tube": "Tube", "zone": "Zone", "pistonAudio": "Audio",
             "gateMovement": {"keys": [
                 {"time": 0.0, "value": 0.0, "inTangent": 0, "outTangent": 0},
                 {"time": 0.12, "value": stroke, "inTangent": 0, "outTangent": 0},
                 {"time": 0.9, "value": stroke, "inTangent": 0, "outTangent": 0},
                 {"time": 1.8, "value": 0.0, "inTangent": 0, "outTangent": 0}]}}],
            children=[
                node("Gate", layer="Psiton", components=[
                    {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#PistonGate",
                     "materials": ["Scenes/Playground/Vertex"]},
                    {"type": "RigidBody", "bodyType": "Kinematic"},
                    {"type": "BoxCollider", "size": [6.0, 8.5, 0.5], "center": [0, 0, 0.25]},
                    {"type": "PistonImpulser", "basketball": True,
                     "basketballVelocity": [0, round(vy, 3), round(vz, 3)]}]),
                node("Tube", (0, 0, 0.5), components=[
                    {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#PistonTube",
                     "materials": ["Scenes/Playground/Vertex"]}]),
                # The zone sits just above the plate (towards local -z, which is up).
                node("Zone", (0, 0, -1.4), components=[
                    {"type": "BoxCollider", "isTrigger": True, "size": [5.0, 6.0, 1.8]}, {"type": "TriggerListener"}]),
                node("Audio", components=[sound("Sounds/Piston_1")]),
            ]))
        m.basket_stations.append({"launch": launch, "hoop": hoop})
    m.spawn("Basket", add(base, (-22, 0, -30)), 0)
    indicator(m, "Basket", add(base, (0, 0, 26)))


def bowling(m):
    c = m.chunk("Bowling")
    x, z0, z1, w = 160.0, -260.0, -130.0, 16.0
    # Maple boards along the lane, each a shade of its own, so the lane reads as wood at a glance.
    boards = 16
    for b in range(boards):
        bx = x - w / 2 + b * w / boards
        tone = 0.9 + 0.12 * ((b * 7) % 5) / 4.0
        c.quad((bx, 0.05, z0), (bx, 0.05, z1), (bx + w / boards, 0.05, z1), (bx + w / boards, 0.05, z0),
               shade(WOOD, tone))
    m.map_rect((x, 0, (z0 + z1) / 2), (w, z1 - z0), "wood")
    for i in range(7):
        zz = z0 + 30 + i * 3
        c.tri((x - 3 + i, 0.07, zz), (x - 2.5 + i, 0.07, zz + 1.5), (x - 2 + i, 0.07, zz), ORANGE)
    for sx in (-1, 1):
        c.box((x + sx * (w / 2 + 0.5), 0.6, (z0 + z1) / 2), (1.0, 1.2, z1 - z0), RED if sx < 0 else WHITE)
    c.box((x, 2.0, z1 + 1.0), (w + 2, 4.0, 2.0), (0.15, 0.15, 0.2, 1))
    pin = Chunk("Pin", solid=False)
    pin.lathe((0, -1.1, 0), [(0.0, 0.0), (0.42, 0.0), (0.55, 0.6), (0.3, 1.35), (0.28, 1.6), (0.34, 1.9), (0.0, 2.2)],
              lambda i: RED if i == 3 else WHITE, segments=10)
    m.meshes["Pin"] = pin
    head = (x, 1.15, z1 - 14)
    rows = []
    k = 0
    for row in range(4):
        for i in range(row + 1):
            p = add(head, ((i - row / 2) * 2.4, 0, row * 2.4))
            rows.append(node("Pin%d" % (k + 1), p, layer="Bowling", components=[
                {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Pin", "materials": ["Scenes/Playground/Vertex"]},
                {"type": "RigidBody", "mass": 90, "centerOfMass": [0, -0.4, 0], "angularDrag": 0.2},
                {"type": "CapsuleCollider", "radius": 0.5, "height": 2.2, "friction": 0.4, "bounciness": 0.2},
                {"type": "MissionBowling"}, sound("Sounds/Pins_1")]))
            k += 1
    m.nodes.append(node("Pins", components=[{"type": "DetailCuller", "distance": 220}], children=rows))
    m.spawn("Bowling", (x, 0, z0 + 10), 0, columns=2, spacing=5.5)
    m.bowling = {"start": (x, 0, z0 + 10), "head": head}
    indicator(m, "Bowling", (x, 0, z1 - 20))


def arena(m):
    c = m.chunk("Arena")
    cx, cz, r = -160.0, -160.0, 48.0
    disc(c, (cx, 0.04, cz), r, SAND, 40)
    m.map_disc((cx, 0, cz), r, "sand")
    ring(c, (cx, 0.06, cz), 10, 11, RED, 24)
    segs = 28
    for i in range(segs):
        if i in (20, 21):  # the entrance, facing the plaza
            continue
        a = 2 * math.pi * (i + 0.5) / segs
        p = (cx + math.cos(a) * (r + 0.8), 1.4, cz + math.sin(a) * (r + 0.8))
        c.box(p, (2 * math.pi * r / segs + 0.6, 2.8, 1.6), RED if i % 2 else YELLOW, yaw=yaw_of((-math.sin(a), 0, math.cos(a))))
    # A sweeper arm turns in the middle and two hammers guard the entrance.
    arm = Chunk("Sweeper", solid=False)
    arm.box((0, 1.0, 0), (36, 1.2, 1.2), ORANGE, top=YELLOW)
    arm.cylinder((0, 1.0, 0), 1.6, 2.0, METAL, 10)
    m.meshes["Sweeper"] = arm
    m.nodes.append(node("Sweeper", (cx, 0, cz), layer="Props", components=[
        {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Sweeper", "materials": ["Scenes/Playground/Vertex"]},
        {"type": "RigidBody", "bodyType": "Kinematic"},
        {"type": "BoxCollider", "size": [36, 1.2, 1.2], "center": [0, 1.0, 0]},
        {"type": "AutoRotateRigid", "speed": [0, 25, 0]}]))
    gate_a = 2 * math.pi * 21 / segs
    entry = (cx + math.cos(gate_a) * (r + 14), 0, cz + math.sin(gate_a) * (r + 14))
    hammers(m, "ArenaHammer", entry, yaw_of((math.cos(gate_a), 0, math.sin(gate_a))), 2)
    m.spawn("Attack", (cx, 0, cz - 25), 0, spacing=5.5)
    indicator(m, "Attack", (cx, 0, cz))


def hammers(m, prefix, at, road_yaw, count, spacing=16.0):
    if "Hammer" not in m.meshes:
        h = Chunk("Hammer", solid=False)
        h.box((0, -5.0, 0), (0.5, 10.0, 0.5), METAL)
        h.cylinder((0, -10.5, 0), 1.4, 5.0, RED, 12, axis="z", yaw=90)
        m.meshes["Hammer"] = h
    c = m.chunk(prefix + "Frames")
    for i in range(count):
        p = add(at, rot_y((0, 0, (i - (count - 1) / 2) * spacing), road_yaw))
        for sx in (-1, 1):
            c.box(add(p, rot_y((sx * 7.5, 6.5, 0), road_yaw)), (0.8, 13.0, 0.8), METAL, road_yaw)
        c.box(add(p, (0, 13.2, 0)), (16.0, 0.8, 0.8), METAL, road_yaw)
        m.nodes.append(node("%s%d" % (prefix, i + 1), add(p, (0, 13.0, 0)), (0, road_yaw - 90, 0), children=[
            node("Arm", layer="Props", components=[
                {"type": "Hammer", "speed": 1.2, "radius": 55, "offset": i * 1.7},
                {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Hammer", "materials": ["Scenes/Playground/Vertex"]},
                {"type": "RigidBody", "bodyType": "Kinematic"},
                {"type": "CapsuleCollider", "radius": 1.4, "height": 5.0, "direction": 0, "center": [0, -10.5, 0]}])]))


def drift_pad(m):
    c = m.chunk("DriftPad")
    cx, cz = 40.0, -330.0
    disc(c, (cx, 0.04, cz), 55, ASPHALT, 48)
    m.map_disc((cx, 0, cz), 55, "asphalt")
    for rr in (15, 30, 45):
        ring(c, (cx, 0.06, cz), rr, rr + 0.6, WHITE, 48, every=2)
    for i in range(24):
        a = 2 * math.pi * i / 24
        c.lathe((cx + math.cos(a) * 56.5, 0.0, cz + math.sin(a) * 56.5), [(0.0, 0.0), (0.5, 0.0), (0.0, 1.1)],
                lambda k: ORANGE, segments=6)
    m.spawn("Drift", (cx, 0, cz - 30), 90)
    m.drift = {"centre": (cx, 0, cz), "radius": 30.0}
    indicator(m, "Drift", (cx, 0, cz))


def jump_ramps(m):
    c = m.chunk("JumpRamps")
    x, z0, z1, w = -330.0, -150.0, 150.0, 18.0
    c.quad((x - w / 2, 0.04, z0), (x - w / 2, 0.04, z1), (x + w / 2, 0.04, z1), (x + w / 2, 0.04, z0), ASPHALT)
    m.map_rect((x, 0, (z0 + z1) / 2), (w, z1 - z0), "road")
    for i in range(0, 30, 2):
        zz = z0 + i * 10
        c.box((x, 0.06, zz + 2.5), (0.5, 0.02, 5.0), WHITE)
    wedge(c, (x, 0.0, -70.0), 0, 14, 22, 3.5, ORANGE)
    wedge(c, (x, 0.0, 30.0), 0, 14, 26, 6.0, RED)
    # Landing humps after each kicker soften the drop.
    wedge(c, (x, 0.0, 10.0), 180, 14, 14, 1.0, YELLOW)
    wedge(c, (x, 0.0, 130.0), 180, 14, 14, 1.0, YELLOW)
    m.spawn("Jump", (x, 0, z0 + 8), 0, columns=3, spacing=5.5)
    m.jump = {"start": (x, 0, z0 + 8), "end": (x, 0, z1 - 5)}
    indicator(m, "Jump", (x, 0, 0))


def speed_straight(m):
    c = m.chunk("SpeedStraight")
    z, x0, x1, w = 430.0, -440.0, 440.0, 26.0
    c.quad((x0, 0.04, z - w / 2), (x0, 0.04, z + w / 2), (x1, 0.04, z + w / 2), (x1, 0.04, z - w / 2), ASPHALT)
    m.map_road([(x0, 0, z), (x1, 0, z)], w)
    for i in range(int((x1 - x0) / 20)):
        xx = x0 + i * 20
        c.box((xx + 5, 0.06, z), (10, 0.02, 0.6), WHITE)
    for i in range(int((x1 - x0) / 40)):
        xx = x0 + i * 40
        col = RED if i % 2 else WHITE
        for sz in (-1, 1):
            c.box((xx + 10, 0.2, z + sz * (w / 2 + 0.6)), (20, 0.4, 1.2), col)
    c.box((x0 + 20, 0.07, z), (2.0, 0.02, w), (0.1, 0.1, 0.1, 1))
    m.spawn("Speed", (x0 + 12, 0, z), 90)
    m.speed = {"start": (x0 + 12, 0, z), "end": (x1 - 20, 0, z)}
    indicator(m, "Speed", (x0 + 60, 0, z))


def checkpoints(m, mission, points, width, color, every=None, gates=True, spawn_back=14.0, chunk=None, ground=None):
    """Trigger gates along `points` (already the checkpoint positions, in driving order) under one
    parent, so their numbers are their order; a spawn point before the first."""
    kids = []
    for i, p in enumerate(points):
        nxt = points[min(i + 1, len(points) - 1)]
        prv = points[max(i - 1, 0)]
        fwd = norm(sub(nxt, prv))
        kids.append(node("%s_%02d" % (mission, i), add(p, (0, 3.0, 0)), (0, yaw_of(fwd), 0), layer="Default",
                         components=[{"type": "BoxCollider", "isTrigger": True, "size": [width + 4, 7.0, 2.0]},
                                     {"type": "MissionCheckpoint", "missionType": mission}]))
        if gates and chunk is not None:
            checkpoint_gate(chunk, p, fwd, width + 3.0, color if i else WHITE)
    m.nodes.append(node("Checkpoints_" + mission, children=kids))
    fwd0 = norm(sub(points[1], points[0]))
    # On a loop the way in is the loop's end; elsewhere the start looks back over open ground.
    closed = math.hypot(points[-1][0] - points[0][0], points[-1][2] - points[0][2]) < 1.0
    m.spawn(mission, add(points[0], mul(fwd0, -spawn_back)), yaw_of(fwd0), columns=2, spacing=5.5, row_spacing=6.5,
            ground=ground, behind=list(reversed(points[1:-1])) if closed else None)
    m.roads[mission] = [tuple(p) for p in points]


def speed_road(m):
    c = m.chunk("SpeedRoad")
    cx, r, zs = 335.0, 70.0, 200.0
    pts = []
    # Clockwise seen from above, starting at the west straight heading +z.
    n_straight, n_arc = 20, 24
    for i in range(n_straight):
        pts.append((cx - r, 0.05, -zs + 2 * zs * i / n_straight))
    for i in range(n_arc):
        a = math.pi - math.pi * i / n_arc
        pts.append((cx + r * math.cos(a), 0.05, zs + r * math.sin(a)))
    for i in range(n_straight):
        pts.append((cx + r, 0.05, zs - 2 * zs * i / n_straight))
    for i in range(n_arc + 1):
        a = -math.pi * i / n_arc
        pts.append((cx + r * math.cos(a), 0.05, -zs + r * math.sin(a)))
    ribbon(c, pts, 16, ASPHALT, thickness=0.3, curb=[RED, WHITE], curb_height=0.18, stripe=WHITE)
    m.map_road(pts + [pts[0]], 16)
    route = resample(pts, 45.0)
    checkpoints(m, "Speedroad", route, 16, BLUE, chunk=c)
    back = list(reversed(route))
    checkpoints(m, "SpeedroadReverse", back, 16, PURPLE, gates=False)
    # Distance is scored anywhere; the oval is the best place for it.
    m.spawn("Distance", (cx + r, 0.05, 0), 180, columns=3, spacing=5.5)
    indicator(m, "Speedroad", (cx - r, 0, -zs + 20))
    indicator(m, "SpeedroadReverse", (cx - r, 0, zs - 20))
    indicator(m, "Distance", (cx + r, 0, 0))


def sky_road(m):
    c = m.chunk("SkyRoad")
    h = 12.0
    ctrl = [(-400, 0.05, 250), (-360, 0.05, 250), (-300, h * 0.5, 252), (-250, h, 262), (-190, h, 300),
            (-120, h + 2, 290), (-60, h + 4, 330), (0, h + 4, 350), (60, h + 3, 320), (120, h + 2, 300),
            (180, h + 2, 330), (230, h, 370), (290, h * 0.5, 380), (340, 0.05, 380), (380, 0.05, 380)]
    pts = smooth_path(ctrl, 8)
    # Raised platforms: the road is cut into slabs of two colours resting on pillars.
    m.map_road(pts, 12, "sky")
    ribbon(c, pts, 12, lambda i: PURPLE if (i // 3) % 2 else CYAN, thickness=0.8,
           curb=[WHITE, (0.3, 0.3, 0.3, 1)], curb_height=0.8)
    for i in range(len(pts) - 1):
        if pts[i][1] > 3 and i % 4 == 0:
            c.box((pts[i][0], pts[i][1] / 2 - 0.4, pts[i][2]), (2.0, pts[i][1] - 0.8, 2.0), CONCRETE)
    route = resample(pts, 40.0)
    checkpoints(m, "Skyroad", route, 12, CYAN, chunk=c)
    checkpoints(m, "SkyroadRevese", list(reversed(route)), 12, PURPLE, gates=False)
    indicator(m, "Skyroad", (-380, 0, 250))
    indicator(m, "SkyroadRevese", (370, 0, 380))


def offroad_height(x, z):
    return max(0.0, 1.1 * math.sin(x / 11.0) * math.cos(z / 13.0) + 0.7 * math.sin((x + z) / 7.0) + 0.5)


def offroad(m):
    c = m.chunk("Offroad")
    x0, z0, x1, z1 = -440.0, -470.0, -60.0, -250.0

    def height(x, z):
        # Edges blend into the flat ground.
        # A little above the ground everywhere, so the two surfaces never fight where the trail is flat.
        e = min(x - x0, x1 - x, z - z0, z1 - z) / 20.0
        return 0.08 + offroad_height(x, z) * max(0.0, min(1.0, e))

    m.map_rect(((x0 + x1) / 2, 0, (z0 + z1) / 2), (x1 - x0, z1 - z0), "dirt")
    heightfield(c, x0, z0, x1, z1, 8.0, height,
                lambda y, i, j: shade(DIRT, 0.85 + 0.1 * y))
    ctrl = [(-80, 0, -262), (-140, 0, -300), (-200, 0, -280), (-260, 0, -320), (-330, 0, -300),
            (-400, 0, -340), (-410, 0, -410), (-340, 0, -450), (-260, 0, -420), (-190, 0, -450),
            (-120, 0, -420), (-90, 0, -380)]
    path = smooth_path(ctrl, 6)
    route = [(p[0], height(p[0], p[2]), p[2]) for p in resample(path, 30.0)]
    m.map_road(path, 10, "trail")
    checkpoints(m, "Offroad", route, 12, ORANGE, chunk=c,
                ground=lambda x, z: height(x, z) if x0 <= x <= x1 and z0 <= z <= z1 else 0.0)
    hammers(m, "TrailHammer", (-330, 0, -300), yaw_of(norm(sub((-400, 0, -340), (-260, 0, -320)))), 2)
    indicator(m, "Offroad", route[0])
    m.offroad_height = height


def cylinder_road(m):
    c = m.chunk("CylinderRoad")
    ctrl = [(-255, 0.05, -110), (-255, 0.05, -60), (-255, 0.05, 0), (-255, 0.05, 60), (-235, 0.05, 110),
            (-200, 0.05, 120), (-200, 0.05, 60)]
    pts = smooth_path(ctrl, 8)
    ribbon(c, pts, 11, DIRT, thickness=0.3, curb=[DIRT2, (0.3, 0.25, 0.2, 1)], curb_height=0.25)
    m.map_road(pts, 11, "trail")
    # The cylinder: a tube lying along the road, open at the top so the camera sees in.
    tube_pts = [(-255.0, 0.0, -40.0 + 4 * i) for i in range(21)]
    tube(c, tube_pts, 8.0, [CYAN, (0.15, 0.55, 0.65, 1)], segments=20, open_top=4)
    route = resample(pts, 28.0)
    checkpoints(m, "OffroadCylinder", route, 11, CYAN, chunk=c)
    indicator(m, "OffroadCylinder", (-255, 0, -90))


def big_loop(m):
    c = m.chunk("BigLoop")
    x, r, z0, offset, w = 70.0, 13.0, 0.0, 12.0, 9.0
    approach = [(x, 0.05, -170 + 10 * i) for i in range(17)]
    loop = []
    n = 48
    ups = []
    for i in range(n + 1):
        t = 2 * math.pi * i / n
        loop.append((x + offset * i / n, r - r * math.cos(t) + 0.05, z0 + r * math.sin(t)))
        ups.append((0.0, math.cos(t), -math.sin(t)))
    exitp = [(x + offset, 0.05, z0 + 10 * i) for i in range(1, 12)]
    # One ribbon from the approach through the loop to the exit, so the joins have no lip.
    whole = approach + loop[1:-1] + [loop[-1]] + exitp
    whole_ups = [(0.0, 1.0, 0.0)] * len(approach) + ups[1:-1] + [(0.0, 1.0, 0.0)] * (1 + len(exitp))
    # Low curbs on the straights, which cars cross on their way elsewhere; high ones in the loop.
    in_loop = range(len(approach) - 2, len(approach) + n)
    m.map_road(approach + exitp, w)
    ribbon(c, whole, w, lambda i: ASPHALT2 if i % 2 else ASPHALT, ups=whole_ups, thickness=0.4,
           curb=[RED, WHITE], curb_height=lambda i: 0.5 if i in in_loop else 0.2)
    for sx in (-1, 1):
        c.box((x + offset / 2 + sx * (offset / 2 + w / 2 + 1.5), r, z0), (1.2, 2 * r + 1, 1.2), METAL)
    route = [approach[0], approach[8], approach[14], loop[n // 4], loop[n // 2], loop[3 * n // 4], exitp[2], exitp[-1]]
    checkpoints(m, "Bigloop", route, w, YELLOW, gates=False)
    for p in (approach[0], approach[8], approach[14], exitp[2], exitp[-1]):
        checkpoint_gate(c, p, (0, 0, 1), w, YELLOW)
    m.loop = {"approach": approach[0], "loop": loop, "exit": exitp[-1]}
    indicator(m, "Bigloop", (x, 0, -140))


def coins(m):
    kinds = {"Money": (YELLOW, 1), "Gold": (ORANGE, 1), "Jeton": (PURPLE, 1)}
    for kind, (col, _) in kinds.items():
        coin = Chunk("Coin" + kind, solid=False)
        coin.cylinder((0, 0, 0), 0.9 if kind != "Jeton" else 1.1, 0.25, col, 14, axis="z",
                      top=shade(col, 1.15))
        m.meshes["Coin" + kind] = coin
    places = []
    # The coin garden north of the plaza: rings of money around a gold centre.
    gx, gz = 0.0, 100.0
    m.map_disc((gx, 0, gz), 22, "coins")
    for i in range(12):
        a = 2 * math.pi * i / 12
        places.append(("Money", (gx + math.cos(a) * 18, 1.2, gz + math.sin(a) * 18), 2))
    for i in range(6):
        a = 2 * math.pi * i / 6 + 0.3
        places.append(("Gold", (gx + math.cos(a) * 8, 1.2, gz + math.sin(a) * 8), 1))
    places.append(("Jeton", (gx, 1.4, gz), 1))
    # Along the plaza and the roads, and a prize at the top of the ramps and the loop.
    for i in range(8):
        places.append(("Money", (-60 + 15 * i, 1.2, -60), 1))
    places.append(("Gold", (-330, 8.5, 58), 2))
    places.append(("Jeton", (70 + 5.5, 2 * 13 - 1.6, 0), 1))
    places.append(("Gold", (0, 17.5, 350), 1))
    kids = []
    for k, (kind, p, amount) in enumerate(places):
        kids.append(node("Coin%02d_%s" % (k, kind), p, components=[
            {"type": "SphereCollider", "isTrigger": True, "radius": 2.0},
            {"type": "SceneCollectible_Resources", "toggle": "Visual", "sound": "Sound", "burst": "Sparkle",
             "rebornTime": 30,
             "amount": amount, "kind": kind}],
            children=[node("Visual", components=[
                {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Coin" + kind,
                 "materials": ["Scenes/Playground/Vertex"], "castShadows": False},
                {"type": "AutoRotateRigid", "speed": [0, 120, 0]}]),
                node("Sound", components=[sound("Sounds/Coin_1")]),
                burst("Sparkle", (0, 0, 0), (-90, 0, 0), 40, YELLOW, speed=4.0, lifetime=0.8, size=(0.3, 0.05),
                      gravity=-2.0, spread=70, additive=True)]))
    m.nodes.append(node("Coins", components=[{"type": "DetailCuller", "distance": 140}], children=kids))
    m.spawn("Collectible", (gx, 0, gz - 40), 0)
    m.coins = [p for _, p, _ in places]
    indicator(m, "Collectible", (gx, 0, gz))


KEEP_OUT = [((-160, 160), 60), ((160, 150), 70), ((160, -190), 40), ((-160, -160), 65), ((40, -330), 65),
            ((0, 0), 40), ((0, 100), 30), ((335, 0), 300), ((70, 0), 30)]


def open_ground(x, z, m):
    """True where a tree may stand: off every area, road and ramp, inside the wall, and clear of every
    start's places (a tree beside a start would stand in a car's place)."""
    if abs(x) > 480 or abs(z) > 480:
        return False
    if any(math.hypot(x - p[0], z - p[2]) < 7 for slots in m.slots.values() for p in slots):
        return False
    if any(math.hypot(x - a, z - b) < rad for (a, b), rad in KEEP_OUT):
        return False
    if abs(z - 430) < 25 or abs(x + 330) < 20 or (-440 < x < -60 and -470 < z < -250):
        return False
    if 240 < z < 390 or (abs(x + 255) < 16 and -120 < z < 125) or (abs(x - 70) < 20 and -180 < z < 120):
        return False
    return True


def decor(m):
    import random
    rnd = random.Random(7)
    quads = {}
    for _ in range(140):
        x, z = rnd.uniform(-470, 470), rnd.uniform(-470, 470)
        if not open_ground(x, z, m):
            continue
        key = ("W" if x < 0 else "E") + ("S" if z < 0 else "N")
        ch = quads.get(key)
        if ch is None:
            ch = Chunk("Trees" + key, solid=True)
            quads[key] = ch
        tree(ch, (x, 0, z), rnd.uniform(0.8, 1.4))
    m.decor = list(quads.values())
