#!/usr/bin/env python3
"""Writes the leagues and settings screens and their popups (assets/States) and the leaderboard row
widget (assets/Widgets) from the menu building blocks of generate.py, so they share its style.

Run: python3 tools/menu-layouts/league_settings.py [ASSETS]   (rewrites the files; the build only reads them)
"""
import json
import os

from generate import (ASSETS, PANEL, EDGE, PATH, button, image, label, layer, node, rect, round_button, shades,
                      state, text, top_bar, unlock_button, write)

DIM = [0.01, 0.02, 0.06, 0.62]
POPUP_PANEL = [0.06, 0.08, 0.15, 0.97]
ROW_H = 44


def write_widget(name, root):
    with open(os.path.join(ASSETS, "Widgets", name + ".json"), "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


def board_row(name, prefix, color=[1, 1, 1, 0.06], medal=None, active=True):
    # Right to left: rank on the right, the nickname beside it, the score on the left.
    comps = [{"type": "RectTransform", "anchor": "top-stretch", "sizeDelta": [0, ROW_H]},
             {"type": "LayoutElement", "preferredHeight": ROW_H}, image(color, 12, raycast=False),
             {"type": "Leagues.UiLeaderboardItem", "rankLabel": f"{prefix}Rank", "nicknameLabel": f"{prefix}Nickname",
              "scoreLabel": f"{prefix}Score"}]
    kids = [label("Rank", "right", (-8, 0), (70, ROW_H), value="-", size=22, color=medal or "#ffd166", fmt="{0}"),
            label("Nickname", "stretch", (-20, 0), (-240, 0), value="", size=22, align="MiddleRight", fmt="{0}"),
            label("Score", "left", (12, 0), (120, ROW_H), value="-", size=22, color="#8fd3ff", align="MiddleLeft", fmt="{0}")]
    return node(name, comps, kids, active)


def state_leagues():
    info_kids = []
    for i, (cap, field, value) in enumerate((("leagues_time_left", "Time", "00:00:00"), ("leagues_score", "Score", "0"),
                                             ("leagues_rank", "Rank", "0"))):
        y = -24 - i * 86
        info_kids.append(node(field, rect("top-stretch", (0, y), (-32, 76)) + [image([1, 1, 1, 0.06], 16, raycast=False)], [
            label("Caption", "right", (-16, 0), (190, 76), key=cap, size=22, color="#c9d3e6", align="MiddleRight"),
            label("Value", "left", (16, 0), (150, 76), value=value, size=30, color="#ffd166", fmt="{0}")]))
    # A centred row, so the rewards button stays in the middle while there is nothing to claim.
    info_kids += [
        node("Buttons", rect("bottom", (0, 132), (320, 72)) +
             [{"type": "HorizontalLayoutGroup", "spacing": 18, "childAlignment": "MiddleCenter"}], [
            button("RewardsButton", "center", (0, 0), (150, 72), "#4a5a80", "#2f3b58", key="leagues_rewards", radius=18),
            button("ClaimButton", "center", (0, 0), (150, 72), "#f5b301", "#c47f00", key="leagues_claim", radius=18)]),
        button("PlayButton", "bottom", (0, 24), (320, 92), "#3ecf5a", "#1f9a3a", "▶", "leagues_play", radius=24,
               icon_size=34, label_size=22)]
    info = node("Info", rect("right", (-32, -30), (400, 560), {"anchor": "top", "anchoredPosition": [0, -180],
                                                               "sizeDelta": [660, 470]}) +
                [image(PANEL, 26, outline=EDGE)], info_kids)
    # The board slides in when its rows have arrived; its placement per orientation sits on a parent the
    # slide does not move, since the slide returns the panel to where it rested when it was made.
    at = "Content/BoardArea/Board/"
    legends = [board_row(f"Legend{i}", f"{at}Legends/Legend{i}/", [1, 0.82, 0.4, 0.12], medal)
               for i, medal in enumerate(("#ffd166", "#d8e2f0", "#e0a070"))]
    board = node("Board", [{"type": "RectTransform", "anchor": "stretch"},
                  image(PANEL, 26, outline=EDGE),
                  {"type": "UiShowHide", "startConfigId": 5, "hideConfigId": 7, "autoShow": 0},
                  {"type": "Leagues.UiLeaderboard", "legends": [f"{at}Legends/Legend{i}" for i in range(3)],
                   "template": f"{at}List/Rows/Template", "rowWidget": "Widgets/LeaderboardRow"}], [
        label("LegendsCaption", "top-stretch", (0, -10), (-32, 34), key="leagues_weekly_name", size=22, align="MiddleRight",
              color="#ffd166"),
        node("Legends", rect("top-stretch", (0, -48), (-32, 3 * ROW_H + 12)) +
             [{"type": "VerticalLayoutGroup", "spacing": 6, "childControlWidth": True, "childForceExpandWidth": True}],
             legends),
        node("List", rect("stretch", (0, -100), (-32, -224)) +
             [image([0, 0, 0, 0.18], 14), {"type": "RectMask"},
              {"type": "ScrollRect", "content": f"{at}List/Rows", "viewport": f"{at}List",
               "horizontal": False, "vertical": True}], [
            node("Rows", rect("top-stretch", (0, 0), (0, 0)) +
                 [{"type": "VerticalLayoutGroup", "spacing": 4, "padding": {"left": 6, "right": 6, "top": 6, "bottom": 6},
                   "childControlWidth": True, "childForceExpandWidth": True},
                  {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}],
                 [board_row("Template", f"{at}List/Rows/Template/", active=False)])])])
    board = node("BoardArea", rect("left", (32, -30), (760, 560), {"anchor": "bottom", "anchoredPosition": [0, 20],
                                                                   "sizeDelta": [660, 560]}), [board])
    content = layer("Content", [node("Back", [{"type": "RectTransform", "anchor": "stretch"}, image(DIM, raycast=False)]),
                                info, board], start=2, hide=7)
    fields = {"timeLabel": "Content/Info/Time/Value", "scoreLabel": "Content/Info/Score/Value",
              "rankLabel": "Content/Info/Rank/Value", "displayRewardsButton": "Content/Info/Buttons/RewardsButton",
              "rewardButton": "Content/Info/Buttons/ClaimButton", "playButton": "Content/Info/PlayButton",
              "totalLeaderboard": "Content/BoardArea/Board"}
    # No shades: the content's own dim back covers the garage, and shades drawn after it would dull its buttons.
    write("State_Leagues", state("State_Leagues", fields, [content, top_bar("leagues_title")]))
    row = board_row("LeaderboardRow", "")
    write_widget("LeaderboardRow", row)


def popup(name, fields, panel_kids, size=(620, 440), portrait_size=(660, 520)):
    # Nearly opaque: the screen behind must not show through the popup's texts.
    panel = node("Panel", rect("center", (0, 0), size, {"sizeDelta": list(portrait_size)}) +
                 [image(POPUP_PANEL, 28, outline=EDGE), {"type": "UiShowHide", "startConfigId": 2, "hideConfigId": 7, "autoShow": 0}],
                 panel_kids)
    dim = node("Dim", [{"type": "RectTransform", "anchor": "stretch"}, image(DIM),
                       {"type": "UiShowHide", "startConfigId": 1, "hideConfigId": 7, "autoShow": 0}])
    return {"name": name, "layer": "UI", "components": [{"type": "RectTransform", "anchor": "stretch"}, dict({"type": name}, **fields)],
            "children": [dim, panel]}


def popup_league_rewards():
    kids = [label("Title", "top-stretch", (0, -14), (-40, 44), key="leagues_rewards", size=30, color="#ffd166"),
            node("Ranks", rect("right", (-24, 10), (240, 250)) + text("", 22, align="UpperRight", fmt="{0}")),
            node("Rewards", rect("left", (24, 10), (330, 250)) + text("", 22, color="#8fd3ff", align="UpperLeft", fmt="{0}")),
            button("CloseButton", "bottom", (0, 22), (220, 70), "#4a5a80", "#2f3b58", key="menu_ok", radius=18)]
    write("Popup_LeagueRewards", popup("Popup_LeagueRewards", {"ranksLabel": "Panel/Ranks", "rewardsLabel": "Panel/Rewards",
                                                                "closeButton": "Panel/CloseButton"}, kids))



def toggle(name, key, pos, prefix, size=(300, 78), group=None, portrait=None):
    path = f"{prefix}{name}"
    t = {"type": "Toggle", "graphic": f"{path}/Box/Check", "colors": {"pressed": [0.82, 0.82, 0.82, 1]}}
    if group:
        t["group"] = group
    return node(name, rect("top", pos, size, portrait) + [image("#2b3650", 20, "#1d2538", {"width": 2, "color": [1, 1, 1, 0.15]}),
                                                           t, {"type": "UiButtonSound"}], [
        label("Caption", "stretch", (-30, 0), (-110, 0), key=key, size=24, align="MiddleRight"),
        node("Box", rect("left", (18, 0), (48, 48)) + [image([0, 0, 0, 0.35], 14, outline={"width": 2, "color": [1, 1, 1, 0.6]}, raycast=False)], [
            node("Check", rect("stretch", (0, 0), (-10, -10)) + [image("#3ecf5a", 10, raycast=False)])])])


def with_level(t):
    # A switch with a level: a button at its left end steps the volume, showing it ("80%"); the caption
    # keeps the room right of it.
    t["children"].append(node("Level", rect("left", (76, 0), (92, 50)) + [
        image("#4a5a80", 14, "#2f3b58", {"width": 2, "color": [1, 1, 1, 0.18]}), {"type": "Button", "colors": {"pressed": [0.82, 0.82, 0.82, 1]}},
        {"type": "UiButtonSound"}], [label("Text", "stretch", (0, 0), (0, 0), value="100%", size=22)]))
    caption = t["children"][0]
    caption["components"][0].update({"anchoredPosition": [50, 0], "sizeDelta": [-160, 0]})
    return t


def input_field(name, pos, size, prefix, hint_key, portrait=None):
    path = f"{prefix}{name}"
    return node(name, rect("top", pos, size, portrait) + [
        image([0.02, 0.03, 0.08, 0.85], 16, outline={"width": 2, "color": [1, 1, 1, 0.25]}),
        {"type": "InputField", "textComponent": f"{path}/Text", "placeholder": f"{path}/Placeholder", "characterLimit": 24},
        {"type": "UIPersianInputField"}], [
        node("Text", rect("stretch", (0, 0), (-28, 0)) + [{"type": "Text", "text": "", "fontSize": 26, "color": "#ffffff",
             "alignment": "MiddleRight", "font": "DejaVuSans-Bold", "raycastTarget": False}]),
        node("Placeholder", rect("stretch", (0, 0), (-28, 0)) + text("", 22, color="#7f8aa3", align="MiddleRight", key=hint_key))])


def tab(name, children, extra=()):
    return node(name, [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                       {"type": "UiShowHide", "startConfigId": 2, "hideConfigId": 7, "autoShow": 0}] + list(extra), children)


def in_portrait(n, pos, size=None):
    # A second placement for screens taller than wide: the tabs' two columns become one.
    placement = {"anchoredPosition": list(pos)}
    if size:
        placement["sizeDelta"] = list(size)
    n["components"].insert(1, {"type": "OrientationLayout", "portrait": placement})
    return n


def column(nodes, top=-40, gap=12):
    # Stacks `nodes` (name -> height) down the portrait card from `top`, each centred.
    y, at = top, {}
    for name, h in nodes:
        at[name] = (0, y)
        y -= h + gap
    return at


def narrow_caption(t, size=22):
    # A toggle too narrow for a centred caption: the caption fills the room right of the box.
    caption = t["children"][0]
    caption["components"][0].update({"anchoredPosition": [31, 0], "sizeDelta": [-78, 0]})
    caption["components"][1]["fontSize"] = size
    return t


def state_settings():
    tabs = []
    names = [("ProfileTabButton", "settings_profile"), ("CommonTabButton", "settings_common"),
             ("QualityTabButton", "settings_quality"), ("ControlTabButton", "settings_controls")]
    for i, (n, key) in enumerate(names):
        x = 285 - i * 190  # right to left: the first tab is the rightmost
        tabs.append(button(n, "top", (x, -100), (180, 60), "#4a5a80", "#2f3b58", key=key, radius=16, label_size=22,
                           portrait={"anchoredPosition": [255 - i * 170, -190], "sizeDelta": [160, 60]}))
    tab_bar = layer("Tabs", tabs, start=3, hide=7)
    P = "Window/Profile/"
    PATH[0] = P
    pp = column([("NicknameCaption", 40), ("Nickname", 50), ("NicknameButton", 86), ("UserpassCaption", 40),
                 ("Userpass", 110), ("LoginButton", 70), ("SaveButton", 80)], top=-36, gap=22)
    profile = tab("Profile", [
        node("Card", rect("top", (0, -10), (760, 420), {"sizeDelta": [660, 760]}) + [image(PANEL, 26, outline=EDGE)]),
        in_portrait(label("NicknameCaption", "top", (170, -40), (360, 40), key="settings_nickname", size=22, color="#c9d3e6",
                          align="MiddleRight"), pp["NicknameCaption"], (560, 40)),
        in_portrait(label("Nickname", "top", (170, -86), (360, 50), value="", size=32, color="#ffd166", align="MiddleRight",
                          fmt="{0}"), pp["Nickname"], (560, 50)),
        in_portrait(unlock_button("NicknameButton", "top", (170, -170), (300, 86), key="settings_change_name"), pp["NicknameButton"]),
        in_portrait(label("UserpassCaption", "top", (-190, -40), (320, 40), key="settings_userpass", size=22, color="#c9d3e6",
                          align="MiddleRight"), pp["UserpassCaption"], (560, 40)),
        in_portrait(node("Userpass", rect("top", (-190, -120), (320, 110)) + text("", 26)[:1]), pp["Userpass"]),
        in_portrait(button("LoginButton", "top", (-190, -250), (300, 70), "#4a5a80", "#2f3b58", key="settings_login", radius=18,
                           label_size=22), pp["LoginButton"]),
        in_portrait(button("SaveButton", "top", (0, -350), (320, 80), "#ffffff", None, "⬆", "settings_save", radius=22, icon_size=28,
                           label_size=22), pp["SaveButton"]),
    ], extra=[{"type": "SettingsProfileTab", "nicknameLabel": P + "Nickname", "userpassLabel": P + "Userpass",
               "nicknameButton": P + "NicknameButton", "loginButton": P + "LoginButton", "saveButton": P + "SaveButton",
               "saveButtonImage": P + "SaveButton"}])
    # The save button is tinted by its state; its captions stay dark enough on every tint.
    for ch in profile["children"]:
        if ch["name"] == "SaveButton":
            for lab in ch["children"]:
                lab["components"][1]["color"] = "#1b2333"
                lab["components"][1].pop("shadow", None)
    PATH[0] = ""
    C = "Window/Common/"
    cp = column([("Music", 78), ("Sound", 78), ("Vibration", 78), ("SupportButton", 78), ("TelegramButton", 78), ("Code", 64)],
                top=-40, gap=22)
    wide = (420, 78)
    common = tab("Common", [
        node("Card", rect("top", (0, -10), (760, 420), {"sizeDelta": [660, 760]}) + [image(PANEL, 26, outline=EDGE)]),
        with_level(toggle("Music", "settings_music", (200, -40), C,
                          portrait={"anchoredPosition": list(cp["Music"]), "sizeDelta": list(wide)})),
        with_level(toggle("Sound", "settings_sound", (200, -130), C,
                          portrait={"anchoredPosition": list(cp["Sound"]), "sizeDelta": list(wide)})),
        toggle("Vibration", "settings_vibration", (200, -220), C,
               portrait={"anchoredPosition": list(cp["Vibration"]), "sizeDelta": list(wide)}),
        button("SupportButton", "top", (-190, -40), (300, 78), "#4a5a80", "#2f3b58", "✉", "settings_support", radius=18,
               icon_size=26, label_size=20, portrait={"anchoredPosition": list(cp["SupportButton"]), "sizeDelta": list(wide)}),
        button("TelegramButton", "top", (-190, -130), (300, 78), "#2f8fd6", "#1d5f99", "✈", "settings_telegram", radius=18,
               icon_size=26, label_size=20, portrait={"anchoredPosition": list(cp["TelegramButton"]), "sizeDelta": list(wide)}),
        input_field("Code", (0, -330), (420, 64), C, "settings_code_hint", portrait={"anchoredPosition": list(cp["Code"])}),
    ])
    Q = "Window/Quality/"
    quality = tab("Quality", [
        node("Card", rect("top", (0, -10), (760, 420), {"sizeDelta": [660, 760]}) + [image(PANEL, 26, outline=EDGE)]),
        in_portrait(label("Caption", "top", (0, -40), (700, 40), key="settings_quality_caption", size=22, color="#c9d3e6"),
                    (0, -40), (600, 40)),
        narrow_caption(toggle("Medium", "settings_quality_medium", (240, -120), Q, (220, 90), group="Window/Quality",
                              portrait={"anchoredPosition": [0, -110], "sizeDelta": [420, 84]})),
        narrow_caption(toggle("High", "settings_quality_high", (0, -120), Q, (220, 90), group="Window/Quality",
                              portrait={"anchoredPosition": [0, -214], "sizeDelta": [420, 84]})),
        narrow_caption(toggle("Ultra", "settings_quality_ultra", (-240, -120), Q, (220, 90), group="Window/Quality",
                              portrait={"anchoredPosition": [0, -318], "sizeDelta": [420, 84]})),
        in_portrait(label("Note", "top", (0, -260), (700, 90), key="settings_quality_note", size=19, color="#9aa6bf"),
                    (0, -440), (580, 150)),
    ], extra=[{"type": "ToggleGroup"}])
    # The note wraps inside the card in either orientation.
    next(c for c in quality["children"][-1]["components"] if c["type"] == "Text")["horizontalOverflow"] = "Wrap"
    controls = controls_tab("Window/Controls/")
    window = node("Window", rect("stretch", (0, -90), (0, -180), {"anchoredPosition": [0, -130], "sizeDelta": [0, -260]}),
                  [profile, common, quality, controls])
    fields = {"window": "Window", "profileButton": "Tabs/ProfileTabButton", "commonTabButton": "Tabs/CommonTabButton",
              "qualityTabButton": "Tabs/QualityTabButton", "controlTabButton": "Tabs/ControlTabButton",
              "supportButton": C + "SupportButton", "telegramButton": C + "TelegramButton",
              "musicToggle": C + "Music", "soundToggle": C + "Sound", "vibraToggle": C + "Vibration",
              "musicLevel": C + "Music/Level", "soundLevel": C + "Sound/Level",
              "qualityMedium": Q + "Medium", "qualityHigh": Q + "High", "qualityUltra": Q + "Ultra", "codeInput": C + "Code"}
    write("State_Settings", state("State_Settings", fields, shades() + [top_bar("settings_title"), tab_bar, window]))


def controls_tab(K):
    # Landscape: two columns over a row of steering choices. Portrait: one column, each row full width.
    steering = [narrow_caption(in_portrait(toggle(name, f"settings_control_{name.lower()}", (x, -250), K, (200, 78),
                                                  group=K[:-1]), (x, -356)), 19)
                for name, x in (("Buttons", 210), ("Wheel", 0), ("Tilt", -210))]
    return tab("Controls", [
        node("Card", rect("top", (0, -10), (760, 470), {"sizeDelta": [660, 760]}) + [image(PANEL, 26, outline=EDGE)]),
        in_portrait(toggle("AutoAccelerate", "settings_auto_accelerate", (170, -40), K, (360, 78)), (0, -36), (600, 78)),
        in_portrait(toggle("LeftHanded", "settings_left_handed", (170, -130), K, (360, 78)), (0, -126), (600, 78)),
        in_portrait(label("SizeCaption", "top", (-210, -40), (280, 40), key="settings_control_size", size=22, color="#c9d3e6"),
                    (150, -232)),
        in_portrait(round_button("Larger", "top", (-110, -110), "+", size=72), (-80, -226)),
        in_portrait(node("Size", rect("top", (-210, -110), (120, 72)) + text("100", 30, color="#ffd166", fmt="{0}%")), (-180, -226)),
        in_portrait(round_button("Smaller", "top", (-310, -110), "−", size=72), (-280, -226)),
        in_portrait(label("SteeringCaption", "top", (0, -214), (640, 36), key="settings_steering", size=22, color="#c9d3e6"),
                    (0, -318)),
        *steering,
        in_portrait(label("TiltNote", "top", (0, -338), (700, 30), key="settings_tilt_no_sensor", size=18, color="#ffb37a"),
                    (0, -446), (620, 30)),
        in_portrait(button("LayoutButton", "top", (170, -380), (320, 86), "#3e8fd6", "#245f99", "✥", "settings_control_layout",
                           radius=18, icon_size=24, label_size=20), (0, -500), (600, 86)),
        in_portrait(button("ResetButton", "top", (-190, -380), (320, 86), "#4a5a80", "#2f3b58", "↺", "settings_control_reset",
                           radius=18, icon_size=24, label_size=20), (0, -600), (600, 86)),
    ], extra=[{"type": "ToggleGroup"},
              {"type": "SettingsControlsTab", "autoAccelerateToggle": K + "AutoAccelerate", "leftHandedToggle": K + "LeftHanded",
               "buttonsToggle": K + "Buttons", "wheelToggle": K + "Wheel", "tiltToggle": K + "Tilt",
               "smallerButton": K + "Smaller", "largerButton": K + "Larger", "resetButton": K + "ResetButton",
               "layoutButton": K + "LayoutButton", "sizeLabel": K + "Size", "tiltNote": K + "TiltNote"}])


def popup_input_name():
    kids = [label("Title", "top-stretch", (0, -16), (-40, 44), key="profile_enter_name", size=30, color="#ffd166"),
            input_field("Input", (0, -100), (520, 72), "Panel/", "profile_name_hint"),
            button("OkButton", "bottom", (120, 28), (220, 76), "#3ecf5a", "#1f9a3a", key="menu_ok", radius=18),
            button("CancelButton", "bottom", (-120, 28), (220, 76), "#4a5a80", "#2f3b58", key="menu_cancel", radius=18)]
    write("Popup_InputName", popup("Popup_InputName", {"inputField": "Panel/Input", "okButton": "Panel/OkButton",
                                                        "cancelButton": "Panel/CancelButton"}, kids, (620, 300), (640, 320)))


def popup_login_account():
    kids = [label("Title", "top-stretch", (0, -16), (-40, 44), key="settings_login", size=30, color="#ffd166"),
            input_field("Username", (0, -90), (520, 68), "Panel/", "profile_username"),
            input_field("Password", (0, -176), (520, 68), "Panel/", "profile_password"),
            button("OkButton", "bottom", (120, 28), (220, 76), "#3ecf5a", "#1f9a3a", key="profile_login", radius=18),
            button("CancelButton", "bottom", (-120, 28), (220, 76), "#4a5a80", "#2f3b58", key="menu_cancel", radius=18)]
    write("Popup_LoginAccount", popup("Popup_LoginAccount", {"inputUsername": "Panel/Username", "inputPassword": "Panel/Password",
                                                              "okButton": "Panel/OkButton", "cancelButton": "Panel/CancelButton"},
                                      kids, (620, 380), (640, 400)))

if __name__ == "__main__":
    state_leagues()
    popup_league_rewards()
    state_settings()
    popup_input_name()
    popup_login_account()
    print("league/settings layouts: wrote", ASSETS)
