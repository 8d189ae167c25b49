#!/usr/bin/env python3
"""Writes the challenges screen (assets/States/State_Challenges.json) from the menu building blocks of
generate.py: rows for the remote challenge list, each with its title and goal, a progress bar that fills
from the right, the reward and a claim button.

Run: python3 tools/menu-layouts/challenges.py [ASSETS]   (rewrites the file; the build only reads it)
"""
from generate import PANEL, EDGE, button, image, label, layer, node, rect, state, top_bar, write

ROWS = 6  # Challenges.MaxChallenges
# Landscape: rows of 88 in a panel below the top bar; portrait: taller rows, the bar and the claim
# button on a line of their own under the texts.
ROW_H, ROW_GAP, P_ROW_H, P_ROW_GAP = 86, 8, 170, 10


def row(i):
    at = f"Content/List/Row{i}/"
    y, py = -12 - i * (ROW_H + ROW_GAP), -12 - i * (P_ROW_H + P_ROW_GAP)
    kids = [
        # Right to left: the texts on the right, the bar in the middle, the reward and the claim on the left.
        node("Title", rect("top-right", (-22, -8), (500, 36), {"anchoredPosition": [-22, -10], "sizeDelta": [600, 38]}) +
             _text(26, "#ffd166", "MiddleRight")),
        node("Goal", rect("top-right", (-22, -46), (500, 32), {"anchoredPosition": [-22, -50], "sizeDelta": [600, 32]}) +
             _text(19, "#c9d3e6", "MiddleRight")),
        node("Track", rect("top-right", (-500, -26), (210, 14), {"anchoredPosition": [-22, -100], "sizeDelta": [220, 14]}) +
             [image([1, 1, 1, 0.12], 7, raycast=False)],
             [node("Fill", [{"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
                            image("#3ecf5a", 7, "#19b9a5", raycast=False)])]),
        node("Progress", rect("top-right", (-500, -44), (210, 30), {"anchoredPosition": [-22, -120], "sizeDelta": [220, 30]}) +
             _text(19, "#8fd3ff", "MiddleCenter")),
        node("Reward", rect("left", (230, 0), (226, 60), {"anchor": "bottom-left", "anchoredPosition": [230, 12],
                                                         "sizeDelta": [190, 72]}) +
             _text(19, "#ffe08a", "MiddleCenter")),
        button("ClaimButton", "left", (18, 0), (200, 72), "#f5b301", "#c47f00", key="challenges_claim", radius=18,
               label_size=22, portrait={"anchor": "bottom-left", "anchoredPosition": [18, 12]}),
        node("Claimed", rect("left", (18, 0), (200, 72), {"anchor": "bottom-left", "anchoredPosition": [18, 12]}) +
             [image([0.24, 0.81, 0.35, 0.18], 18, outline={"width": 2, "color": [0.24, 0.81, 0.35, 0.7]}, raycast=False)],
             [label("Text", "stretch", (0, 0), (0, 0), key="challenges_claimed", size=22, color="#7ff09a")],
             active=False),
    ]
    comp = {"type": "UiChallengeRow", "titleLabel": at + "Title", "goalLabel": at + "Goal",
            "progressLabel": at + "Progress", "rewardLabel": at + "Reward", "fill": at + "Track/Fill",
            "claimButton": at + "ClaimButton", "claimedMark": at + "Claimed"}
    return node(f"Row{i}", rect("top-stretch", (0, y), (-24, ROW_H), {"anchoredPosition": [0, py], "sizeDelta": [-24, P_ROW_H]}) +
                [image([1, 1, 1, 0.06], 16, raycast=False), comp], kids, active=False)


def _text(size, color, align):
    return [{"type": "Text", "text": "", "fontSize": size, "color": color, "alignment": align, "font": "DejaVuSans-Bold",
             "horizontalOverflow": "Overflow", "shadow": {"offset": [0, -2], "color": [0, 0, 0, 0.35]}, "raycastTarget": False}]


def state_challenges():
    height = ROWS * (ROW_H + ROW_GAP) + 16
    p_height = ROWS * (P_ROW_H + P_ROW_GAP) + 16
    rows = [row(i) for i in range(ROWS)]
    status = node("Status", rect("center", (0, 0), (900, 60)) + _text(26, "#c9d3e6", "MiddleCenter"))
    panel = node("List", rect("top", (0, -100), (1200, height), {"anchoredPosition": [0, -168], "sizeDelta": [700, p_height]}) +
                 [image(PANEL, 26, outline=EDGE)], rows + [status])
    content = layer("Content", [panel], start=2, hide=7)
    fields = {"rows": [f"Content/List/Row{i}" for i in range(ROWS)], "statusLabel": "Content/List/Status"}
    write("State_Challenges", state("State_Challenges", fields, [content, top_bar("menu_challenges")]))


if __name__ == "__main__":
    state_challenges()
    print("challenges layout: wrote State_Challenges")
