"""Writes the in-play screens: assets/States/State_Playing.json (driving controls with the nitro gauge,
mission banner, minimap, ranking panel, speed and build labels, pause/reset/camera buttons),
assets/States/State_Pause.json and the driving controls' layout editor, assets/States/Popup_ControlsLayout.json. `python3 tools/hud-layouts/playing_hud.py [ASSETS]`.

Sizes are canvas units of the 1280x720 reference canvas. Every touch target is at least 96 units: on a
6.3" 2340x1080 phone the canvas scale is about 1.66, so 96 units are 159 px, 10 mm at 400 dpi (thumbs
need 9 mm). Controls sit in the bottom corners, which stay in reach in portrait too.
"""
import json
import os
import sys

DARK = [0.02, 0.03, 0.08, 0.55]
WHITE = [1, 1, 1, 1]
GREEN = [0.25, 0.8, 0.35, 0.85]
RED = [0.9, 0.25, 0.2, 0.85]
BLUE = [0.25, 0.55, 0.95, 0.85]
YELLOW = [1.0, 0.8, 0.1, 0.9]
ORANGE = [1.0, 0.5, 0.1, 0.95]


def rect(anchor=None, pos=(0, 0), size=(100, 100), pivot=None):
    r = {"type": "RectTransform", "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if anchor:
        r["anchor"] = anchor
    if pivot:
        r["pivot"] = list(pivot)
    return r


def node(name, comps, children=None, active=None):
    n = {"name": name, "layer": "UI", "components": comps}
    if children:
        n["children"] = children
    if active is not None:
        n["active"] = active
    return n


def image(color, radius=12, raycast=True, **extra):
    i = {"type": "Image", "color": color, "radius": radius}
    if not raycast:
        i["raycastTarget"] = False
    i.update(extra)
    return i


def text(t, size=26, align="MiddleCenter", color=WHITE):
    return {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color,
            "shadow": {"offset": [0, -2], "color": [0, 0, 0, 0.6]}}


def label(name, t, size=26, anchor="stretch", pos=(0, 0), sz=(0, 0), align="MiddleCenter", color=WHITE):
    return node(name, [rect(anchor, pos, sz), text(t, size, align, color)])


def local_label(name, key, size=30, anchor="stretch", pos=(0, 0), sz=(0, 0)):
    return node(name, [rect(anchor, pos, sz), text("", size),
                       {"type": "LocalTextUi", "autoRtl": True, "stringKey": key}])


def portrait(anchor=None, pos=None, size=None):
    p = {}
    if anchor:
        p["anchor"] = anchor
    if pos is not None:
        p["anchoredPosition"] = list(pos)
    if size is not None:
        p["sizeDelta"] = list(size)
    return {"type": "OrientationLayout", "portrait": p}


def button(name, glyph, extra=None, color=DARK, where=None):
    comps = (where or place(name)) + [image(color, 24), {"type": "Button"}, {"type": "UiButtonSound"}]
    comps += extra or []
    return node(name, comps, [label("Glyph", glyph, 40)])


def driving_controls(preview=False):
    """The driving controls shared by the playing screen and the layout editor. UiDrivingLayout places
    and shows them (game/gameplay/DrivingLayout.cpp holds the default places and sizes), so the
    rectangles here are only starting values."""
    def ctl(name, color, glyph, children=(), key=None):
        face = local_label("Glyph", key, 26) if key else label("Glyph", glyph, 44)
        return node(name, [rect("bottom-left", (0, 0), (100, 100)), image(color, 28),
                           {"type": "UiPlayingControl", "controlType": name}],
                    [face] + list(children))
    boost = ctl("Boost", ORANGE, "N", [
        node("Gauge", [rect("bottom-stretch", (0, 8), (-24, 10)), image(DARK, 5, False)], [
            node("Fill", [rect("stretch", (0, 0), (0, 0)),
                          image(YELLOW, 5, False, imageType="Filled", fillAmount=1)])])])
    boost["components"].append({"type": "UiNitrosPresenter", "image": "Controls/Boost/Gauge/Fill"})
    wheel = node("Wheel", [rect("bottom-left", (0, 0), (210, 210)),
                           image(BLUE, 105),
                           {"type": "InputScreenSteering", "steeringTransform": "Controls/Wheel/Knob",
                            "steeringSpeed": 540},
                           {"type": "UiPlayingWheel", "knob": "Controls/Wheel/Knob", "knobRadius": 84}], [
        node("Face", [rect("stretch", (0, 0), (-32, -32)), image([0.02, 0.05, 0.14, 0.8], 89, False)]),
        node("Spoke", [rect("center", (0, 0), (150, 12)), image([0.25, 0.55, 0.95, 0.6], 6, False)]),
        node("Hub", [rect("center", (0, 0), (64, 64)), image(BLUE, 32, False)], [label("Glyph", "⟲", 30)]),
        node("Knob", [rect("center", (0, 84), (34, 34)), image(YELLOW, 17, False)]),
    ])
    tilt = node("Tilt", [rect("top", (0, -112), (300, 24)), image(DARK, 12, False), portrait(pos=(170, -60)),
                         {"type": "UiPlayingTilt", "indicator": "Controls/Tilt/Dot", "indicatorRange": 138}], [
        node("Centre", [rect("center", (0, 0), (4, 20)), image([1, 1, 1, 0.6], 2, False)]),
        node("Dot", [rect("center", (0, 0), (24, 24)), image(YELLOW, 12, False)]),
    ], active=False)
    comps = [rect("stretch", (0, 0), (0, 0)), {"type": "UiPlayingInput"},
             {"type": "UiDrivingLayout", "preview": preview, "mirrored": list(MIRRORED), "keepClear": list(KEEP_CLEAR),
              "speedBox": "Speed"}]
    if preview:
        comps.append({"type": "UiLayoutEditor"})
    return node("Controls", comps, [
        ctl("Left", BLUE, "◀"), ctl("Right", BLUE, "▶"), wheel,
        ctl("Brake", RED, "▼"), ctl("Throttle", GREEN, "▲"), ctl("Handbrake", YELLOW, None, key="hud_handbrake"), boost, tilt])


# Screen parts that flip with the controls under the left-handed mirror, and those the controls'
# default places keep clear of (the ranking at its tallest, eight rows).
MIRRORED = ("PauseButton", "ResetButton", "CameraButton", "Minimap", "Ranking", "Controls/Tilt")
KEEP_CLEAR = MIRRORED[:-1] + ("MissionTitle",)

# The ranking panel, below its place on the screen.
RANKING = "Ranking/Panel/"

# Where the fixed screen parts sit: (anchor, position, size, portrait override).
PLACES = {
    "PauseButton": ("top-left", (24, -24), (96, 96), None),
    "ResetButton": ("top-left", (132, -24), (96, 96), None),
    "CameraButton": ("top-left", (240, -24), (96, 96), None),
    # In portrait the top is taken by the ranking and the minimap: the speed stays at the bottom
    # between the thumbs, rising above the controls when they meet.
    "Speed": ("bottom", (0, 24), (220, 96), dict(size=(180, 90))),
    "MissionTitle": ("top", (0, -16), (600, 104), dict(pos=(0, -126))),
    "Minimap": ("top-right", (-24, -24), (170, 170), dict(pos=(-24, -232))),
    "Ranking": ("top-left", (24, -132), (330, 252), dict(pos=(24, -232))),
}


def place(name):
    anchor, pos, size, port = PLACES[name]
    comps = [rect(anchor, pos, size)]
    if port:
        comps.append(portrait(**port))
    return comps


def playing():
    speed = node("Speed", place("Speed") + [image(DARK, 20, False)], [
        label("Value", "0", 52, "stretch", (0, 10), (0, -20)),
        label("Unit", "km/h", 18, "bottom", (0, 4), (200, 24)),
    ])
    info = node("BuildLabel", [rect("bottom", (0, 2), (420, 20)), text("", 14, "MiddleCenter", [1, 1, 1, 0.6]),
                               {"type": "UiInfo", "label": "BuildLabel"}])
    top_buttons = [
        button("PauseButton", "II", [{"type": "UiPauseButton"}]),
        button("ResetButton", "↺"),
        button("CameraButton", "◎"),
    ]
    banner = node("MissionTitle", place("MissionTitle") + [
                                   {"type": "UiPlayingMissionTitle", "starting": "MissionTitle/Starting/Label",
                                    "started": "MissionTitle/Started/Label", "ending": "MissionTitle/Ending/Label",
                                    "goal": "MissionTitle/Started/Goal", "gotoButton": "MissionTitle/Started/Goto"}], [
        node("Waiting", [rect("stretch", size=(0, 0)), image(DARK, 24, False)],
             [local_label("Label", "mission_WaitForPlayers", 28)], active=False),
        node("Starting", [rect("stretch", size=(0, 0)), image(DARK, 24, False)],
             [local_label("Label", "mission_starting", 34)], active=False),
        node("Started", [rect("stretch", size=(0, 0)), image([0.1, 0.35, 0.8, 0.75], 24, False)], [
            # The competition's name, and under it what to do in it.
            node("Label", [rect("stretch", (60, 18), (-130, -44)), text("", 32),
                           {"type": "LocalTextUi", "autoRtl": True}]),
            node("Goal", [rect("stretch", (60, -28), (-130, -64)), text("", 20, color=[1, 1, 0.75, 1]),
                          {"type": "LocalTextUi", "autoRtl": True}]),
            button("Goto", "⇢", color=[1, 1, 1, 0.25], where=[rect("left", (4, 0), (100, 96))]),
        ], active=False),
        node("Ending", [rect("stretch", size=(0, 0)), image([0.6, 0.1, 0.1, 0.7], 24, False)],
             [local_label("Label", "mission_ending", 34)], active=False),
        # While the banner is empty and the player is away from the competition: the way there.
        node("Guide", [rect("top", (0, 0), (340, 60)),
                       {"type": "MissionIndicatorGuide", "arrow": "MissionTitle/Guide/Panel/Arrow/Glyph",
                        "distance": "MissionTitle/Guide/Panel/Distance", "panel": "MissionTitle/Guide/Panel",
                        "banner": "MissionTitle"}], [
            node("Panel", [rect("stretch", size=(0, 0)), image([0.1, 0.35, 0.8, 0.75], 30, False)], [
                node("Arrow", [rect("left", (34, 0), (48, 48))], [label("Glyph", "⬆", 40, color=YELLOW)]),
                node("Distance", [rect("stretch", (30, 0), (-90, 0)), text("", 24),
                                  {"type": "LocalTextUi", "autoRtl": True, "stringKey": "mission_guide"}]),
            ], active=False),
        ]),
    ])
    icons = []
    for i in range(16):
        icons.append(node("Player%d" % i, [rect("center", (0, 0), (16, 16)), image(YELLOW, 8, False)],
                          [node("Nose", [rect("top", (0, 6), (6, 8)), image(WHITE, 2, False)])], active=False))
    mission_icon = node("MissionIcon", [rect("center", (0, 0), (22, 22)), image(ORANGE, 4, False)],
                        [label("Glyph", "!", 18)], active=False)
    minimap = node("Minimap", place("Minimap") + [image([0.05, 0.2, 0.08, 0.6], 85, False),
                                                 {"type": "UiMap", "players": "Minimap/Players",
                                                  "playerIcons": ["Minimap/Players/Player%d" % i for i in range(16)],
                                                  "missionIndicator": "Minimap/Players/MissionIcon"}], [
        # The roads and areas under the icons, turning with them.
        node("Players", [rect("center", (0, 0), (10, 10))],
             [node("Ground", [rect("center", (0, 0), (10, 10)), {"type": "UiMapGround"}]), mission_icon] + icons),
        node("Ring", [rect("stretch", (0, 0), (-6, -6)),
                      image([0, 0, 0, 0], 82, False, outline={"width": 3, "color": [1, 1, 1, 0.7]})]),
        # The local car sits at the centre, nose up: the map turns under it.
        node("Self", [rect("center", (0, 0), (18, 22)), image([0, 1, 0, 1], 6, False)],
             [node("Nose", [rect("top", (0, 7), (8, 10)), image(WHITE, 2, False)])]),
    ])
    minimap["children"][0]["scale"] = [0.58, 0.58, 1]
    rows = []
    for i in range(8):
        rows.append(node("Row%d" % i, [rect("top-stretch", (0, -28 - 28 * i), (0, 28)),
                                       image([1, 1, 1, 0.06 if i % 2 else 0.12], 0, False),
                                       {"type": "UiLeaderboardItem", "displayName": RANKING + "Row%d/Name" % i,
                                        "displayScore": RANKING + "Row%d/Score" % i}], [
            # In Persian digits, as every number the panel fills in is shown.
            label("Rank", chr(0x06F1 + i), 18, "left", (4, 0), (24, 28)),
            label("Name", "", 18, "stretch", (-10, 0), (-170, 0), "MiddleRight"),
            label("Score", "0", 18, "right", (-4, 0), (70, 28), "MiddleRight", YELLOW),
            reward_row(i),
        ], active=False))
    # "Ranking" is the place the panel may take at its tallest (mirrored and kept clear as one piece);
    # the panel inside it hangs from its top and is as tall as the rows it shows.
    panel = node("Panel", [rect("top-stretch", (0, 0), (0, 252)), image(DARK, 10, False),
                           {"type": "UiLeaderboard", "title": RANKING + "Header/Title",
                            "timeLabel": RANKING + "Header/Time/Value",
                            "timeParent": RANKING + "Header/Time",
                            "items": [RANKING + "Row%d" % i for i in range(8)]}], [
        node("Header", [rect("top-stretch", (0, 0), (0, 28)), image([0, 0, 0, 0.3], 0, False)], [
            label("Title", "", 18, "stretch", (-40, 0), (-80, 0), "MiddleRight"),
            node("Time", [rect("left", (4, 0), (60, 28))], [label("Value", "", 18, "stretch", align="MiddleLeft",
                                                                   color=YELLOW)]),
        ]),
    ] + rows)
    ranking = node("Ranking", place("Ranking"), [panel])
    # Behind every control: a drag on the open road swings the chase camera around the car.
    orbit = node("OrbitSurface", [rect("stretch", (0, 0), (0, 0)), image([0, 0, 0, 0], 0),
                                  {"type": "UiChaseCameraOrbit"}])
    # The first drive: what each control does, until the player says they have it.
    hint = node("ControlsHint", [rect("stretch", (0, 0), (0, 0)),
                                 {"type": "UiPlayingControlsHint", "card": "ControlsHint/Card",
                                  "okButton": "ControlsHint/Card/Ok"}], [
        node("Card", [rect("center", (0, 40), (660, 250)), image([0.08, 0.1, 0.18, 0.92], 28),
                      portrait(size=(620, 330))], [
            node("Text", [rect("stretch", (0, 40), (-60, -110)), text("", 24),
                          {"type": "LocalTextUi", "autoRtl": True, "stringKey": "hint_controls"}]),
            node("Ok", [rect("bottom", (0, 22), (240, 84)), image([0.2, 0.65, 0.3, 1], 24), {"type": "Button"},
                        {"type": "UiButtonSound"}], [local_label("Label", "hint_controls_ok", 30)]),
        ], active=False),
    ])
    root = {"name": "State_Playing", "layer": "UI", "components": [
        {"type": "RectTransform", "anchor": "stretch"},
        {"type": "State_Playing", "pauseButton": "", "resetButton": "ResetButton",
         "cameraButton": "CameraButton", "speedLabel": "Speed/Value"}],
        "children": [orbit, banner, ranking, minimap] + top_buttons + [speed, info, driving_controls(), hint]}
    return root


def reward_row(rank):
    # Each amount carries the icon the menus' balance chips show for it, and reads right to left as they
    # do: the icon, then its number to the left of it.
    def part(name, color, glyph):
        return [node(name + "Label", [rect(None, (0, 0), (24, 24)), text("0", 14),
                                      {"type": "LayoutElement", "preferredWidth": 24}]),
                node(name + "Image", [rect(None, (0, 0), (18, 18)), image(color, 9, False),
                                      {"type": "LayoutElement", "preferredWidth": 18}],
                     [label("Glyph", glyph, 12)])]
    kids = part("Score", ORANGE, "♛") + part("Keys", [0.29, 0.64, 1, 1], "⚷") + \
        part("Golds", [0.96, 0.7, 0.0, 1], "★") + part("Coins", [0.18, 0.75, 0.44, 1], "⛁")
    base = RANKING + "Row%d/Reward/" % rank
    return node("Reward", [rect("left", (34, 0), (170, 28)),
                           {"type": "HorizontalLayoutGroup", "spacing": 1.5, "childAlignment": "MiddleLeft"},
                           {"type": "UiLeaderboardReward", "rank": rank,
                            "coinsImage": base + "CoinsImage", "coinsLabel": base + "CoinsLabel",
                            "goldsImage": base + "GoldsImage", "goldsLabel": base + "GoldsLabel",
                            "keysImage": base + "KeysImage", "keysLabel": base + "KeysLabel",
                            "scoreImage": base + "ScoreImage", "scoreLabel": base + "ScoreLabel"}], kids)


PAUSE_CARD_H = 540


def pause():
    def big(name, key, y, color):
        return node(name, [rect("center", (0, y), (420, 104)), image(color, 28), {"type": "Button"},
                           {"type": "UiButtonSound"}], [local_label("Label", key, 34)])
    return {"name": "State_Pause", "layer": "UI", "components": [
        {"type": "RectTransform", "anchor": "stretch"}, image([0, 0, 0, 0.6], 0),
        {"type": "State_Pause", "settingsButton": "Card/Settings", "homeButton": "Card/Home",
         "resumeButton": "Card/Resume", "goal": "Card/Goal"}],
        # Title, the running competition's goal, then the three buttons, each inside the card with a
        # margin: CARD_H / 2 - 18 at the top down to -(CARD_H / 2 - 36) under the last button.
        "children": [node("Card", [rect("center", (0, 0), (480, PAUSE_CARD_H)), image([0.08, 0.1, 0.18, 0.95], 32, False),
                                   {"type": "UiShowHide", "startConfigId": 1, "hideConfigId": 2, "autoShow": 0}], [
            local_label("Title", "pause_title", 40, "top", (0, -18), (440, 60)),
            node("Goal", [rect("top", (0, -86), (440, 64)), text("", 24, color=[1, 1, 0.75, 1]),
                          {"type": "LocalTextUi", "autoRtl": True}]),
            big("Resume", "menu_back", 50, [0.2, 0.65, 0.3, 1]),
            big("Settings", "menu_settings", -66, [0.25, 0.35, 0.6, 1]),
            big("Home", "menu_exit", -182, [0.7, 0.25, 0.2, 1]),
        ])]}


def layout_editor():
    """Popup_ControlsLayout: the driving controls in preview over faint outlines of the playing
    screen's fixed parts (named as on the playing screen, so the layout keeps clear of them and
    mirrors them the same way), with the editor's title, steering mode, size, reset and done."""
    ghost_fill, ghost_edge = [1, 1, 1, 0.07], {"width": 2, "color": [1, 1, 1, 0.35]}

    def ghost(name, glyph, radius=20, size=30):
        return node(name, place(name) + [image(ghost_fill, radius, False, outline=ghost_edge)],
                    [label("Glyph", glyph, size, color=[1, 1, 1, 0.45])])
    ghosts = [ghost("PauseButton", "II"), ghost("ResetButton", "↺"), ghost("CameraButton", "◎"),
              ghost("Minimap", "", 85), ghost("Ranking", "≡", 10, 44), ghost("MissionTitle", "", 24),
              ghost("Speed", "km/h", 20, 24)]
    # At the top, where the banner is: the controls' default places never reach it.
    panel = node("Toolbar", [rect("top", (0, -8), (600, 172)), portrait(pos=(0, -128)),
                             image([0.08, 0.1, 0.18, 0.96], 28, False, outline={"width": 2, "color": [1, 1, 1, 0.16]}),
                             {"type": "UiShowHide", "startConfigId": 2, "hideConfigId": 7, "autoShow": 0}], [
        # Right to left: the title on the right, the steering mode beside it on the left.
        local_label("Title", "layout_title", 32, "top-right", (-24, -10), (300, 44)),
        node("Mode", [rect("top-left", (24, -14), (200, 40)), image([1, 1, 1, 0.1], 20, False), text("", 24, color=YELLOW),
                      {"type": "LocalTextUi", "autoRtl": True}]),
        local_label("Hint", "layout_hint", 21, "top-stretch", (0, -58), (-40, 30)),
        editor_button("Done", "layout_done", 196, [0.24, 0.75, 0.35, 1]),
        editor_button("Larger", None, 60, [0.29, 0.35, 0.5, 1], glyph="+", width=60),
        node("Size", [rect("bottom", (0, 14), (60, 64)), text("100%", 24, color=YELLOW),
                      {"type": "LocalTextUi", "autoRtl": True, "text": "{0}%"}]),
        editor_button("Smaller", None, -60, [0.29, 0.35, 0.5, 1], glyph="−", width=60),
        editor_button("Reset", "settings_control_reset", -196, [0.29, 0.35, 0.5, 1], 19),
    ])
    back = node("Back", [rect("stretch", size=(0, 0)), image([0.16, 0.3, 0.2, 1], 0, gradient=[0.08, 0.12, 0.1, 1])])
    return {"name": "Popup_ControlsLayout", "layer": "UI", "components": [
        {"type": "RectTransform", "anchor": "stretch"},
        {"type": "Popup_ControlsLayout", "doneButton": "Toolbar/Done", "resetButton": "Toolbar/Reset",
         "smallerButton": "Toolbar/Smaller", "largerButton": "Toolbar/Larger", "sizeLabel": "Toolbar/Size",
         "layout": "Controls", "modeLabel": "Toolbar/Mode"}],
        "children": [back] + ghosts + [panel, driving_controls(preview=True)]}


def editor_button(name, key, x, color, size=24, glyph=None, width=184):
    # Right to left: the done button (the way out) is on the right.
    caption = label("Glyph", glyph, 36) if glyph else local_label("Label", key, size)
    return node(name, [rect("bottom", (x, 14), (width, 64)), image(color, 20), {"type": "Button"},
                       {"type": "UiButtonSound"}], [caption])


def main(assets):
    for name, tree in (("State_Playing", playing()), ("State_Pause", pause()),
                       ("Popup_ControlsLayout", layout_editor())):
        with open(os.path.join(assets, "States", name + ".json"), "w") as f:
            json.dump(tree, f, indent=1, ensure_ascii=False)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "assets"))
