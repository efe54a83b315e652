#!/usr/bin/env python3
"""The level generator refuses descriptions that would ship a broken level, naming what is wrong."""
import copy
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels  # noqa: E402

GOOD = {
    "level": 3, "length": 260, "reward": 10, "clock": "1:00", "par": 30,
    "course": [
        {"piece": "jump", "at": 60, "gap": 10},
        {"piece": "gate", "at": 100, "instruction": "one"},
        {"piece": "pit", "from": 170, "to": 180},
        {"piece": "gate", "at": 230, "instruction": "two"},
    ],
}


def build(desc):
    course = make_levels.Course(desc, "test.json")
    return course, course.build(), course.record()


class MakeLevelsTest(unittest.TestCase):
    def test_a_good_course(self):
        course, level, record = build(GOOD)
        names = [c["name"] for c in level["root"]["children"]]
        self.assertEqual(len(names), len(set(names)))
        # The last gate is the finish, the others checkpoints; the record wires them in order.
        gates = {c["name"]: c["prefab"] for c in level["root"]["children"] if c["name"].startswith("Finish")}
        self.assertEqual(gates, {"Finish1": "prefab:prefabs/level_objects/checkpoint_gate.json",
                                 "Finish2": "prefab:prefabs/level_objects/finish_gate.json"})
        self.assertEqual([o["FinishPoint"] for o in record["Objectives"]], ["/Level3/Finish1", "/Level3/Finish2"])
        self.assertEqual((record["isTimeBased"], record["Minutes"], record["Seconds"]), (True, 1, 0))
        # No ground and no track over the two gaps.
        self.assertEqual(course.pits, [(66.5, 76.5), (170, 180)])
        for c in level["root"]["children"]:
            if c["name"].startswith(("Ground", "Track")):
                half = c["overrides"]["#MeshFilter" if c["name"].startswith("Ground") else "Lane#MeshFilter"]["size"][2] / 2
                z = c["position"][2]
                for a, b in course.pits:
                    self.assertFalse(z - half < b - 0.01 and z + half > a + 0.01, f"{c['name']} covers the pit {a}..{b}")

    def test_a_slalom_stops_every_straight_line(self):
        desc = copy.deepcopy(GOOD)
        desc["length"] = 400
        desc["course"].append({"piece": "slalom", "at": 250, "rows": 3, "every": 20, "gap": 4.5, "first": "right"})
        _, level, _ = build(desc)
        slalom = next(c for c in level["root"]["children"] if c["name"] == "Slalom")
        spans = []
        for row in slalom["children"]:
            x, width = row["position"][0], row["overrides"]["#MeshFilter"]["size"][0]
            spans.append((x - width / 2, x + width / 2))
            self.assertEqual(row["prefab"], "prefab:prefabs/level_objects/barrier.json")
        self.assertEqual([slalom["position"][2] + r["position"][2] for r in slalom["children"]], [250, 270, 290])
        # Each row closes one wall and leaves the gap open at the other, the first closing the right.
        self.assertEqual(spans, [(-1.5, 6), (-6, 1.5), (-1.5, 6)])
        for x in [i / 4 for i in range(-24, 25)]:
            self.assertTrue(any(a <= x <= b for a, b in spans), f"a straight line at x = {x} passes")

    def test_broken_descriptions_are_refused(self):
        cases = [
            ("gate over a pit", lambda d: d["course"].insert(2, {"piece": "gate", "at": 175, "instruction": "x"}),
             "stands over a pit"),
            ("gates out of order", lambda d: d["course"][3].update(at=90), "not beyond the one before"),
            ("gate without instruction", lambda d: d["course"][1].update(instruction=""), "no instruction"),
            ("instruction too long for the bar", lambda d: d["course"][1].update(instruction="x" * 59),
             "longer than the bar"),
            ("no gate", lambda d: d.update(course=[]), "at least one gate"),
            ("overlapping pits", lambda d: d["course"].append({"piece": "pit", "from": 175, "to": 190}), "overlaps"),
            ("pit past the end", lambda d: d["course"].append({"piece": "pit", "from": 250, "to": 270}),
             "outside the course"),
            ("unknown piece", lambda d: d["course"].append({"piece": "loop"}), "unknown piece"),
            ("unknown ramp", lambda d: d["course"].append({"piece": "ramp", "kind": "red", "at": 60}),
             "unknown ramp kind"),
            ("par beyond the clock", lambda d: d.update(par=61), "does not beat the clock"),
            ("clock of no time", lambda d: d.update(clock="0:00"), "not a time limit"),
            ("clock not m:ss", lambda d: d.update(clock="90"), "not minutes:seconds"),
            ("a gate waking what is not there", lambda d: d["course"][1].update(wakes=["Balloon"]), "does not have"),
            ("a prop template that does not exist",
             lambda d: d["course"].append({"piece": "prop", "template": "loop_the_loop", "at": 60}), "no prop template"),
            ("a jump too close after a gate",
             lambda d: d["course"].insert(1, {"piece": "gate", "at": 20, "instruction": "x"}), "cannot gather speed"),
            ("a gap too close after a gate", lambda d: d["course"][2].update({"from": 150, "to": 160}),
             "cannot gather speed"),
            ("a slalom of one row", lambda d: d["course"].insert(2, {"piece": "slalom", "at": 120, "rows": 1}),
             "a straight line passes"),
            ("a slalom whose gap lets a straight line through",
             lambda d: d["course"].insert(2, {"piece": "slalom", "at": 120, "gap": 6}), "under half the track"),
            ("a slalom gap too narrow for a bike",
             lambda d: d["course"].insert(2, {"piece": "slalom", "at": 120, "gap": 2}), "under half the track"),
            ("slalom rows too close", lambda d: d["course"].insert(2, {"piece": "slalom", "at": 120, "every": 8}),
             "no room to swing"),
            ("a slalom row over a pit", lambda d: d["course"].append({"piece": "slalom", "at": 150, "every": 20}),
             "stands at a pit"),
            ("a slalom just past a put-back place",
             lambda d: d.update(length=400) or d["course"].append({"piece": "slalom", "at": 238}), "no room to pick its side"),
            ("a gap too soon after a slalom",
             lambda d: d["course"].insert(2, {"piece": "slalom", "at": 115, "every": 20}), "after the slalom's row"),
            ("two objects of one name",
             lambda d: d["course"].append({"piece": "object", "object": {"name": "Finish1"}}), "two objects"),
        ]
        for label, change, message in cases:
            with self.subTest(label):
                desc = copy.deepcopy(GOOD)
                change(desc)
                with self.assertRaises(make_levels.DescriptionError) as e:
                    build(desc)
                self.assertIn(message, str(e.exception))
                self.assertIn("test.json", str(e.exception))


if __name__ == "__main__":
    unittest.main()
