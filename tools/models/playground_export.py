"""Writes the playground's templates: the scene (assets/Scenes/Playground.json), one static collider
template per solid chunk (assets/Scenes/Playground/Colliders/) and the routes the autopilot follows
(assets/Scenes/Playground/Routes.json). Pure Python: `python3 tools/models/playground_export.py ASSETS`
rewrites them without Blender; playground.py calls it and then exports the meshes.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import playground_layout as layout  # noqa: E402
from playground_kit import indexed  # noqa: E402

MATERIAL = "Scenes/Playground/Vertex"


def bounds(chunk):
    xs = [p[0] for t in chunk.tris for p in t[:3]]
    zs = [p[2] for t in chunk.tris for p in t[:3]]
    return (min(xs), min(zs), max(xs), max(zs))


# What the tyres hear on a chunk (engine::GroundSurface); the others are road.
SURFACES = {"Offroad": "Dirt", "Ground": "Grass"}


def collider_template(chunk):
    verts, indices = indexed(chunk, 2)
    components = [{"type": "MeshCollider", "friction": 0.9,
                   "vertices": [[round(v, 2) for v in p] for p in verts], "indices": indices}]
    if chunk.name in SURFACES:
        components.append({"type": "GroundSurface", "surface": SURFACES[chunk.name]})
    return {"name": chunk.name + "Collider", "layer": "Road", "components": components}


# Flat ground that nothing stands under: it takes the sun's shadows but need not cast any.
FLAT = {"Ground", "Plaza", "DriftPad", "SpeedStraight"}


def chunk_node(chunk, folder, decorative=False):
    comps = [{"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#" + chunk.name, "materials": [MATERIAL]}]
    if chunk.name in FLAT:
        comps[0]["castShadows"] = False
    if decorative:
        comps.append({"type": "RoadDecoratives"})
    n = {"name": chunk.name, "components": comps}
    if chunk.solid:
        n["children"] = [{"template": folder + "/" + chunk.name}]
    return n


def write_json(path, data, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        if compact:
            json.dump(data, f, separators=(",", ":"))
        else:
            json.dump(data, f, indent=1)
        f.write("\n")


def export(assets):
    m = layout.build()
    folder = "Scenes/Playground/Colliders"
    for c in m.chunks + m.decor:
        if c.solid:
            write_json(os.path.join(assets, folder, c.name + ".json"), collider_template(c), compact=True)
    static = [chunk_node(c, folder) for c in m.chunks]
    decor = [chunk_node(c, folder, True) for c in m.decor]
    far = [chunk_node(c, folder) for c in m.decor_far]
    sky = {"name": "Sky", "components": [
        {"type": "MeshRenderer", "mesh": "Scenes/Playground/Playground.glb#Sky", "materials": ["Scenes/Playground/Sky"],
         "castShadows": False}, {"type": "Skybox"}]}
    scene = {
        "name": "Playground",
        "components": [{"type": "Playground", "carsParent": "Cars", "carCamera": "CarCamera", "map": "Map"},
                       {"type": "GameMissionLogic"},
                       {"type": "MissionSounds", "countdown": "Sounds/Countdown_1", "checkpoint": "Sounds/Checkpoint_1"},
                       {"type": "RewardLogic"}],
        "children": [
            {"name": "Cars"},
            {"name": "CarCamera", "position": [0, 5, -12],
             "components": [{"type": "Camera", "main": True, "depth": 1, "far": 2600, "near": 0.3,
                             "fieldOfView": 60, "clear": "Skybox", "background": [0.55, 0.75, 0.95, 1]},
                            {"type": "ChaseCamera"}, {"type": "CameraPunch"}, {"type": "AudioListener"}]},
            {"name": "Map", "children": [
                {"name": "Sun", "rotation": [50, -30, 0], "components": [{"type": "Light", "intensity": 1.0}]},
                sky,
                {"name": "Static", "children": static},
                {"name": "Decor", "components": [{"type": "DetailCuller", "distance": 260}], "children": decor},
                {"name": "Surroundings", "children": far},
                {"name": "SpawnPoints", "children": m.spawns},
                {"name": "Missions", "children": m.nodes},
            ]},
        ],
    }
    write_json(os.path.join(assets, "Scenes", "Playground.json"), scene)
    routes = {"roads": {k: [[round(x, 2) for x in p] for p in v] for k, v in m.roads.items()},
              "soccer": {k: [round(x, 2) for x in v] for k, v in m.soccer.items()},
              "baskets": [{k: [round(x, 2) for x in v] for k, v in s.items()} for s in m.basket_stations],
              "bowling": {k: [round(x, 2) for x in v] for k, v in m.bowling.items()},
              "jump": {k: [round(x, 2) for x in v] for k, v in m.jump.items()},
              "speed": {k: [round(x, 2) for x in v] for k, v in m.speed.items()},
              "drift": {"centre": [round(x, 2) for x in m.drift["centre"]], "radius": m.drift["radius"]},
              "coins": [[round(x, 2) for x in p] for p in m.coins]}
    write_json(os.path.join(assets, "Scenes", "Playground", "Routes.json"), routes)
    write_json(os.path.join(assets, "Scenes", "Playground", "Minimap.json"), minimap(m), compact=True)
    write_json(os.path.join(assets, "Scenes", "Playground", "Vertex.json"),
               {"shader": "Ground", "colors": {"_Color": [1, 1, 1, 1]}, "floats": {"_Glossiness": 0.1},
                "textures": {"_DetailTex": "Scenes/Playground/GroundDetail.png"}})
    write_json(os.path.join(assets, "Scenes", "Playground", "Sky.json"),
               {"shader": "Sky", "colors": {"_Color": [1, 1, 1, 1]}})
    return m


# How the minimap paints each kind of ground (RGBA), in drawing order: areas, then roads over them.
MAP_COLOURS = {"dirt": [0.42, 0.31, 0.2, 0.85], "pitch": [0.3, 0.72, 0.34, 0.9], "sand": [0.8, 0.7, 0.45, 0.9],
               "wood": [0.65, 0.46, 0.26, 0.9], "coins": [0.95, 0.78, 0.2, 0.7], "asphalt": [0.34, 0.35, 0.4, 0.9],
               "trail": [0.6, 0.45, 0.28, 0.95], "road": [0.5, 0.52, 0.58, 0.95], "sky": [0.35, 0.8, 0.9, 0.95]}
def minimap(m):
    """The minimap's drawing: round dots [x, z, diameter, kind] in world metres, areas first so the
    roads lie over them, and the colour of each kind."""
    kinds = list(MAP_COLOURS)
    dots = sorted(m.map_dots, key=lambda d: kinds.index(d[3]))
    return {"colours": [MAP_COLOURS[k] for k in kinds],
            "dots": [[round(x, 1), round(z, 1), round(d, 1), kinds.index(k)] for x, z, d, k in dots]}


def sky_chunk():
    """A dome seen from inside, blue overhead fading to haze at the horizon."""
    import math
    from playground_kit import Chunk
    c = Chunk("Sky", solid=False)
    radius, seg, rings = 1200.0, 24, 8
    for r in range(rings):
        t0 = (math.pi / 2) * r / rings
        t1 = (math.pi / 2) * (r + 1) / rings

        def col(t):
            k = t / (math.pi / 2)
            return (0.78 - 0.45 * k, 0.88 - 0.35 * k, 0.98 - 0.1 * k, 1.0)
        for s in range(seg):
            a0 = 2 * math.pi * s / seg
            a1 = 2 * math.pi * (s + 1) / seg

            def v(t, a):
                return (radius * math.cos(t) * math.cos(a), radius * math.sin(t) - 60, radius * math.cos(t) * math.sin(a))
            # inward-facing
            c.quad(v(t0, a0), v(t0, a1), v(t1, a1), v(t1, a0), col((t0 + t1) / 2))
    # a skirt below the horizon
    for s in range(seg):
        a0 = 2 * math.pi * s / seg
        a1 = 2 * math.pi * (s + 1) / seg

        def w(y, a):
            return (radius * math.cos(a), y, radius * math.sin(a))
        c.quad(w(-400, a0), w(-400, a1), w(-60, a1), w(-60, a0), (0.78, 0.88, 0.98, 1.0))
    return c


def all_meshes(m):
    """Every mesh the scene names, by name: the chunks, the decoration, the moving parts and the sky."""
    out = {c.name: c for c in m.chunks + m.decor + m.decor_far}
    out.update(m.meshes)
    out["Sky"] = sky_chunk()
    return out


if __name__ == "__main__":
    export(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
