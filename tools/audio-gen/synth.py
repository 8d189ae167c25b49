#!/usr/bin/python3
"""The game's sounds and music, synthesised from nothing but numbers (no recordings, no sample
libraries). Writes 16-bit WAV files into the folder given; generate.sh turns them into OGG.

Loops (engines, tyres, dirt, nitro) are built in the frequency domain or from whole periods, so the
last sample runs into the first without a seam: the mixer plays them looped and pitches the engines
with the rpm. Each engine clip sounds at the rpm written next to it (the car's `clipRpm`).

Usage: /usr/bin/python3 tools/audio-gen/synth.py OUT_DIR
"""
import math
import os
import sys
import wave

import numpy as np

RATE = 22050          # effects
MUSIC_RATE = 32000    # music (stereo)
rng = np.random.default_rng(20270102)


# ---------------------------------------------------------------- helpers

def write(path, x, rate=RATE):
    """x: mono (n,) or stereo (n, 2) floats in -1..1."""
    x = np.asarray(x, dtype=np.float64)
    x = np.clip(x, -1.0, 1.0)
    data = (x * 32767.0).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1 if x.ndim == 1 else 2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def norm(x, peak=0.9):
    m = np.max(np.abs(x))
    return x * (peak / m) if m > 0 else x


def t_axis(seconds, rate=RATE):
    return np.arange(int(seconds * rate)) / rate


def spectral_shape(x, response, rate=RATE):
    """Circular filtering: multiplies the spectrum by response(freqs). Periodic in, periodic out."""
    spec = np.fft.rfft(x)
    f = np.fft.rfftfreq(len(x), 1.0 / rate)
    return np.fft.irfft(spec * response(f), len(x))


def peaks(f, centres, widths, gains):
    r = np.zeros_like(f)
    for c, w, g in zip(centres, widths, gains):
        r += g / (1.0 + ((f - c) / w) ** 2)
    return r


def lowpass_resp(f, cutoff, order=2):
    return 1.0 / np.sqrt(1.0 + (f / cutoff) ** (2 * order))


def highpass_resp(f, cutoff, order=2):
    fr = np.maximum(f, 1e-3) / cutoff
    return fr ** order / np.sqrt(1.0 + fr ** (2 * order))


def noise(n):
    return rng.standard_normal(n)


def pink(n):
    return spectral_shape(noise(n), lambda f: 1.0 / np.sqrt(np.maximum(f, 20.0)))


def one_pole_lp(x, cutoff, rate=RATE):
    """Causal smoothing for envelopes and non-looping sounds."""
    a = math.exp(-2 * math.pi * cutoff / rate)
    y = np.empty_like(x)
    acc = 0.0
    for i, v in enumerate(x):
        acc = (1 - a) * v + a * acc
        y[i] = acc
    return y


def modes(seconds, freqs, decays, amps, rate=RATE, jitter=0.0):
    """A struck body: decaying sinusoids (inharmonic for metal, few and short for wood)."""
    t = t_axis(seconds, rate)
    y = np.zeros_like(t)
    for f, d, a in zip(freqs, decays, amps):
        f = f * (1 + jitter * rng.uniform(-1, 1))
        y += a * np.sin(2 * math.pi * f * t + rng.uniform(0, 2 * math.pi)) * np.exp(-t / d)
    return y


def burst(seconds, decay, lo=None, hi=None, rate=RATE):
    """A noise burst with an exponential decay, optionally band-limited."""
    t = t_axis(seconds, rate)
    n = noise(len(t))
    if lo or hi:
        n = spectral_shape(n, lambda f: (highpass_resp(f, lo) if lo else 1.0) * (lowpass_resp(f, hi) if hi else 1.0), rate)
    return n * np.exp(-t / decay)


def place(dst, src, at_seconds, gain=1.0, rate=RATE):
    i = int(at_seconds * rate)
    n = min(len(src), len(dst) - i)
    if n > 0:
        dst[i:i + n] += src[:n] * gain
    return dst


def fade_edges(x, fade_in=0.002, fade_out=0.02, rate=RATE):
    n_in, n_out = int(fade_in * rate), int(fade_out * rate)
    if n_in:
        x[:n_in] *= np.linspace(0, 1, n_in)
    if n_out:
        x[-n_out:] *= np.linspace(1, 0, n_out)
    return x


# ---------------------------------------------------------------- engines

def engine(cylinders, clip_rpm, cycles, formants, widths, gains, rasp, burble, seed, lowpass=3200.0,
           uneven=None, noise_gain=0.35):
    """One loop of an engine at `clip_rpm`: every firing is a pressure pulse; the exhaust's resonances
    shape the pulses (circular filtering keeps the loop seamless). `uneven` offsets the firing times
    within a cycle (cross-plane V8 burble); `burble` varies the pulses' strength per cylinder; `rasp`
    is the mechanical noise riding on each firing."""
    local = np.random.default_rng(seed)
    cycle = 120.0 / clip_rpm                      # two crank turns per four-stroke cycle
    n = int(round(cycle * cycles * RATE))
    n -= n % 2
    total = n / RATE
    x = np.zeros(n)
    env = np.zeros(n)
    strength = 1.0 + burble * local.uniform(-1, 1, cylinders)
    offsets = np.zeros(cylinders) if uneven is None else np.asarray(uneven)
    pulse_t = np.arange(int(0.012 * RATE)) / RATE
    pulse = np.exp(-pulse_t / 0.0025) * (1.0 - np.exp(-pulse_t / 0.0003))
    for c in range(cycles):
        for k in range(cylinders):
            at = (c + (k + offsets[k]) / cylinders) * cycle
            at += local.normal(0, 0.00012)
            i = int(at * RATE) % n
            a = strength[k] * (1.0 + local.normal(0, 0.05))
            idx = (i + np.arange(len(pulse))) % n
            x[idx] += pulse * a
            env[idx] += pulse * a
    tone = spectral_shape(x, lambda f: peaks(f, formants, widths, gains) * lowpass_resp(f, lowpass, 3) *
                          highpass_resp(f, 35.0, 2), RATE)
    # Mechanical and intake noise, pulsing with the firings.
    mech = spectral_shape(local.standard_normal(n), lambda f: peaks(f, [rasp], [rasp * 0.6], [1.0]) *
                          lowpass_resp(f, lowpass, 3), RATE)
    env_s = spectral_shape(env, lambda f: lowpass_resp(f, 400.0, 1), RATE)
    env_s = env_s / (np.max(np.abs(env_s)) + 1e-9)
    y = norm(tone) + noise_gain * norm(mech * (0.3 + env_s))
    # Remove any DC so a loop's level does not wander.
    y -= np.mean(y)
    return norm(y, 0.85), total


def engines(out):
    specs = {
        # The four-cylinder of the small cars: buzzy, mid formants.
        "Engine_1": dict(cylinders=4, clip_rpm=3000, cycles=40, formants=[100, 320, 950, 2100],
                         widths=[25, 90, 200, 400], gains=[0.8, 1.0, 0.55, 0.25], rasp=1800, burble=0.08,
                         seed=1),
        # The six of the trucks: low, gruff, a diesel's clatter.
        "Engine_2": dict(cylinders=6, clip_rpm=2400, cycles=30, formants=[120, 210, 520, 1500],
                         widths=[30, 60, 150, 500], gains=[1.0, 0.9, 0.45, 0.3], rasp=2600, burble=0.12,
                         seed=2, noise_gain=0.55),
        # The cross-plane V8: deep, the banks firing unevenly (the burble).
        "Engine_3": dict(cylinders=8, clip_rpm=3000, cycles=40, formants=[25, 50, 200, 420, 800],
                         widths=[6, 10, 50, 110, 250], gains=[0.5, 0.9, 1.0, 0.6, 0.25], rasp=1400, burble=0.25,
                         seed=3, uneven=[0, 0.18, -0.12, 0.1, 0.0, -0.15, 0.2, -0.08], lowpass=2600.0),
        # The high-revving six of the sports car and the buggy: bright and raspy.
        "Engine_4": dict(cylinders=6, clip_rpm=3600, cycles=48, formants=[180, 540, 1450, 2900],
                         widths=[40, 110, 300, 500], gains=[0.9, 1.0, 0.7, 0.35], rasp=3200, burble=0.06,
                         seed=4, lowpass=3800.0, noise_gain=0.45),
    }
    for name, spec in specs.items():
        y, _ = engine(**spec)
        write(os.path.join(out, name + ".wav"), y)


# ---------------------------------------------------------------- tyres, ground, nitro

def skid(out):
    """Tyre squeal: a narrow, wavering band around 900 Hz with its overtone, over a hiss."""
    seconds = 2.0
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    # A wavering pitch: periodic over the loop (whole cycles of each wobble).
    wob = 0.03 * np.sin(2 * math.pi * 3.0 * t) + 0.015 * np.sin(2 * math.pi * 7.5 * t + 1.0)
    phase = 2 * math.pi * np.cumsum(900.0 * (1 + wob)) / RATE
    # Fix the phase to close the loop.
    phase -= np.linspace(0, phase[-1] - 2 * math.pi * round(phase[-1] / (2 * math.pi)), n)
    am = 0.75 + 0.25 * np.sin(2 * math.pi * 11.0 * t)
    tone = (np.sin(phase) + 0.45 * np.sin(2 * phase + 0.5) + 0.2 * np.sin(3 * phase)) * am
    band = spectral_shape(noise(n), lambda f: peaks(f, [900, 1800], [60, 120], [1.0, 0.5]))
    hiss = spectral_shape(noise(n), lambda f: highpass_resp(f, 1500) * lowpass_resp(f, 6000))
    y = 0.55 * norm(tone) + 0.35 * norm(band) + 0.12 * norm(hiss)
    write(os.path.join(out, "Skid_1.wav"), norm(y, 0.8))


def dirt(out):
    """Gravel under the tyres: a low rumble and the crackle of stones."""
    seconds = 2.0
    n = int(seconds * RATE)
    rumble = spectral_shape(noise(n), lambda f: lowpass_resp(f, 220, 2) * highpass_resp(f, 30))
    grains = np.zeros(n)
    for _ in range(420):
        i = int(rng.integers(0, n))
        g = burst(0.006, 0.0012) * rng.uniform(0.2, 1.0)
        idx = (i + np.arange(len(g))) % n
        grains[idx] += g
    grains = spectral_shape(grains, lambda f: highpass_resp(f, 600) * lowpass_resp(f, 5000))
    y = 0.7 * norm(rumble) + 0.45 * norm(grains)
    write(os.path.join(out, "Dirt_1.wav"), norm(y, 0.8))


def nitro(out):
    """The nitro burn: a jet's roar with a high hiss, looped."""
    seconds = 2.0
    n = int(seconds * RATE)
    roar = spectral_shape(noise(n), lambda f: peaks(f, [160, 700], [120, 500], [1.0, 0.6]))
    hiss = spectral_shape(noise(n), lambda f: highpass_resp(f, 2500) * lowpass_resp(f, 8000))
    t = np.arange(n) / RATE
    flutter = 1.0 + 0.15 * np.sin(2 * math.pi * 14 * t)
    y = 0.7 * norm(roar) * flutter + 0.4 * norm(hiss)
    write(os.path.join(out, "Nitro_1.wav"), norm(y, 0.8))


# ---------------------------------------------------------------- impacts

def crash(out):
    """A heavy hit: a bang, crumpling sheet metal (inharmonic modes), scraping, and a low thump."""
    s = 1.3
    y = np.zeros(int(s * RATE))
    place(y, burst(0.25, 0.03, lo=200, hi=7000), 0, 1.0)
    t = t_axis(0.4)
    place(y, np.sin(2 * math.pi * (55 + 60 * np.exp(-t / 0.05)) * t) * np.exp(-t / 0.09), 0, 1.2)
    metal = modes(1.2, [310, 487, 733, 1021, 1390, 1877, 2530, 3411], [0.35, 0.3, 0.25, 0.2, 0.15, 0.12, 0.08, 0.06],
                  [0.5, 0.6, 0.55, 0.5, 0.4, 0.35, 0.3, 0.2], jitter=0.02)
    place(y, metal, 0.005, 0.6)
    # Crumpling: a cluster of small metal ticks after the bang.
    for _ in range(26):
        at = rng.uniform(0.02, 0.45)
        place(y, modes(0.12, rng.uniform(900, 4200, 3), [0.03, 0.02, 0.015], [1, 0.6, 0.4]), at, rng.uniform(0.1, 0.35))
    scrape = burst(0.9, 0.35, lo=1500, hi=6000) * (0.6 + 0.4 * np.sin(2 * math.pi * 23 * t_axis(0.9)))
    place(y, scrape, 0.05, 0.18)
    write(os.path.join(out, "Crash_1.wav"), fade_edges(norm(y, 0.9)))


def hit(out):
    """A light knock: a dull body thump and a short rattle."""
    s = 0.45
    y = np.zeros(int(s * RATE))
    t = t_axis(0.3)
    place(y, np.sin(2 * math.pi * (70 + 90 * np.exp(-t / 0.03)) * t) * np.exp(-t / 0.06), 0, 1.0)
    place(y, burst(0.06, 0.012, lo=300, hi=4000), 0, 0.5)
    place(y, modes(0.35, [420, 690, 1130, 1720], [0.12, 0.09, 0.06, 0.04], [0.5, 0.4, 0.3, 0.2], jitter=0.03), 0.003, 0.35)
    write(os.path.join(out, "Hit_1.wav"), fade_edges(norm(y, 0.9)))


def panel(out):
    """A panel coming off: a snap, then the clatter of a sheet bouncing on the road."""
    s = 1.1
    y = np.zeros(int(s * RATE))
    place(y, burst(0.05, 0.008, lo=800), 0, 0.8)
    sheet = [260, 410, 655, 980, 1470, 2210]
    for k, at in enumerate([0.0, 0.28, 0.47, 0.6, 0.69, 0.75]):
        g = 1.0 * (0.7 ** k)
        place(y, modes(0.35, sheet, [0.2, 0.16, 0.12, 0.09, 0.07, 0.05], [0.5, 0.6, 0.5, 0.4, 0.3, 0.2], jitter=0.04), at, g)
        place(y, burst(0.03, 0.006, lo=500, hi=5000), at, 0.4 * g)
    write(os.path.join(out, "PanelOff_1.wav"), fade_edges(norm(y, 0.85)))


def land(out):
    """A landing: tyres and springs taking the car's weight (a deep thud and a short creak)."""
    s = 0.6
    y = np.zeros(int(s * RATE))
    t = t_axis(0.5)
    place(y, np.sin(2 * math.pi * (45 + 50 * np.exp(-t / 0.04)) * t) * np.exp(-t / 0.12), 0, 1.0)
    place(y, burst(0.1, 0.02, lo=100, hi=1500), 0, 0.4)
    place(y, modes(0.3, [180, 330, 520], [0.08, 0.06, 0.05], [0.4, 0.3, 0.2]), 0.02, 0.3)
    write(os.path.join(out, "Land_1.wav"), fade_edges(norm(y, 0.9)))


def shift(out):
    """A gear change: a mechanical clunk and a short blow-off."""
    s = 0.3
    y = np.zeros(int(s * RATE))
    place(y, modes(0.12, [240, 610, 1340], [0.03, 0.02, 0.012], [1.0, 0.6, 0.3]), 0, 0.8)
    t = t_axis(0.22)
    pssh = spectral_shape(noise(len(t)), lambda f: highpass_resp(f, 2000) * lowpass_resp(f, 7000)) * \
        np.exp(-t / 0.07) * (1 - np.exp(-t / 0.01))
    place(y, norm(pssh), 0.03, 0.35)
    write(os.path.join(out, "Shift_1.wav"), fade_edges(norm(y, 0.8)))


def ball(out):
    """The football kicked by a car: a round, rubbery boom."""
    s = 0.45
    y = np.zeros(int(s * RATE))
    t = t_axis(0.4)
    place(y, np.sin(2 * math.pi * (110 + 80 * np.exp(-t / 0.015)) * t) * np.exp(-t / 0.07), 0, 1.0)
    place(y, np.sin(2 * math.pi * 380 * t) * np.exp(-t / 0.03), 0, 0.35)
    place(y, burst(0.03, 0.004, lo=400, hi=3000), 0, 0.35)
    write(os.path.join(out, "BallKick_1.wav"), fade_edges(norm(y, 0.9)))
    # Against posts, walls and the keeper: shorter and softer.
    y2 = np.zeros(int(0.3 * RATE))
    t2 = t_axis(0.25)
    place(y2, np.sin(2 * math.pi * (150 + 60 * np.exp(-t2 / 0.01)) * t2) * np.exp(-t2 / 0.045), 0, 1.0)
    place(y2, burst(0.02, 0.003, lo=600, hi=3000), 0, 0.25)
    write(os.path.join(out, "BallBounce_1.wav"), fade_edges(norm(y2, 0.7)))


def pins(out):
    """A bowling strike: the ball's thump, then hollow wooden pins knocking together."""
    s = 1.0
    y = np.zeros(int(s * RATE))
    t = t_axis(0.3)
    place(y, np.sin(2 * math.pi * 90 * t) * np.exp(-t / 0.05), 0, 0.6)
    for _ in range(14):
        at = rng.uniform(0.0, 0.55) ** 1.5
        f0 = rng.uniform(700, 1100)
        place(y, modes(0.15, [f0, f0 * 2.31, f0 * 3.9], [0.045, 0.025, 0.012], [1, 0.5, 0.25]), at, rng.uniform(0.3, 1.0))
        place(y, burst(0.01, 0.002, lo=1000), at, 0.2)
    write(os.path.join(out, "Pins_1.wav"), fade_edges(norm(y, 0.85)))


def piston(out):
    """The basket launcher: a pneumatic blast and the plate's clang."""
    s = 0.7
    y = np.zeros(int(s * RATE))
    t = t_axis(0.5)
    blast = spectral_shape(noise(len(t)), lambda f: highpass_resp(f, 700) * lowpass_resp(f, 6000)) * \
        np.exp(-t / 0.12) * (1 - np.exp(-t / 0.008))
    place(y, norm(blast), 0, 0.6)
    place(y, modes(0.5, [190, 470, 880, 1530], [0.2, 0.12, 0.08, 0.05], [0.6, 0.5, 0.35, 0.2]), 0.01, 0.7)
    write(os.path.join(out, "Piston_1.wav"), fade_edges(norm(y, 0.85)))


# ---------------------------------------------------------------- signals and people

def tone(freqs, seconds, decay=None, attack=0.005, shape="sine"):
    t = t_axis(seconds)
    y = np.zeros_like(t)
    for k, f in enumerate(freqs):
        if shape == "square":
            y += np.sign(np.sin(2 * math.pi * f * t)) * 0.5
        elif shape == "saw":
            y += 2 * ((f * t) % 1.0) - 1
        else:
            y += np.sin(2 * math.pi * f * t) / (k + 1)
    env = 1 - np.exp(-t / attack)
    if decay:
        env *= np.exp(-t / decay)
    return y * env


def horn(out):
    """A car horn: two reedy tones a third apart."""
    t = t_axis(0.6)
    y = tone([415], 0.6, shape="saw") + tone([523], 0.6, shape="saw")
    y = spectral_shape(y, lambda f: peaks(f, [500, 1000, 2200], [150, 300, 500], [1.0, 0.7, 0.3]))
    y *= (1 - np.exp(-t / 0.01))
    write(os.path.join(out, "Horn_1.wav"), fade_edges(norm(y, 0.8), fade_out=0.05))


def whistle_blast(seconds):
    t = t_axis(seconds)
    # The pea in the whistle chops the tone about 30 times a second.
    trill = 0.6 + 0.4 * np.sign(np.sin(2 * math.pi * 32 * t))
    trill = one_pole_lp(trill, 200)
    f = 3150 + 60 * np.sin(2 * math.pi * 32 * t)
    ph = 2 * math.pi * np.cumsum(f) / RATE
    y = (np.sin(ph) + 0.15 * np.sin(2 * ph)) * trill
    breath = spectral_shape(noise(len(t)), lambda fr: peaks(fr, [3150], [400], [1.0])) * 0.25
    y = y + norm(breath) * 0.2
    env = (1 - np.exp(-t / 0.01)) * np.minimum(1.0, (seconds - t) / 0.03)
    return y * env


def whistle(out):
    """The referee: one long blast at kick-off, two short and a long one at the end."""
    y = np.zeros(int(1.2 * RATE))
    place(y, whistle_blast(0.9), 0.02)
    write(os.path.join(out, "Whistle_1.wav"), norm(y, 0.7))
    y = np.zeros(int(1.8 * RATE))
    place(y, whistle_blast(0.22), 0.02)
    place(y, whistle_blast(0.22), 0.38)
    place(y, whistle_blast(0.9), 0.74)
    write(os.path.join(out, "Whistle_2.wav"), norm(y, 0.7))


def crowd(seconds, swell, vowel=(700, 1150, 2600), voices=60, claps=0, rise=0.0):
    """A crowd: many voices shouting a vowel with wandering pitches, and claps."""
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    y = np.zeros(n)
    for _ in range(voices):
        f0 = rng.uniform(160, 380) * (1 + rise * np.clip(t / seconds, 0, 1))
        glide = 1 + 0.06 * np.sin(2 * math.pi * rng.uniform(0.3, 1.2) * t + rng.uniform(0, 6))
        ph = 2 * math.pi * np.cumsum(f0 * glide) / RATE
        # A buzzy voice source (a few harmonics), starting at its own moment.
        src = sum(np.sin(k * ph) / k for k in range(1, 8))
        start = rng.uniform(0, 0.35)
        env = np.clip((t - start) / 0.15, 0, 1) * np.clip((seconds - t) / rng.uniform(0.4, 1.2), 0, 1)
        y += src * env * rng.uniform(0.4, 1.0)
    y = spectral_shape(y, lambda f: peaks(f, vowel, [120, 160, 300], [1.0, 0.8, 0.35]) + 0.05)
    air = spectral_shape(noise(n), lambda f: peaks(f, vowel, [200, 250, 400], [1.0, 0.8, 0.4]))
    y = norm(y) + 0.35 * norm(air)
    for _ in range(claps):
        at = rng.uniform(0.2, seconds - 0.1)
        place(y, burst(0.02, 0.003, lo=800, hi=6000), at, rng.uniform(0.1, 0.3))
    return y * swell(t)


def goal(out):
    """A goal: the stadium horn and the crowd's roar."""
    s = 2.8
    y = np.zeros(int(s * RATE))
    t = t_axis(1.0)
    blast = tone([233, 466, 699], 1.0, shape="saw")
    blast = spectral_shape(blast, lambda f: lowpass_resp(f, 1800)) * np.minimum(1, (1.0 - t) / 0.1)
    place(y, norm(blast), 0, 0.55)
    roar = crowd(s, lambda tt: np.clip(tt / 0.25, 0, 1) * np.exp(-np.maximum(tt - 1.2, 0) / 0.8), voices=70, claps=60)
    place(y, norm(roar), 0.05, 0.8)
    write(os.path.join(out, "Goal_1.wav"), fade_edges(norm(y, 0.85), fade_out=0.2))


def cheer(out):
    """The crowd's "wooo" when a car drops through a basket."""
    s = 2.0
    y = crowd(s, lambda tt: np.clip(tt / 0.3, 0, 1) * np.exp(-np.maximum(tt - 0.9, 0) / 0.5),
              vowel=(400, 800, 2500), voices=50, claps=40, rise=0.35)
    write(os.path.join(out, "Cheer_1.wav"), fade_edges(norm(y, 0.8), fade_out=0.2))


def bell(freq, seconds, decay):
    return modes(seconds, [freq, freq * 2.0, freq * 3.0, freq * 4.2], [decay, decay * 0.6, decay * 0.4, decay * 0.25],
                 [1.0, 0.5, 0.25, 0.1])


def brass(out, notes, out_name, tail_cheer=False):
    """A short fanfare: brassy saws through a swelling filter."""
    total = sum(d for _, d in notes) + (1.6 if tail_cheer else 0.4)
    y = np.zeros(int(total * RATE))
    at = 0.0
    for freq, dur in notes:
        t = t_axis(dur + 0.25)
        src = sum((2 * ((k * freq * t) % 1.0) - 1) / k for k in (1, 2, 3))
        src += tone([freq * 1.005], dur + 0.25, shape="saw") * 0.5
        env = (1 - np.exp(-t / 0.02)) * np.clip((dur + 0.25 - t) / 0.25, 0, 1)
        bright = spectral_shape(src, lambda f: lowpass_resp(f, 2200, 2))
        place(y, bright * env, at, 1.0)
        at += dur
    if tail_cheer:
        c = crowd(1.8, lambda tt: np.clip(tt / 0.2, 0, 1) * np.exp(-np.maximum(tt - 0.8, 0) / 0.5), voices=50, claps=50)
        place(y, norm(c), at - 0.3, 0.6)
    write(os.path.join(out, out_name + ".wav"), fade_edges(norm(y, 0.8), fade_out=0.15))


def signals(out):
    # Mission start: three short beeps and a long high one, a second apart (3, 2, 1, go).
    y = np.zeros(int(3.8 * RATE))
    for k in range(3):
        place(y, tone([880, 1760], 0.18, decay=0.12), k * 1.0, 0.8)
    place(y, tone([1318.5, 2637], 0.6, decay=0.35), 3.0, 1.0)
    write(os.path.join(out, "Countdown_1.wav"), fade_edges(norm(y, 0.7)))
    # Coin: the classic two-step blip.
    y = np.zeros(int(0.32 * RATE))
    place(y, tone([988], 0.07, shape="square"), 0, 0.5)
    place(y, tone([1319], 0.25, decay=0.09, shape="square"), 0.07, 0.5)
    write(os.path.join(out, "Coin_1.wav"), fade_edges(spectral_shape(y, lambda f: lowpass_resp(f, 6000)) * 0.9))
    # Checkpoint: a bright two-bell chime.
    y = np.zeros(int(0.7 * RATE))
    place(y, bell(1046.5, 0.6, 0.25), 0, 0.6)
    place(y, bell(1568, 0.55, 0.25), 0.09, 0.6)
    write(os.path.join(out, "Checkpoint_1.wav"), fade_edges(norm(y, 0.7)))
    # Chat: a soft rising two-note blip.
    y = np.zeros(int(0.35 * RATE))
    place(y, tone([659], 0.12, decay=0.06, attack=0.01), 0, 0.6)
    place(y, tone([988], 0.2, decay=0.08, attack=0.01), 0.1, 0.6)
    write(os.path.join(out, "Message_1.wav"), fade_edges(norm(y, 0.55)))
    # Menus: one click, one back.
    t = t_axis(0.05)
    write(os.path.join(out, "Click_1.wav"), fade_edges(norm(np.sin(2 * math.pi * (1500 - 8000 * t) * t) * np.exp(-t / 0.012), 0.5)))
    t = t_axis(0.09)
    write(os.path.join(out, "Back_1.wav"), fade_edges(norm(np.sin(2 * math.pi * (900 - 2500 * t) * t) * np.exp(-t / 0.025), 0.5)))
    # An upgrade bought: a rising arpeggio of bells.
    y = np.zeros(int(0.9 * RATE))
    for k, f in enumerate([523.3, 659.3, 784.0, 1046.5]):
        place(y, bell(f, 0.6, 0.18), k * 0.07, 0.5)
    write(os.path.join(out, "Reward_1.wav"), fade_edges(norm(y, 0.7)))
    # Finishing a competition, and finishing it first.
    brass(out, [(392.0, 0.16), (523.3, 0.16), (659.3, 0.5)], "Finish_1")
    brass(out, [(523.3, 0.14), (523.3, 0.14), (523.3, 0.14), (659.3, 0.3), (784.0, 0.18), (1046.5, 0.7)], "FirstPlace_1",
          tail_cheer=True)


# ---------------------------------------------------------------- music

def music_track(name, out, bpm, chords, bars_per_chord=1, passes=3, bright=2500.0, drums=True, seed=0):
    """A stereo track: pad, bass, an arpeggio panned across, kick and hats. It ends on a bar line
    without a fade: the game cross-fades into the next track over the last second."""
    local = np.random.default_rng(seed)
    r = MUSIC_RATE
    beat = 60.0 / bpm
    bar = 4 * beat
    total = bar * bars_per_chord * len(chords) * passes
    n = int(round(total * r))
    L = np.zeros(n)
    R = np.zeros(n)

    def add(sig, at, gl, gr):
        i = int(at * r)
        m = min(len(sig), n - i)
        if m > 0:
            L[i:i + m] += sig[:m] * gl
            R[i:i + m] += sig[:m] * gr

    def ts(sec):
        return np.arange(int(sec * r)) / r

    def pluck(f, sec):
        t = ts(sec)
        y = sum(np.sin(2 * math.pi * f * k * t) * np.exp(-t * (3 + 4 * k)) / k for k in range(1, 6))
        return y * (1 - np.exp(-t / 0.003))

    def pad(f, sec):
        t = ts(sec)
        y = np.zeros_like(t)
        for det in (-0.004, 0.0, 0.005):
            y += 2 * ((f * (1 + det) * t) % 1.0) - 1
        env = np.clip(t / 0.3, 0, 1) * np.clip((sec - t) / 0.3, 0, 1)
        return y * env

    def lowpass(y, cutoff):
        return spectral_shape(y, lambda f: lowpass_resp(f, cutoff, 2), r)

    k = 0
    for p in range(passes):
        for (root, third, fifth, bass) in chords:
            for b in range(bars_per_chord):
                at = k * bar
                for f, pan in ((root, 0.35), (third, 0.65), (fifth, 0.5)):
                    s = lowpass(pad(f, bar + 0.05), bright * 0.6)
                    add(s, at, 0.08 * (1 - pan) * 2, 0.08 * pan * 2)
                t = ts(bar)
                bs = np.sin(2 * math.pi * bass * t) + 0.3 * np.sin(4 * math.pi * bass * t)
                for q in range(4):
                    seg = bs[:int(beat * r)] * np.exp(-ts(beat) / (beat * 0.8))
                    add(seg, at + q * beat, 0.35, 0.35)
                arp = [root, third, fifth, third * 2, root * 2, fifth, third, fifth * 0.5 * 2]
                for j, f in enumerate(arp):
                    pan = 0.2 + 0.6 * (j % 4) / 3
                    add(pluck(f * 2, beat * 0.9), at + j * beat / 2, 0.22 * (1 - pan) * 2, 0.22 * pan * 2)
                if drums and p > 0 or (drums and b % 2 == 1):
                    for q in range(4):
                        tk = ts(0.18)
                        kick = np.sin(2 * math.pi * (45 + 90 * np.exp(-tk / 0.02)) * tk) * np.exp(-tk / 0.08)
                        add(kick, at + q * beat, 0.6, 0.6)
                        th = ts(0.05)
                        hat = spectral_shape(local.standard_normal(len(th)), lambda f: highpass_resp(f, 7000, 2), r) * np.exp(-th / 0.012)
                        add(hat, at + q * beat + beat / 2, 0.05, 0.08)
                k += 1
    st = np.stack([L, R], axis=1)
    st = st / (np.max(np.abs(st)) + 1e-9) * 0.7
    write(os.path.join(out, name + ".wav"), st, r)


def music(out):
    music_track("Menu_1", out, 96, [(261.6, 329.6, 392.0, 65.4), (220.0, 261.6, 329.6, 55.0),
                                    (174.6, 220.0, 261.6, 43.7), (196.0, 246.9, 293.7, 49.0)], seed=1, bright=1800)
    music_track("Menu_2", out, 96, [(293.7, 349.2, 440.0, 73.4), (233.1, 293.7, 349.2, 58.3),
                                    (261.6, 329.6, 392.0, 65.4), (220.0, 277.2, 329.6, 55.0)], seed=2, bright=1800)
    music_track("Game_1", out, 128, [(220.0, 261.6, 329.6, 55.0), (196.0, 246.9, 293.7, 49.0),
                                     (174.6, 220.0, 261.6, 43.7), (196.0, 246.9, 293.7, 49.0)], passes=4, seed=3)
    music_track("Game_2", out, 128, [(246.9, 293.7, 370.0, 61.7), (220.0, 277.2, 329.6, 55.0),
                                     (196.0, 246.9, 293.7, 49.0), (220.0, 277.2, 329.6, 55.0)], passes=4, seed=4)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for make in (engines, skid, dirt, nitro, crash, hit, panel, land, shift, ball, pins, piston, horn, whistle, goal,
                 cheer, signals, music):
        make(out)


if __name__ == "__main__":
    main()
