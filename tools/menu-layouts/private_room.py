#!/usr/bin/env python3
"""Writes the private rooms' popup (assets/States/Popup_PrivateRoom.json) and the private room's card on
the radio panel (assets/UI/PrivateRoomCard.json) from the menu building blocks, so they share their style.

Run: python3 tools/menu-layouts/private_room.py [ASSETS]   (rewrites the files; the build only reads them)

The popup's buttons are at least 76 units tall like every popup's; the code is shown in Latin letters
and digits (what a friend types), grouped 3 + 3, everything else in Persian.
"""
import json
import os

from generate import ASSETS, FONT, SHADOW, button, image, label, node, rect, round_button, text, write
from league_settings import EDGE, popup

CARD = [0.06, 0.08, 0.15, 0.94]
GOLD = "#ffd166"


def code_input(name, pos, size, path, portrait=None):
    # Centred and without Persian shaping: a code reads left to right whatever the keyboard typed.
    return node(name, rect("top", pos, size, portrait) + [
        image([0.02, 0.03, 0.08, 0.85], 16, outline={"width": 2, "color": [1, 1, 1, 0.3]}),
        {"type": "InputField", "textComponent": f"{path}/Text", "placeholder": f"{path}/Placeholder", "characterLimit": 12}], [
        node("Text", rect("stretch", (0, 0), (-28, 0)) + [{"type": "Text", "text": "", "fontSize": 34, "color": "#ffffff",
             "alignment": "MiddleCenter", "font": FONT, "raycastTarget": False}]),
        node("Placeholder", rect("stretch", (0, 0), (-28, 0)) + text("", 22, color="#7f8aa3", key="private_code_hint"))])


def wrapped(comps):
    # A refusal can take two lines: it wraps inside its box instead of running past the panel.
    comps[0]["horizontalOverflow"] = "Wrap"
    return comps


def step_button(name, pos, glyph, portrait=None):
    return button(name, "top", pos, (84, 76), "#4a5a80", "#2f3b58", icon=glyph, icon_size=40, radius=18,
                  portrait=portrait)


def popup_private_room():
    p = "Panel/"
    kids = [
        label("Title", "top-stretch", (0, -18), (-160, 44), key="private_title", size=32, color=GOLD),
        round_button("CloseButton", "top-left", (18, -14), "✕", size=64),
        label("BotsCaption", "top", (0, -84), (600, 36), key="private_bots", size=24, color="#c9d3ea"),
        step_button("LessButton", (-160, -130), "−"),
        node("Bots", rect("top", (0, -130), (200, 76)) + [image([0, 0, 0, 0.3], 16, raycast=False)] +
             text("", 30, key=None, fmt="{0}")),
        step_button("MoreButton", (160, -130), "+"),
        button("CreateButton", "top", (0, -226), (440, 80), "#3ecf5a", "#1f9a3a", key="private_create", radius=20,
               label_size=26),
        node("Divider", rect("top", (0, -328), (560, 2)) + [image([1, 1, 1, 0.14], raycast=False)]),
        label("JoinCaption", "top", (0, -344), (600, 36), key="private_join_caption", size=24, color="#c9d3ea"),
        code_input("CodeInput", (0, -390), (440, 80), p + "CodeInput"),
        button("JoinButton", "top", (0, -486), (440, 80), "#3f8cff", "#2a5fc0", key="private_join", radius=20,
               label_size=26),
        node("Message", rect("bottom", (0, 12), (620, 64)) + wrapped(text("", 22, color="#ff9a8a", fmt=""))),
    ]
    fields = {"codeInput": p + "CodeInput", "joinButton": p + "JoinButton", "createButton": p + "CreateButton",
              "lessButton": p + "LessButton", "moreButton": p + "MoreButton", "closeButton": p + "CloseButton",
              "botsLabel": p + "Bots", "messageLabel": p + "Message"}
    write("Popup_PrivateRoom", popup("Popup_PrivateRoom", fields, kids, (680, 660), (660, 680)))


def private_room_card():
    # Placed on the radio panel (380 wide) under its chat buttons, where the panel has room in both
    # orientations, so the chat box keeps its place and the code rides in and out with the panel.
    c = "Card/"
    copy_at, leave_at, btn = (86, 10), (-86, 10), (164, 64)
    card = node("Card", rect("bottom", (0, 14), (356, 180)) + [image(CARD, 20, outline={"width": 2, "color": [1, 0.82, 0.4, 0.5]})], [
        label("Caption", "top-stretch", (0, -8), (-24, 30), key="private_code_label", size=20, color="#c9d3ea"),
        node("Code", rect("top", (0, -38), (330, 60)) + [{"type": "Text", "text": "", "fontSize": 50, "color": GOLD,
             "alignment": "MiddleCenter", "font": FONT, "horizontalOverflow": "Overflow", "shadow": SHADOW,
             "raycastTarget": False}]),
        button("CopyButton", "bottom", copy_at, btn, "#3f8cff", "#2a5fc0", key="private_copy", radius=16, label_size=22),
        button("LeaveButton", "bottom", leave_at, btn, "#4a5a80", "#2f3b58", key="private_leave", radius=16,
               label_size=20),
        # Over the copy button for a moment after a copy: it says the code is on the clipboard.
        node("Copied", rect("bottom", copy_at, btn) + [image("#2f9e55", 16, raycast=False)] +
             text("", 20, key="private_copied"), active=False),
    ])
    root = {"name": "PrivateRoomCard", "layer": "UI",
            "components": [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                           {"type": "UiPrivateRoomCard", "card": "Card", "copiedNote": c + "Copied",
                            "codeLabel": c + "Code", "copyButton": c + "CopyButton", "leaveButton": c + "LeaveButton"}],
            "children": [dict(card, active=False)]}
    with open(os.path.join(ASSETS, "UI", "PrivateRoomCard.json"), "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    popup_private_room()
    private_room_card()
    print("private room layouts: wrote", ASSETS)
