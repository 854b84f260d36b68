"""Writes the procedural sky boxes: six cube-map faces per sky, each texel
computed from its own 3D direction, so the faces meet without seams.

Usage: skybox.py OUTPUT_FOLDER [SIZE]
"""

import os
import sys

import numpy as np
from PIL import Image

from noise import Noise3, smoothstep

# Face file, major axis, sign. Texel (s, t) of a face maps to a direction by the
# cube-map rules of OpenGL: t grows downward through the picture's rows.
FACES = [
    ("right", 0, 1),
    ("left", 0, -1),
    ("top", 1, 1),
    ("down", 1, -1),
    ("front", 2, 1),
    ("back", 2, -1),
]

SUPERSAMPLE = 2


def face_directions(axis, sign, n):
    """Unit directions of the n x n texel centres of one face, rows top first."""
    c = (np.arange(n) + 0.5) / n * 2.0 - 1.0
    sc, tc = np.meshgrid(c, c)  # sc along columns, tc along rows
    one = np.ones_like(sc)
    if axis == 0 and sign > 0:
        d = (one, -tc, -sc)
    elif axis == 0:
        d = (-one, -tc, sc)
    elif axis == 1 and sign > 0:
        d = (sc, one, tc)
    elif axis == 1:
        d = (sc, -one, -tc)
    elif sign > 0:
        d = (sc, -tc, one)
    else:
        d = (-sc, -tc, -one)
    d = np.stack(d, axis=-1)
    return d / np.linalg.norm(d, axis=-1, keepdims=True)


def face_coords(d, axis, sign):
    """Inverse of face_directions: (sc, tc, ma) of directions d on one face."""
    x, y, z = d[..., 0], d[..., 1], d[..., 2]
    if axis == 0 and sign > 0:
        return -z, -y, x
    if axis == 0:
        return z, -y, -x
    if axis == 1 and sign > 0:
        return x, z, y
    if axis == 1:
        return x, -z, -y
    if sign > 0:
        return x, -y, z
    return -x, -y, -z


def direction(elevation_deg, azimuth_deg):
    e, a = np.radians(elevation_deg), np.radians(azimuth_deg)
    return np.array([np.cos(e) * np.sin(a), np.sin(e), np.cos(e) * np.cos(a)])


def gradient(t, stops):
    """Colour ramp: stops is a list of (position, (r, g, b)), positions rising."""
    pos = [p for p, _ in stops]
    out = np.empty(t.shape + (3,))
    for ch in range(3):
        out[..., ch] = np.interp(t, pos, [c[ch] for _, c in stops])
    return out


def mix(a, b, t):
    t = np.asarray(t)[..., None] if np.ndim(t) else t
    return a + (b - a) * t


def angle_to(d, v):
    return np.arccos(np.clip(d @ v, -1.0, 1.0))


def horizontal(d):
    h = np.stack([d[..., 0], d[..., 2]], axis=-1)
    return h / np.maximum(np.linalg.norm(h, axis=-1, keepdims=True), 1e-6)


def ridge(noise, d, base, height, scale, octaves=5):
    """Elevation (as sine) of a mountain line around the horizon, by azimuth."""
    h = horizontal(d)
    n = noise.fbm(h[..., 0] * scale, h[..., 1] * scale, 0.37, octaves=octaves)
    return base + height * np.clip(n * 0.9 + 0.5, 0.0, 1.0) ** 1.6


class StarField:
    """Point stars splatted by their angular distance to each texel."""

    def __init__(self, seed, count, band_normal=None, band_count=0, band_width=0.15):
        rng = np.random.default_rng(seed)
        dirs = rng.normal(size=(count, 3))
        if band_normal is not None and band_count:
            extra = rng.normal(size=(band_count * 4, 3))
            extra /= np.linalg.norm(extra, axis=1, keepdims=True)
            extra = extra[np.abs(extra @ band_normal) < band_width][:band_count]
            dirs = np.concatenate([dirs, extra])
        self.dirs = dirs / np.linalg.norm(dirs, axis=1, keepdims=True)
        m = len(self.dirs)
        self.brightness = np.clip(rng.pareto(2.2, m) * 0.18 + 0.04, 0.0, 1.6)
        warmth = rng.uniform(-1.0, 1.0, m)
        self.colour = np.stack([
            1.0 + 0.18 * warmth, 0.97 + 0.02 * warmth, 1.0 - 0.22 * warmth], axis=1)

    def render(self, dirs_face, axis, sign):
        n = dirs_face.shape[0]
        out = np.zeros((n, n, 3))
        sc, tc, ma = face_coords(self.dirs, axis, sign)
        keep = ma > 0.3
        u = (sc[keep] / ma[keep] + 1.0) * 0.5 * n - 0.5
        v = (tc[keep] / ma[keep] + 1.0) * 0.5 * n - 0.5
        inside = (u > -4) & (u < n + 3) & (v > -4) & (v < n + 3)
        stars = self.dirs[keep][inside]
        bright = self.brightness[keep][inside]
        colour = self.colour[keep][inside]
        u, v = np.rint(u[inside]).astype(int), np.rint(v[inside]).astype(int)
        # Angular radius of a star: about half a texel at the face centre.
        sigma = (2.0 / n) * (0.45 + 0.35 * np.sqrt(bright))
        for dv in range(-3, 4):
            for du in range(-3, 4):
                pu, pv = u + du, v + dv
                ok = (pu >= 0) & (pu < n) & (pv >= 0) & (pv < n)
                pu, pv = pu[ok], pv[ok]
                dot = np.sum(dirs_face[pv, pu] * stars[ok], axis=1)
                ang2 = 2.0 * np.maximum(1.0 - dot, 0.0)
                w = bright[ok] * np.exp(-0.5 * ang2 / sigma[ok] ** 2)
                np.add.at(out, (pv, pu), w[:, None] * colour[ok])
        return out


def sun_glow(d, sun, disk_radius, colour, halo, halo_width):
    a = angle_to(d, sun)
    disk = smoothstep(disk_radius * 1.15, disk_radius * 0.85, a)
    glow = halo * np.exp(-a / halo_width) + 0.6 * halo * np.exp(-a / (halo_width * 0.2))
    return disk, glow[..., None] * np.asarray(colour)


class Dusk:
    def __init__(self):
        self.noise = Noise3(11)
        self.sun = direction(3.5, 205.0)
        self.near_noise = Noise3(13)
        self.stars = StarField(12, 2500)

    def shade(self, d):
        x, y, z = d[..., 0], d[..., 1], d[..., 2]
        up = np.clip(y, 0.0, 1.0) ** 0.55
        sky = gradient(up, [
            (0.0, (1.00, 0.66, 0.36)),
            (0.10, (0.95, 0.45, 0.30)),
            (0.32, (0.55, 0.27, 0.44)),
            (0.62, (0.22, 0.16, 0.38)),
            (1.0, (0.07, 0.08, 0.22)),
        ])
        h = horizontal(d)
        sun_h = self.sun[[0, 2]] / np.linalg.norm(self.sun[[0, 2]])
        towards = np.clip(h @ sun_h, 0.0, 1.0)
        sky += (np.array([0.35, 0.16, 0.02]) * (towards ** 3 * np.exp(-np.abs(y) / 0.18))[..., None])

        # Stratus streaks, dark below and lit at the rims facing the sun.
        n = self.noise.fbm(x * 2.5, y * 13.0, z * 2.5, octaves=5)
        cover = smoothstep(0.05, 0.42, n) * smoothstep(0.01, 0.07, y) * (1 - smoothstep(0.3, 0.55, y))
        mu = np.clip(d @ self.sun, 0.0, 1.0)
        lit = 0.15 + 0.85 * mu ** 6
        cloud = mix(np.array([0.26, 0.15, 0.30]), np.array([1.0, 0.58, 0.34]), lit)
        sky = mix(sky, cloud, cover * 0.9)

        disk, glow = sun_glow(d, self.sun, 0.035, (1.0, 0.55, 0.25), 0.55, 0.22)
        sky = sky + glow * (1 - cover[..., None] * 0.5)
        sky = mix(sky, np.array([1.0, 0.93, 0.75]), disk * (1 - cover))

        # Two ranges of hills: hazy far ones and dark near ones.
        far = ridge(self.noise, d, 0.004, 0.075, 2.3)
        near = ridge(self.near_noise, d, -0.01, 0.05, 4.0)
        haze = mix(np.array([0.42, 0.22, 0.34]), np.array([0.30, 0.17, 0.30]), np.clip((far - y) / 0.05, 0, 1))
        ground = mix(np.array([0.17, 0.10, 0.17]), np.array([0.05, 0.035, 0.07]), np.clip(-y / 0.5, 0, 1) ** 0.7)
        yd = np.minimum(y, -0.01)
        fields = self.noise.fbm(x / -yd * 1.5, z / -yd * 1.5, 5.5, octaves=4)
        ground = ground * (1 + 0.25 * fields * smoothstep(0.0, -0.06, y))[..., None]
        out = mix(sky, haze, smoothstep(0.0, 0.0015, far - y))
        out = mix(out, ground, smoothstep(0.0, 0.0015, near - y))
        star_weight = smoothstep(0.25, 0.75, y) * 0.7
        return out, star_weight


class Night:
    def __init__(self):
        self.noise = Noise3(21)
        self.band = np.array([0.42, 0.70, -0.58])
        self.band /= np.linalg.norm(self.band)
        self.moon = direction(21.0, 160.0)
        self.stars = StarField(22, 7000, self.band, 5000, 0.14)

    def above(self, d):
        """The sky and the far hills, for directions at or above the horizon."""
        x, y, z = d[..., 0], d[..., 1], d[..., 2]
        up = np.clip(y, 0.0, 1.0) ** 0.5
        sky = gradient(up, [
            (0.0, (0.08, 0.11, 0.20)),
            (0.22, (0.030, 0.042, 0.095)),
            (1.0, (0.008, 0.010, 0.030)),
        ])
        b = d @ self.band
        band = np.exp(-(b / 0.17) ** 2)
        n1 = self.noise.fbm(x * 4.0, y * 4.0, z * 4.0, octaves=5)
        dust = smoothstep(0.1, 0.5, self.noise.fbm(x * 6 + 11, y * 6, z * 6 - 3, octaves=4))
        milky = np.clip(band * (0.55 + 0.6 * n1) - 0.45 * dust * np.exp(-(b / 0.06) ** 2), 0.0, 1.0)
        sky += milky[..., None] * np.array([0.30, 0.30, 0.40])

        wide = np.exp(-(b / 0.38) ** 2)
        n2 = self.noise.fbm(x * 2.2 + 5, y * 2.2, z * 2.2 - 5, octaves=5)
        n3 = self.noise.fbm(x * 3.1 - 7, y * 3.1 + 2, z * 3.1, octaves=3)
        neb = smoothstep(0.05, 0.55, n2) * wide
        tint = mix(np.array([0.42, 0.10, 0.40]), np.array([0.06, 0.30, 0.42]), smoothstep(-0.3, 0.3, n3))
        sky += tint * (neb * 0.55)[..., None]

        # Moon with a soft halo; its seas come from noise.
        a = angle_to(d, self.moon)
        radius = 0.032
        disk = smoothstep(radius * 1.08, radius * 0.92, a)
        maria = self.noise.fbm(x * 35, y * 35, z * 35, octaves=3)
        moon_col = np.array([0.96, 0.95, 0.88]) * (0.88 - 0.2 * smoothstep(0.0, 0.35, maria))[..., None]
        sky += (0.16 * np.exp(-a / 0.15) + 0.25 * np.exp(-a / 0.04))[..., None] * np.array([0.55, 0.65, 0.85])
        sky = mix(sky, moon_col, disk)

        hills = ridge(self.noise, d, 0.0, 0.045, 3.0)
        land = smoothstep(0.0, 0.0015, hills - y)
        shore = np.array([0.018, 0.024, 0.042])
        return mix(sky, shore, land), land, disk

    def shade(self, d):
        x, y, z = d[..., 0], d[..., 1], d[..., 2]
        # Below the horizon lies a lake that mirrors the sky.
        mirrored = np.stack([x, np.abs(y), z], axis=-1)
        sky, land, disk = self.above(mirrored)
        yd = np.minimum(y, -0.01)
        ripples = self.noise.fbm(x / -yd * 3.0, z / -yd * 10.0, 7.7, octaves=4)
        water = sky * (0.42 + 0.22 * ripples)[..., None] * np.array([0.85, 0.92, 1.0])
        # The moon's path on the water: narrow across, long towards the shore.
        moon_h = self.moon[[0, 2]] / np.linalg.norm(self.moon[[0, 2]])
        across = np.arccos(np.clip(horizontal(d) @ moon_h, -1.0, 1.0))
        along = np.abs(np.arcsin(np.clip(-y, 0.0, 1.0)) - np.arcsin(self.moon[1]))
        glint = np.exp(-(across / 0.05) ** 2 - (along / 0.22) ** 2) * smoothstep(0.0, 0.4, ripples + 0.1)
        water += (glint * 0.9)[..., None] * np.array([0.80, 0.85, 0.95])
        water += np.array([0.006, 0.010, 0.020])
        lake = smoothstep(0.0, -0.002, y)
        out = mix(sky, water, lake)
        above = (1 - land) * (1 - disk) * (0.35 + 0.65 * smoothstep(0.0, 0.25, y))
        star_weight = above * (1 - lake) + 0.1 * (1 - land) * lake
        return out, star_weight


class Day:
    def __init__(self):
        self.noise = Noise3(31)
        self.sun = direction(24.0, 140.0)
        self.stars = None

    def shade(self, d):
        x, y, z = d[..., 0], d[..., 1], d[..., 2]
        up = np.clip(y, 0.0, 1.0) ** 0.5
        sky = gradient(up, [
            (0.0, (0.80, 0.88, 0.95)),
            (0.25, (0.52, 0.72, 0.93)),
            (1.0, (0.18, 0.42, 0.84)),
        ])
        disk, glow = sun_glow(d, self.sun, 0.03, (1.0, 0.95, 0.80), 0.35, 0.3)
        sky = sky + glow

        # Cumulus on a flat layer above: a direction meets it at (x, z) / y.
        yc = np.maximum(y, 0.015)
        px, pz = x / yc * 0.55, z / yc * 0.55
        n = self.noise.fbm(px, pz, 0.0, octaves=6)
        shift = self.sun[[0, 2]] / np.linalg.norm(self.sun[[0, 2]]) * 0.08
        n_lit = self.noise.fbm(px + shift[0], pz + shift[1], 0.0, octaves=6)
        cover = smoothstep(0.02, 0.32, n) * smoothstep(0.015, 0.12, y)
        lit = np.clip(0.55 + 3.0 * (n - n_lit), 0.0, 1.0)
        cloud = mix(np.array([0.60, 0.65, 0.74]), np.array([1.0, 0.99, 0.96]), lit)
        cloud = mix(cloud, np.array([0.82, 0.88, 0.94]), 1 - smoothstep(0.02, 0.3, y))
        sky = mix(sky, cloud, cover * 0.95)
        sky = mix(sky, np.array([1.0, 1.0, 0.97]), disk * (1 - cover))

        # Sea below the horizon, with the sun glittering on it.
        deep = np.clip(-y, 0.0, 1.0) ** 0.5
        sea = gradient(deep, [
            (0.0, (0.66, 0.78, 0.86)),
            (0.12, (0.20, 0.40, 0.52)),
            (0.5, (0.07, 0.24, 0.36)),
            (1.0, (0.04, 0.14, 0.24)),
        ])
        yd = np.minimum(y, -0.015)
        waves = self.noise.fbm(x / -yd * 6.0, z / -yd * 14.0, 3.3, octaves=4)
        reflected = np.stack([x, -y, z], axis=-1)
        glint = np.exp(-angle_to(reflected, self.sun) / 0.1) * smoothstep(0.0, 0.5, waves + 0.2)
        sea = sea + (glint * 0.8)[..., None] * np.array([1.0, 0.97, 0.88])
        sea = sea * (1 + 0.14 * waves * smoothstep(0.0, 0.2, -y))[..., None]
        out = mix(sky, sea, smoothstep(0.0, -0.002, y))
        return out, None


SKIES = {"dusk": Dusk, "night": Night, "day": Day}


def render_face(sky, axis, sign, n):
    big = face_directions(axis, sign, n * SUPERSAMPLE)
    colour, star_weight = sky.shade(big)
    colour = colour.reshape(n, SUPERSAMPLE, n, SUPERSAMPLE, 3).mean(axis=(1, 3))
    if sky.stars is not None:
        weight = star_weight.reshape(n, SUPERSAMPLE, n, SUPERSAMPLE).mean(axis=(1, 3))
        colour = colour + sky.stars.render(face_directions(axis, sign, n), axis, sign) * weight[..., None]
    # A little dither keeps the smooth gradients free of bands.
    rng = np.random.default_rng(axis * 2 + (sign > 0))
    colour = colour + rng.uniform(-0.5, 0.5, colour.shape) / 255.0
    return np.clip(colour * 255.0 + 0.5, 0, 255).astype(np.uint8)


def main():
    out_dir = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 512
    for name, cls in SKIES.items():
        sky = cls()
        folder = os.path.join(out_dir, name)
        os.makedirs(folder, exist_ok=True)
        for face, axis, sign in FACES:
            pixels = render_face(sky, axis, sign, n)
            Image.fromarray(pixels, "RGB").save(
                os.path.join(folder, face + ".jpg"), quality=92, subsampling=0, optimize=True)
        print("skybox: wrote", folder)


if __name__ == "__main__":
    main()
