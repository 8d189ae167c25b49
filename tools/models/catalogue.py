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
        length=3.95, width=1.74, wheelbase=2.55, front=2.02, wheelRadius=0.33, track=0.77, ride=0.25,
        plan=(3.2, 4.5), wheel=0,
        top=[(2.02, 0.62), (1.9, 0.76), (1.5, 0.86), (0.95, 0.93), (0.35, 1.38), (0.1, 1.46), (-1.2, 1.47),
             (-1.62, 1.38), (-1.8, 1.05), (-1.88, 0.8)],
        belt=[(2.02, 0.6), (0.95, 0.9), (-1.3, 0.98), (-1.88, 0.95)],
        windscreen=(0.93, 0.18), rearWindow=(-1.25, -1.72), bPillar=-0.35,
        doors=[(0.95, -0.35), (-0.37, -1.2)], bonnet=(0.95, 1.86), boot=(-1.3, -1.85), bootLow=0.85,
        bumpers=(1.72, -1.62), bumperTop=(0.62, 0.7), lamps=dict(head=(0.62, 0.72), tail=(0.62, 0.95)),
        tumble=0.36, crown=0.04, mass=1250, paint=(0.85, 0.1, 0.1), shirt=(0.15, 0.3, 0.7), seats=4,
    ),
    dict(
        id=1, file="m_Simorgh_1_6000", name="Simorgh", kind="saloon", description="four-door family saloon",
        length=4.6, width=1.8, wheelbase=2.75, front=2.32, wheelRadius=0.33, track=0.78, ride=0.24,
        plan=(3.5, 4.0), wheel=0,
        top=[(2.32, 0.62), (2.2, 0.74), (1.7, 0.84), (1.05, 0.92), (0.35, 1.36), (0.1, 1.42), (-0.9, 1.42),
             (-1.45, 1.08), (-1.6, 1.0), (-2.15, 0.98), (-2.28, 0.8)],
        belt=[(2.32, 0.6), (1.05, 0.88), (-1.5, 0.97), (-2.28, 0.95)],
        windscreen=(1.05, 0.3), rearWindow=(-0.95, -1.45), bPillar=-0.3,
        doors=[(1.05, -0.32), (-0.34, -1.2)], bonnet=(1.05, 2.15), boot=(-1.5, -2.25), bootLow=0.85,
        bumpers=(2.0, -1.95), bumperTop=(0.6, 0.7), lamps=dict(head=(0.6, 0.7), tail=(0.78, 0.92)),
        tumble=0.38, crown=0.04, mass=1400, shirt=(0.75, 0.75, 0.72), seats=4,
    ),
    dict(
        id=2, file="m_Toofan_2_14000", name="Toofan", kind="pick-up", description="crew-cab pick-up with an open bed",
        length=5.2, width=1.9, wheelbase=3.2, front=2.6, wheelRadius=0.38, track=0.82, ride=0.38,
        plan=(5.0, 8.0), wheel=1,
        top=[(2.6, 0.95), (2.5, 1.08), (1.9, 1.16), (1.05, 1.22), (0.55, 1.78), (0.35, 1.84), (-0.5, 1.84),
             (-0.6, 1.3), (-0.68, 1.2), (-2.5, 1.2), (-2.6, 1.05)],
        belt=[(2.6, 0.92), (1.05, 1.15), (-2.6, 1.15)],
        windscreen=(1.05, 0.4), rearWindow=(-0.48, -0.6), bPillar=-0.2, bed=(-0.7, -2.45),
        doors=[(1.05, -0.2)], bonnet=(1.05, 2.45), boot=(-2.45, -2.62), bootLow=0.7,
        bumpers=(2.3, -2.42), bumperTop=(0.9, 0.85), lamps=dict(head=(0.92, 1.04), tail=(0.8, 1.08)),
        tumble=0.15, crown=0.03, mass=1800, shirt=(0.7, 0.3, 0.1), seats=2,
    ),
    dict(
        id=3, file="g_Kavir_3_300", name="Kavir", kind="off-roader", description="boxy off-roader with a spare wheel",
        length=4.4, width=1.9, wheelbase=2.6, front=2.15, wheelRadius=0.4, track=0.84, ride=0.45,
        plan=(5.0, 6.0), wheel=3, extras=["spare", "rack"],
        top=[(2.15, 1.05), (2.05, 1.15), (1.6, 1.2), (0.95, 1.24), (0.55, 1.9), (0.35, 1.95), (-1.9, 1.95),
             (-2.1, 1.85), (-2.22, 1.5)],
        belt=[(2.15, 1.02), (0.95, 1.2), (-2.22, 1.25)],
        windscreen=(0.95, 0.42), rearWindow=(-1.85, -2.15), bPillar=-0.4, pillars=[-1.3],
        doors=[(0.95, -0.42), (-0.44, -1.25)], bonnet=(0.95, 2.0), boot=(-1.95, -2.22), bootLow=0.7,
        bumpers=(1.9, -1.95), bumperTop=(0.95, 0.95), lamps=dict(head=(1.0, 1.12), tail=(1.05, 1.3)),
        tumble=0.12, crown=0.03, mass=1900, shirt=(0.3, 0.45, 0.25), seats=4,
    ),
    dict(
        id=4, file="m_Alborz_4_32000", name="Alborz", kind="muscle car", description="long-bonnet muscle coupe",
        length=4.75, width=1.9, wheelbase=2.8, front=2.45, wheelRadius=0.35, track=0.82, ride=0.22,
        plan=(4.0, 4.5), wheel=2, extras=["scoop"],
        top=[(2.45, 0.7), (2.35, 0.82), (1.8, 0.9), (0.75, 0.95), (0.05, 1.3), (-0.25, 1.33), (-0.9, 1.3),
             (-1.7, 1.0), (-2.2, 0.98), (-2.3, 0.85)],
        belt=[(2.45, 0.68), (0.75, 0.92), (-1.6, 0.97), (-2.3, 0.95)],
        windscreen=(0.75, 0.0), rearWindow=(-0.9, -1.65), bPillar=-0.85,
        doors=[(0.72, -0.85)], bonnet=(0.75, 2.25), boot=(-1.7, -2.28), bootLow=0.85,
        bumpers=(2.15, -2.05), bumperTop=(0.62, 0.72), lamps=dict(head=(0.66, 0.76), tail=(0.75, 0.9)),
        tumble=0.45, crown=0.05, mass=1600, shirt=(0.1, 0.1, 0.1), seats=2,
    ),
    dict(
        id=5, file="g_Shahin_5_900", name="Shahin", kind="van", description="tall delivery van",
        length=4.9, width=1.95, wheelbase=3.0, front=2.3, wheelRadius=0.35, track=0.84, ride=0.28,
        plan=(4.5, 8.0), wheel=4,
        top=[(2.3, 0.85), (2.2, 1.0), (1.9, 1.12), (1.5, 1.3), (0.9, 2.0), (0.6, 2.08), (-2.45, 2.08),
             (-2.55, 1.9), (-2.6, 1.2)],
        belt=[(2.3, 0.82), (1.5, 1.2), (-2.6, 1.25)],
        windscreen=(1.5, 0.7), rearWindow=(-2.45, -2.58), bPillar=-0.05, pillars=[-1.1, -1.9],
        doors=[(1.5, -0.05), (-0.07, -1.05)], bonnet=(1.5, 2.15), boot=(-2.5, -2.6), bootLow=0.6,
        bumpers=(2.05, -2.35), bumperTop=(0.72, 0.75), lamps=dict(head=(0.95, 1.08), tail=(0.9, 1.5)),
        tumble=0.1, crown=0.03, mass=1900, shirt=(0.9, 0.55, 0.1), seats=4,
    ),
    dict(
        id=6, file="k_Tondar_6_25", name="Tondar", kind="buggy", description="open buggy with a roll cage",
        length=3.4, width=1.2, wheelbase=2.3, front=1.65, wheelRadius=0.4, track=0.85, ride=0.35,
        plan=(2.5, 3.0), wheel=5, extras=["cage"], openTop=True,
        top=[(1.65, 0.7), (1.4, 0.82), (0.6, 0.92), (0.3, 0.95), (-0.9, 0.95), (-1.5, 0.95), (-1.75, 0.8)],
        belt=[(1.65, 0.66), (1.4, 0.78), (0.6, 0.88), (0.3, 0.91), (-0.9, 0.91), (-1.5, 0.91), (-1.75, 0.76)],
        windscreen=(0.35, 0.3), rearWindow=(-0.9, -0.95), bPillar=-0.3,
        doors=[], bonnet=(0.35, 1.5), boot=(-0.95, -1.65), bootLow=0.6,
        bumpers=(1.4, -1.5), bumperTop=(0.7, 0.75), lamps=dict(head=(0.72, 0.8), tail=(0.72, 0.82)),
        tumble=0.2, crown=0.02, mass=900, shirt=(0.85, 0.1, 0.1), seats=2,
    ),
    dict(
        id=7, file="g_Rakhsh_7_2500", name="Rakhsh", kind="sports car", description="mid-engined sports car",
        length=4.5, width=1.98, wheelbase=2.7, front=2.35, wheelRadius=0.35, track=0.84, ride=0.16,
        plan=(3.0, 3.5), wheel=2, extras=["wing"],
        top=[(2.35, 0.5), (2.25, 0.6), (1.6, 0.7), (0.75, 0.82), (0.1, 1.1), (-0.2, 1.14), (-0.8, 1.12),
             (-1.6, 0.98), (-2.1, 0.95), (-2.15, 0.9)],
        belt=[(2.35, 0.48), (0.75, 0.78), (-0.5, 0.92), (-2.15, 0.92)],
        windscreen=(0.75, 0.05), rearWindow=(-0.8, -1.5), bPillar=-0.75,
        doors=[(0.72, -0.75)], bonnet=(0.75, 2.15), boot=(-1.5, -2.1), bootLow=0.8,
        bumpers=(2.1, -1.95), bumperTop=(0.5, 0.72), lamps=dict(head=(0.52, 0.6), tail=(0.75, 0.86)),
        tumble=0.55, crown=0.04, mass=1350, shirt=(0.95, 0.95, 0.95), seats=2,
    ),
]

WHEELS = [
    dict(id=0, file="f_Wheel_0_0", design="five spokes", spokes=5, spokeWidth=0.11, dish=0.02, twist=0.0, style="spoke"),
    dict(id=1, file="m_Wheel_1_800", design="ten thin spokes", spokes=10, spokeWidth=0.05, dish=0.01, twist=0.0,
         style="spoke"),
    dict(id=2, file="m_Wheel_2_1600", design="mesh", spokes=8, spokeWidth=0.035, dish=0.015, twist=0.35,
         style="mesh"),
    dict(id=3, file="g_Wheel_3_60", design="off-road steel", spokes=6, spokeWidth=0.0, dish=0.03, twist=0.0,
         style="steel", knobs=0.014),
    dict(id=4, file="m_Wheel_4_3200", design="six split spokes", spokes=6, spokeWidth=0.1, dish=0.02, twist=0.0,
         style="split"),
    dict(id=5, file="k_Wheel_5_6", design="turbine", spokes=14, spokeWidth=0.04, dish=0.0, twist=0.5,
         style="spoke"),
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
