#!/usr/bin/env python3
"""Reference values of the overlay's dissolve noise for tests/gl/OverlayGlTest.cpp, worked out
from the published classic 3-D noise of the webgl-noise shaders (Stefan Gustavson and Ashima
Arts, classicnoise3D "cnoise"), written here after that formulation's vector steps, in single
precision as a GLSL float program evaluates it.

The dissolve shows the info view where (cnoise(x, y, 0) + 1) / 2 is below the fade, with
x = (pos.x + width * floor(pos.y / 5)) * 0.002 and y = time * 0.001. Prints:
- the value at chosen points (pos.x with width 0, and time), among them points next to a
  lattice corner whose hash is 0, where the gradient lies on the edge of the octahedron and
  only folding where gz <= 0 gives the published gradient;
- the least and the greatest value over a 1000 x 600 window in the two frames, among those
  searched, that come nearest to 0 and to 1.

Run: python3 tests/support/classic_noise.py (takes a few minutes)."""

import struct


SINGLE = True


def f(x):
    """x rounded to single precision (left in double for the quick search of main)."""
    return struct.unpack("f", struct.pack("f", x))[0] if SINGLE else x


def floor(x):
    return float(int(x // 1))


def fract(x):
    return f(x - floor(x))


def step(edge, x):
    return 0.0 if x < edge else 1.0


def mod289(x):
    return f(x - f(floor(f(x * f(1.0 / 289.0))) * 289.0))


def permute(x):
    return mod289(f(f(f(x * 34.0) + 1.0) * x))


def taylor_inv_sqrt(r):
    return f(f(1.79284291400159) - f(f(0.85373472095314) * r))


def fade(t):
    return f(f(f(t * t) * t) * f(f(t * f(f(t * 6.0) - 15.0)) + 10.0))


def mix(a, b, t):
    return f(f(a * f(1.0 - t)) + f(b * t))


def dot(a, b):
    return f(f(f(a[0] * b[0]) + f(a[1] * b[1])) + f(a[2] * b[2]))


def gradients(ixy, fold_at_zero=True, centred_x=False):
    """The four lattice gradients of one z layer, as the published code builds gx, gy, gz."""
    out = []
    for h in ixy:
        gx = f(h * f(1.0 / 7.0))
        gy = f(fract(f(floor(gx) * f(1.0 / 7.0))) - 0.5)
        gx = fract(gx)
        if centred_x:
            gx = f(gx - 0.5)
        gz = f(f(0.5 - abs(gx)) - abs(gy))
        sz = step(gz, 0.0) if fold_at_zero else (1.0 if gz < 0.0 else 0.0)
        gx = f(gx - f(sz * f(step(0.0, gx) - 0.5)))
        gy = f(gy - f(sz * f(step(0.0, gy) - 0.5)))
        out.append((gx, gy, gz))
    return out


def cnoise(px, py, pz, **variant):
    pi0 = [floor(px), floor(py), floor(pz)]
    pi1 = [f(v + 1.0) for v in pi0]
    pi0 = [mod289(v) for v in pi0]
    pi1 = [mod289(v) for v in pi1]
    pf0 = [fract(px), fract(py), fract(pz)]
    pf1 = [f(v - 1.0) for v in pf0]
    ix = [pi0[0], pi1[0], pi0[0], pi1[0]]
    iy = [pi0[1], pi0[1], pi1[1], pi1[1]]
    ixy = [permute(f(permute(a) + b)) for a, b in zip(ix, iy)]
    ixy0 = [permute(f(v + pi0[2])) for v in ixy]
    ixy1 = [permute(f(v + pi1[2])) for v in ixy]
    g000, g100, g010, g110 = gradients(ixy0, **variant)
    g001, g101, g011, g111 = gradients(ixy1, **variant)
    ns = []
    for g in (g000, g010, g100, g110, g001, g011, g101, g111):
        norm = taylor_inv_sqrt(dot(g, g))
        ns.append(tuple(f(c * norm) for c in g))
    g000, g010, g100, g110, g001, g011, g101, g111 = ns
    n000 = dot(g000, pf0)
    n100 = dot(g100, (pf1[0], pf0[1], pf0[2]))
    n010 = dot(g010, (pf0[0], pf1[1], pf0[2]))
    n110 = dot(g110, (pf1[0], pf1[1], pf0[2]))
    n001 = dot(g001, (pf0[0], pf0[1], pf1[2]))
    n101 = dot(g101, (pf1[0], pf0[1], pf1[2]))
    n011 = dot(g011, (pf0[0], pf1[1], pf1[2]))
    n111 = dot(g111, pf1)
    fz, fy, fx = fade(pf0[2]), fade(pf0[1]), fade(pf0[0])
    n_z = [mix(a, b, fz) for a, b in zip((n000, n100, n010, n110), (n001, n101, n011, n111))]
    n_yz = [mix(n_z[0], n_z[2], fy), mix(n_z[1], n_z[3], fy)]
    n_xyz = mix(n_yz[0], n_yz[1], fx)
    return f(2.2 * n_xyz)


def frame_lost(x, y, **variant):
    return f(f(cnoise(x, y, 0.0, **variant) + 1.0) * 0.5)


def at(pos_x, time, **variant):
    return frame_lost(f(pos_x * f(0.002)), f(time * f(0.001)), **variant)


def hash_of_corner(cx, cy, cz):
    return permute(f(permute(f(permute(mod289(cx)) + mod289(cy))) + mod289(cz)))


def main():
    points = []
    # A spread over the noise's domain, away from cell borders.
    for k in range(12):
        x = 3 + 19.37 * k + 0.13 * (k % 5) + 0.21
        y = 1 + 23.71 * k + 0.29 * (k % 3) + 0.17
        points.append((round(x * 500), round(y * 1000)))
    # Next to a corner (cx, cy, 0) whose hash is 0, for three such corners.
    found = [(cx, cy) for cx in range(1, 200) for cy in range(1, 200) if hash_of_corner(cx, cy, 0) == 0.0]
    for cx, cy in found[:3]:
        points.append((round((cx + 0.2) * 500), round((cy + 0.4) * 1000)))

    print("// pos.x (with width 0), time, the dissolve's noise there")
    for pos_x, time in points:
        value = at(pos_x, time)
        faults = (at(pos_x, time, centred_x=True), at(pos_x, time, fold_at_zero=False))
        print("{%.1ff, %.1ff, %.6ff},  // %s" % (pos_x, time, value,
              " ".join("%+.3f" % (v - value) for v in faults)))
    print("// corners with hash 0:", found[:3])

    # One frame of the dissolve follows one line of the noise (its y barely moves during a
    # fade): find the frames, among times a few seconds apart, that come nearest to 0 and to 1,
    # first coarsely in double precision.
    global SINGLE
    SINGLE = False
    lows, highs = [], []
    for k in range(400):
        time = 1500.0 + 2371.0 * k
        values = [frame_lost(x * 0.05, time * 0.001) for x in range(4800)]
        lows.append((min(values), time))
        highs.append((max(values), time))
    SINGLE = True
    for time in (min(lows)[1], max(highs)[1]):
        y = f(time * f(0.001))
        lo, hi = 1.0, 0.0
        for band in range(120):
            for px in range(1000):
                v = frame_lost(f(f(px + 0.5 + 1000.0 * band) * f(0.002)), y)
                lo, hi = min(lo, v), max(hi, v)
        print("// time %.1f: least %.4f, greatest %.4f" % (time, lo, hi))


if __name__ == "__main__":
    main()
