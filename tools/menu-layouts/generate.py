#!/usr/bin/env python3
"""Writes the menu screens' templates (assets/States/State_*.json) and the currency chip they all place
(assets/Widgets/CurrencyChip.json) from one set of building blocks, so
every screen shares the same bar, buttons, swatches and buy buttons and a change of style is one edit.

Run: python3 tools/menu-layouts/generate.py [ASSETS]   (rewrites the files; the build only reads the output)
Every generator here takes the assets folder to write into (the repository's by default); the layout
check (scripts/check-layouts) writes into a scratch folder and compares with what is committed.

Coordinates are canvas units of the 1280 x 720 reference; "portrait" entries give the placement on a
screen taller than wide (a 720 x 1280 canvas). Captions are localization keys; numbers and symbols are
plain text.
"""
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
OUT = os.path.join(ASSETS, "States")
WIDGETS = os.path.join(ASSETS, "Widgets")

FONT = "DejaVuSans-Bold"
SHADOW = {"offset": [0, -2], "color": [0, 0, 0, 0.35]}
PANEL = [0.05, 0.07, 0.14, 0.78]
EDGE = {"width": 2, "color": [1, 1, 1, 0.12]}
DROP = {"offset": [0, -6], "blur": 16, "color": [0, 0, 0, 0.35]}
PRESS = {"pressed": [0.82, 0.82, 0.82, 1], "highlighted": [1.05, 1.05, 1.05, 1]}
CURRENCY_ICONS = [("Free", "✓", "#8a94a6"), ("Gold", "★", "#f5b301"), ("Money", "⛁", "#2fbf71"),
                  ("Key", "⚷", "#4aa3ff"), ("Store", "$", "#b36bff")]


def node(name, comps, children=(), active=True):
    n = {"name": name, "layer": "UI", "components": list(comps)}
    if children:
        n["children"] = list(children)
    if not active:
        n["active"] = False
    return n


def rect(anchor="center", pos=(0, 0), size=(100, 100), portrait=None):
    comps = [{"type": "RectTransform", "anchor": anchor, "anchoredPosition": list(pos), "sizeDelta": list(size)}]
    if portrait:
        comps.append({"type": "OrientationLayout", "portrait": portrait})
    return comps


def image(color, radius=0, gradient=None, outline=None, shadow=None, raycast=True):
    c = {"type": "Image", "color": color, "radius": radius}
    if gradient:
        c["gradient"] = gradient
    if outline:
        c["outline"] = outline
    if shadow:
        c["shadow"] = shadow
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value="", size=26, color="#ffffff", align="MiddleCenter", key=None, fmt=None):
    comps = [{"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align, "font": FONT,
              "horizontalOverflow": "Overflow", "shadow": SHADOW, "raycastTarget": False}]
    if key:
        comps.append({"type": "LocalTextUi", "autoRtl": True, "stringKey": key})
    elif fmt is not None:
        comps.append({"type": "LocalTextUi", "autoRtl": True, "text": fmt})
    return comps


def label(name, anchor, pos, box, **kw):
    return node(name, rect(anchor, pos, box) + text(**kw))


def layer(name, children, start=6, hide=7, delay=0.0, extra=()):
    c = {"type": "UiShowHide", "startConfigId": start, "hideConfigId": hide, "autoShow": 0}
    if delay:
        c["startConfig"] = {"delay": delay}
    return node(name, [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]}, c] + list(extra), children)


def button(name, anchor, pos, size, color, gradient, icon=None, key=None, portrait=None, radius=22, icon_size=44,
           label_size=24, extra=(), children=()):
    kids = []
    if icon and key:
        kids.append(label("Icon", "top", (0, -12), (size[0], size[1] * 0.45), value=icon, size=icon_size))
        kids.append(label("Label", "bottom-stretch", (0, 12), (0, 38), key=key, size=label_size))
    elif icon:
        kids.append(label("Icon", "stretch", (0, 0), (0, 0), value=icon, size=icon_size))
    elif key:
        kids.append(label("Label", "stretch", (0, 0), (0, 0), key=key, size=label_size))
    comps = rect(anchor, pos, size, portrait) + [
        image(color, radius, gradient, {"width": 3, "color": [1, 1, 1, 0.18]}, DROP),
        {"type": "Button", "colors": PRESS}, {"type": "UiButtonSound"}] + list(extra)
    return node(name, comps, kids + list(children))


def round_button(name, anchor, pos, icon, size=64, portrait=None, extra=(), children=()):
    comps = rect(anchor, pos, (size, size), portrait) + [image(PANEL, size / 2, outline=EDGE), {"type": "Button"},
                                                        {"type": "UiButtonSound"}] + list(extra)
    return node(name, comps, [label("Icon", "stretch", (0, 0), (0, 0), value=icon, size=int(size * 0.55))] + list(children))


def dot(name, color="#ff3b30", pos=(-4, -4), size=22, active=True):
    return node(name, rect("top-right", pos, (size, size)) + [image(color, size / 2, outline={"width": 2, "color": [1, 1, 1, 0.9]}, raycast=False)],
                active=active)


# The currency chip: a plus on the left, the balance in the middle, the currency's icon on the right. The
# balance's box holds six digits (999999) at its size; the chips are placed CHIP_STEP apart.
CHIP_W, CHIP_H, CHIP_STEP = 212, 56, 224
PLUS_W, ICON_W, CHIP_PAD = 40, 46, 6


def currency_chip():
    plain = {"horizontalOverflow": "Overflow", "shadow": SHADOW}
    amount_w = CHIP_W - 2 * CHIP_PAD - PLUS_W - ICON_W - 8
    amount_x = (CHIP_PAD + PLUS_W - (CHIP_PAD + ICON_W)) // 2
    return node("CurrencyChip", [
        {"type": "RectTransform", "anchor": "top-right", "anchoredPosition": [-24, -20], "sizeDelta": [CHIP_W, CHIP_H]},
        image([0.05, 0.07, 0.14, 0.72], CHIP_H // 2, outline=EDGE),
        {"type": "OrientationLayout", "portrait": {"anchoredPosition": [-24, -100]}},
        {"type": "UiResourceCounter", "currency": 2, "text": "Amount"}], [
        node("IconBack", rect("right", (-CHIP_PAD, 0), (ICON_W, ICON_W)) + [image("#f5b301", ICON_W // 2, raycast=False)],
             [node("Icon", rect("stretch", (0, 0), (0, 0)) + [dict({"type": "Text", "text": "★", "fontSize": 28, "color": "#ffffff",
                                                                  "alignment": "MiddleCenter", "font": FONT}, **plain)])]),
        node("Amount", rect("stretch", (amount_x, 0), (amount_w - CHIP_W, 0)) + [
            dict({"type": "Text", "text": "20", "fontSize": 24, "color": "#ffffff", "alignment": "MiddleCenter", "font": FONT},
                 **plain)]),
        node("Plus", rect("left", (CHIP_PAD, 0), (PLUS_W, PLUS_W)) + [
            image("#3ecf5a", PLUS_W // 2, gradient="#23a03c"), {"type": "Button", "colors": {"pressed": [0.82, 0.82, 0.82, 1]}},
            {"type": "UiButtonSound"}, {"type": "UiEarnCurrencyButton"}],
            [node("P", rect("stretch", (0, 0), (0, 0)) + [dict({"type": "Text", "text": "+", "fontSize": 28, "color": "#ffffff",
                                                              "alignment": "MiddleCenter", "font": FONT}, **plain)])])])


def counter(name, currency, icon, color, pos, portrait_pos):
    # One chip widget for every balance; a placement says which currency and where.
    return {"template": "Widgets/CurrencyChip", "name": name, "overrides": {
        "": {"components": {"RectTransform": {"anchoredPosition": list(pos)},
                            "OrientationLayout": {"portrait": {"anchoredPosition": list(portrait_pos)}},
                            "UiResourceCounter": {"currency": currency}}},
        "IconBack": {"components": {"Image": {"color": color}}},
        "IconBack/Icon": {"components": {"Text": {"text": icon}}},
        "Amount": {"components": {"Text": {"text": "0"}}}}}


def top_bar(title_key=None, back=True, settings=False):
    kids = [counter(name, currency, icon, color, (-24 - i * CHIP_STEP, -20), (-24 - i * CHIP_STEP, -100))
            for i, (name, currency, icon, color) in enumerate([("Gold", 1, "★", "#f5b301"), ("Money", 2, "⛁", "#2fbf71"),
                                                                ("Keys", 3, "⚷", "#4aa3ff")])]
    if back:
        kids.append(round_button("BackButton", "top-left", (24, -16), "➜", extra=[{"type": "UiButtonBack"}]))
        kids[-1]["children"][0]["components"][1]["text"] = "⬅"
    if title_key:
        x = 104 if back else 24
        kids.append(node("Title", rect("top-left", (x, -16), (300, 64)) + [image(PANEL, 32, outline=EDGE, raycast=False)],
                         [label("Text", "stretch", (0, 0), (-24, 0), key=title_key, size=28)]))
    if settings:
        kids.append(round_button("SettingsButton", "top-left", (x + 316 if title_key else 104, -16), "⚙",
                                 # In portrait the first row has room to its right; the chips take the second.
                                 portrait={"anchor": "top-right", "anchoredPosition": [-24, -16]}))
    return layer("TopBar", kids, start=3, hide=7)


def shades():
    return [node("TopShade", [{"type": "RectTransform", "anchor": "top-stretch", "sizeDelta": [0, 170]},
                              image([0.02, 0.03, 0.08, 0.7], gradient=[0.02, 0.03, 0.08, 0.0], raycast=False)]),
            node("BottomShade", [{"type": "RectTransform", "anchor": "bottom-stretch", "sizeDelta": [0, 300]},
                                 image([0.02, 0.03, 0.08, 0.0], gradient=[0.02, 0.03, 0.08, 0.8], raycast=False)])]


def unlock_button(name, anchor, pos, size=(300, 96), portrait=None, key="menu_buy", component="UiUnlockButton",
                  active=True, extra_children=()):
    base = name
    icons = node("Icons", rect("right", (-16, 0), (56, 56)), [
        node(cname, rect("stretch", (0, 0), (0, 0)) + [image(color, 28, raycast=False)],
             [label("I", "stretch", (0, 0), (0, 0), value=sym, size=30)]) for cname, sym, color in CURRENCY_ICONS])
    kids = [icons,
            label("Price", "stretch", (-40, 12), (-110, -40), value="0", size=32, fmt="{0}"),
            label("Caption", "bottom-stretch", (-40, 8), (-110, 30), key=key, size=20, color="#fff3c4")]
    comp = {"type": component, "price": f"{PATH[0]}{base}/Price", "icons": f"{PATH[0]}{base}/Icons", "button": f"{PATH[0]}{base}"}
    comps = rect(anchor, pos, size, portrait) + [
        image("#3ecf5a", 26, "#1f9a3a", {"width": 3, "color": [1, 1, 1, 0.2]}, DROP), {"type": "Button", "colors": PRESS},
        {"type": "UiButtonSound"}, comp]
    return node(name, comps, kids + list(extra_children), active)


# Paths inside a template start from its root; the builders below set the prefix of the node they fill.
PATH = [""]


def write(name, root, folder=OUT):
    with open(os.path.join(folder, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


def state(name, fields, children):
    return {"name": name, "layer": "UI",
            "components": [{"type": "RectTransform", "anchor": "stretch"}, dict({"type": name}, **fields)],
            "children": children}


# ---------------------------------------------------------------- the main menu
def car_info(portrait_pos):
    bars = []
    for i, (key, field, color) in enumerate((("garage_power", "acceleration", "#ff9f1c"), ("garage_speed", "speed", "#ff4d6d"),
                                             ("garage_handling", "handling", "#4cc9f0"), ("garage_brake", "brake", "#b5e48c"),
                                             ("garage_nitro", "nitros", "#c77dff"))):
        y = -58 - i * 30
        bars.append(node(f"Bar_{field}", rect("top-stretch", (0, y), (0, 26)) + [
            {"type": "GarageProgressBar", "bar": f"InfoLayer/CarInfo/Bar_{field}/Track/Fill",
             "text": f"InfoLayer/CarInfo/Bar_{field}/Value"}], [
            label("Name", "right", (-14, 0), (110, 26), key=key, size=18, align="MiddleRight"),
            node("Track", rect("left", (58, 0), (170, 12)) + [image([1, 1, 1, 0.12], 6, raycast=False)], [
                node("Fill", rect("left", (0, 0), (170, 12)) + [image(color, 6, raycast=False)])]),
            label("Value", "left", (8, 0), (48, 26), value="0", size=16, color="#d8e2f0"),
        ]))
    info = node("CarInfo", rect("top-left", (24, -100), (360, 214), {"anchor": "top", "anchoredPosition": [0, -180]}) + [
        image(PANEL, 22, outline=EDGE, raycast=False),
        {"type": "GarageCarInfo", "displayName": "InfoLayer/CarInfo/Name",
         **{f: f"InfoLayer/CarInfo/Bar_{f}" for f in ("acceleration", "speed", "handling", "brake", "nitros")}}],
        [label("Name", "top-stretch", (0, -10), (-24, 40), value="", size=30, color="#ffd166")] + bars)
    return layer("InfoLayer", [info], start=5, hide=7, delay=0.1)


def state_main():
    menu = node("MenuButtons", [
        {"type": "RectTransform", "anchor": "bottom-left", "anchoredPosition": [36, 36], "sizeDelta": [560, 128]},
        {"type": "HorizontalLayoutGroup", "spacing": 16, "childAlignment": "LowerLeft", "reverseArrangement": True},
        {"type": "OrientationLayout", "portrait": {"anchor": "bottom", "anchoredPosition": [0, 36]}}], [
        button("CustomizeButton", "bottom-left", (0, 0), (176, 128), "#a259f5", "#6b2bc4", "✦", "menu_customize",
               extra=[{"type": "UiConditionalButton"}]),
        button("UpgradesButton", "bottom-left", (0, 0), (176, 128), "#19b9a5", "#0f8a7c", "⚡", "menu_upgrades",
               children=[dot("Notif")]),
        button("LeaguesButton", "bottom-left", (0, 0), (176, 128), "#f0506e", "#c0263f", "♛", "menu_leagues",
               ),
    ])
    play = button("PlayButton", "bottom-right", (-36, 36), (330, 128), "#ffb020", "#ff6a00", "▶", "menu_play",
                  portrait={"anchor": "bottom", "anchoredPosition": [0, 190], "sizeDelta": [560, 118]}, radius=30,
                  label_size=40)
    main_panel = layer("MainPanel", [menu, play], start=2, hide=7, delay=0.1)
    PATH[0] = "UnlockPanel/"
    buy = unlock_button("BuyButton", "bottom", (0, 40), (380, 116), {"anchoredPosition": [0, 60]})
    lock = node("Locked", rect("bottom", (0, 172), (380, 44), {"anchoredPosition": [0, 192]}) + [image(PANEL, 22, raycast=False)],
                [label("Text", "stretch", (0, 0), (0, 0), key="car_locked", size=22, color="#ffd166")])
    unlock_panel = layer("UnlockPanel", [lock, buy], start=2, hide=7)
    PATH[0] = ""
    arrows = layer("Arrows", [
        round_button("NextButton", "left", (140, -120), "◀", size=84, portrait={"anchor": "left", "anchoredPosition": [40, -250]}),
        round_button("PrevButton", "right", (-140, -120), "▶", size=84, portrait={"anchor": "right", "anchoredPosition": [-40, -250]}),
    ], start=1, hide=7, delay=0.2)
    bar = top_bar(back=False)
    settings = round_button("SettingsButton", "top-left", (24, -16), "⚙", portrait={"anchor": "top-left", "anchoredPosition": [24, -16]},
                            children=[dot("Status", "#00ff00", (-2, -2), 18)])
    profile = node("Profile", rect("top-left", (104, -16), (300, 64)) + [image(PANEL, 32, outline=EDGE), {"type": "Button"}], [
        node("Avatar", rect("left", (6, 0), (52, 52)) + [image("#ff8a3d", 26, "#e2522a", {"width": 2, "color": [1, 1, 1, 0.6]}, raycast=False)],
             [label("Face", "stretch", (0, 0), (0, 0), value="☺", size=34)]),
        label("Name", "stretch", (30, 0), (-80, 0), key="settings_profile", size=26)])
    bar["children"] += [settings, profile]
    fields = {"mainPanel": "MainPanel", "unlockPanel": "UnlockPanel", "unlockButton": "UnlockPanel/BuyButton",
              "customButton": "MainPanel/MenuButtons/CustomizeButton", "settingsButton": "TopBar/SettingsButton",
              "profileButton": "TopBar/Profile", "profileName": "TopBar/Profile/Name", "settingsImage": "TopBar/SettingsButton/Status", "updateButton": "MainPanel/MenuButtons/UpgradesButton",
              "updateNotif": "MainPanel/MenuButtons/UpgradesButton/Notif", "gameButton": "MainPanel/PlayButton",
              "nextButton": "Arrows/NextButton", "prevButton": "Arrows/PrevButton",
              "leaguesButton": "MainPanel/MenuButtons/LeaguesButton"}
    write("State_Main", state("State_Main", fields, shades() + [bar, car_info(None), arrows, main_panel, unlock_panel]))


# ---------------------------------------------------------------- card menus (games, customization)
def card_screen(name, title_key, cards, fields, settings=False, extra_layers=()):
    """cards: (node name, icon, key, colour, gradient, badge key or None)."""
    n = len(cards)
    w, gap = (220 if n <= 4 else 200), 18
    total = n * w + (n - 1) * gap
    per_row = 3 if n > 4 else 2
    kids = []
    for i, (cname, icon, key, color, grad, badge) in enumerate(cards):
        x = -total / 2 + w / 2 + i * (w + gap)
        # Right to left: the first card is the rightmost.
        x = -x
        row, col = divmod(i, per_row)
        in_row = min(per_row, n - row * per_row)
        pw = 300 if per_row == 2 else 208
        px = -((col - (in_row - 1) / 2) * (pw + 16))
        py = 40 + (((n - 1) // per_row) - row) * (190 + 16)
        badge_node = []
        if badge:
            # A tag over the card's top edge; in portrait the cards stand in rows too close for that,
            # so it sits inside the card's top corner, clear of the icon.
            badge_node = [node("Badge", rect("top", (0, 16), (170, 34), portrait={
                                   "anchor": "top-right", "anchoredPosition": [-10, -10], "sizeDelta": [108, 30]}) +
                               [image("#ffd166", 15, raycast=False)],
                               [label("Text", "stretch", (0, 0), (0, 0), key=badge, size=18, color="#3a2a00")])]
        kids.append(button(cname, "bottom", (x, 48), (w, 210), color, grad, icon, key, radius=26, icon_size=64, label_size=26,
                           portrait={"anchoredPosition": [px, py], "sizeDelta": [pw, 190]}, children=badge_node))
    cards_layer = layer("Cards", kids, start=2, hide=7, delay=0.05)
    write(name, state(name, fields, shades() + [top_bar(title_key, settings=settings), cards_layer] + list(extra_layers)))


def state_games():
    card_screen("State_Games", "menu_play", [
        ("FreeDriveButton", "➤", "menu_free_drive", "#ffb020", "#ff6a00", None),
        ("LeaguesButton", "♛", "menu_leagues", "#f0506e", "#c0263f", None),
        ("VipRoomButton", "♚", "menu_vip_room", "#8d6bff", "#5a3fd1", None),
        ("ChallengesButton", "⚑", "menu_challenges", "#19b9a5", "#0f8a7c", None),
    ], {"freeDriveButton": "Cards/FreeDriveButton", "LeaguesButton": "Cards/LeaguesButton",
        "vipRoomButton": "Cards/VipRoomButton", "challengesButton": "Cards/ChallengesButton",
        "settingsButton": "TopBar/SettingsButton"}, settings=True)


def state_customization():
    cards = [("BodyButton", "✎", "custom_body", "#a259f5", "#6b2bc4", None),
             ("GlassButton", "◧", "custom_glass_color", "#3a9df0", "#2760b8", None),
             ("LightButton", "☀", "custom_light_color", "#ffb020", "#e07a00", None),
             ("ShadowButton", "◐", "custom_shadow_color", "#5b6478", "#373e4f", None),
             ("WheelsButton", "⚙", "custom_wheel", "#19b9a5", "#0f8a7c", None)]
    card_screen("State_Customization", "menu_customize", cards,
                {"buttons": [f"Cards/{c[0]}" for c in cards]})
    cards = [("ColorButton", "❖", "custom_body_color", "#f0506e", "#c0263f", None),
             ("VinylButton", "▦", "custom_vinyl", "#a259f5", "#6b2bc4", None)]
    card_screen("State_Custom_Body", "custom_body", cards, {"buttons": [f"Cards/{c[0]}" for c in cards]})


# ---------------------------------------------------------------- swatch screens
def swatches(name, mtype, two, slots, prefix, width=620, active=True):
    size, gap = 58, 12
    per_row = min(slots, (width - 20) // (size + gap))
    items = []
    for i in range(slots):
        row, col = divmod(i, per_row)
        x = width / 2 - 16 - size / 2 - col * (size + gap)  # right to left
        y = -size / 2 - row * (size + gap)
        items.append(node(f"Slot_{i}", rect("top", (x, y), (size, size)) + [
            image([1, 1, 1, 0.16], size / 2, outline={"width": 2, "color": [1, 1, 1, 0.25]}),
            {"type": "Button", "colors": PRESS}, {"type": "UiButtonSound"},
            {"type": "UiMaterialItem", "imageColorA": f"{prefix}{name}/Items/Slot_{i}/A",
             "imageColorB": f"{prefix}{name}/Items/Slot_{i}/B", "selected": f"{prefix}{name}/Items/Slot_{i}/Selected"}], [
            node("A", rect("center", (0, 0), (size - 10, size - 10)) + [image([1, 1, 1, 1], (size - 10) / 2, raycast=False)]),
            node("B", rect("center", (0, -9), (size - 22, (size - 10) / 2 - 6)) + [image([1, 1, 1, 1], 10, raycast=False)]),
            node("Selected", rect("center", (0, 0), (size + 8, size + 8)) + [
                image([0, 0, 0, 0], (size + 8) / 2, outline={"width": 4, "color": "#ffd166"}, raycast=False)], active=False),
        ]))
    rows = (slots + per_row - 1) // per_row
    h = rows * (size + gap)
    return node(name, rect("top", (0, -64), (width, h)) + [
        {"type": "UiMaterialList", "materialType": mtype, "items": f"{prefix}{name}/Items", "useTwoColors": two}],
        [node("Items", rect("stretch", (0, 0), (0, 0)), items)], active)


def bottom_panel(children, height=250):
    return node("Panel", rect("bottom", (0, 24), (660, height), {"anchoredPosition": [0, 24], "sizeDelta": [680, height]}) + [
        image(PANEL, 26, outline=EDGE)], children)


def single_screen(name, title_key, lists, camera_note=None):
    """lists: (node name, material type, two colours, tab key or None)."""
    PATH[0] = "Options/Panel/"
    kids = [label("Caption", "top-stretch", (0, -12), (-32, 40), key=title_key, size=26, align="MiddleRight")]
    tab_paths, list_paths = [], []
    tabs = [l for l in lists if l[3]]
    for i, (lname, mtype, two, tab) in enumerate(lists):
        sw = swatches(lname, mtype, two, 16, "Options/Panel/")
        kids.append(sw)
        list_paths.append(f"Options/Panel/{lname}")
        if tab:
            tname = f"Tab_{lname}"
            tab_paths.append(f"Options/Panel/Tabs/{tname}")
    if tabs:
        tab_nodes = []
        for i, (lname, mtype, two, tab) in enumerate(tabs):
            tname = f"Tab_{lname}"
            tab_nodes.append(node(tname, rect("top-left", (16 + i * 142, -12), (134, 40)) + [
                image([1, 1, 1, 0.1], 20), {"type": "Toggle", "graphic": f"Options/Panel/Tabs/{tname}/On", "group": "Options/Panel/Tabs"},
                {"type": "UiButtonSound"}], [
                node("On", rect("stretch", (0, 0), (0, 0)) + [image("#ffb020", 20, "#ff6a00", raycast=False)]),
                label("Label", "stretch", (0, 0), (0, 0), key=tab, size=18)]))
        kids.append(node("Tabs", rect("top-stretch", (0, 0), (0, 60)) + [{"type": "ToggleGroup"}], tab_nodes))
    panel = bottom_panel(kids, 250)
    unlock = unlock_button("UnlockButton", "bottom-right", (-36, 290), (300, 96), {"anchor": "bottom", "anchoredPosition": [0, 290]})
    for c in unlock["components"]:
        if c.get("type") == "UiUnlockButton":
            c.update({"price": "Options/UnlockButton/Price", "icons": "Options/UnlockButton/Icons", "button": "Options/UnlockButton"})
    opts = layer("Options", [panel, unlock], start=2, hide=7, delay=0.05)
    fields = {"materials": list_paths, "unlockButton": "Options/UnlockButton"}
    if tab_paths:
        fields["tabToggles"] = tab_paths
    PATH[0] = ""
    write(name, state(name, fields, shades() + [top_bar(title_key), opts]))


def cart_screen(name, title_key, part_key, color_key, list_type):
    sw = swatches("Colors", list_type, False, 8, "Options/Panel/")
    sw["components"][0]["anchoredPosition"] = [0, -196]
    kids = [label("Caption", "top-stretch", (0, -12), (-32, 40), key=part_key, size=26, align="MiddleRight"),
            round_button("NextButton", "top-left", (20, -56), "◀", size=72),
            round_button("PrevButton", "top-right", (-20, -56), "▶", size=72),
            node("PartBack", rect("top", (0, -66), (300, 52)) + [image([1, 1, 1, 0.08], 26, raycast=False)],
                 [label("Part", "stretch", (0, 0), (0, 0), value="", size=26, color="#ffd166", fmt="{0} / {1}")]),
            label("ColorCaption", "top-stretch", (0, -146), (-32, 34), key=color_key, size=22, align="MiddleRight"),
            sw]
    panel = bottom_panel(kids, 290)
    unlock = unlock_button("UnlockButton", "bottom-right", (-36, 330), (300, 96), {"anchor": "bottom", "anchoredPosition": [0, 330]})
    for c in unlock["components"]:
        if c.get("type") == "UiUnlockButton":
            c.update({"price": "Options/UnlockButton/Price", "icons": "Options/UnlockButton/Icons", "button": "Options/UnlockButton"})
    opts = layer("Options", [panel, unlock], start=2, hide=7, delay=0.05)
    fields = {"materialList": "Options/Panel/Colors", "unlockButton": "Options/UnlockButton",
              "nextButton": "Options/Panel/NextButton", "prevButton": "Options/Panel/PrevButton",
              "partLabel": "Options/Panel/PartBack/Part"}
    write(name, state(name, fields, shades() + [top_bar(title_key), opts]))


# ---------------------------------------------------------------- upgrades
def upgrade_row(name, icon, key, color, y, portrait):
    return node(name, rect("left", (24, y), (330, 70), portrait) + [
        image(PANEL, 20, outline=EDGE), {"type": "Button", "colors": PRESS}, {"type": "UiButtonSound"},
        {"type": "UiUpgradeButton", "levelLabel": f"Buttons/{name}/Level", "notificon": f"Buttons/{name}/Notif"}], [
        node("IconBack", rect("right", (-10, 0), (52, 52)) + [image(color, 26, raycast=False)],
             [label("Icon", "stretch", (0, 0), (0, 0), value=icon, size=28)]),
        label("Label", "stretch", (16, 0), (-200, 0), key=key, size=20, align="MiddleRight"),
        label("Level", "left", (14, 0), (96, 40), value="#1", size=22, color="#ffd166", fmt="#{0}"),
        dot("Notif", pos=(-2, -2), size=18)])


def toggle_row(name, key, y, prefix, x=0, width=290):
    PATH[0] = prefix
    t = unlock_button(name, "top", (x, y), (width, 74), key=key, component="UiUnlockToggle",
                      extra_children=[node("Check", rect("left", (14, 0), (44, 44)) + [image("#3ecf5a", 22, outline={"width": 2, "color": [1, 1, 1, 0.9]}, raycast=False)],
                                           [label("V", "stretch", (0, 0), (0, 0), value="✓", size=28)], active=False)])
    for c in t["components"]:
        if c.get("type") == "UiUnlockToggle":
            c["checkMark"] = f"{prefix}{name}/Check"
        if c.get("type") == "Image":
            c["color"], c["gradient"] = "#2b3650", "#1d2538"
    # Caption above, price below, both beside the currency icon; the check mark on the far side.
    for ch in t["children"]:
        if ch["name"] == "Caption":
            ch["components"][0].update({"anchor": "top-stretch", "anchoredPosition": [-44, -6], "sizeDelta": [-160, 32]})
            ch["components"][1].update({"fontSize": 22, "alignment": "MiddleRight", "color": "#ffffff"})
        if ch["name"] == "Price":
            ch["components"][0].update({"anchor": "bottom-stretch", "anchoredPosition": [-44, 6], "sizeDelta": [-160, 30]})
            ch["components"][1].update({"fontSize": 22, "alignment": "MiddleRight", "color": "#ffd166"})
    PATH[0] = ""
    return t


def state_upgrades():
    rows = [("AccelerationButton", "➚", "upgrade_acceleration", "#ff9f1c"), ("MaxSpeedButton", "➤", "upgrade_speed", "#ff4d6d"),
            ("HandlingButton", "⟲", "upgrade_handling", "#4cc9f0"), ("BrakeButton", "■", "upgrade_brake", "#b5e48c"),
            ("BoostsButton", "✹", "upgrade_nitro", "#c77dff"), ("OthersButton", "✚", "upgrade_others", "#8a94a6")]
    buttons = []
    for i, (n, icon, key, color) in enumerate(rows):
        row, col = divmod(i, 2)
        buttons.append(upgrade_row(n, icon, key, color, 200 - i * 80,
                                   {"anchor": "bottom", "anchoredPosition": [(-170 if col else 170), 24 + (2 - row) * 82],
                                    "sizeDelta": [330, 70]}))
    # The window: tab 0 the chosen upgrade, tab 1 the options.
    headers = node("Headers", rect("top-stretch", (0, -14), (-40, 44)), [
        label(f"H{i}", "stretch", (0, 0), (0, 0), key=key, size=30, align="MiddleRight", color="#ffd166")
        for i, (_, _, key, _) in enumerate(rows[:5])])
    PATH[0] = "Window/Upgrade/"
    up_button = unlock_button("UpgradeButton", "bottom", (0, 24), (300, 96), key="menu_upgrades")
    PATH[0] = ""
    tab = node("Upgrade", rect("stretch", (0, 0), (0, 0)) + [
        {"type": "UiUpgradeTab", "headers": "Window/Upgrade/Headers", "desc": "Window/Upgrade/Desc",
         "upgradeButton": "Window/Upgrade/UpgradeButton", "descKey": "upgrade_desc", "maxLevelDescKey": "upgrade_desc_max",
         "particle": "Window/Upgrade/Burst", "particleEdnPoint": [0, 330]}],
        [headers, node("Desc", rect("stretch", (0, 20), (-48, -180)) + text("", 24, "#e8eef8", "MiddleRight") +
                       [{"type": "LocalTextUi", "autoRtl": True, "text": ""}]), up_button,
         node("Burst", rect("bottom", (0, 72), (10, 10)) + [{"type": "UiParticleBurst", "count": 16, "color": "#ffd166"}])])
    prefix = "Window/Others/"
    others = node("Others", rect("stretch", (0, 0), (0, 0)), [
        label("Title", "top-stretch", (0, -14), (-40, 44), key="upgrade_others", size=30, align="MiddleRight", color="#ffd166"),
        toggle_row("Turbo", "upgrade_turbo", -70, prefix, -150, 280),
        toggle_row("Backfire", "upgrade_backfire", -70, prefix, 150, 280),
        label("ModesTitle", "top-stretch", (0, -156), (-40, 36), key="upgrade_modes", size=24, align="MiddleRight"),
        node("DriveModes", rect("stretch", (0, 0), (0, 0)) + [
            {"type": "UiUpgradeDriveMode", "arcadeMode": prefix + "DriveModes/Arcade", "driftMode": prefix + "DriveModes/Drift",
             "simulationMode": prefix + "DriveModes/Simulation"}], [
            toggle_row("Arcade", "upgrade_mode_arcade", -196, prefix + "DriveModes/", 0, 580),
            toggle_row("Drift", "upgrade_mode_drift", -278, prefix + "DriveModes/", 0, 580),
            toggle_row("Simulation", "upgrade_mode_simulation", -360, prefix + "DriveModes/", 0, 580)]),
    ])
    window = node("Window", rect("right", (-24, -20), (620, 460), {"anchor": "top", "anchoredPosition": [0, -180], "sizeDelta": [680, 460]}) + [
        image(PANEL, 26, outline=EDGE)], [tab, others])
    fields = {"accelerationButton": "Buttons/AccelerationButton", "maxSpeedButton": "Buttons/MaxSpeedButton",
              "handlingButton": "Buttons/HandlingButton", "brakeButton": "Buttons/BrakeButton",
              "boostsButton": "Buttons/BoostsButton", "othersButton": "Buttons/OthersButton",
              "window": "Window", "closeWindow": "Window/Close", "upgradeTab": "Window/Upgrade",
              "unlockTurbo": "Window/Others/Turbo", "unlockBackfire": "Window/Others/Backfire",
              "driveMode": "Window/Others/DriveModes"}
    close = round_button("Close", "top-left", (12, -12), "✕", size=56)
    window["children"] = [tab, others]
    win_root = node("Window", window["components"], window["children"])
    fields["closeWindow"] = "WindowClose/Close"
    close_holder = node("WindowClose", rect("right", (-24, -20), (620, 460), {"anchor": "top", "anchoredPosition": [0, -180], "sizeDelta": [680, 460]}), [close])
    write("State_Upgrades", state("State_Upgrades", fields, shades() + [
        top_bar("menu_upgrades"), layer("Buttons", buttons, start=5, hide=7, delay=0.05), win_root, close_holder]))


def state_watch_others():
    write("State_WatchOthers", state("State_WatchOthers", {}, [top_bar("menu_watch_others")]))


if __name__ == "__main__":
    write("CurrencyChip", currency_chip(), WIDGETS)
    state_main()
    state_games()
    state_customization()
    single_screen("State_Custom_GlassColor", "custom_glass_color", [("Colors", 0, False, None)])
    single_screen("State_Custom_LightColor", "custom_light_color", [("Colors", 0, False, None)])
    single_screen("State_Custom_ShadowColor", "custom_shadow_color", [("Colors", 0, False, None)])
    single_screen("State_Custom_BodyColor", "custom_body_color",
                  [("Solid", 1, True, "custom_tab_solid"), ("Metallic", 2, True, "custom_tab_metallic"),
                   ("Satin", 3, True, "custom_tab_satin")])
    cart_screen("State_Custom_Wheels", "custom_wheel", "custom_wheel", "custom_rim_color", 0)
    cart_screen("State_Custom_BodyVinyl", "custom_vinyl", "custom_vinyl", "custom_vinyl_color", 0)
    state_upgrades()
    state_watch_others()
    print("menu-layouts: wrote", OUT)
