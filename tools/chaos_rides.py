#!/usr/bin/env python3
"""Random-input rides of every bike scene, run through `motostunt scenario`, with a failure table.

Each ride is a seeded scenario: random segments of throttle, brake, steering, full throttle ("2"),
rider weight (F/V/E/Q), the brake button (X), the stability switch (Z) and short restarts (R),
with checks after every segment and a last check that the bike still rides. The same seed always
writes the same scenario, so a failing ride is replayed by its scene and seed (--keep writes it).

    tools/chaos_rides.py --binary build/motostunt                      # the large set: 300 rides per scene
    tools/chaos_rides.py --binary build/motostunt --rides 2 --seconds 20 --strict   # the CI set

Failure classes, in the order a ride is classified (a ride counts once per class it shows):
  crash      the program died or printed no report
  hang       the ride took longer than --timeout seconds of real time
  nan        a position or speed became NaN (seen by a check or caught by the bike's watchdog)
  explosion  a runaway speed or spin (seen by a check or caught by the watchdog)
  tunnel     the body passed through a collider between two steps (caught by the watchdog)
  fall       fell below the world floor of a level (past its fall volumes), or was still falling
             far below the level at a check
  stuck      after a restart and 0.75 s of full throttle the bike does not move
"""
import argparse
import concurrent.futures
import json
import os
import random
import subprocess
import sys
import tempfile

SCENES = ["BikeSandbox"] + [f"Level{n}" for n in range(1, 7)]
CLASSES = ["crash", "hang", "nan", "explosion", "tunnel", "fall", "stuck"]
# The bike watchdog's warning lines, by the class they stand for.
# "below the world floor; put back" is not among them: that is how the sandboxes, which have no
# fall volumes, catch a bike ridden off their edge.
WATCHDOG = {"non-finite": "nan", "runaway": "explosion", "went through": "tunnel", "below the world floor at": "fall",
            "far outside": "fall"}
MAX_JOBS = 4  # the machine is shared


def segment_inputs(rng):
    """One random segment: the axes, the keys held, and its length."""
    vertical = rng.choice([-1.0, -0.5, -0.2, 0.0, 0.0, 0.3, 0.6, 1 / 1.112, None])
    horizontal = rng.choice([-1.0, -0.6, -0.2, 0.0, 0.0, 0.3, 0.7, 1.0, None])
    held = set()
    if rng.random() < 0.3:
        held.add("2")
    for pair in (("F", "V"), ("E", "Q")):
        r = rng.random()
        if r < 0.2:
            held.add(pair[0])
        elif r < 0.4:
            held.add(pair[1])
    if rng.random() < 0.2:
        held.add("X")
    return vertical, horizontal, held, round(rng.uniform(0.2, 2.5), 2)


def checks(tag):
    at = f" ({tag})"
    return [
        {"label": "chk:nan" + at, "expect": "/rigid_bike#Transform.position.y", "gt": -1e7},
        {"label": "chk:speed" + at, "expect": "/rigid_bike#BikeController.bikeSpeed", "lt": 500},
        {"label": "chk:fall" + at, "expect": "/rigid_bike#Transform.position.y", "gt": -250},
    ]


def scenario(scene, seed, seconds, memory_mb):
    rng = random.Random(f"{scene}/{seed}")
    steps = []
    options = {"memory_mb": memory_mb, "seed": seed, "frame_seconds": 0.016666667, "online": False}
    doc = {"options": options, "steps": steps}
    if scene.startswith("Level"):
        steps += [
            {"set": "GameManager.CurrentLevel", "value": int(scene[5:])},
            {"load_scene": "GamePlay"},
            {"frames": 2},
            {"tap": "/Canvas/gameInControl"},
            {"frames": 1},
        ]
    else:
        doc["start"] = scene
    steps.append({"seconds": 1.0})
    held = set()
    elapsed, n = 0.0, 0
    while elapsed < seconds:
        vertical, horizontal, want, length = segment_inputs(rng)
        for key in sorted(held - want):
            steps.append({"release": key})
        for key in sorted(want - held):
            steps.append({"press": key})
        held = want
        steps.append({"axis": "Vertical", "value": vertical})
        steps.append({"axis": "Horizontal", "value": horizontal})
        if rng.random() < 0.08:
            steps.append({"tap_key": "Z"})
        if rng.random() < 0.05:
            steps.append({"press": "R"})
            steps.append({"frames": rng.randint(1, 20)})
            steps.append({"release": "R"})
        steps.append({"seconds": length})
        steps += checks(f"segment {n}, {elapsed + length:.1f} s")
        elapsed += length
        n += 1
    # Does it still ride? Let a pending put-back finish, restart on the wheels, full throttle.
    for key in sorted(held):
        steps.append({"release": key})
    steps += [
        {"axis": "Vertical", "value": None},
        {"axis": "Horizontal", "value": None},
        {"seconds": 6.0},
    ]
    # A finished or lost level holds the bike on purpose: checked before the put-back and again
    # after the test drive, as a level's clock may run out during it (level 6 gives 55 s).
    over = [
        {"label": "info:over", "expect": "GameManager.gameComplete", "eq": False},
        {"label": "info:over", "expect": "GameManager.GameStatus", "eq": ""},
        {"label": "info:over", "expect": "Time.timeScale", "ge": 1},
    ]
    if scene.startswith("Level"):
        # The level's own put-back places the bike on the course, facing along it.
        steps += over + [
            {"call": "/ZLT_GameController#ZLT_GameController.Reset_Player"},
            {"seconds": 1.5},
        ]
    else:
        # Held for two frames: at 60 frames and 50 physics steps a second, one frame may pass
        # without a step, and the restart never happened.
        steps += [{"press": "RightShift"}, {"press": "R"}, {"frames": 2}, {"release": "R"}, {"release": "RightShift"}]
    # Checked after three quarters of a second (1.5 s of game time at the low-end time scale of 2:
    # at most about 35 km/h and 7 m): the course ahead of a put-back point may hold a barrier
    # within 20 m (level 3's slalom), and a bike that reached it is not stuck.
    steps += [
        {"press": "2"},
        {"seconds": 0.75},
        {"label": "chk:stuck", "expect": "/rigid_bike#BikeController.bikeSpeed", "gt": 8},
        {"release": "2"},
    ]
    if scene.startswith("Level"):
        steps += over
    steps += checks("end")
    return doc


def classify(returncode, output, timed_out):
    found = set()
    if timed_out:
        return {"hang"}
    report = None
    start = output.find("{\n")
    if start >= 0:
        try:
            report = json.loads(output[start:output.rfind("}") + 1])
        except ValueError:
            report = None
    if report is None or returncode not in (0, 1):
        found.add("crash")
        return found
    for line in output.splitlines():
        if "Bike watchdog" in line:
            for text, cls in WATCHDOG.items():
                if text in line:
                    found.add(cls)
    steps = report.get("steps", [])
    over = any(not st.get("ok", True) and (st.get("label") or "").startswith("info:over") for st in steps)
    for step in steps:
        if step.get("ok", True):
            continue
        label = step.get("label") or ""
        if label.startswith("info:"):
            continue
        detail = str(step.get("detail", "")).lower()
        if "nan" in detail or "actual null" in detail:
            found.add("nan")
        elif label.startswith("chk:speed"):
            found.add("explosion")
        elif label.startswith("chk:fall") or label.startswith("chk:nan"):
            found.add("fall" if "chk:fall" in label else "explosion")
        elif label.startswith("chk:stuck"):
            if not over:
                found.add("stuck")
        else:
            found.add("crash")  # a set-up step failed: the ride never ran as written
    return found


def ride(binary, scene, seed, seconds, memory_mb, timeout, keep):
    doc = scenario(scene, seed, seconds, memory_mb)
    fd, path = tempfile.mkstemp(prefix=f"chaos-{scene}-{seed}-", suffix=".json")
    with os.fdopen(fd, "w") as f:
        json.dump(doc, f)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null")
    timed_out = False
    try:
        proc = subprocess.run([binary, "scenario", path], capture_output=True, text=True, timeout=timeout, env=env)
        output, code = proc.stdout + proc.stderr, proc.returncode
    except subprocess.TimeoutExpired:
        output, code, timed_out = "", -1, True
    found = classify(code, output, timed_out)
    if found and keep:
        os.makedirs(keep, exist_ok=True)
        os.replace(path, os.path.join(keep, f"{scene}-{seed}-{memory_mb}.json"))
    else:
        os.unlink(path)
    return scene, seed, memory_mb, found


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", default="build/motostunt")
    ap.add_argument("--scenes", default=",".join(SCENES), help="comma-separated, from " + ",".join(SCENES))
    ap.add_argument("--rides", type=int, default=300, help="rides per scene")
    ap.add_argument("--first-seed", type=int, default=1)
    ap.add_argument("--seconds", type=float, default=60.0, help="random riding per ride (game seconds)")
    ap.add_argument("--memory-mb", default="4096,2048", help="memory sizes taken in turn (2048: time scale 2)")
    ap.add_argument("--jobs", type=int, default=MAX_JOBS)
    ap.add_argument("--timeout", type=float, default=120.0, help="real seconds before a ride counts as hung")
    ap.add_argument("--keep", help="folder to keep the scenario files of failing rides in")
    ap.add_argument("--strict", action="store_true", help="exit 1 when any ride fails")
    args = ap.parse_args()

    scenes = [s for s in args.scenes.split(",") if s]
    for s in scenes:
        if s not in SCENES:
            ap.error(f"unknown scene {s}")
    memories = [int(m) for m in args.memory_mb.split(",")]
    jobs = max(1, min(args.jobs, MAX_JOBS))
    work = [(s, seed, memories[i % len(memories)])
            for s in scenes for i, seed in enumerate(range(args.first_seed, args.first_seed + args.rides))]
    table = {s: {c: 0 for c in CLASSES} for s in scenes}
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(ride, args.binary, s, seed, args.seconds, mem, args.timeout, args.keep)
                   for s, seed, mem in work]
        for fut in concurrent.futures.as_completed(futures):
            scene, seed, mem, found = fut.result()
            for c in found:
                table[scene][c] += 1
            if found:
                failed.append((scene, seed, mem, sorted(found)))

    width = max(len(s) for s in scenes + ["total"])
    print(f"{'scene':<{width}}  rides  " + "  ".join(f"{c:>9}" for c in CLASSES))
    totals = {c: 0 for c in CLASSES}
    for s in scenes:
        print(f"{s:<{width}}  {args.rides:>5}  " + "  ".join(f"{table[s][c]:>9}" for c in CLASSES))
        for c in CLASSES:
            totals[c] += table[s][c]
    print(f"{'total':<{width}}  {len(work):>5}  " + "  ".join(f"{totals[c]:>9}" for c in CLASSES))
    print(f"failing rides: {len(failed)} of {len(work)}")
    for scene, seed, mem, found in sorted(failed)[:40]:
        print(f"  {scene} seed {seed} memory {mem}: {', '.join(found)}")
    return 1 if args.strict and failed else 0


if __name__ == "__main__":
    sys.exit(main())
