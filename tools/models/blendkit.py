"""Blender side of the pipeline: Parts become objects, the scene becomes one .glb.

The game's frame (x right, y up, z forward) maps to Blender's as (-x, -z, y); the glTF exporter turns
that into (-x, y, z), and the engine's loader mirrors x back. The mirror turns faces inside out, so
faces are reversed here and again by the loader.
"""
import bpy


def reset_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def to_blender(p):
    return (-p[0], -p[2], p[1])


_materials = {}


def material(name):
    if name not in _materials:
        m = bpy.data.materials.get(name) or bpy.data.materials.new(name)
        _materials[name] = m
    return _materials[name]


def make_object(part, parent=None):
    names = []
    for _, m, _, _ in part.faces:
        if m not in names:
            names.append(m)
    px = part.pivot
    verts = [to_blender((v[0] - px[0], v[1] - px[1], v[2] - px[2])) for v in part.verts]
    faces = [tuple(reversed(f[0])) for f in part.faces]
    mesh = bpy.data.meshes.new(part.name)
    mesh.from_pydata(verts, [], faces)
    for n in names:
        mesh.materials.append(material(n))
    for poly, f in zip(mesh.polygons, part.faces):
        poly.material_index = names.index(f[1])
        poly.use_smooth = True
    uv = mesh.uv_layers.new(name="UVMap")
    # Colours travel as two more UV sets (red/green, blue/alpha): the exporter mixes up per-corner
    # vertex colours between faces, while it keeps UVs exact. The engine's loader reads them back.
    rg = mesh.uv_layers.new(name="ColorRG")
    ba = mesh.uv_layers.new(name="ColorBA")
    li = 0
    for poly, f in zip(mesh.polygons, part.faces):
        uvs = list(reversed(f[2]))
        cols = list(reversed(f[3]))
        for k, loop in enumerate(range(poly.loop_start, poly.loop_start + poly.loop_total)):
            uv.data[loop].uv = (uvs[k][0], 1.0 - uvs[k][1])
            c = cols[k]
            rg.data[loop].uv = (c[0], 1.0 - c[1])
            ba.data[loop].uv = (c[2], 1.0 - (c[3] if len(c) > 3 else 1.0))
    mesh.validate(clean_customdata=False)
    mesh.update()
    if all(n is not None for n in part.normals) and part.normals:
        mesh.use_auto_smooth = True
        mesh.normals_split_custom_set_from_vertices([to_blender(n) for n in part.normals])
    obj = bpy.data.objects.new(part.name, mesh)
    obj.location = to_blender(part.pivot) if parent is None else to_blender(
        (part.pivot[0] - parent[1][0], part.pivot[1] - parent[1][1], part.pivot[2] - parent[1][2]))
    bpy.context.scene.collection.objects.link(obj)
    if parent is not None:
        obj.parent = parent[0]
    return obj


def make_empty(name, position):
    obj = bpy.data.objects.new(name, None)
    obj.location = to_blender(position)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def export(path):
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLB", export_colors=False, export_normals=True, export_texcoords=True,
        export_materials="EXPORT", export_apply=False, export_yup=True, export_extras=False,
        export_cameras=False, export_lights=False, use_selection=False)
