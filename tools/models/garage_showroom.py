"""Builds the garage showroom and exports it as assets/Game/Garage/Garage.glb.

Run: tools/models/build.sh garage   (installs blender first), or
     blender -b --factory-startup -P tools/models/garage_showroom.py [-- ASSETS_DIR | OUTPUT.glb]

Deterministic in shape and layout: a rerun gives the same nodes, meshes and vertices; Blender's
threaded normal computation may change the last bit of a few smooth normals. Objects are named by role; materials carry a base
colour (and an emission strength for the light strips, which the game draws unlit). Light pools on the
floor are painted into vertex colours so the game gets them without real-time shadows.
Blender is Z-up and right-handed; the glTF exporter writes Y-up, which the game mirrors into its
left-handed world. The room is symmetric about the stand, so the mirror changes nothing visible.
"""
import math
import os
import sys

import bpy
import bmesh

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
OUT = argv[0] if argv else os.path.join(ROOT, "assets")
if os.path.isdir(OUT):
    OUT = os.path.join(OUT, "Game", "Garage", "Garage.glb")

bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

MATERIALS = {}


def material(name, rgb, emission=0.0, rough=0.5, metal=0.0):
    if name in MATERIALS:
        return MATERIALS[name]
    m = bpy.data.materials.new(name)
    m.use_nodes = True
    bsdf = m.node_tree.nodes["Principled BSDF"]
    bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Metallic"].default_value = metal
    if emission > 0:
        bsdf.inputs["Emission"].default_value = (*rgb, 1.0)
        bsdf.inputs["Emission Strength"].default_value = emission
    MATERIALS[name] = m
    return m


def finish(obj, mat, smooth=False):
    obj.data.materials.clear()
    obj.data.materials.append(mat)
    if smooth:
        for p in obj.data.polygons:
            p.use_smooth = True
    return obj


def box(name, size, loc, mat, bevel=0.0):
    bpy.ops.mesh.primitive_cube_add(size=1.0, location=loc)
    o = bpy.context.active_object
    o.name = name
    o.scale = size
    bpy.ops.object.transform_apply(scale=True)
    if bevel > 0:
        mod = o.modifiers.new("Bevel", "BEVEL")
        mod.width = bevel
        mod.segments = 2
        bpy.ops.object.modifier_apply(modifier=mod.name)
    return finish(o, mat)


def cylinder(name, radius, depth, loc, mat, verts=48, smooth=True):
    bpy.ops.mesh.primitive_cylinder_add(vertices=verts, radius=radius, depth=depth, location=loc)
    o = bpy.context.active_object
    o.name = name
    return finish(o, mat, smooth)


def torus(name, major, minor, loc, mat):
    bpy.ops.mesh.primitive_torus_add(major_radius=major, minor_radius=minor, major_segments=64,
                                     minor_segments=8, location=loc)
    o = bpy.context.active_object
    o.name = name
    return finish(o, mat, True)


# Palette: cool dark concrete, graphite walls, warm accent lamps, cyan strips.
floor_mat = material("Floor", (0.10, 0.11, 0.13), rough=0.15)
stand_mat = material("Stand", (0.16, 0.17, 0.20), rough=0.2, metal=0.6)
stand_top = material("StandTop", (0.22, 0.23, 0.27), rough=0.1, metal=0.3)
ring_mat = material("LightRing", (0.25, 0.85, 1.0), emission=4.0)
wall_mat = material("Wall", (0.17, 0.18, 0.22), rough=0.7)
panel_mat = material("WallPanel", (0.12, 0.13, 0.16), rough=0.4)
strip_mat = material("LightStrip", (0.85, 0.92, 1.0), emission=5.0)
warm_mat = material("WarmLamp", (1.0, 0.72, 0.38), emission=4.0)
ceiling_mat = material("Ceiling", (0.06, 0.065, 0.08), rough=0.9)
line_mat = material("FloorLine", (0.95, 0.75, 0.15), rough=0.4)
rubber_mat = material("Tyre", (0.04, 0.04, 0.045), rough=0.8)
steel_mat = material("Steel", (0.55, 0.57, 0.6), rough=0.3, metal=1.0)
red_mat = material("Cabinet", (0.72, 0.12, 0.10), rough=0.35)
logo_mat = material("Logo", (1.0, 0.55, 0.1), emission=3.0)

# Floor: a grid of slightly separated tiles, vertex-coloured with a soft light pool under the stand and
# darker towards the walls (the look of light falling from the ceiling panels).
bpy.ops.mesh.primitive_grid_add(x_subdivisions=48, y_subdivisions=48, size=36.0, location=(0, 0, 0))
floor = bpy.context.active_object
floor.name = "Floor"
finish(floor, floor_mat)
col = floor.data.color_attributes.new("Col", "BYTE_COLOR", "CORNER")
for poly in floor.data.polygons:
    for li in poly.loop_indices:
        v = floor.data.vertices[floor.data.loops[li].vertex_index].co
        d = math.hypot(v.x, v.y)
        pool = 0.35 + 0.9 * math.exp(-(d / 6.5) ** 2)
        bay = max(math.exp(-((v.x - 8.5) ** 2 + (v.y - 3.5) ** 2) / 10.0),
                  math.exp(-((v.x + 8.5) ** 2 + (v.y - 3.5) ** 2) / 10.0)) * 0.45
        tile = 0.93 if (int(math.floor(v.x / 1.5)) + int(math.floor(v.y / 1.5))) % 2 else 1.0
        c = min(1.0, (pool + bay) * tile)
        col.data[li].color = (c, c, c * 1.04, 1.0)

# The stand: a low turntable with a glowing ring, the car sits on it at the origin.
cylinder("Stand_Base", 3.4, 0.16, (0, 0, 0.08), stand_mat, verts=64)
cylinder("Stand_Top", 3.1, 0.06, (0, 0, 0.19), stand_top, verts=64)
torus("Stand_Ring", 3.28, 0.035, (0, 0, 0.17), ring_mat)

# Backdrop: a curved wall behind the stand (a half ring of panels) with vertical light strips.
R, H = 15.0, 7.5
segments = 18
for i in range(segments + 1):
    a = math.pi * (i / segments)
    x, y = R * math.cos(a), R * math.sin(a) + 1.5
    w = 2 * R * math.sin(math.pi / segments / 2) + 0.05
    p = box(f"Wall_{i:02d}", (w, 0.3, H), (x, y, H / 2), wall_mat)
    p.rotation_euler = (0, 0, a - math.pi / 2)
    if i % 3 == 0:
        s = box(f"Wall_Strip_{i:02d}", (0.12, 0.05, H - 1.6), (x * 0.985, (y - 1.5) * 0.985 + 1.5, H / 2), strip_mat)
        s.rotation_euler = (0, 0, a - math.pi / 2)
    else:
        q = box(f"Wall_Panel_{i:02d}", (w * 0.8, 0.08, 2.2), (x * 0.985, (y - 1.5) * 0.985 + 1.5, 2.0),
                panel_mat, bevel=0.03)
        q.rotation_euler = (0, 0, a - math.pi / 2)

# Front side closes the room behind the camera (seen when orbiting).
box("Wall_Front", (36, 0.3, H), (0, -14.0, H / 2), wall_mat)
for k, x in enumerate((-9, -3, 3, 9)):
    box(f"Wall_Front_Strip_{k}", (3.0, 0.05, 0.12), (x, -13.8, 5.6), strip_mat)

# Ceiling with light panels over the stand and the parking bays.
box("Ceiling", (36, 32, 0.2), (0, 1.0, H + 0.1), ceiling_mat)
for k, (x, y) in enumerate(((-2.2, 0), (2.2, 0), (0, 2.6), (0, -2.6))):
    box(f"Ceiling_Light_{k}", (1.6 if y else 0.5, 0.5 if y else 1.6, 0.06), (x, y, H - 0.05), strip_mat)
for k, (x, y) in enumerate(((8.5, 3.5), (-8.5, 3.5))):
    box(f"Ceiling_BayLight_{k}", (3.0, 0.4, 0.06), (x, y, H - 0.05), warm_mat)

# Parking bays for the other players' cars, left and right of the stand, marked on the floor.
for side, x in (("Right", 8.5), ("Left", -8.5)):
    for j, dx in enumerate((-1.6, 1.6)):
        box(f"Bay_{side}_Line_{j}", (0.08, 5.2, 0.01), (x + dx, 3.5, 0.006), line_mat)
    box(f"Bay_{side}_Stop", (3.2, 0.08, 0.01), (x, 6.1, 0.006), line_mat)
    box(f"Bay_{side}_Bumper", (1.8, 0.25, 0.12), (x, 6.4, 0.06), rubber_mat, bevel=0.03)

# Props along the walls: tyre stacks, a tool cabinet, a pillar pair with warm lamps.
for k, (x, y) in enumerate(((-12.0, 5.5), (12.0, 5.5), (-12.6, 3.9))):
    for level in range(4):
        torus(f"Tyres_{k}_{level}", 0.34, 0.14, (x, y, 0.15 + level * 0.28), rubber_mat)
for side, x in (("Left", -5.5), ("Right", 5.5)):
    box(f"Cabinet_{side}", (1.6, 0.6, 1.1), (x, 12.2, 0.55), red_mat, bevel=0.04)
    box(f"Cabinet_{side}_Top", (1.65, 0.65, 0.05), (x, 12.2, 1.12), steel_mat)
    cylinder(f"Pillar_{side}", 0.25, H, (x * 2.3, -6.0, H / 2), steel_mat, verts=16)
    cylinder(f"Pillar_{side}_Lamp", 0.12, 0.9, (x * 2.3, -5.7, 3.2), warm_mat, verts=12)

# A sign over the backdrop's middle.
box("Sign", (5.0, 0.1, 0.9), (0, 16.2, 5.8), panel_mat, bevel=0.04)
box("Sign_Glow", (4.6, 0.05, 0.12), (0, 16.1, 5.45), logo_mat)

# One mesh per role, its parts split by material, so the whole room draws in a handful of calls.
ROLES = [
    ("Floor", lambda n: n == "Floor"),
    ("Stand", lambda n: n.startswith("Stand_")),
    ("Glow", lambda n: any(k in n for k in ("Strip", "Light", "Lamp", "Glow"))),
    ("Room", lambda n: n.startswith(("Wall", "Ceiling", "Sign"))),
    ("Props", lambda n: True),
]
groups = {role: [] for role, _ in ROLES}
for obj in list(scene.objects):
    for role, match in ROLES:
        if match(obj.name):
            groups[role].append(obj)
            break
for role, objs in groups.items():
    bpy.ops.object.select_all(action="DESELECT")
    for o in objs:
        o.select_set(True)
    bpy.context.view_layer.objects.active = objs[0]
    if len(objs) > 1:
        bpy.ops.object.join()
    joined = bpy.context.view_layer.objects.active
    joined.name = role
    # The game places each mesh by its template, so the vertices carry the room's coordinates.
    bpy.ops.object.transform_apply(location=True, rotation=True, scale=True)
    joined.data.name = role
    if role != "Floor" and joined.data.color_attributes:
        for attr in list(joined.data.color_attributes):
            joined.data.color_attributes.remove(attr)

os.makedirs(os.path.dirname(OUT), exist_ok=True)
bpy.ops.export_scene.gltf(filepath=OUT, export_format="GLB", export_apply=True, export_colors=True,
                          export_normals=True, export_texcoords=True, export_yup=True, export_extras=False,
                          export_lights=False, export_cameras=False)
print("garage_showroom: wrote", OUT)
