"""The sky as a person sees it: a sky box behind the scene, another one after an arrow key,
and the way back; without any sky box the program runs on against black; fire and smoke
where a plate pushed across the slit crosses it."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xdnd_drop  # noqa: E402
from PIL import Image  # noqa: E402
from lumivane_e2e import (Program, XServer, bind_keysyms, close_info_view,  # noqa: E402
                          drag_mouse, program_with_data, screenshot_until, write_solid_png)

# Screenshots are compared at a quarter of their size: enough for whole-picture changes.
SCALE = 4


def window_pixels(x, program, wid, name):
    """The window's picture as rows of (r, g, b), a quarter of its size; the full-size
    screenshot stays beside it under the program's folder."""
    left, top, w, h = program.geometry(wid)
    shot = x.screenshot(os.path.join(program.workdir, name + ".png"))
    raw = subprocess.run(
        ["convert", shot, "-crop", f"{w}x{h}+{left}+{top}", "+repage",
         "-resize", f"{w // SCALE}x{h // SCALE}!", "-depth", "8", "rgb:-"],
        check=True, capture_output=True, timeout=30).stdout
    sw, sh = w // SCALE, h // SCALE
    return [[tuple(raw[(y * sw + i) * 3:(y * sw + i) * 3 + 3]) for i in range(sw)] for y in range(sh)]


def dark_share(pixels):
    flat = [p for row in pixels for p in row]
    return sum(1 for p in flat if max(p) < 12) / len(flat)


def difference(a, b):
    """Mean absolute difference per channel, 0 to 255."""
    total = count = 0
    for ra, rb in zip(a, b):
        for pa, pb in zip(ra, rb):
            total += sum(abs(u - v) for u, v in zip(pa, pb))
            count += 3
    return total / count


def window_pixels_until(x, program, wid, name, done, timeout=15):
    """window_pixels once done holds for them, or the last ones at the deadline: a busy
    machine takes keys and draws its frames late."""
    end = time.time() + timeout
    while True:
        pixels = window_pixels(x, program, wid, name)
        if done(pixels) or time.time() > end:
            return pixels
        time.sleep(0.2)


class SkyTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.programs = []
        self.keep = os.environ.get("LUMIVANE_KEEP_SHOTS")

    def tearDown(self):
        for p in self.programs:
            if self.keep:
                shutil.copytree(p.workdir, os.path.join(self.keep, os.path.basename(p.workdir)))
            p.stop()
        self.x.stop()

    def start(self, binary=None):
        p = Program(self.x, binary, {"LUMIVANE_CAMERA_SOURCE": "v4l2src device=/dev/lumivane-no-camera"})
        self.programs.append(p)
        wid = p.window()
        # The instructions shown at start are closed, so that the scene is in view.
        left, top, w, h = p.geometry(wid)
        close_info_view(self.x, (left + w // 2, top + h // 2))
        return p, wid

    def test_a_sky_box_shows_and_the_arrow_keys_switch_it(self):
        p, wid = self.start()
        first = window_pixels(self.x, p, wid, "first")
        self.assertLess(dark_share(first), 0.3, "the sky fills the window, not the black background")

        p.key(wid, "Right")
        second = window_pixels_until(self.x, p, wid, "after-right", lambda px: difference(first, px) > 15)
        self.assertLess(dark_share(second), 0.3)
        self.assertGreater(difference(first, second), 15, "the right arrow shows another sky")

        # The sky turns by itself meanwhile, the more the later the picture comes: the same sky
        # turned still looks more like itself than like another.
        p.key(wid, "Left")
        back = window_pixels_until(self.x, p, wid, "after-left",
                                   lambda px: difference(first, px) < difference(second, px) / 1.5)
        self.assertLess(difference(first, back), difference(second, back) / 1.5,
                        "the left arrow brings the first sky back")

        # Three sky boxes: three steps to the left come round to the same one. The next key
        # goes once the sky has changed, so that none is lost between two loads.
        shown = back
        for step in range(3):
            p.key(wid, "Left")
            if step < 2:
                before = shown
                shown = window_pixels_until(self.x, p, wid, "step", lambda px: difference(before, px) > 15)
        round_trip = window_pixels_until(self.x, p, wid, "round-trip",
                                         lambda px: difference(back, px) < difference(second, px) / 1.5)
        self.assertLess(difference(back, round_trip), difference(second, round_trip) / 1.5)
        self.assertIsNone(p.proc.poll(), "the program keeps running")
        self.assertNotIn("sky box", p.stdout())

    def test_letters_whose_codes_pass_for_the_arrow_keys_leave_the_sky_alone(self):
        # T with caron is U+0164 = 356 and T with stroke U+0166 = 358, the codes the stage
        # knows as the left and the right arrow.
        bind_keysyms(self.x, ["Tcaron", "Tslash"])
        p, wid = self.start()
        first = window_pixels(self.x, p, wid, "first")
        for letter in ("Tcaron", "Tslash", "Tcaron"):
            p.key(wid, letter)
        time.sleep(0.7)
        typed = window_pixels(self.x, p, wid, "after-letters")
        p.key(wid, "Right")
        time.sleep(0.7)
        switched = window_pixels(self.x, p, wid, "after-right")
        self.assertLess(difference(first, typed), difference(typed, switched) / 3,
                        "the letters do not switch the sky, the arrow key right after them does")
        self.assertIsNone(p.proc.poll(), "the program keeps running")

    def test_without_sky_boxes_the_program_runs_on_black_with_one_line(self):
        root = tempfile.mkdtemp(prefix="lumivane-data-")
        self.addCleanup(shutil.rmtree, root, True)
        p, wid = self.start(program_with_data(root, lambda data: shutil.rmtree(os.path.join(data, "skybox"))))
        for key in ("Right", "Left", "Left"):
            p.key(wid, key)
            time.sleep(0.3)
        shown = window_pixels_until(self.x, p, wid, "no-sky", lambda px: dark_share(px) > 0.9)
        self.assertGreater(dark_share(shown), 0.9, "no sky: the background stays black")
        self.assertIsNone(p.proc.poll(), "the program keeps running")
        lines = [line for line in (p.stdout() + p.stderr()).splitlines() if "sky box" in line]
        self.assertEqual(len(lines), 1, lines)

    def test_fire_and_smoke_burn_where_a_pushed_plate_crosses_the_slit(self):
        # Against a black sky, so that fire and smoke are the only light left of the slit
        # beside the recorded picture, which is magenta and has no green.
        root = tempfile.mkdtemp(prefix="lumivane-data-")
        self.addCleanup(shutil.rmtree, root, True)
        p, wid = self.start(program_with_data(root, lambda data: shutil.rmtree(os.path.join(data, "skybox"))))
        left, top, w, h = p.geometry(wid)
        picture = write_solid_png(os.path.join(p.workdir, "m.png"), (200, 200), (255, 0, 255))
        drop_at = (left + int(w * 0.7), top + h // 2)
        xdnd_drop.drop([picture], drop_at, window=int(wid), display=self.x.display)
        shot = os.path.join(p.workdir, "fire.png")

        def magenta_at_drop(image):
            c = image.getpixel(drop_at)
            return c[0] > 200 and c[1] < 60 and c[2] > 200

        screenshot_until(self.x, shot, magenta_at_drop)
        # The slit is 10 scene units right of the window's centre line.
        slit_x = left + w // 2 + round(10 * h / 1250)
        drag_mouse(self.x, drop_at, (slit_x, drop_at[1]), steps=15)
        half = round(100 * h / 1250)  # half the plate's side in window pixels

        def lit(image, x0, x1, y0, y1, test):
            px = image.load()
            return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(px[x, y]))

        def fire(image):
            return lit(image, slit_x - 12, slit_x + 12, drop_at[1] - half + 3, drop_at[1] + half - 3,
                       lambda c: c[1] > 120)

        def smoke(image):
            return lit(image, slit_x - 40, slit_x + 40, drop_at[1] - half - 60, drop_at[1] - half - 15,
                       lambda c: min(c) > 20 and max(c) - min(c) < 30)

        # Smoke rises one scene unit a frame: it takes a few dozen frames to get above.
        image = screenshot_until(self.x, shot, lambda im: fire(im) > 40 and smoke(im) > 20, timeout=30)
        self.assertGreater(fire(image), 40, "fire burns on the crossed rows")
        below = lit(image, slit_x - 40, slit_x + 40, drop_at[1] + half + 20, top + h - 5, lambda c: c[1] > 40)
        self.assertEqual(below, 0, "nothing burns below the plate")
        self.assertGreater(smoke(image), 20, "grey smoke rises above the crossed rows")
        self.assertIsNone(p.proc.poll(), "the program keeps running")


if __name__ == "__main__":
    unittest.main()
