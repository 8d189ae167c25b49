"""The line-up as numbers: one entry per car of the catalogue and per wheel design.

Every length is in metres in the game's frame (x right, y up, z forward, origin on the ground halfway
between the axles). A car's shape is a loft of rounded cross-sections along its length: `top` is the
side silhouette of the roof, bonnet and boot, `belt` the window line, both as (z, y) keys joined by
smooth steps; the plan is a superellipse of exponents `plan`. The zones name where the glass, the
panels and the lamps sit. Run as a program it lists the names the build script loops over.
"""

CARS = [
    dict(
        id=0, file="f_Pars_0_0", name="Pars", kind="hatchback", description="compact hatchback, the starter car",
        length=3.9, width=1.72, wheelbase=2.46, front=2.02, wheelRadius=0.31, track=0.74, ride=0.24,
        plan=(3.2, 4.5), wheel=0,
        top=[(2.02, 0.62), (1.9, 0.76), (1.5, 0.86), (0.95, 0.93), (0.35, 1.38), (0.1, 1.46), (-1.2, 1.47),
             (-1.62, 1.38), (-1.8, 1.05), (-1.88, 0.8)],
        belt=[(2.02, 0.6), (0.95, 0.9), (-1.3, 0.98), (-1.88, 0.95)],
        windscreen=(0.93, 0.18), rearWindow=(-1.25, -1.72), bPillar=-0.35,
        doors=[(0.95, -0.35), (-0.37, -1.2)], bonnet=(0.95, 1.86), boot=(-1.3, -1.85), bootLow=0.85,
        bumpers=(1.72, -1.62), bumperTop=(0.62, 0.7), lamps=dict(head=(0.62, 0.72), tail=(0.62, 0.95)),
        tumble=0.36, crown=0.04, mass=1150, paint=(0.85, 0.1, 0.1), shirt=(0.15, 0.3, 0.7), seats=4,
    ),
]

WHEELS = [
    dict(id=0, file="f_Wheel_0_0", design="five spokes", spokes=5, spokeWidth=0.11, dish=0.02, twist=0.0, style="spoke"),
]


def car(name):
    for c in CARS:
        if c["name"] == name:
            return c
    raise KeyError(name)


def wheel(wid):
    for w in WHEELS:
        if w["id"] == int(wid):
            return w
    raise KeyError(wid)


if __name__ == "__main__":
    import sys
    if sys.argv[1:] == ["cars"]:
        print(" ".join(c["name"] for c in CARS))
    elif sys.argv[1:] == ["wheels"]:
        print(" ".join(str(w["id"]) for w in WHEELS))
