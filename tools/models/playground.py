"""Blender entry of the playground pipeline: writes the scene's templates and colliders
(playground_export) and the map's meshes, every area, moving part and the sky, into one .glb
(assets/Scenes/Playground/Playground.glb). Run through tools/models/playground_build.sh:
    blender -b --factory-startup -noaudio -P tools/models/playground.py -- ASSETS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import blendkit  # noqa: E402
import playground_export  # noqa: E402
from meshkit import Part  # noqa: E402
from playground_kit import cross, norm, sub  # noqa: E402


def to_part(chunk):
    """Flat-shaded triangles, one vertex-coloured material for the whole chunk."""
    part = Part(chunk.name)
    for a, b, c, colour in chunk.tris:
        n = norm(cross(sub(b, a), sub(c, a)))
        idx = [part.vertex(p, n) for p in (a, b, c)]
        part.face(idx, "Vertex", colour=tuple(colour))
    return part


def main():
    assets = sys.argv[sys.argv.index("--") + 1] if "--" in sys.argv else "assets"
    m = playground_export.export(assets)
    blendkit.reset_scene()
    for name, chunk in playground_export.all_meshes(m).items():
        if chunk.tris:
            blendkit.make_object(to_part(chunk))
    out = os.path.join(assets, "Scenes", "Playground", "Playground.glb")
    blendkit.export(out)


main()
