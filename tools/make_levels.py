#!/usr/bin/env python3
"""Writes the level templates and their level records from the compact course descriptions.

    tools/make_levels.py            write content/prefabs/levels/levelN.json for every description
                                    in tools/levels/ and its record in the GamePlay scene's controller
    tools/make_levels.py --check    write nothing; exit 1 naming every file that differs
    tools/make_levels.py --par build/motostunt
                                    ride every tests/scenarios/levelN_ride.json, take its time as the
                                    level's par (the description's, or the record's for the levels
                                    written by hand), set the ride's own bound to it, and write

A description (tools/levels/levelN.json) lists a course along +z from the spawn point: its look,
its clock and reward, and its pieces in riding order. The ground and the walled track are laid
from `length` and the pits; everything else is placed where its piece says. The generated files
are what ships and what the tests load: edit the description, run this, commit both.

Pieces (each an object of the `course` list, by its "piece" key):
  gate     {"at": z, "instruction": "...", "wakes": ["Name", ...]}
                                                 an objective's gate; the last one is the finish.
                                                 The named objects are switched off and on again
                                                 when the gate becomes the objective to reach
  ramp     {"at": z, "kind": "boost"|"spin"|"flip"|"slowmo", "overrides": {...}}
                                                 a stunt ramp of that kind
  pit      {"from": z0, "to": z1}                 a gap: no ground or track, a fall volume below
  jump     {"at": z, "gap": metres}               a kicker at z, a pit of `gap` and a landing slope
  barriers {"at": z, "mirror": false}             three staggered barriers (a straight line passes them)
  slalom   {"at": z, "rows": n, "every": metres, "gap": metres, "first": "left"|"right", "color": "#rrggbb"}
                                                 n rows of barriers `every` metres apart, each closing
                                                 the track from one wall and leaving `gap` open at the
                                                 other, the closed side alternating from `first`:
                                                 every row reaches past the middle, so only a rider
                                                 who steers from side to side gets through
  car      {"x": x, "from": z0, "to": z1}         a road beside the course with a car on it
  scenery  {"shape": "box", "size": [x, y, z], "color": "#rrggbb", "x": [-20, 20], "from": z0,
            "to": z1, "every": metres}           decoration without colliders, in pairs beside the course
  prop     {"template": "rotating_obstacle", "at": z, "x": x, "name": "...", "active": true,
            "rotation": [x, y, z], "overrides": {...}}   a prop of prefabs/level_objects/
  object   {"object": {...}}                      any object written as in content
"""
import argparse
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import content_json  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DESCRIPTIONS = os.path.join(ROOT, "tools", "levels")
LEVELS = os.path.join(ROOT, "content", "prefabs", "levels")
GAMEPLAY = os.path.join(ROOT, "content", "scenes", "GamePlay.json")

RAMPS = {
    "boost": "stunt_ramp_boost.json",
    "spin": "stunt_ramp_spin.json",
    "flip": "stunt_ramp_flip.json",
    "slowmo": "stunt_ramp_slowmo.json",
}
# The courses give a long run-up, so the bike leaves the slow-motion ramp faster and flies higher and
# farther than the template's side camera frames (it showed sky, the bike in a corner): stand it
# farther out and aim it at the middle of such a flight.
RAMP_OVERRIDES = {"slowmo": {"SideCamera": {"position": [17, 4.5, 24], "rotation": [-14, -90, 0]}}}
WALL = 0.6  # (m) thickness of the track's walls
JUMP_LANDING_HALF = 4.5  # (m) half the landing slope's length in pieces/jump.json
JUMP_KICKER_END = 6.5  # (m) from the jump's root to the top of its kicker
SCENERY_SHAPES = ("box", "cylinder", "sphere", "wedge")
# The HUD's instruction bar holds about this many characters on one line; a second line runs
# under the checkpoint notice.
INSTRUCTION_CHARACTERS = 58
GATE_HEIGHT = 20  # (m) of a gate's trigger
# A fall puts the bike back just past the last gate, standing: from there it needs this much track to
# be fast enough for the next jump (full throttle reaches about 60 km/h in 40-60 m).
RUN_UP = 60  # (m)
GROUND_DEPTH = 3  # (m) of the ground slabs
RESET_AHEAD = 4  # (m) from a gate to its put-back place (ResetPlace of the gate templates)
# A slalom's open lane: room for the bike and a rider's wobble, yet under half the track so a
# straight line meets a barrier in one of two rows.
SLALOM_MIN_GAP = 3.5  # (m)
# Rows closer than this leave too little track to swing across the lane at a speed worth riding.
SLALOM_MIN_EVERY = 16  # (m)
# A bike put back at a gate stands still; it needs this much track to pick its side before a row.
SLALOM_LEAD = 10  # (m)
SLALOM_THICKNESS = 1  # (m) along the track: a bike at top speed moves less than this in a physics step


class DescriptionError(Exception):
    pass


def num(x):
    """Numbers as the content files keep them: whole numbers as integers, others to the millimetre."""
    if isinstance(x, bool) or not isinstance(x, (int, float)):
        raise DescriptionError(f"not a number: {x!r}")
    r = round(float(x), 3)
    return int(r) if r == int(r) else r


def vec(*xs):
    return [num(x) for x in xs]


def prefab(path, name, position, overrides=None, **keys):
    o = {"prefab": f"prefab:prefabs/{path}", "name": name, "position": vec(*position)}
    o.update(keys)
    if overrides:
        o["overrides"] = overrides
    return o


class Course:
    def __init__(self, desc, source):
        self.desc = desc
        self.source = source
        self.look = desc.get("look", {})
        self.length = desc["length"]
        self.width = desc.get("width", 12)
        self.children = []
        self.names = set()
        self.pits = []
        self.gates = []
        self.slalom_rows = []  # z of every slalom row

    def fail(self, what):
        raise DescriptionError(f"{self.source}: {what}")

    def unique(self, base):
        name, n = base, 1
        while name in self.names:
            n += 1
            name = f"{base}{n}"
        return name

    def add(self, obj):
        if obj["name"] in self.names:
            self.fail(f"two objects are named {obj['name']}")
        self.names.add(obj["name"])
        self.children.append(obj)

    # The pits come first: the ground and the track are laid around them.
    def collect_pits(self):
        for p in self.desc["course"]:
            if p.get("piece") == "pit":
                self.pits.append((p["from"], p["to"]))
            elif p.get("piece") == "jump":
                start = p["at"] + JUMP_KICKER_END
                self.pits.append((start, start + p["gap"]))
        self.pits.sort()
        last = None
        for a, b in self.pits:
            if b <= a:
                self.fail(f"the pit from {a} to {b} has no length")
            if last is not None and a < last:
                self.fail(f"the pit from {a} overlaps the one before it")
            if a <= 2 or b >= self.length:
                self.fail(f"the pit from {a} to {b} is outside the course (0 .. {self.length})")
            last = b

    def solid_stretches(self, start, end):
        """The parts of [start, end] not over a pit."""
        out, at = [], start
        for a, b in self.pits:
            if a > at:
                out.append((at, min(a, end)))
            at = max(at, b)
        if at < end:
            out.append((at, end))
        return [(a, b) for a, b in out if b - a > 0.01]

    def lay_ground_and_track(self):
        look = self.look
        ground_width = look.get("groundWidth", 90)
        behind = 20  # (m) of ground behind the spawn point
        for i, (a, b) in enumerate(self.solid_stretches(-behind, self.length + 30)):
            # 3 m thick: a bike that falls against a pit's edge is pushed back out of the side of the
            # slab, not down through a thin one (the watchdog counted that as going through).
            self.add(prefab("pieces/ground.json", f"Ground{i + 1}", (0, -GROUND_DEPTH / 2, (a + b) / 2), {
                "#MeshFilter": {"size": vec(ground_width, GROUND_DEPTH, b - a)},
                "#MeshRenderer": {"color": look.get("ground", "#5f8f4a")}}))
        half = self.width / 2 + WALL / 2
        for i, (a, b) in enumerate(self.solid_stretches(-5, self.length)):
            length = b - a
            self.add(prefab("pieces/track.json", f"Track{i + 1}", (0, 0, (a + b) / 2), {
                "Lane#MeshFilter": {"size": vec(self.width, 0.02, length)},
                "Lane#MeshRenderer": {"color": look.get("track", "#9a8b74")},
                "WallLeft": {"position": vec(-half, 0.5, 0)},
                "WallLeft#MeshFilter": {"size": vec(WALL, 1, length)},
                "WallLeft#MeshRenderer": {"color": look.get("wall", "#c83c32")},
                "WallRight": {"position": vec(half, 0.5, 0)},
                "WallRight#MeshFilter": {"size": vec(WALL, 1, length)},
                "WallRight#MeshRenderer": {"color": look.get("wall", "#c83c32")}}))
        self.add({"name": "StartWall", "tag": "barrier", "position": vec(0, 0.5, -5 - WALL / 2),
                  "components": [
                      {"type": "MeshFilter", "fields": {"shape": "box", "size": vec(self.width + 2 * WALL, 1, WALL)}},
                      {"type": "MeshRenderer", "fields": {"color": look.get("wall", "#c83c32")}},
                      {"type": "BoxCollider"}]})
        self.add({"name": "EndWall", "tag": "barrier", "position": vec(0, 0.5, self.length + WALL / 2),
                  "components": [
                      {"type": "MeshFilter", "fields": {"shape": "box", "size": vec(self.width + 2 * WALL, 1, WALL)}},
                      {"type": "MeshRenderer", "fields": {"color": look.get("wall", "#c83c32")}},
                      {"type": "BoxCollider"}]})
        # One floor under the whole course rather than one per pit: a bike that falls into a pit lands
        # on it and may ride on under the ground while it waits to be put back, and must not drop off
        # its end into the void (the watchdog would count that as an uncaught fall).
        floor_look = {"color": look.get("pit", "#2c2620")}
        if "pitGlow" in look:
            floor_look["emissive"] = look["pitGlow"]
        if self.pits:
            self.add(prefab("pieces/ground.json", "PitFloor", (0, -6.25, (self.length - behind + 30) / 2), {
                "#MeshFilter": {"size": vec(ground_width, 0.5, self.length + behind + 30)},
                "#MeshRenderer": floor_look}))
        for i, (a, b) in enumerate(self.pits):
            self.add(prefab("pieces/pit.json", f"Pit{i + 1}", (0, 0, (a + b) / 2), {
                "Fall#BoxCollider": {"size": vec(ground_width, 2, b - a)}}))

    def piece(self, p):
        kind = p.get("piece")
        if kind == "gate":
            self.gates.append(p)
            return  # named once the chain is known
        if kind == "ramp":
            if p.get("kind") not in RAMPS:
                self.fail(f"unknown ramp kind {p.get('kind')!r} (one of {', '.join(RAMPS)})")
            base = {"boost": "BoostRamp", "spin": "SpinRamp", "flip": "FlipRamp", "slowmo": "SlowMoRamp"}[p["kind"]]
            overrides = dict(RAMP_OVERRIDES.get(p["kind"], {}))
            overrides.update(p.get("overrides", {}))
            self.add(prefab("level_objects/" + RAMPS[p["kind"]], self.unique(base), (p.get("x", 0), 0, p["at"]),
                            overrides or None))
        elif kind == "jump":
            landing = JUMP_KICKER_END + p["gap"] + JUMP_LANDING_HALF
            self.add(prefab("pieces/jump.json", self.unique("Jump"), (0, 0, p["at"]), {
                "Landing": {"position": vec(0, 0.535, landing)},
                "LandingFront": {"position": vec(0, 0.78, landing - JUMP_LANDING_HALF + 0.3)}}))
        elif kind == "barriers":
            keys = {"scale": [-1, 1, 1]} if p.get("mirror") else {}
            self.add(prefab("pieces/barrier_row.json", self.unique("Barriers"), (0, 0, p["at"]), **keys))
        elif kind == "slalom":
            self.slalom(p)
        elif kind == "car":
            length = p["to"] - p["from"]
            self.add(prefab("pieces/car_lane.json", self.unique("CarLane"), (p["x"], 0, p["from"]), {
                "Road": {"position": vec(0, 0.01, length / 2)},
                "Road#MeshFilter": {"size": vec(5, 0.02, length)},
                "CarDestroyer": {"position": vec(0, 0, length - 5)}}))
        elif kind == "prop":
            template = p.get("template", "")
            path = os.path.join(ROOT, "content", "prefabs", "level_objects", template + ".json")
            if not template or "/" in template or not os.path.exists(path):
                self.fail(f"no prop template {template!r} in prefabs/level_objects")
            name = p.get("name") or self.unique("".join(w.title() for w in template.split("_")))
            keys = {}
            if "rotation" in p:
                keys["rotation"] = vec(*p["rotation"])
            if p.get("active") is False:
                keys["active"] = False
            self.add(prefab(f"level_objects/{template}.json", name, (p.get("x", 0), p.get("y", 0), p["at"]),
                            p.get("overrides"), **keys))
        elif kind == "scenery":
            self.scenery(p)
        elif kind == "object":
            obj = p.get("object")
            if not isinstance(obj, dict) or "name" not in obj:
                self.fail("an object piece needs an object with a name")
            self.add(obj)
        elif kind == "pit":
            pass  # laid with the ground
        else:
            self.fail(f"unknown piece {kind!r}")

    def slalom(self, p):
        at, rows, every = p["at"], p.get("rows", 2), p.get("every", 24)
        gap, first = p.get("gap", 5), p.get("first", "left")
        if first not in ("left", "right"):
            self.fail(f"the slalom at {at}: first is {first!r}, not left or right")
        if rows < 2:
            self.fail(f"the slalom at {at} has {rows} row(s): a straight line passes fewer than two")
        if not SLALOM_MIN_GAP <= gap < self.width / 2:
            self.fail(f"the slalom at {at}: a gap of {gap:g} m is not from {SLALOM_MIN_GAP:g} m to under half "
                      f"the track ({self.width / 2:g} m)")
        if every < SLALOM_MIN_EVERY:
            self.fail(f"the slalom at {at}: rows {every:g} m apart leave no room to swing across "
                      f"(at least {SLALOM_MIN_EVERY} m)")
        closed = self.width - gap
        name = self.unique("Slalom")
        children = []
        for i in range(rows):
            z = at + i * every
            if z <= 0 or z >= self.length:
                self.fail(f"the slalom's row at {z:g} is outside the course (0 .. {self.length})")
            if any(a - 1 <= z <= b + 1 for a, b in self.pits):
                self.fail(f"the slalom's row at {z:g} stands at a pit")
            left = (i % 2 == 0) == (first == "left")
            x = (closed - self.width) / 2 if left else (self.width - closed) / 2
            children.append(prefab("level_objects/barrier.json", f"Row{i + 1}", (x, 0.5, i * every), {
                "#MeshFilter": {"size": vec(closed, 1, SLALOM_THICKNESS)},
                "#MeshRenderer": {"color": p.get("color", "#f2c230")}}))
            self.slalom_rows.append(z)
        self.add({"name": name, "position": vec(0, 0, at), "children": children})

    def scenery(self, p):
        shape = p.get("shape", "box")
        if shape not in SCENERY_SHAPES:
            self.fail(f"unknown scenery shape {shape!r}")
        size = p.get("size", [4, 6, 4])
        fields = {"shape": shape}
        if shape in ("box", "wedge"):
            fields["size"] = vec(*size)
            lift = size[1] / 2
        elif shape == "cylinder":
            fields.update({"radius": num(size[0] / 2), "height": num(size[1])})
            lift = size[1] / 2
        else:
            fields["radius"] = num(size[0] / 2)
            lift = size[0] / 2
        base = p.get("name", "Scenery")
        z, i = p["from"], 0
        while z <= p["to"]:
            for side, x in enumerate(p.get("x", [-20, 20])):
                # A small, repeatable stagger so rows do not read as a fence.
                dz = ((i * 7 + side * 3) % 5 - 2) * p.get("every", 30) * 0.15
                self.add({"name": self.unique(base), "position": vec(x, lift + p.get("y", 0), z + dz), "components": [
                    {"type": "MeshFilter", "fields": fields},
                    {"type": "MeshRenderer", "fields": {"color": p.get("color", "#8a7a66")}}]})
            z += p.get("every", 30)
            i += 1

    def check_run_ups(self):
        """Every jump, and every ramp or plain gap before a pit, starts RUN_UP after the put-back place."""
        ramps = sorted(p["at"] for p in self.desc["course"] if p.get("piece") == "ramp")
        takeoffs = [("the jump", p["at"]) for p in self.desc["course"] if p.get("piece") == "jump"]
        for p in self.desc["course"]:
            if p.get("piece") != "pit":
                continue
            before = [r for r in ramps if p["from"] - 15 <= r < p["from"]]
            takeoffs.append(("the ramp", before[-1]) if before else ("the gap", p["from"]))
        for what, at in takeoffs:
            start = max([0] + [g["at"] + RESET_AHEAD for g in self.gates if g["at"] + RESET_AHEAD <= at])
            if at - start < RUN_UP:
                self.fail(f"{what} at {at} is {at - start:g} m from the put-back place at {start:g}: "
                          f"a bike put back there cannot gather speed for it (at least {RUN_UP} m)")
            # A rider leaves a slalom slowly, and may have stopped against its last row.
            row = max([z for z in self.slalom_rows if z < at], default=None)
            if row is not None and at - row < RUN_UP:
                self.fail(f"{what} at {at} is {at - row:g} m after the slalom's row at {row:g}: "
                          f"a bike that slowed there cannot gather speed for it (at least {RUN_UP} m)")
        for place in [0] + [g["at"] + RESET_AHEAD for g in self.gates]:
            near = [z for z in self.slalom_rows if place - 1 <= z < place + SLALOM_LEAD]
            if near:
                self.fail(f"the slalom's row at {near[0]:g} is {near[0] - place:g} m from the put-back place at "
                          f"{place:g}: a bike put back there has no room to pick its side (at least {SLALOM_LEAD} m)")

    def place_gates(self):
        if not self.gates:
            self.fail("a level needs at least one gate")
        at = -1e9
        for i, g in enumerate(self.gates):
            if g["at"] <= at:
                self.fail(f"gate {i + 1} at {g['at']} is not beyond the one before it")
            at = g["at"]
            if any(a <= at <= b for a, b in self.pits):
                self.fail(f"gate {i + 1} at {at} stands over a pit")
            if not g.get("instruction"):
                self.fail(f"gate {i + 1} has no instruction")
            if len(g["instruction"]) > INSTRUCTION_CHARACTERS:
                self.fail(f"gate {i + 1}'s instruction is longer than the bar's {INSTRUCTION_CHARACTERS} characters")
            last = i + 1 == len(self.gates)
            path = "level_objects/finish_gate.json" if last else "level_objects/checkpoint_gate.json"
            # The trigger spans the track wall to wall and 20 m up: a bike still flying from a ramp,
            # or squeezing past a post, has passed the gate as far as the rider can see.
            gate = prefab(path, f"Finish{i + 1}", (0, 0, g["at"]), {
                "#BoxCollider": {"size": vec(self.width, GATE_HEIGHT, 1), "center": vec(0, GATE_HEIGHT / 2, 0)}})
            wakes = g.get("wakes", [])
            for name in wakes:
                if name not in self.names:
                    self.fail(f"gate {i + 1} wakes {name!r}, which the level does not have")
            if wakes:
                # The controller switches a gate on when it becomes the objective (and never before:
                # set-up switches the gates off while the level is still inactive).
                root = f"/Level{self.desc['level']}/"
                calls = []
                for name in wakes:
                    calls += [{"object": root + name, "operation": "SetActive", "argument": False},
                              {"object": root + name, "operation": "SetActive", "argument": True}]
                gate["components"] = [{"type": "EnableDisableHelpers", "fields": {"onEnable": calls, "onDisable": []}}]
            self.add(gate)

    def build(self):
        self.add({"name": "SpawnPoint", "position": [0, 0.5, 0], "rotation": [0, 0, 0]})
        self.add(look_object(self.look))
        self.collect_pits()
        self.lay_ground_and_track()
        for p in self.desc["course"]:
            self.piece(p)
        self.place_gates()
        self.check_run_ups()
        # Under everything, 200 m beyond the course on every side: a bike ridden off the ground anywhere
        # (backwards past the start too) is put back.
        fall = prefab("level_objects/fall_volume.json", "FallVolume", (0, -8, self.length / 2),
                      {"#BoxCollider": {"size": vec(400, 2, self.length + 400)}})
        self.add(fall)
        n = self.desc["level"]
        return {"root": {"name": f"Level{n}", "_comment": f"Written by tools/make_levels.py from tools/levels/level{n}.json: edit that and run it.",
                         "children": self.children}}

    def record(self):
        n = self.desc["level"]
        clock = self.desc.get("clock")
        minutes = seconds = 0
        if clock is not None:
            try:
                m, s = clock.split(":")
                minutes, seconds = int(m), int(s)
            except ValueError:
                self.fail(f"the clock {clock!r} is not minutes:seconds")
            if minutes * 60 + seconds <= 0 or not 0 <= seconds < 60:
                self.fail(f"the clock {clock!r} is not a time limit")
            par = self.desc.get("par", 0)
            if par >= minutes * 60 + seconds:
                self.fail(f"the par time {par} s does not beat the clock {clock}")
        return {
            "LevelObject": f"/Level{n}",
            "playerSpawnPoint": f"/Level{n}/SpawnPoint",
            "Items": [],
            "Objectives": [{"FinishPoint": f"/Level{n}/Finish{i + 1}", "Instruction": g["instruction"]}
                           for i, g in enumerate(self.gates)],
            "isTimeBased": clock is not None,
            "Minutes": minutes,
            "Seconds": seconds,
            "GiveReward": True,
            "coinsReward": self.desc["reward"],
            "cutScene": None,
            "isCutScene": False,
            "parTime": num(self.desc.get("par", 0)),
        }


def look_object(look):
    env = {"skyTop": "#3f7fd6", "skyHorizon": "#bcd7ef", "ground": "#6b6252", "ambient": [0.42, 0.45, 0.5],
           "fog": True, "fogColor": "#bcd7ef", "fogStart": 80, "fogEnd": 320}
    env.update(look.get("environment", {}))
    sun = {"color": "#fff4e0", "intensity": 1.1, "shadows": True}
    sun.update(look.get("sun", {}))
    rotation = sun.pop("rotation", [50, -35, 0])
    return {"prefab": "prefab:prefabs/pieces/look.json", "name": "Look", "overrides": {
        "Environment#RenderEnvironment": env, "Sun": {"rotation": vec(*rotation)}, "Sun#Light": sun}}


def descriptions():
    names = sorted(f for f in os.listdir(DESCRIPTIONS) if f.startswith("level") and f.endswith(".json"))
    for f in names:
        path = os.path.join(DESCRIPTIONS, f)
        with open(path, encoding="utf-8") as h:
            yield f"tools/levels/{f}", json.load(h)


def generate():
    """{path: text} of every file the descriptions make."""
    out = {}
    with open(GAMEPLAY, encoding="utf-8") as h:
        scene = json.load(h)
    controller = None
    for o in scene["objects"]:
        if o.get("name") == "ZLT_GameController":
            controller = next(c for c in o["components"] if c["type"] == "ZLT_GameController")
    levels = controller["fields"]["Levels"]
    for source, desc in descriptions():
        course = Course(desc, source)
        n = desc["level"]
        if f"level{n}.json" != os.path.basename(source):
            course.fail(f"describes level {n}")
        out[os.path.join(LEVELS, f"level{n}.json")] = content_json.dumps(course.build())
        if not 1 <= n <= len(levels):
            course.fail(f"the scene has no record for level {n}")
        levels[n - 1] = course.record()
    out[GAMEPLAY] = content_json.dumps(scene)
    return out


PAR_LABEL = "about the level's par time"
PAR_SLACK = 0.7  # (s) a ride may take longer than its par before its scenario fails


def measure_pars(binary):
    """Rides each level's scenario and records its time as the level's par."""
    with open(GAMEPLAY, encoding="utf-8") as h:
        scene = json.load(h)
    records = next(c for o in scene["objects"] if o.get("name") == "ZLT_GameController"
                   for c in o["components"] if c["type"] == "ZLT_GameController")["fields"]["Levels"]
    changed = False
    for n in range(1, len(records) + 1):
        ride = os.path.join(ROOT, "tests", "scenarios", f"level{n}_ride.json")
        if not os.path.exists(ride):
            continue
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
        run = subprocess.run([binary, "scenario", ride], capture_output=True, text=True, env=env)
        try:
            steps = json.loads(run.stdout)["steps"]
        except (ValueError, KeyError):
            raise DescriptionError(f"{os.path.relpath(ride, ROOT)}: the scenario gave no report")
        step = next((s for s in steps if s.get("label") == PAR_LABEL), None)
        if step is None:
            raise DescriptionError(f"{os.path.relpath(ride, ROOT)}: no step labelled {PAR_LABEL!r}")
        failed = [s for s in steps if not s["ok"] and s is not step]
        if failed:
            raise DescriptionError(f"{os.path.relpath(ride, ROOT)}: the ride does not finish ({failed[0]['detail']})")
        par = round(float(step["detail"].split()[1]), 2)
        print(f"level {n}: par {par} s")
        description = os.path.join(DESCRIPTIONS, f"level{n}.json")
        if os.path.exists(description):
            with open(description, encoding="utf-8") as h:
                desc = json.load(h)
            desc["par"] = par
            with open(description, "w", encoding="utf-8") as h:
                h.write(content_json.dumps(desc))
        else:
            records[n - 1]["parTime"] = par
            changed = True
        with open(ride, encoding="utf-8") as h:
            text = h.read()
        lines = text.split("\n")
        for i, line in enumerate(lines):
            if PAR_LABEL in line and "#RideRecorder.runTime" in line:
                lines[i] = re.sub(r'"le": [0-9.]+', f'"le": {round(par + PAR_SLACK, 2)}', line)
        with open(ride, "w", encoding="utf-8") as h:
            h.write("\n".join(lines))
    if changed:
        with open(GAMEPLAY, "w", encoding="utf-8") as h:
            h.write(content_json.dumps(scene))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--check", action="store_true", help="compare only; exit 1 if a file is out of date")
    ap.add_argument("--par", metavar="MOTOSTUNT", help="measure every level's par time with this binary first")
    args = ap.parse_args()
    try:
        if args.par:
            measure_pars(args.par)
        files = generate()
    except (DescriptionError, KeyError) as e:
        print(f"make_levels: {e}", file=sys.stderr)
        return 2
    stale = []
    for path, text in files.items():
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as h:
                old = h.read()
        # Same content is up to date whatever its layout (`motostunt format --check` owns the layout),
        # so a scene edited by hand elsewhere is not rewritten for a number spelt another way.
        if old == text or (old is not None and json.loads(old) == json.loads(text)):
            continue
        stale.append(os.path.relpath(path, ROOT))
        if not args.check:
            with open(path + ".tmp", "w", encoding="utf-8") as h:
                h.write(text)
            os.replace(path + ".tmp", path)
    for s in stale:
        print(("out of date: " if args.check else "written: ") + s)
    return 1 if args.check and stale else 0


if __name__ == "__main__":
    sys.exit(main())
