#!/usr/bin/env python3
"""Writes the application's five vector animations (our own drawings) as Lottie JSON into resources/animations."""
import json
import os

EASE = {"i": {"x": [0.4], "y": [1]}, "o": {"x": [0.6], "y": [0]}}


def anim(values, frames):
    # Each keyframe carries its start and end value; the last one only marks the end time.
    vals = [v if isinstance(v, list) else [v] for v in values]
    keys = []
    for i in range(len(frames) - 1):
        k = {"t": frames[i], "s": vals[i], "e": vals[i + 1]}
        k.update(EASE)
        keys.append(k)
    keys.append({"t": frames[-1]})
    return {"a": 1, "k": keys}


def static(v):
    return {"a": 0, "k": v}


def transform():
    return {"ty": "tr", "p": static([0, 0]), "a": static([0, 0]), "s": static([100, 100]), "r": static(0), "o": static(100)}


def layer(name, shapes, ks, op):
    return {"ddd": 0, "ind": 1, "ty": 4, "nm": name, "sr": 1, "ks": ks, "ao": 0, "shapes": shapes,
            "ip": 0, "op": op, "st": 0, "bm": 0}


def ks(position=(50, 50), scale=None, opacity=None, rotation=None):
    return {"o": opacity or static(100), "r": rotation or static(0), "p": static([position[0], position[1], 0]),
            "a": static([0, 0, 0]), "s": scale or static([100, 100, 100])}


def path(points, closed=False):
    n = len(points)
    return {"ty": "sh", "ks": static({"i": [[0, 0]] * n, "o": [[0, 0]] * n, "v": points, "c": closed})}


def stroke(rgb, width):
    return {"ty": "st", "c": static(rgb + [1]), "o": static(100), "w": static(width), "lc": 2, "lj": 2}


def fill(rgb):
    return {"ty": "fl", "c": static(rgb + [1]), "o": static(100)}


def trim(frames):
    return {"ty": "tm", "s": static(0), "e": anim([0, 100], frames), "o": static(0), "m": 1}


def doc(name, layers, op):
    return {"v": "5.5.2", "fr": 30, "ip": 0, "op": op, "w": 100, "h": 100, "nm": name, "ddd": 0, "assets": [],
            "layers": layers}


GREEN, RED, BLUE, PINK = [0.2, 0.75, 0.4], [0.9, 0.25, 0.25], [0.2, 0.5, 1.0], [0.95, 0.35, 0.5]

files = {
    "checkSuccess": doc("checkSuccess", [layer("check", [{"ty": "gr", "it": [
        path([[-22, 0], [-6, 16], [24, -16]]), trim([0, 20]), stroke(GREEN, 8), transform()]}], ks(), 30)], 30),
    "crossError": doc("crossError", [layer("cross", [
        {"ty": "gr", "it": [path([[-18, -18], [18, 18]]), trim([0, 12]), stroke(RED, 8), transform()]},
        {"ty": "gr", "it": [path([[18, -18], [-18, 18]]), trim([8, 20]), stroke(RED, 8), transform()]}], ks(), 30)], 30),
    "rippleLoading": doc("rippleLoading", [layer("ripple", [{"ty": "gr", "it": [
        {"ty": "el", "p": static([0, 0]), "s": static([80, 80])}, stroke(BLUE, 4), transform()]}],
        ks(scale=anim([[10, 10, 100], [100, 100, 100]], [0, 45]), opacity=anim([100, 0], [0, 45])), 45)], 45),
    "radar": doc("radar", [layer("sweep", [{"ty": "gr", "it": [
        path([[0, 0], [0, -40]]), stroke(BLUE, 4), transform()]},
        {"ty": "gr", "it": [{"ty": "el", "p": static([0, 0]), "s": static([84, 84])}, stroke(BLUE, 2), transform()]}],
        ks(rotation=anim([0, 360], [0, 60])), 60)], 60),
    "heart": doc("heart", [layer("heart", [{"ty": "gr", "it": [
        path([[0, 18], [-22, -4], [-12, -18], [0, -8], [12, -18], [22, -4]], closed=True), fill(PINK), transform()]}],
        ks(scale=anim([[100, 100, 100], [118, 118, 100], [100, 100, 100]], [0, 12, 24])), 24)], 24),
}

out = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "animations")
for name, data in files.items():
    with open(os.path.join(out, name + ".json"), "w") as f:
        json.dump(data, f, separators=(",", ":"))
