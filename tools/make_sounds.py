#!/usr/bin/env python3
"""Synthesises every sound of MotoStunt into content/sounds/ as mono 22050 Hz 16-bit WAV.

Standard library only; the output is the same on every run (fixed random seed), so the generated
files can be committed and rebuilt at will:

    python3 tools/make_sounds.py            # writes content/sounds/*.wav
    python3 tools/make_sounds.py --out DIR

Loops (engine idle and high revs, skid, music) are built so their last sample runs straight into
their first: every oscillator completes a whole number of cycles per loop, noise is filtered
circularly, and notes that ring past the end of a music loop are folded back onto its start.
"""
import argparse
import math
import os
import random
import struct
import wave
import zlib

RATE = 22050
TAU = 2.0 * math.pi


# --- building blocks -------------------------------------------------------------------------

def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def write(path, samples, peak=0.89):
    top = max(1e-9, max(abs(s) for s in samples))
    gain = peak / top
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s * gain)) * 32767))) for s in samples)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def envelope(n, attack, release, total=None):
    """Linear attack, exponential-ish release over the last `release` seconds."""
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    out = []
    for i in range(n):
        g = min(1.0, i / a)
        left = n - i
        if left < r:
            g *= (left / r) ** 2
        out.append(g)
    return out


def circular_lowpass(noise, alpha, passes=2):
    """One-pole low-pass run round the loop twice, so the start continues the end."""
    y = 0.0
    out = list(noise)
    for _ in range(passes):
        for i, x in enumerate(noise):
            y += alpha * (x - y)
            out[i] = y
    return out


def lowpass(samples, alpha):
    y = 0.0
    out = []
    for x in samples:
        y += alpha * (x - y)
        out.append(y)
    return out


def highpass(samples, alpha):
    low = lowpass(samples, alpha)
    return [x - l for x, l in zip(samples, low)]


def mix(*tracks):
    n = max(len(t) for t in tracks)
    out = [0.0] * n
    for t in tracks:
        for i, s in enumerate(t):
            out[i] += s
    return out


def scale(samples, g):
    return [s * g for s in samples]


def midi(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


# --- engine -----------------------------------------------------------------------------------
#
# A 270-degree parallel twin, four-stroke: per 720-degree cycle it fires twice, 270 and 450 degrees
# apart, so the sound repeats at the cycle frequency rpm / 120 with its energy in the harmonics of
# that (the uneven gap gives the lumpy twin beat). Each firing is an exhaust pressure pulse
# (a quick rise and an exponential fall, strength and timing jittered a little from cycle to
# cycle) carrying a burst of exhaust noise; the pipe and silencer colour it as one resonance and
# a low-pass.
#
# The game plays the idle loop at pitch 1 + r and the high loop at pitch r, r being
# EngineRPM / MaxEngineRPM, so the high loop is the engine at MaxEngineRPM and the idle loop at a
# third of it: both layers then sound the same engine speed in the middle of the cross-fade.

MAX_ENGINE_RPM = 9000.0           # the shipped bike's MaxEngineRPM
IDLE_LOOP_RPM = MAX_ENGINE_RPM / 3
HIGH_LOOP_RPM = MAX_ENGINE_RPM
FIRING_OFFSETS = (0.0, 270.0 / 720.0)  # where in the cycle each cylinder fires


def resonator(samples, freq, q, passes=2):
    """Two-pole band-pass (constant peak gain), run round the loop `passes` times."""
    w = TAU * freq / RATE
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    b0, b2, a1, a2 = b0 / a0, b2 / a0, a1 / a0, a2 / a0
    x1 = x2 = y1 = y2 = 0.0
    out = list(samples)
    for _ in range(passes):
        for i, x in enumerate(samples):
            y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
            x2, x1 = x1, x
            y2, y1 = y1, y
            out[i] = y
    return out


def add_pulse(buf, at, strength, tau, rng, noise, wrap):
    """One exhaust pulse from sample position `at` (fractional); its tail wraps round a loop."""
    n = len(buf)
    length = int(tau * RATE * 7)
    first = int(math.floor(at))
    for k in range(length + 1):
        i = first + k
        t = (i - at) / RATE
        if t < 0:
            continue
        x = t / tau
        shape = x * math.exp(1.0 - x)  # peaks at t = tau
        v = strength * (shape + noise * shape * rng.uniform(-1, 1))
        if wrap:
            buf[i % n] += v
        elif i < n:
            buf[i] += v


def colour_exhaust(raw, rpm, circular):
    """The pipe's resonance and the silencer's low-pass over the raw pulse train."""
    passes = 2 if circular else 1
    body = resonator(raw, 95 + rpm / 60.0, 1.4, passes)       # follows the exhaust's fundamental
    bark = resonator(raw, 420.0, 2.5, passes)                  # the pipe's own ring
    mixed = [0.8 * a + 0.35 * b + 0.25 * r for a, b, r in zip(body, bark, raw)]
    return circular_lowpass(mixed, 0.35) if circular else lowpass(mixed, 0.35)


def engine_loop(rng, rpm, cycles, jitter=0.015, noise=0.55):
    """`cycles` whole engine cycles at `rpm`, seamless: pulses near the end ring on into the start."""
    cycle = RATE * 120.0 / rpm               # samples per 720-degree cycle
    n = int(round(cycles * cycle))
    cycle = n / cycles                       # exactly periodic in the loop
    tau = 0.22 * cycle / 2 / RATE            # (s) pulse decay, a fifth of a firing gap
    raw = [0.0] * n
    for c in range(cycles):
        for offset in FIRING_OFFSETS:
            at = (c + offset) * cycle + rng.gauss(0, jitter) * cycle * 0.5
            strength = 1.0 + rng.gauss(0, 0.08)
            add_pulse(raw, at % n, strength, tau, rng, noise, wrap=True)
    mean = sum(raw) / n
    return colour_exhaust([x - mean for x in raw], rpm, circular=True)


def engine_sweep(rng, rpm_at, seconds, strength_at, jitter=0.015, noise=0.55):
    """A one-shot whose engine speed follows rpm_at(t); each firing as in the loops."""
    n = int(round(seconds * RATE))
    raw = [0.0] * n
    phase = 0.0  # in cycles
    fired = set()
    for i in range(n):
        t = i / RATE
        rpm = rpm_at(t)
        if rpm <= 0:
            continue
        before = phase
        phase += rpm / 120.0 / RATE
        for offset in FIRING_OFFSETS:
            k = math.floor(phase - offset)
            if k >= 0 and math.floor(before - offset) < k and (k, offset) not in fired:
                fired.add((k, offset))
                gap = RATE * 60.0 / rpm
                at = i + rng.gauss(0, jitter) * gap
                add_pulse(raw, at, strength_at(t) * (1.0 + rng.gauss(0, 0.08)), 0.22 * gap / RATE, rng, noise, wrap=False)
    return colour_exhaust(raw, rpm_at(seconds * 0.8), circular=False)


def engine_start(rng):
    """The starter turns it over, the engine catches with a blip of throttle and settles to idle."""
    crank_s = 0.55
    n = int(crank_s * RATE)
    starter = []
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = 7 + 9 * t  # compression strokes per second, speeding up
        phase += TAU * f / RATE
        crank = max(0.0, math.sin(phase)) ** 6
        whine = 0.22 * math.sin(TAU * (170 + 80 * t) * t)
        starter.append(0.55 * crank + whine * 0.35 + 0.04 * rng.uniform(-1, 1))

    def rpm_at(t):
        if t < crank_s:
            return 0.0
        u = t - crank_s
        return IDLE_LOOP_RPM * (1.0 + 0.55 * math.exp(-((u - 0.18) ** 2) / 0.012)) * min(1.0, 0.5 + u * 4)

    def strength_at(t):
        u = t - crank_s
        return min(1.0, u * 12) * (1.0 if u < 0.9 else max(0.0, 1 - (u - 0.9) / 0.35))

    running = engine_sweep(rng, rpm_at, 1.8, strength_at)
    top = max(1e-9, max(abs(x) for x in running))
    scale_run = 0.9 / top
    out = []
    for i, x in enumerate(running):
        s = x * scale_run
        if i < len(starter):
            s += starter[i]
        out.append(s)
    return out


def gear_change(rng):
    n = int(0.28 * RATE)
    out = []
    for i in range(n):
        t = i / RATE
        thump = math.sin(TAU * (110 - 120 * t) * t) * math.exp(-t * 30)
        clack = rng.uniform(-1, 1) * math.exp(-t * 90) * 0.6
        ring = math.sin(TAU * 1850 * t) * math.exp(-t * 60) * 0.15
        out.append(thump + clack + ring)
    return highpass(out, 0.02)


def skid(rng):
    seconds = 1.0
    n = int(seconds * RATE)
    hiss = highpass(circular_lowpass([rng.uniform(-1, 1) for _ in range(n)], 0.5), 0.05)
    out = []
    for i in range(n):
        t = i / RATE
        vib = 1.0 + 0.015 * math.sin(TAU * 6 * t)  # 6 whole vibrato cycles per loop
        squeal = math.sin(TAU * 1100 * t * vib) * 0.5 + math.sin(TAU * 2200 * t * vib) * 0.2
        am = 0.8 + 0.2 * math.sin(TAU * 3 * t)
        out.append((squeal * 0.6 + hiss[i]) * am)
    return out


# --- jingles and interface --------------------------------------------------------------------

def bell(freq, seconds, decay, partials=((1, 1.0), (2.76, 0.35), (5.4, 0.12))):
    n = int(seconds * RATE)
    return [sum(a * math.sin(TAU * freq * r * i / RATE) for r, a in partials) * math.exp(-i / RATE * decay)
            * min(1.0, i / (0.004 * RATE)) for i in range(n)]


def place(track, sound, at_seconds):
    start = int(at_seconds * RATE)
    need = start + len(sound)
    if len(track) < need:
        track.extend([0.0] * (need - len(track)))
    for i, s in enumerate(sound):
        track[start + i] += s


def checkpoint():
    out = silence(0.9)
    place(out, bell(midi(88), 0.6, 7), 0.0)   # E6
    place(out, bell(midi(95), 0.8, 6), 0.09)  # B6
    return out


def tone(freq, seconds, shape="square", attack=0.01, release=0.08, vibrato=0.0):
    n = int(seconds * RATE)
    env = envelope(n, attack, release)
    out = []
    for i in range(n):
        t = i / RATE
        f = freq * (1 + vibrato * math.sin(TAU * 5.5 * t))
        p = (f * t) % 1.0
        if shape == "square":
            s = sum(math.sin(TAU * f * k * t) / k for k in (1, 3, 5, 7))
        elif shape == "saw":
            s = sum(math.sin(TAU * f * k * t) / k for k in range(1, 8))
        elif shape == "tri":
            s = 1 - 4 * abs(p - 0.5)
        else:
            s = math.sin(TAU * f * t)
        out.append(s * env[i])
    return out


def level_complete():
    out = silence(2.2)
    for k, note in enumerate((72, 76, 79, 84)):  # C E G C
        place(out, scale(tone(midi(note), 0.22, "square"), 0.5), k * 0.12)
    for note in (72, 76, 79, 84, 88):
        place(out, scale(tone(midi(note), 1.5, "tri", attack=0.02, release=1.0, vibrato=0.004), 0.35), 0.5)
    place(out, bell(midi(96), 1.2, 3), 0.5)
    return out


def level_failed():
    out = silence(2.0)
    for k, note in enumerate((67, 63, 60)):  # G Eb C, falling
        place(out, scale(tone(midi(note), 0.35, "saw", release=0.15), 0.5), k * 0.3)
    n = int(1.0 * RATE)
    wah = [math.sin(TAU * (midi(48) - 10 * i / n) * i / RATE) * (1 - i / n) ** 1.5 for i in range(n)]
    place(out, scale(wah, 0.8), 0.9)
    place(out, scale(tone(midi(55), 1.0, "saw", release=0.7, vibrato=0.01), 0.4), 0.9)
    return out


def beep(freq, seconds):
    return tone(freq, seconds, "sine", attack=0.004, release=0.05)


def button_press(rng):
    n = int(0.09 * RATE)
    return [(math.sin(TAU * 1500 * i / RATE) * 0.7 + rng.uniform(-1, 1) * 0.3) * math.exp(-i / RATE * 70)
            for i in range(n)]


def whoosh(rng, seconds, peak_at, low, high):
    """Noise through a swept low-pass: the cutoff rises to the pass-by, then falls."""
    n = int(seconds * RATE)
    y1 = y2 = 0.0
    out = []
    for i in range(n):
        t = i / seconds / RATE
        shape = math.exp(-((t - peak_at) ** 2) / 0.03)
        cutoff = low + (high - low) * shape
        alpha = min(0.99, TAU * cutoff / RATE)
        x = rng.uniform(-1, 1)
        y1 += alpha * (x - y1)
        y2 += alpha * (y1 - y2)
        out.append(y2 * (0.15 + shape) * min(1.0, (1 - t) * 8))
    return out


# --- music ------------------------------------------------------------------------------------

class Loop:
    """A circular buffer: whatever rings past the end lands on the start, so the loop is seamless."""

    def __init__(self, bpm, beats):
        self.beat = int(round(RATE * 60 / bpm))
        self.buf = [0.0] * (self.beat * beats)

    def add(self, sound, beat, gain=1.0):
        start = int(round(beat * self.beat))
        n = len(self.buf)
        for i, s in enumerate(sound):
            self.buf[(start + i) % n] += s * gain


def kick():
    n = int(0.25 * RATE)
    return [math.sin(TAU * (50 + 90 * math.exp(-i / RATE * 30)) * i / RATE) * math.exp(-i / RATE * 14) for i in range(n)]


def snare(rng):
    n = int(0.18 * RATE)
    return [(rng.uniform(-1, 1) * 0.8 + 0.4 * math.sin(TAU * 190 * i / RATE)) * math.exp(-i / RATE * 22)
            for i in range(n)]


def hat(rng):
    n = int(0.05 * RATE)
    return highpass([rng.uniform(-1, 1) * math.exp(-i / RATE * 80) for i in range(n)], 0.3)


def song(rng, bpm, bars, chords, bass_pattern, lead, drums, pad_gain, lead_shape):
    beats = bars * 4
    loop = Loop(bpm, beats)
    beat_s = 60.0 / bpm
    for bar in range(bars):
        root, quality = chords[bar % len(chords)]
        third = 3 if quality == "m" else 4
        chord = (root, root + third, root + 7)
        for note in chord:  # pad: one long soft chord per bar
            loop.add(tone(midi(note + 12), beat_s * 4, "tri", attack=0.15, release=0.4), bar * 4, pad_gain)
        for step, (offset, length) in enumerate(bass_pattern):
            loop.add(tone(midi(root - 12 + (7 if step % 4 == 3 else 0)), beat_s * length, "saw", release=0.05),
                     bar * 4 + offset, 0.33)
        for beat_offset, degree, length in lead:
            note = chord[degree % 3] + 24 + 12 * (degree // 3)
            loop.add(tone(midi(note), beat_s * length, lead_shape, release=0.06), bar * 4 + beat_offset, 0.18)
        for beat_offset, kind in drums:
            sound = {"k": kick(), "s": snare(rng), "h": hat(rng)}[kind]
            loop.add(sound, bar * 4 + beat_offset, {"k": 0.9, "s": 0.45, "h": 0.25}[kind])
    # A gentle low-pass takes the edge off the square leads; circular, so the seam stays clean.
    return circular_lowpass(loop.buf, 0.45)


def music_menu(rng):
    chords = [(57, "m"), (53, ""), (48, ""), (55, "")]  # Am F C G
    bass = [(0, 1.5), (1.5, 0.5), (2, 1.5), (3.5, 0.5)]
    lead = [(0, 0, 0.5), (1, 1, 0.5), (1.5, 2, 0.5), (2.5, 1, 0.5), (3, 3, 1)]
    drums = [(0, "k"), (2, "k"), (1, "s"), (3, "s")] + [(b / 2, "h") for b in range(8)]
    return song(rng, 90, 4, chords, bass, lead, drums, 0.22, "tri")


def music_game1(rng):
    chords = [(52, "m"), (52, "m"), (48, ""), (50, ""), (52, "m"), (55, "")]  # Em Em C D Em G
    bass = [(b / 2, 0.45) for b in range(8)]
    lead = [(0, 0, 0.25), (0.5, 2, 0.25), (1, 4, 0.5), (2, 3, 0.25), (2.5, 1, 0.25), (3, 2, 0.5), (3.5, 0, 0.5)]
    drums = [(0, "k"), (1, "k"), (2, "k"), (3, "k"), (1, "s"), (3, "s")] + [(b / 2 + 0.25, "h") for b in range(8)]
    return song(rng, 128, 6, chords, bass, lead, drums, 0.15, "square")


def music_game2(rng):
    chords = [(50, "m"), (46, ""), (48, ""), (45, ""), (50, "m"), (53, "")]  # Dm Bb C A Dm F
    bass = [(0, 0.75), (0.75, 0.25), (1, 0.5), (1.5, 0.5), (2, 0.75), (2.75, 0.25), (3, 0.5), (3.5, 0.5)]
    lead = [(0, 4, 0.75), (0.75, 3, 0.25), (1, 2, 0.5), (2, 1, 0.25), (2.25, 2, 0.25), (2.5, 4, 0.5), (3.5, 5, 0.5)]
    drums = [(0, "k"), (0.75, "k"), (2, "k"), (2.5, "k"), (1, "s"), (3, "s")] + [(b / 4, "h") for b in range(16)]
    return song(rng, 140, 6, chords, bass, lead, drums, 0.15, "saw")


# --- main ---------------------------------------------------------------------------------------

def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "content", "sounds"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    # Each sound draws from its own seeded source, so changing one sound leaves the others alone.
    makers = {
        "engine_idle_loop": lambda rng: engine_loop(rng, IDLE_LOOP_RPM, 30),
        "engine_high_loop": lambda rng: engine_loop(rng, HIGH_LOOP_RPM, 60),
        "engine_start": engine_start,
        "gear_change": gear_change,
        "skid_loop": skid,
        "checkpoint": lambda rng: checkpoint(),
        "level_complete": lambda rng: level_complete(),
        "level_failed": lambda rng: level_failed(),
        "countdown_beep": lambda rng: beep(880, 0.16),
        "countdown_go": lambda rng: beep(1320, 0.4),
        "button_press": button_press,
        "stunt_whoosh_1": lambda rng: whoosh(rng, 0.7, 0.45, 200, 2500),
        "stunt_whoosh_2": lambda rng: whoosh(rng, 0.9, 0.55, 150, 1800),
        "stunt_whoosh_3": lambda rng: whoosh(rng, 1.2, 0.35, 300, 4000),
        "music_menu_loop": music_menu,
        "music_game_loop_1": music_game1,
        "music_game_loop_2": music_game2,
    }
    sounds = {name: make(random.Random(zlib.crc32(name.encode()))) for name, make in makers.items()}
    for name, samples in sounds.items():
        path = os.path.join(args.out, name + ".wav")
        write(path, samples, peak=0.7 if name.startswith("music") else 0.89)
        print(f"{os.path.relpath(path)}: {len(samples) / RATE:.2f} s")


if __name__ == "__main__":
    main()
