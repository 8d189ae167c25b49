"""Builds one wheel design: blender -b --factory-startup -P make_wheel.py -- ASSETS ID

Writes ASSETS/Game/Wheels/Models/Wheel_ID.glb (Tire, and Rim as a separate object so the rim takes its
own colour) and the wheel's template ASSETS/Game/Wheels/<file>.json. Every wheel is 0.34 m in radius with
its outer face towards -x (a left-hand wheel); the car's mount scales it and turns right-hand ones.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue  # noqa: E402
import meshkit as mk  # noqa: E402

RADIUS = 0.34
RIM = 0.225
WHITE = (1.0, 1.0, 1.0, 1.0)


def tyre(w):
    p = mk.Part("Tire")
    seg = 24
    knob = w.get("knobs", 0.006)
    profile = [(RIM, -0.1), (0.26, -0.112), (0.3, -0.111), (0.325, -0.1), (RADIUS, -0.078), (RADIUS, -0.03),
               (RADIUS, 0.03), (RADIUS, 0.078), (0.325, 0.1), (0.3, 0.111), (0.26, 0.112), (RIM, 0.1)]
    rows = []
    for k, (r, x) in enumerate(profile):
        row = []
        for j in range(seg):
            th = 2 * math.pi * j / seg
            rr = r + (knob if (3 <= k <= 8 and (j + (k // 2)) % 2 == 0) else 0.0)
            row.append(p.vertex((x, rr * math.cos(th), rr * math.sin(th))))
        rows.append(row)
    rows.append(rows[0])
    f0 = len(p.faces)
    # The tread and sidewall greys come from the tyre texture (tools/textures/make_tyre.py): u runs round
    # the tyre, the pattern four times, and v across the profile, one eleventh a row.
    rows_across = len(profile) - 1
    for k in range(len(rows) - 1):
        v0, v1 = k / rows_across, (k + 1) / rows_across
        for j in range(seg):
            j1 = (j + 1) % seg
            u0, u1 = 4.0 * j / seg, 4.0 * (j + 1) / seg
            p.face([rows[k][j], rows[k + 1][j], rows[k + 1][j1], rows[k][j1]], "Tyre",
                   [(u0, v0), (u0, v1), (u1, v1), (u1, v0)], WHITE)

    def core(c):
        d = math.hypot(c[1], c[2]) or 1.0
        return (0.0, c[1] / d * 0.28, c[2] / d * 0.28)
    mk.orient(p, f0, core)
    return p


def rim(w):
    p = mk.Part("Rim")
    white = (1, 1, 1, 1)
    shade = (0.55, 0.55, 0.57, 1)
    seg = 24
    # Barrel, seen through the spokes: faces the axle.
    f0 = len(p.faces)
    mk.revolve(p, [(RIM - 0.004, -0.09), (RIM - 0.004, 0.09)], seg, "Rim", shade)
    mk.orient(p, f0, lambda c: (c[0], c[1] * 2, c[2] * 2))
    # The lip round the face.
    f0 = len(p.faces)
    mk.revolve(p, [(RIM - 0.02, -0.098), (RIM + 0.004, -0.104), (RIM + 0.008, -0.094), (RIM - 0.004, -0.086)],
               seg, "Rim", white)
    mk.orient(p, f0, lambda c: (-0.094, c[1] / math.hypot(c[1], c[2]) * (RIM - 0.004),
                                c[2] / math.hypot(c[1], c[2]) * (RIM - 0.004)))
    dish = w["dish"]
    face_x = -0.075 + dish
    style = w["style"]
    n = w["spokes"]
    if style == "steel":
        mk.convex(p, mk.superellipsoid, (face_x + 0.01, 0, 0), (0.02, RIM - 0.01, RIM - 0.01), "Rim", white, seg=seg,
                  rings=4, exp=(0.3, 1.0))
        for i in range(n):
            a = 2 * math.pi * (i + 0.5) / n
            c = (face_x - 0.012, 0.14 * math.cos(a), 0.14 * math.sin(a))
            mk.convex(p, mk.superellipsoid, c, (0.006, 0.03, 0.03), "Rim", (0.05, 0.05, 0.05, 1), seg=8, rings=3,
                      exp=(0.3, 1.0))
    else:
        pairs = 2 if style == "split" else 1
        for i in range(n):
            for k in range(pairs):
                a = 2 * math.pi * i / n + (k - 0.5 * (pairs - 1)) * 0.16
                for twist in ((w["twist"],) if style != "mesh" else (w["twist"], -w["twist"])):
                    r0, r1 = 0.06, RIM - 0.01
                    mid = (r0 + r1) / 2
                    am = a + twist
                    c = (face_x, mid * math.cos(am), mid * math.sin(am))
                    width = w["spokeWidth"] / pairs
                    part = mk.Part("spoke")
                    mk.convex(part, mk.superellipsoid, (0, 0, 0), (0.018, (r1 - r0) / 2, width / 2), "Rim", white,
                              seg=6, rings=4, exp=(0.35, 0.35))
                    # Spoke along its radius, turned to its angle and leaned by the twist.
                    ang = math.degrees(am)
                    for vi, v in enumerate(part.verts):
                        y, z = v[1], v[2]
                        z += y * math.sin(twist) * 0.6
                        ca, sa = math.cos(math.radians(ang)), math.sin(math.radians(ang))
                        part.verts[vi] = (v[0] + c[0] - (y / ((r1 - r0) / 2)) * dish * 0.5,
                                          c[1] + y * ca - z * sa, c[2] + y * sa + z * ca)
                        nn = part.normals[vi]
                        if nn:
                            part.normals[vi] = (nn[0], nn[1] * ca - nn[2] * sa, nn[1] * sa + nn[2] * ca)
                    p.merge(part)
    # Hub, centre cap and nuts.
    mk.convex(p, mk.superellipsoid, (face_x + 0.005, 0, 0), (0.03, 0.075, 0.075), "Rim", white, seg=12, rings=4,
              exp=(0.4, 1.0))
    mk.convex(p, mk.superellipsoid, (face_x - 0.022, 0, 0), (0.012, 0.035, 0.035), "Rim", shade, seg=8, rings=3,
              exp=(0.5, 1.0))
    for i in range(5):
        a = 2 * math.pi * i / 5
        mk.convex(p, mk.superellipsoid, (face_x - 0.02, 0.052 * math.cos(a), 0.052 * math.sin(a)),
                  (0.01, 0.011, 0.011), "Rim", shade, seg=5, rings=3, exp=(0.6, 1.0))
    return p


def main():
    args = sys.argv[sys.argv.index("--") + 1:]
    assets, wid = args[0], args[1]
    w = catalogue.wheel(wid)
    import blendkit
    blendkit.reset_scene()
    t, r = tyre(w), rim(w)
    tobj = blendkit.make_object(t)
    blendkit.make_object(r, (tobj, t.pivot))
    out = os.path.join(assets, "Game", "Wheels", "Models")
    os.makedirs(out, exist_ok=True)
    name = "Wheel_%d" % w["id"]
    blendkit.export(os.path.join(out, name + ".glb"))
    model = "Game/Wheels/Models/%s.glb" % name
    template = {
        "name": name,
        "components": [{"type": "CarWheel", "tire": "Tire", "ring": "Tire/Rim"}],
        "children": [{
            "name": "Tire",
            "components": [{"type": "MeshRenderer", "mesh": model + "#Tire", "materials": ["Game/Wheels/Shared/Tyre"]}],
            "children": [{"name": "Rim", "components": [
                {"type": "MeshRenderer", "mesh": model + "#Rim", "materials": ["Game/Wheels/Shared/Rim"]}]}],
        }],
        "model": {"design": w["design"], "triangles": t.triangles() + r.triangles()},
    }
    with open(os.path.join(assets, "Game", "Wheels", w["file"] + ".json"), "w") as f:
        json.dump(template, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
