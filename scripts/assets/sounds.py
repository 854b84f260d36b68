"""Writes the sound effects: 16-bit mono PCM WAV at 44100 Hz.

Usage: sounds.py OUTPUT_FOLDER
"""

import os
import sys
import wave

import numpy as np

RATE = 44100


def seconds(n):
    return np.arange(int(n * RATE)) / RATE


def band(signal, low, high):
    """Keeps the frequencies between low and high (Hz), through the spectrum."""
    spectrum = np.fft.rfft(signal)
    f = np.fft.rfftfreq(len(signal), 1.0 / RATE)
    # Soft edges avoid ringing.
    gain = np.clip((f - low * 0.7) / (low * 0.3 + 1e-9), 0, 1) if low > 0 else np.ones_like(f)
    gain = gain * np.clip((high * 1.3 - f) / (high * 0.3), 0, 1)
    return np.fft.irfft(spectrum * gain, len(signal))


def fades(signal, fade_in, fade_out):
    n_in, n_out = int(fade_in * RATE), int(fade_out * RATE)
    env = np.ones(len(signal))
    if n_in:
        env[:n_in] = np.sin(np.linspace(0, np.pi / 2, n_in)) ** 2
    if n_out:
        env[-n_out:] = np.cos(np.linspace(0, np.pi / 2, n_out)) ** 2
    return signal * env


def normalise(signal, peak_db):
    return signal / np.max(np.abs(signal)) * 10 ** (peak_db / 20.0)


def fire():
    """Crackling fire: a low roar with random crackles and a few pops."""
    rng = np.random.default_rng(51)
    t = seconds(3.0)
    n = len(t)
    roar = band(rng.normal(size=n), 60, 700)
    flicker = band(rng.normal(size=n), 0.5, 6)
    flicker = 0.7 + 0.3 * flicker / np.max(np.abs(flicker))
    out = roar / np.max(np.abs(roar)) * 0.22 * flicker

    hiss = band(rng.normal(size=n), 3000, 12000)
    out += hiss / np.max(np.abs(hiss)) * 0.03

    crackle_noise = band(rng.normal(size=n), 1500, 14000)
    crackle_noise /= np.max(np.abs(crackle_noise))
    count = int(3.0 * 38)
    starts = rng.integers(0, n - 2000, count)
    for start in starts:
        length = int(rng.uniform(0.002, 0.012) * RATE)
        amp = rng.pareto(1.8) * 0.12 + 0.05
        env = np.exp(-np.arange(length) / (length / 5.0))
        out[start:start + length] += crackle_noise[start:start + length] * env * min(amp, 0.9)

    pop_noise = band(rng.normal(size=n), 300, 2500)
    pop_noise /= np.max(np.abs(pop_noise))
    for start in rng.integers(0, n - 3000, 7):
        length = int(rng.uniform(0.02, 0.05) * RATE)
        env = np.exp(-np.arange(length) / (length / 6.0))
        out[start:start + length] += pop_noise[start:start + length] * env * rng.uniform(0.4, 0.8)
    return normalise(fades(out, 0.12, 0.6), -3.0)


def click():
    """Short, dry click."""
    rng = np.random.default_rng(52)
    t = seconds(0.04)
    body = np.sin(2 * np.pi * 2200 * t) * np.exp(-t / 0.004)
    body += 0.5 * np.sin(2 * np.pi * 650 * t) * np.exp(-t / 0.008)
    tick = band(rng.normal(size=len(t)), 2000, 12000) * np.exp(-t / 0.0008)
    out = body + 0.6 * tick / np.max(np.abs(tick))
    return normalise(fades(out, 0.0003, 0.01), -6.0)


def over_button():
    """Soft rising blip."""
    t = seconds(0.09)
    freq = 1200 + 500 * (t / t[-1])
    phase = 2 * np.pi * np.cumsum(freq) / RATE
    out = np.sin(phase) + 0.15 * np.sin(2 * phase)
    env = np.sin(np.pi * np.clip(t / 0.012, 0, 0.5)) * np.exp(-t / 0.03)
    return normalise(fades(out * env, 0.0, 0.015), -14.0)


def over_image():
    """Gentle low pluck, a fifth apart."""
    t = seconds(0.16)
    out = np.sin(2 * np.pi * 523.25 * t) + 0.6 * np.sin(2 * np.pi * 784.0 * t)
    out += 0.2 * np.sin(2 * np.pi * 1046.5 * t) * np.exp(-t / 0.02)
    env = np.clip(t / 0.006, 0, 1) * np.exp(-t / 0.045)
    return normalise(fades(out * env, 0.0, 0.03), -12.0)


def write(path, signal):
    pcm = np.clip(np.round(signal * 32767.0), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "fire.wav"), fire())
    write(os.path.join(out, "click.wav"), click())
    write(os.path.join(out, "over_bt.wav"), over_button())
    write(os.path.join(out, "over_img.wav"), over_image())
    print("sounds: wrote", out)


if __name__ == "__main__":
    main()
