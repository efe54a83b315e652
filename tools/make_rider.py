#!/usr/bin/env python3
"""Builds the rider of MotoStunt as content: his skeleton and meshes, his ragdoll, his clips and
the animator controller that blends them.

Standard library only, and the output is the same on every run, so the files can be committed and
rebuilt at will:

    python3 tools/make_rider.py --format build/motostunt   # writes into content/, in the content layout

The files are then put in the one content layout by `motostunt format` (the test suite fails on a
file that drifts from it), which --format runs on every file written.

Writes
    content/prefabs/rider/Rider.json        the animated rider (root "Rider"), for BikerAnim
    content/prefabs/rider/SimpleRider.json  the same skeleton with passive ragdoll bodies, for BikeAnimation2
    content/prefabs/rider/char_ragDoll.json the ragdoll: eleven bodies on joints, same bone paths
    content/anim/clips/*.json               poses and loops
    content/anim/rider.controller.json      "lean", "moveAlong", "reverseSpeed"; layers 0-3

Poses are designed here as targets: the torso is leaned by hand and the limbs are solved onto the
bike's grips and pegs (or the ground) by the same two-bone construction the game's IK uses, so the
clips already hold the hands near the grips and the feet on the pegs. The rider's object sits at
the front of the seat; every position below is in its space (x right, y up, z forward, metres),
for a bike whose root stands 0.62 m above the ground (content/prefabs/bikes/README.md).
"""
import argparse
import json
import math
import os
import subprocess

# --- quaternions (w, x, y, z), the engine's Euler convention: q = yaw(y) * pitch(x) * roll(z) ---------


def qmul(a, b):
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz,
            aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw)


def qinv(q):
    return (q[0], -q[1], -q[2], -q[3])


def qaxis(deg, axis):
    h = math.radians(deg) * 0.5
    n = norm(axis)
    s = math.sin(h)
    return (math.cos(h), n[0] * s, n[1] * s, n[2] * s)


def euler(x=0.0, y=0.0, z=0.0):
    return qmul(qaxis(y, (0, 1, 0)), qmul(qaxis(x, (1, 0, 0)), qaxis(z, (0, 0, 1))))


def to_euler(q):
    """Inverse of euler(): degrees (x, y, z) for q = yaw(y) * pitch(x) * roll(z)."""
    w, x, y, z = q
    m12 = 2 * (y * z - w * x)
    m02 = 2 * (x * z + w * y)
    m22 = 1 - 2 * (x * x + y * y)
    m10 = 2 * (x * y + w * z)
    m11 = 1 - 2 * (x * x + z * z)
    ex = math.degrees(math.asin(max(-1.0, min(1.0, -m12))))
    ey = math.degrees(math.atan2(m02, m22))
    ez = math.degrees(math.atan2(m10, m11))
    return (ex, ey, ez)


def rot(q, v):
    p = qmul(qmul(q, (0.0, v[0], v[1], v[2])), qinv(q))
    return (p[1], p[2], p[3])


def add(a, b):
    return tuple(x + y for x, y in zip(a, b))


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def mul(a, s):
    return tuple(x * s for x in a)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def norm(a):
    n = length(a)
    return tuple(x / n for x in a)


def from_to(a, b):
    a, b = norm(a), norm(b)
    d = dot(a, b)
    if d > 1 - 1e-9:
        return (1.0, 0.0, 0.0, 0.0)
    if d < -1 + 1e-9:
        return qaxis(180, (1, 0, 0))
    c = cross(a, b)
    q = (1 + d, c[0], c[1], c[2])
    n = math.sqrt(dot(q, q))
    return tuple(x / n for x in q)


# --- the skeleton ------------------------------------------------------------------------------
# Standing, every bone unrotated: arms and legs hang along -y. (path, local position)

SIDE_BONES = [
    ("root/Hips/Spine/Chest/{s}Shoulder", (-0.05, 0.20, 0.0)),
    ("root/Hips/Spine/Chest/{s}Shoulder/{s}Arm", (-0.14, 0.0, 0.0)),
    ("root/Hips/Spine/Chest/{s}Shoulder/{s}Arm/{s}Forearm", (0.0, -0.33, 0.0)),
    ("root/Hips/Spine/Chest/{s}Shoulder/{s}Arm/{s}Forearm/{s}Hand", (0.0, -0.32, 0.0)),
    ("root/Hips/{s}UpperLeg", (-0.10, -0.04, 0.0)),
    ("root/Hips/{s}UpperLeg/{s}Leg", (0.0, -0.48, 0.0)),
    ("root/Hips/{s}UpperLeg/{s}Leg/{s}Foot", (0.0, -0.48, 0.0)),
]
BONES = [
    ("root", (0.0, 0.0, 0.0)),
    ("root/Hips", (0.0, 0.0, 0.0)),
    ("root/Hips/Spine", (0.0, 0.10, 0.0)),
    ("root/Hips/Spine/Chest", (0.0, 0.20, 0.0)),
    ("root/Hips/Spine/Chest/Neck", (0.0, 0.24, 0.0)),
    ("root/Hips/Spine/Chest/Neck/Head", (0.0, 0.08, 0.0)),
]
for side, mirror in (("l", 1.0), ("r", -1.0)):
    for path, (x, y, z) in SIDE_BONES:
        BONES.append((path.format(s=side), (x * mirror, y, z)))
OFFSET = dict(BONES)
PARENT = {p: (p.rsplit("/", 1)[0] if "/" in p else None) for p, _ in BONES}

RAGDOLL_BONES = [
    "root/Hips", "root/Hips/Spine/Chest", "root/Hips/Spine/Chest/Neck/Head",
    "root/Hips/Spine/Chest/lShoulder/lArm", "root/Hips/Spine/Chest/lShoulder/lArm/lForearm",
    "root/Hips/Spine/Chest/rShoulder/rArm", "root/Hips/Spine/Chest/rShoulder/rArm/rForearm",
    "root/Hips/lUpperLeg", "root/Hips/lUpperLeg/lLeg", "root/Hips/rUpperLeg", "root/Hips/rUpperLeg/rLeg",
]

SUIT = [0.12, 0.25, 0.62, 1]
WHITE = [0.9, 0.9, 0.92, 1]
HELMET = [0.95, 0.8, 0.1, 1]
DARK = [0.08, 0.08, 0.1, 1]
# (bone, mesh name, shape fields, local position, rotation, colour)
MESHES = [
    ("root/Hips", "Pelvis", {"shape": "box", "size": [0.34, 0.18, 0.24]}, [0, 0.03, 0], None, SUIT),
    ("root/Hips/Spine", "Belly", {"shape": "capsule", "radius": 0.14, "height": 0.36, "segments": 12}, [0, 0.10, 0], None, SUIT),
    ("root/Hips/Spine/Chest", "Torso", {"shape": "box", "size": [0.40, 0.28, 0.25]}, [0, 0.12, 0], None, WHITE),
    ("root/Hips/Spine/Chest/Neck", "NeckMesh", {"shape": "capsule", "radius": 0.05, "height": 0.14, "segments": 8}, [0, 0.04, 0], None, DARK),
    ("root/Hips/Spine/Chest/Neck/Head", "Helmet", {"shape": "sphere", "radius": 0.155}, [0, 0.11, 0.01], None, HELMET),
    ("root/Hips/Spine/Chest/Neck/Head", "Visor", {"shape": "box", "size": [0.2, 0.08, 0.06]}, [0, 0.12, 0.14], [10, 0, 0], DARK),
]
for side, mirror in (("l", 1.0), ("r", -1.0)):
    arm = "root/Hips/Spine/Chest/{s}Shoulder/{s}Arm".format(s=side)
    leg = "root/Hips/{s}UpperLeg".format(s=side)
    MESHES += [
        (arm, "UpperArm", {"shape": "capsule", "radius": 0.058, "height": 0.38, "segments": 10}, [0, -0.16, 0], None, SUIT),
        (arm + "/" + side + "Forearm", "ForearmMesh", {"shape": "capsule", "radius": 0.05, "height": 0.34, "segments": 10}, [0, -0.15, 0], None, SUIT),
        (arm + "/" + side + "Forearm/" + side + "Hand", "Glove", {"shape": "box", "size": [0.08, 0.11, 0.07]}, [0, -0.03, 0], None, DARK),
        (leg, "Thigh", {"shape": "capsule", "radius": 0.085, "height": 0.58, "segments": 10}, [0, -0.24, 0], None, SUIT),
        (leg + "/" + side + "Leg", "Shin", {"shape": "capsule", "radius": 0.066, "height": 0.54, "segments": 10}, [0, -0.24, 0], None, SUIT),
        (leg + "/" + side + "Leg/" + side + "Foot", "Boot", {"shape": "box", "size": [0.1, 0.1, 0.27]}, [0, -0.03, 0.06], None, DARK),
    ]

# --- where the bike puts the rider ---------------------------------------------------------------
RIDER_ON_BIKE = (0.0, 0.44, -0.05)   # the rider's object in the bike root's space
GROUND_Y = -(0.44 + 0.62)            # the ground, in the rider's space
ANKLE_ABOVE_SOLE = 0.07


def bike_to_rider(p):
    return sub(p, RIDER_ON_BIKE)


GRIP = {"l": bike_to_rider((-0.3565, 0.645, 0.828)), "r": bike_to_rider((0.3565, 0.645, 0.828))}
PEG = {"l": bike_to_rider((-0.1955, -0.2175, -0.0115)), "r": bike_to_rider((0.1955, -0.2175, -0.0115))}


STEER_PIVOT = bike_to_rider((0.0, 0.645, 0.966))  # the fork's axis through the handlebar


def grip(side, steer=0.0):
    """The grip with the handlebar turned by `steer` degrees (positive: to the right)."""
    return add(STEER_PIVOT, rot(euler(0, steer, 0), sub(GRIP[side], STEER_PIVOT)))


def ankle_on(p):
    return add(p, (0.0, ANKLE_ABOVE_SOLE, -0.03))


# --- posing --------------------------------------------------------------------------------------

def world_pose(local):
    """World (rider space) rotation and position of every bone from local rotations and positions."""
    rw, pw = {}, {}
    for path, off in BONES:
        q = local["rot"].get(path, (1.0, 0.0, 0.0, 0.0))
        o = local["pos"].get(path, off)
        par = PARENT[path]
        if par is None:
            rw[path], pw[path] = q, o
        else:
            rw[path] = qmul(rw[par], q)
            pw[path] = add(pw[par], rot(rw[par], o))
    return rw, pw


REACH_REPORT = []


def solve_limb(local, upper, lower, end, target, pole):
    """Bends upper/lower so `end` reaches `target` (clamped to reach) with the middle joint toward `pole`."""
    rw, pw = world_pose(local)
    a = pw[upper]
    l1, l2 = length(OFFSET[lower]), length(OFFSET[end])
    to = sub(target, a)
    REACH_REPORT.append((end, length(to) / (l1 + l2)))
    d = max(min(length(to), (l1 + l2) * 0.999), abs(l1 - l2) + 1e-3)
    n = norm(to)
    along = (l1 * l1 - l2 * l2 + d * d) / (2 * d)
    h = math.sqrt(max(l1 * l1 - along * along, 0.0))
    side = sub(pole, mul(n, dot(pole, n)))
    side = norm(side) if length(side) > 1e-6 else (0.0, 0.0, 1.0)
    b = add(add(a, mul(n, along)), mul(side, h))
    c = add(a, mul(n, d))
    upper_world = from_to((0, -1, 0), sub(b, a))
    lower_world = from_to((0, -1, 0), sub(c, b))
    local["rot"][upper] = qmul(qinv(rw[PARENT[upper]]), upper_world)
    local["rot"][lower] = qmul(qinv(upper_world), lower_world)


def level_foot(local, foot, pitch=0.0):
    rw, _ = world_pose(local)
    local["rot"][foot] = qmul(qinv(rw[PARENT[foot]]), euler(pitch, 0, 0))


def riding_pose(torso=66.0, roll=0.0, yaw=0.0, steer=0.0, hips_roll=0.0, hips_pos=(0.0, 0.0, 0.0), head_yaw=0.0,
                knee_out=(0.35, 0.35), feet=None, arms=True):
    """A seated pose: torso leaned forward by `torso` degrees (all of it in the chest, so the eleven
    ragdoll bones carry the whole pose), rolled by `roll` into a turn, hands on the grips, feet on
    the pegs unless `feet` gives other ankle targets."""
    local = {"rot": {}, "pos": {}}
    # Half the lean tips the pelvis forward on the seat, half bends the back.
    local["rot"]["root/Hips"] = euler(torso * 0.5, 0, hips_roll)
    local["pos"]["root/Hips"] = hips_pos
    local["rot"]["root/Hips/Spine/Chest"] = euler(torso * 0.5, yaw, roll)
    # The head stays level with the road: undo most of the lean.
    local["rot"]["root/Hips/Spine/Chest/Neck/Head"] = euler(-torso * 0.85, head_yaw - yaw, -(roll + hips_roll) * 0.7)
    if arms:
        for s, out in (("l", -1.0), ("r", 1.0)):
            base = "root/Hips/Spine/Chest/{s}Shoulder/{s}Arm".format(s=s)
            solve_limb(local, base, base + "/" + s + "Forearm", base + "/" + s + "Forearm/" + s + "Hand",
                       grip(s, steer), (out * 1.0, -0.6, -0.2))
    feet = feet or {s: ankle_on(PEG[s]) for s in "lr"}
    for s, out in (("l", -1.0), ("r", 1.0)):
        base = "root/Hips/{s}UpperLeg".format(s=s)
        k = knee_out[0] if s == "l" else knee_out[1]
        solve_limb(local, base, base + "/" + s + "Leg", base + "/" + s + "Leg/" + s + "Foot", feet[s],
                   (out * k, 0.25, 1.0))
        level_foot(local, base + "/" + s + "Leg/" + s + "Foot")
    return local


def standing_pose(arms_up=(0.0, 0.0), sway=0.0, bounce=0.0):
    """The celebration rider on his own feet: arms raised by the given degrees, hips swaying."""
    local = {"rot": {}, "pos": {}}
    local["pos"]["root/Hips"] = (sway * 0.002, 0.96 + ANKLE_ABOVE_SOLE - bounce, 0.0)
    local["rot"]["root/Hips"] = euler(0, 0, sway)
    local["rot"]["root/Hips/Spine/Chest"] = euler(-5, 0, -sway * 1.5)
    for s, out, up in (("l", 1.0, arms_up[0]), ("r", -1.0, arms_up[1])):
        local["rot"]["root/Hips/Spine/Chest/{s}Shoulder/{s}Arm".format(s=s)] = euler(0, 0, -out * up)
        local["rot"]["root/Hips/Spine/Chest/{s}Shoulder/{s}Arm/{s}Forearm".format(s=s)] = euler(-30 if up > 90 else 0, 0, 0)
        local["rot"]["root/Hips/{s}UpperLeg".format(s=s)] = euler(-bounce * 60, 0, 0)
        local["rot"]["root/Hips/{s}UpperLeg/{s}Leg".format(s=s)] = euler(bounce * 120, 0, 0)
        local["rot"]["root/Hips/{s}UpperLeg/{s}Leg/{s}Foot".format(s=s)] = euler(-bounce * 60, 0, 0)
    return local


# --- clips ---------------------------------------------------------------------------------------

def r6(v):
    return round(v, 6)


def clip(keys, length, loop=True, bones=None, positions=("root/Hips",)):
    """keys: [(time, pose)]. Every bone a pose touches gets a track (or only `bones`)."""
    names = bones or sorted({b for _, p in keys for b in p["rot"]})
    tracks = []
    for b in names:
        track = {"bone": b, "rotations": []}
        for t, p in keys:
            q = p["rot"].get(b, (1.0, 0.0, 0.0, 0.0))
            track["rotations"].append({"time": t, "quat": [r6(q[1]), r6(q[2]), r6(q[3]), r6(q[0])]})
        if b in positions and any(b in p["pos"] for _, p in keys):
            track["positions"] = [{"time": t, "value": [r6(x) for x in p["pos"].get(b, OFFSET[b])]} for t, p in keys]
        tracks.append(track)
    return {"length": length, "loop": loop, "tracks": tracks}


def walking_back(phase):
    """Walking the bike backwards: seated a little lower, both feet on the ground, stepping."""
    feet = {}
    for s, out, off in (("l", -1.0, 0.0), ("r", 1.0, 0.5)):
        p = (phase + off) % 1.0
        z = 0.25 - 0.5 * p if p < 0.5 else -0.25 + 0.5 * (p - 0.5)   # planted, then carried back
        lift = 0.0 if p < 0.5 else 0.06 * math.sin((p - 0.5) * 2 * math.pi)
        feet[s] = (out * 0.34, GROUND_Y + ANKLE_ABOVE_SOLE + 0.12 + lift, z)
    return riding_pose(torso=62.0, hips_pos=(0.0, -0.10, 0.0), head_yaw=-25.0, knee_out=(0.6, 0.6), feet=feet)


REACH_BY_CLIP = {}


class _Clips(dict):
    """Notes how far each clip's limbs stretch (tools/make_rider.py --reach)."""
    def __setitem__(self, name, value):
        REACH_BY_CLIP[name] = list(REACH_REPORT)
        REACH_REPORT.clear()
        super().__setitem__(name, value)


def clips():
    REACH_REPORT.clear()
    out = _Clips()
    out["neutral"] = clip([(0.0, riding_pose())], 1.0)
    out["lean_left"] = clip([(0.0, riding_pose(torso=80.0, roll=10.0, yaw=-15.0, steer=-20.0, knee_out=(1.4, 0.2)))], 1.0)
    out["lean_right"] = clip([(0.0, riding_pose(torso=80.0, roll=-10.0, yaw=15.0, steer=20.0, knee_out=(0.2, 1.4)))], 1.0)
    out["weight_forward"] = clip([(0.0, riding_pose(torso=80.0, hips_pos=(0.0, -0.01, 0.08)))], 1.0)
    out["weight_back"] = clip([(0.0, riding_pose(torso=58.0, hips_pos=(0.0, 0.0, -0.03)))], 1.0)
    steps = 8
    out["reverse"] = clip([(i * 1.2 / steps, walking_back(i / steps)) for i in range(steps + 1)], 1.2)
    # Feet down at a standstill: left boot on the ground, right one stays on its peg; legs only.
    down = riding_pose(feet={"l": (-0.30, GROUND_Y + ANKLE_ABOVE_SOLE + 0.02, 0.06), "r": ankle_on(PEG["r"])}, knee_out=(0.3, 0.35))
    legs = [b for b, _ in BONES if "UpperLeg" in b]
    out["feet_down"] = clip([(0.0, down)], 1.0, bones=legs)
    # Breathing, added on top of whatever the other layers play.
    def breath(a):
        p = {"rot": {}, "pos": {}}
        p["rot"]["root/Hips/Spine/Chest"] = euler(1.5 * math.sin(a), 0, 0)
        p["rot"]["root/Hips/Spine/Chest/Neck/Head"] = euler(0, 3.0 * math.sin(a * 0.5), 0)
        return p
    out["idle"] = clip([(i * 3.0 / 8, breath(i * 2 * math.pi / 8)) for i in range(9)], 3.0)
    cheer = []
    for i in range(9):
        a = i * 2 * math.pi / 8
        cheer.append((i * 1.0 / 8, standing_pose(arms_up=(150 + 20 * math.sin(a), 150 - 20 * math.sin(a)),
                                                 sway=6 * math.sin(a), bounce=0.04 * (1 - math.cos(2 * a)) / 2)))
    out["celebrate"] = clip(cheer, 1.0)
    return out


def controller():
    c = "asset:anim/clips/{}.json".format
    arm = "root/Hips/Spine/Chest/{s}Shoulder/{s}Arm"
    leg = "root/Hips/{s}UpperLeg"

    def limb(base, mid, end, pole):
        return {"upper": base, "lower": base + "/" + mid, "end": base + "/" + mid + "/" + end, "pole": pole}
    return {
        "parameters": {"lean": 0, "moveAlong": 0, "reverseSpeed": 0},
        "layers": [
            {"name": "Base", "ikPass": True, "motion": {"blend2d": ["lean", "moveAlong"], "children": [
                {"clip": c("neutral"), "position": [0, 0]},
                {"clip": c("lean_left"), "position": [-1, 0]},
                {"clip": c("lean_right"), "position": [1, 0]},
                {"clip": c("weight_forward"), "position": [0, 1]},
                {"clip": c("weight_back"), "position": [0, -1]}]}},
            {"name": "Breathing", "blending": "additive", "weight": 1, "motion": {"clip": c("idle")}},
            {"name": "Reverse", "weight": 0, "motion": {"clip": c("reverse")}},
            {"name": "SlowSpeed", "weight": 0, "mask": [leg.format(s="l"), leg.format(s="r")],
             "motion": {"clip": c("feet_down")}},
        ],
        "avatar": {
            "leftHand": limb(arm.format(s="l"), "lForearm", "lHand", [-1, -0.6, -0.2]),
            "rightHand": limb(arm.format(s="r"), "rForearm", "rHand", [1, -0.6, -0.2]),
            "leftFoot": limb(leg.format(s="l"), "lLeg", "lFoot", [-0.35, 0.25, 1]),
            "rightFoot": limb(leg.format(s="r"), "rLeg", "rFoot", [0.35, 0.25, 1]),
            "head": "root/Hips/Spine/Chest/Neck/Head",
            "headForward": [0, 0, 1],
        },
    }


def celebration_controller():
    return {"parameters": {}, "layers": [{"name": "Base", "motion": {"clip": "asset:anim/clips/celebrate.json"}}]}


# --- templates -----------------------------------------------------------------------------------

def build_tree(root_name, decorate, pose=None):
    """The skeleton as nested objects, standing or in `pose`; decorate(path, obj) adds components."""
    nodes = {}
    root = {"name": root_name, "children": []}
    for path, off in BONES:
        obj = {"name": path.rsplit("/", 1)[-1], "position": [r6(x) for x in off], "children": []}
        if pose and path in pose["rot"]:
            obj["rotation"] = [round(a, 4) for a in to_euler(pose["rot"][path])]
        nodes[path] = obj
        par = PARENT[path]
        (nodes[par]["children"] if par else root["children"]).append(obj)
    for bone, name, shape, pos, rotation, colour in MESHES:
        m = {"name": name, "position": pos, "components": [
            {"type": "MeshFilter", "fields": shape}, {"type": "MeshRenderer", "fields": {"color": colour}}]}
        if rotation:
            m["rotation"] = rotation
        nodes[bone]["children"].append(m)
    for path, obj in nodes.items():
        decorate(path, obj)
    for obj in nodes.values():
        if not obj["children"]:
            del obj["children"]
    return root


# (mass kg, collider) per ragdoll bone; colliders sit along the bone toward its child.
BODY = {
    "root/Hips": (12.0, {"type": "BoxCollider", "fields": {"size": [0.32, 0.2, 0.22], "center": [0, 0.03, 0]}}),
    "root/Hips/Spine/Chest": (16.0, {"type": "BoxCollider", "fields": {"size": [0.38, 0.36, 0.24], "center": [0, 0.08, 0]}}),
    "root/Hips/Spine/Chest/Neck/Head": (5.0, {"type": "SphereCollider", "fields": {"radius": 0.15, "center": [0, 0.11, 0]}}),
}
for s in "lr":
    arm = "root/Hips/Spine/Chest/{s}Shoulder/{s}Arm".format(s=s)
    leg = "root/Hips/{s}UpperLeg".format(s=s)
    BODY[arm] = (2.5, {"type": "CapsuleCollider", "fields": {"radius": 0.055, "height": 0.36, "center": [0, -0.16, 0]}})
    BODY[arm + "/" + s + "Forearm"] = (2.0, {"type": "CapsuleCollider", "fields": {"radius": 0.05, "height": 0.4, "center": [0, -0.18, 0]}})
    BODY[leg] = (8.0, {"type": "CapsuleCollider", "fields": {"radius": 0.08, "height": 0.5, "center": [0, -0.24, 0]}})
    BODY[leg + "/" + s + "Leg"] = (5.0, {"type": "CapsuleCollider", "fields": {"radius": 0.065, "height": 0.56, "center": [0, -0.26, 0]}})


def body_parent(path):
    p = PARENT[path]
    while p and p not in BODY:
        p = PARENT[p]
    return p


def hinge_rest(pose, path):
    """(degrees) how far a knee or elbow is bent in `pose`, about the bone's x axis."""
    q = pose["rot"].get(path, (1.0, 0.0, 0.0, 0.0))
    return math.degrees(2 * math.atan2(q[1], q[0]))


def joint(path, root_name, pose):
    """Limits measured from the template's rest pose, the seated one: a fall starts near it."""
    parent = "/" + root_name + "/" + body_parent(path)
    name = path.rsplit("/", 1)[-1]
    # An elbow bends forward (negative about x) up to 145 degrees, a knee back (positive) up to 150.
    if name in ("lForearm", "rForearm"):
        bent = hinge_rest(pose, path)
        return {"type": "HingeJoint", "fields": {"connectedBody": parent, "axis": [1, 0, 0],
                                                 "minLimit": round(-145 - bent, 2), "maxLimit": round(-bent, 2)}}
    if name in ("lLeg", "rLeg"):
        bent = hinge_rest(pose, path)
        return {"type": "HingeJoint", "fields": {"connectedBody": parent, "axis": [1, 0, 0],
                                                 "minLimit": round(-bent, 2), "maxLimit": round(150 - bent, 2)}}
    if name == "Head":
        return {"type": "CharacterJoint", "fields": {"connectedBody": parent, "axis": [0, 1, 0], "swingAxis": [1, 0, 0],
                                                     "twistLimit": 50, "swing1Limit": 45, "swing2Limit": 35}}
    if name == "Chest":
        return {"type": "CharacterJoint", "fields": {"connectedBody": parent, "axis": [0, 1, 0], "swingAxis": [1, 0, 0],
                                                     "twistLimit": 25, "swing1Limit": 45, "swing2Limit": 30}}
    if name in ("lArm", "rArm"):
        return {"type": "CharacterJoint", "fields": {"connectedBody": parent, "axis": [0, -1, 0], "swingAxis": [1, 0, 0],
                                                     "twistLimit": 40, "swing1Limit": 75, "swing2Limit": 75}}
    # upper legs
    return {"type": "CharacterJoint", "fields": {"connectedBody": parent, "axis": [0, -1, 0], "swingAxis": [1, 0, 0],
                                                 "twistLimit": 30, "swing1Limit": 70, "swing2Limit": 40}}


def ragdoll_template():
    seated = riding_pose()

    def decorate(path, obj):
        if path not in BODY:
            return
        mass, collider = BODY[path]
        comps = [{"type": "RigidBody", "fields": {"mass": mass, "angularDrag": 3.0, "drag": 0.1,
                                                  "continuousCollision": True, "canSleep": True}}, collider]
        if path != "root/Hips":
            comps.append(joint(path, "char_ragDoll", seated))
        obj["components"] = comps
    return {"root": build_tree("char_ragDoll", decorate, seated)}


def rider_template():
    def decorate(path, obj):
        pass
    root = build_tree("Rider", decorate)
    root["components"] = [
        {"type": "Animator", "fields": {"controller": "asset:anim/rider.controller.json"}},
        {"type": "BikerAnim", "fields": {"ragDoll": "prefab:prefabs/rider/char_ragDoll.json"}},
    ]
    return {"root": root}


def simple_rider_template():
    """BikeAnimation2's rider: his own ragdoll bodies ride along, kinematic and without colliders."""
    def decorate(path, obj):
        if path in BODY:
            mass, collider = BODY[path]
            obj["components"] = [{"type": "RigidBody", "fields": {"mass": mass, "isKinematic": True}}, collider]
    root = build_tree("SimpleRider", decorate)
    root["components"] = [
        {"type": "Animator", "fields": {"controller": "asset:anim/rider.controller.json"}},
        {"type": "BikeAnimation2", "fields": {"player": "/SimpleRider", "ikActive": True}},
    ]
    return {"root": root}


def celebration_template():
    root = build_tree("CelebrationRider", lambda p, o: None)
    root["components"] = [{"type": "Animator", "fields": {"controller": "asset:anim/celebration.controller.json"}}]
    return {"root": root}


WRITTEN = []


def write(path, doc):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")
    WRITTEN.append(path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--content", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content"))
    ap.add_argument("--reach", action="store_true", help="print how far each solved limb stretches")
    ap.add_argument("--format", metavar="MOTOSTUNT", help="the motostunt program, to lay the files out")
    args = ap.parse_args()
    c = args.content
    made = clips()
    for name, doc in made.items():
        write(os.path.join(c, "anim", "clips", name + ".json"), doc)
    write(os.path.join(c, "anim", "rider.controller.json"), controller())
    write(os.path.join(c, "anim", "celebration.controller.json"), celebration_controller())
    write(os.path.join(c, "prefabs", "rider", "char_ragDoll.json"), ragdoll_template())
    write(os.path.join(c, "prefabs", "rider", "Rider.json"), rider_template())
    write(os.path.join(c, "prefabs", "rider", "SimpleRider.json"), simple_rider_template())
    write(os.path.join(c, "prefabs", "rider", "CelebrationRider.json"), celebration_template())
    if args.format:
        subprocess.run([args.format, "format", *WRITTEN], check=True, stdout=subprocess.DEVNULL)
    if args.reach:
        for name, limbs in REACH_BY_CLIP.items():
            worst = {}
            for end, r in limbs:
                worst[end.rsplit("/", 1)[-1]] = max(worst.get(end.rsplit("/", 1)[-1], 0), r)
            print(name, " ".join("{} {:.2f}".format(k, v) for k, v in sorted(worst.items())))


if __name__ == "__main__":
    main()
