#!/usr/bin/env python3
"""Reads a recording of a ride (a WAV file, such as OpenAL Soft's wave writer makes) and prints
the engine speed it sounds like, window by window: the period at which the sound repeats is one
engine cycle (two turns of a four-stroke), so rpm = 120 / period.

    python3 tools/engine_pitch.py ride.wav [--window 0.25]

With a scenario report of EngineRPM checks (--trace report.json, from a run of the same scenario)
it prints the speed the engine layers should sound at beside it: the high layer plays at
EngineRPM, the idle layer at a third of MaxEngineRPM times 1 + EngineRPM / MaxEngineRPM, and the
louder of the two is the one heard.

Standard library only.
"""
import argparse
import json
import struct

RATE = 5512  # (Hz) the recording is brought down to this; engine cycles stay well below it


def read_samples(path):
    """(channels, rate, samples) of a 16-bit PCM or 32-bit float WAV, plain or extensible (as
    OpenAL Soft's wave writer makes them)."""
    with open(path, "rb") as f:
        d = f.read()
    if d[:4] != b"RIFF" or d[8:12] != b"WAVE":
        raise SystemExit(path + " is not a WAVE file")
    at, channels, rate, bits, data = 12, 0, 0, 0, b""
    while at + 8 <= len(d):
        tag, size = d[at:at + 4], struct.unpack("<I", d[at + 4:at + 8])[0]
        body = d[at + 8:at + 8 + size]
        if tag == b"fmt ":
            _, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
        elif tag == b"data":
            data = body
        at += 8 + size + (size & 1)
    if not channels or bits not in (16, 32):
        raise SystemExit("16-bit PCM or 32-bit float expected")
    if bits == 32:
        return channels, rate, [v * 32767 for v in struct.unpack("<%df" % (len(data) // 4), data[: len(data) // 4 * 4])]
    return channels, rate, struct.unpack("<%dh" % (len(data) // 2), data[: len(data) // 2 * 2])


def load_mono(path):
    channels, rate, data = read_samples(path)
    mono = [sum(data[i:i + channels]) / channels for i in range(0, len(data) - channels + 1, channels)]
    step = rate / RATE
    out, i = [], 0.0
    while int(i + step) <= len(mono):
        a, b = int(i), int(i + step)
        out.append(sum(mono[a:b]) / max(1, b - a))
        i += step
    return out


def cycle_rpm(x, min_rpm=1500, max_rpm=13000):
    n = len(x)
    mean = sum(x) / n
    x = [v - mean for v in x]
    energy = sum(v * v for v in x)
    if energy <= 1e-6 * n:
        return None, 0.0
    lo, hi = int(RATE * 120 / max_rpm), int(RATE * 120 / min_rpm)
    scores = []
    for lag in range(lo, min(hi, n // 2)):
        s = sum(x[i] * x[i + lag] for i in range(n - lag)) / energy * n / (n - lag)
        scores.append((lag, s))
    best = max(s for _, s in scores)
    # The shortest lag nearly as good as the best: multiples of the period score alike.
    lag = next(l for l, s in scores if s >= 0.9 * best)
    return 120.0 * RATE / lag, best


def expected(rpm, max_rpm):
    rho = min(2.0, abs(rpm) / max_rpm)
    idle = max_rpm / 3 * (1 + rho)
    return rpm if rho >= 0.5 else idle


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("recording")
    parser.add_argument("--window", type=float, default=0.25, help="seconds per estimate")
    parser.add_argument("--trace", help="scenario report whose expect steps read EngineRPM every window")
    parser.add_argument("--max-rpm", type=float, default=9000.0, help="the bike's MaxEngineRPM")
    parser.add_argument("--offset", type=float, default=0.0, help="seconds of recording before the first frame")
    args = parser.parse_args()
    x = load_mono(args.recording)
    trace = []
    if args.trace:
        report = json.load(open(args.trace))
        for s in report["steps"]:
            if s["kind"] == "expect" and s["detail"].startswith("actual "):
                trace.append(float(s["detail"].split()[1]))
    win = int(args.window * RATE)
    start = int(args.offset * RATE)
    print("time_s  heard_rpm  correlation" + ("  expected_rpm  engine_rpm" if trace else ""))
    k = 0
    for at in range(start, len(x) - win, win):
        rpm, score = cycle_rpm(x[at:at + win])
        line = f"{(at - start) / RATE:6.2f}  {rpm or 0:9.0f}  {score:11.2f}"
        # Trace entries are read at the end of each window.
        if trace and 0 <= k - 1 < len(trace):
            e = trace[k - 1]
            line += f"  {expected(e, args.max_rpm):12.0f}  {e:10.0f}"
        print(line)
        k += 1


if __name__ == "__main__":
    main()
