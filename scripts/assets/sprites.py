"""Writes the particle sprites: the fire glow and the smoke puff.

Usage: sprites.py OUTPUT_FOLDER
"""

import os
import sys

import numpy as np
from PIL import Image

from noise import Noise3, smoothstep

SIZE = 64


def polar_grid(n):
    c = (np.arange(n) + 0.5) / n * 2.0 - 1.0
    x, y = np.meshgrid(c, c)
    return x, y, np.sqrt(x * x + y * y), np.arctan2(y, x)


def fire():
    """Warm glow on black. It is drawn so that black leaves the scene unchanged,
    so the colour itself carries the shape; alpha follows it for plain blending."""
    x, y, r, a = polar_grid(SIZE)
    noise = Noise3(41)
    # Flame tongues: the glow's reach wavers with the angle around the centre.
    tongues = noise.fbm(np.cos(a) * 1.6, np.sin(a) * 1.6, r * 1.5, octaves=4)
    reach = 0.55 + 0.4 * tongues
    heat = np.exp(-(r / 0.16) ** 2) * 0.7 + np.exp(-(r / np.maximum(reach, 0.15)) ** 2) * 0.5
    heat *= 1.0 - smoothstep(0.7, 1.0, r)
    heat = np.clip(heat, 0.0, 1.0)
    ramp_pos = [0.0, 0.18, 0.45, 0.75, 1.0]
    ramp = np.array([
        [0.0, 0.0, 0.0],
        [0.55, 0.08, 0.0],
        [1.0, 0.42, 0.05],
        [1.0, 0.78, 0.30],
        [1.0, 0.97, 0.85],
    ])
    rgb = np.stack([np.interp(heat, ramp_pos, ramp[:, c]) for c in range(3)], axis=-1)
    alpha = np.clip(heat * 1.4, 0.0, 1.0)
    return np.dstack([rgb, alpha])


def smoke():
    """Soft grey puff: the colour is grey everywhere, the shape is in alpha."""
    x, y, r, _ = polar_grid(SIZE)
    noise = Noise3(42)
    lumps = noise.fbm(x * 2.4, y * 2.4, 0.5, octaves=4)
    shape = np.exp(-(r / 0.5) ** 2) * (0.8 + 0.9 * lumps)
    shape *= 1.0 - smoothstep(0.7, 1.0, r)
    alpha = np.clip(shape, 0.0, 1.0) * 0.8
    shade = 0.72 + 0.14 * noise.fbm(x * 3.0 + 4, y * 3.0, 1.5, octaves=3) - 0.06 * y
    rgb = np.repeat(np.clip(shade, 0.0, 1.0)[..., None], 3, axis=-1)
    return np.dstack([rgb, alpha])


def save(pixels, path):
    img = np.clip(pixels * 255.0 + 0.5, 0, 255).astype(np.uint8)
    Image.fromarray(img, "RGBA").save(path, optimize=True)


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    save(fire(), os.path.join(out_dir, "perticle.png"))
    save(smoke(), os.path.join(out_dir, "smoke.png"))
    print("sprites: wrote", out_dir)


if __name__ == "__main__":
    main()
