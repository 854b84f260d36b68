"""Seeded 3D gradient noise on numpy arrays, shared by the asset generators."""

import numpy as np

# The twelve edge directions of a cube: the classic gradient set.
_GRADIENTS = np.array([
    [1, 1, 0], [-1, 1, 0], [1, -1, 0], [-1, -1, 0],
    [1, 0, 1], [-1, 0, 1], [1, 0, -1], [-1, 0, -1],
    [0, 1, 1], [0, -1, 1], [0, 1, -1], [0, -1, -1],
], dtype=np.float64)


class Noise3:
    """Gradient noise in three dimensions, about -1 to 1, repeatable for a seed."""

    def __init__(self, seed):
        rng = np.random.default_rng(seed)
        perm = rng.permutation(256)
        self.perm = np.concatenate([perm, perm]).astype(np.int64)
        self.grad_index = rng.integers(0, 12, 256)

    def _grad(self, ix, iy, iz, fx, fy, fz):
        p = self.perm
        h = p[p[p[ix & 255] + (iy & 255)] + (iz & 255)]
        g = _GRADIENTS[self.grad_index[h]]
        return g[..., 0] * fx + g[..., 1] * fy + g[..., 2] * fz

    def __call__(self, x, y, z):
        x = np.asarray(x, dtype=np.float64)
        y = np.asarray(y, dtype=np.float64)
        z = np.asarray(z, dtype=np.float64)
        x0, y0, z0 = np.floor(x), np.floor(y), np.floor(z)
        fx, fy, fz = x - x0, y - y0, z - z0
        ix, iy, iz = x0.astype(np.int64), y0.astype(np.int64), z0.astype(np.int64)

        def fade(t):
            return t * t * t * (t * (t * 6 - 15) + 10)

        u, v, w = fade(fx), fade(fy), fade(fz)

        def lerp(a, b, t):
            return a + t * (b - a)

        n000 = self._grad(ix, iy, iz, fx, fy, fz)
        n100 = self._grad(ix + 1, iy, iz, fx - 1, fy, fz)
        n010 = self._grad(ix, iy + 1, iz, fx, fy - 1, fz)
        n110 = self._grad(ix + 1, iy + 1, iz, fx - 1, fy - 1, fz)
        n001 = self._grad(ix, iy, iz + 1, fx, fy, fz - 1)
        n101 = self._grad(ix + 1, iy, iz + 1, fx - 1, fy, fz - 1)
        n011 = self._grad(ix, iy + 1, iz + 1, fx, fy - 1, fz - 1)
        n111 = self._grad(ix + 1, iy + 1, iz + 1, fx - 1, fy - 1, fz - 1)
        nx00 = lerp(n000, n100, u)
        nx10 = lerp(n010, n110, u)
        nx01 = lerp(n001, n101, u)
        nx11 = lerp(n011, n111, u)
        return lerp(lerp(nx00, nx10, v), lerp(nx01, nx11, v), w)

    def fbm(self, x, y, z, octaves=5, lacunarity=2.0, gain=0.5):
        """Sum of octaves, scaled so the result stays about -1 to 1."""
        total = np.zeros(np.broadcast(x, y, z).shape)
        amplitude, frequency, norm = 1.0, 1.0, 0.0
        for octave in range(octaves):
            # A fixed offset per octave keeps the lattices of the octaves apart.
            o = 17.31 * octave
            total += amplitude * self(x * frequency + o, y * frequency - o, z * frequency + 0.5 * o)
            norm += amplitude
            amplitude *= gain
            frequency *= lacunarity
        return total / norm


def smoothstep(edge0, edge1, x):
    t = np.clip((x - edge0) / (edge1 - edge0), 0.0, 1.0)
    return t * t * (3 - 2 * t)
