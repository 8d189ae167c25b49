#!/usr/bin/env python3
"""Writes the garage scene template (assets/Scenes/Garage.json): the room's meshes from
Game/Garage/Garage.glb with the engine materials each part is drawn with, the stand and the other
players' parking places, the lights, the rendering camera with its named viewpoints, and the touch surface for orbiting.

Run: python3 tools/menu-layouts/garage_scene.py [ASSETS]
World axes are the game's (left-handed, +Z towards the camera side of the room); the backdrop is at -Z.
"""
import json
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
GLB = "Game/Garage/Garage.glb"


def lit(color, gloss=0.3):
    return {"shader": "Standard", "colors": {"_Color": color}, "floats": {"_Glossiness": gloss}}


def glow(color):
    return {"shader": "Unlit", "colors": {"_Color": color}}


def mesh(name, materials):
    return {"name": name, "components": [{"type": "MeshRenderer", "mesh": f"{GLB}#{name}", "materials": materials,
                                          "castShadows": False}]}


room = {"name": "Room", "children": [
    mesh("Floor", [lit([0.62, 0.66, 0.74, 1], 0.85)]),
    mesh("Stand", [lit([0.30, 0.32, 0.38, 1], 0.7), lit([0.42, 0.44, 0.50, 1], 0.9), glow([0.35, 0.9, 1.0, 1])]),
    mesh("Room", [lit([0.42, 0.45, 0.52, 1], 0.15), lit([0.26, 0.28, 0.34, 1], 0.5), lit([0.16, 0.17, 0.2, 1], 0.05)]),
    mesh("Glow", [glow([0.88, 0.94, 1.0, 1]), glow([1.0, 0.76, 0.45, 1]), glow([1.0, 0.6, 0.15, 1])]),
    mesh("Props", [lit([0.95, 0.75, 0.15, 1], 0.3), lit([0.08, 0.08, 0.09, 1], 0.1), lit([0.78, 0.14, 0.11, 1], 0.6),
                   lit([0.7, 0.72, 0.76, 1], 0.9)]),
    # What the cars' paint, glass and rims mirror: the room pictured once from the stand's car, without
    # the cars themselves.
    {"name": "Reflections", "position": [0, 1.0, 0], "components": [
        {"type": "ReflectionProbe", "size": 128, "near": 0.1, "far": 120.0, "ignoreLayers": ["Vehicles", "Ghost"]}]},
]}


lights = {"name": "Lights", "children": [
    {"name": "Sun", "rotation": [62, 25, 0],
     "components": [{"type": "Light", "color": [0.92, 0.95, 1.0], "intensity": 0.85}]},
]}
for name, pos, color, intensity, rng in (("StandLight", [0, 5.5, 0.5], [1.0, 0.95, 0.88], 1.3, 11),
                                         ("RimLight", [0, 2.2, -5.5], [0.45, 0.8, 1.0], 1.2, 9),
                                         ("BayRight", [8.5, 5.5, -3.5], [1.0, 0.78, 0.5], 1.0, 9),
                                         ("BayLeft", [-8.5, 5.5, -3.5], [1.0, 0.78, 0.5], 1.0, 9)):
    lights["children"].append({"name": name, "position": pos, "components": [
        {"type": "Light", "light": "Point", "color": color, "intensity": intensity, "range": rng}]})

TARGET = [0, 0.9, 0]


def view(name, pos, look, fov, rng=(0.12, 0.06, 0.12), spd=(0.31, 0.43, 0.27), blend=4.0):
    return {"name": name, "position": pos, "components": [
        {"type": "GarageCamera", "fieldOfView": fov, "lookAt": look, "positionRange": list(rng),
         "positionSpeed": list(spd), "blendSpeed": blend}]}


main_pos = [-5.0, 1.8, 6.3]
cameras = {"name": "Cameras", "children": [
    {"name": "Camera", "position": main_pos, "components": [
        {"type": "Camera", "main": True, "fieldOfView": 40, "near": 0.2, "far": 80, "background": [0.03, 0.035, 0.05, 1]},
        {"type": "AudioListener"}], "rotation": [8, 141.5, 0]},
    view("MainMenu", main_pos, TARGET, 40),
    view("BodyColor", [4.9, 1.9, 3.4], [0, 0.55, 0], 38),
    view("BodyVinyl", [6.3, 1.25, -0.2], [0, 0.55, -0.1], 36, rng=(0.05, 0.04, 0.2)),
    view("GlassColor", [-2.4, 2.5, 3.9], [0, 0.95, -0.2], 34),
    view("Wheels", [-3.2, 0.75, 3.3], [-0.85, 0.35, 1.25], 32, rng=(0.05, 0.03, 0.05)),
    {"name": "Orbit", "position": main_pos, "components": [
        {"type": "GarageCameraOrbit", "fieldOfView": 40, "clampRadius": [5, 11], "clampTheta": [0.2, 1.57], "speed": 8,
         "blendSpeed": 8}]},
    {"name": "TouchCanvas", "layer": "UI", "components": [
        {"type": "Canvas", "renderMode": "ScreenSpaceOverlay", "referenceResolution": [1280, 720],
         "matchWidthOrHeight": 0.5, "sortingOrder": -10}], "children": [
        {"name": "Surface", "layer": "UI", "components": [
            {"type": "RectTransform", "anchor": "stretch", "sizeDelta": [0, 0]},
            {"type": "Image", "color": [0, 0, 0, 0]}, {"type": "UiGarageCamera", "CanSelectOthers": True}]}]},
]}

# The other players' places: a full room of 16 is the local car on the stand and 15 others, each on a
# place of its own (one spare). A row behind the stand (clear of the cabinets and the curved wall), the
# two marked bays, and four a side facing the stand (between the pillars); listed in the order they
# fill, the ones the main menu's camera sees first. Cars are up to 5.8 m long and 2.5 m wide.
places = [(f"Row{i + 1}", [x, 0, -9.0], 0) for i, x in enumerate((1.45, -1.45, 4.35, -4.35))]
places += [("BayRight", [8.5, 0, -3.3], 0), ("BayLeft", [-8.5, 0, -3.3], 0)]
places += [("Row5", [7.25, 0, -9.25], 0), ("Row6", [-7.25, 0, -9.25], 0)]
for i, z in enumerate((1.0, 4.3, 7.9, 11.4)):
    places += [(f"Right{i + 1}", [12.0, 0, z], -90), (f"Left{i + 1}", [-12.0, 0, z], 90)]

garage = {"name": "Garage", "components": [
    {"type": "Garage", "carParent": "Stand/Car", "otherCarParents": [f"Places/{name}" for name, _, _ in places],
     "camerasParent": "Cameras", "additionalLights": "Lights", "ambientColor": [0.3, 0.32, 0.38],
     "fogColor": [0.03, 0.035, 0.05], "fogDensity": 0.012}],
    "children": [room,
                 # The car rests on the stand and the parked cars on the floor: both need a surface.
                 {"name": "Stand", "children": [
                     {"name": "Car", "position": [0, 0.25, 0]},
                     {"name": "Top", "position": [0, 0.11, 0], "layer": "Road",
                      "components": [{"type": "BoxCollider", "size": [6.2, 0.22, 6.2]}]}]},
                 {"name": "FloorSurface", "position": [0, -0.5, 0], "layer": "Road",
                  "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
                 {"name": "Places", "children": [{"name": name, "position": pos, "rotation": [0, yaw, 0]}
                                                 for name, pos, yaw in places]},
                 lights, cameras]}

with open(os.path.join(ASSETS, "Scenes", "Garage.json"), "w", encoding="utf-8") as f:
    json.dump(garage, f, indent=1)
    f.write("\n")
print("garage_scene: wrote assets/Scenes/Garage.json")
