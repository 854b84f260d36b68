"""Dropping pictures and adding camera pictures, then pushing plates and turning the
scene with the mouse, as a person does it."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xdnd_drop  # noqa: E402
from PIL import Image  # noqa: E402
from lumivane_e2e import (Program, XServer, close_info_view, colour_pixels,  # noqa: E402
                          drag_mouse, screenshot_until, write_solid_png)

MAGENTA = (255, 0, 255)
CYAN = (0, 255, 255)


class InputTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.files = tempfile.mkdtemp(prefix="lumivane-drop-")
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        self.x.stop()

    def start(self, extra_env=None):
        self.program = Program(self.x, extra_env=extra_env)
        self.wid = self.program.window()
        # The window is centred on the screen, so it always covers the screen's centre.
        close_info_view(self.x, (960, 540))
        self.geo = self.program.geometry(self.wid)
        return self.program

    def at(self, fx, fy):
        """A point of the window as fractions of its size, in root coordinates."""
        x, y, w, h = self.geo
        return (x + int(w * fx), y + int(h * fy))

    def shot(self, name, done=None):
        """The screen, once done holds for it when done is given."""
        path = os.path.join(self.program.workdir, name)
        if done:
            return screenshot_until(self.x, path, done)
        return Image.open(self.x.screenshot(path)).convert("RGB")

    def centre(self, image, rgb):
        """The middle of the window's pixels near rgb, in root coordinates, or None when
        there are few: from a quarter-size copy, quick enough to poll with."""
        left, top, right, bottom = self.window_box()
        small = image.crop((left, top, right, bottom)).resize(((right - left) // 4, (bottom - top) // 4),
                                                               Image.NEAREST)
        found = [(4 * x + left, 4 * y + top) for (x, y) in colour_pixels(small, rgb, step=1)]
        if len(found) < 12:
            return None
        return (sum(p[0] for p in found) / len(found), sum(p[1] for p in found) / len(found))

    def window_box(self):
        x, y, w, h = self.geo
        return (x, y, x + w, y + h)

    def turn_scene(self, pixels=20):
        # A drag on empty space, over the ribbon's side, turns the scene.
        drag_mouse(self.x, self.at(0.1, 0.9), (self.at(0.1, 0.9)[0] + pixels, self.at(0.1, 0.9)[1]))
        time.sleep(0.3)

    def test_dropped_pictures_become_plates_where_they_land_and_others_are_skipped(self):
        self.start()
        self.turn_scene()
        magenta = write_solid_png(os.path.join(self.files, "first picture.PNG"), (160, 120), MAGENTA)
        cyan = write_solid_png(os.path.join(self.files, "zweites Bild ü.png"), (80, 60), CYAN)
        text = os.path.join(self.files, "notes.txt")
        with open(text, "w") as f:
            f.write("not a picture")
        fake = os.path.join(self.files, "fake.png")
        with open(fake, "w") as f:
            f.write("not a picture either")
        point = self.at(0.72, 0.5)
        xdnd_drop.drop([magenta, text, fake, cyan], point, window=int(self.wid), display=self.x.display)
        near = (point[0] - 150, point[1] - 120, point[0] + 150, point[1] + 120)
        image = self.shot("dropped.png", lambda im: len(colour_pixels(im, MAGENTA, near)) > 200)
        # The later plate lies on top, both centred on the drop point.
        self.assertTrue(colour_pixels(image, CYAN, (point[0] - 20, point[1] - 15, point[0] + 20, point[1] + 15)))
        self.assertGreater(len(colour_pixels(image, MAGENTA, near)), 200)
        err = self.program.stderr()
        self.assertIn("fake.png", err, "the unreadable picture is logged")
        self.assertNotIn("notes.txt", err + self.program.stdout(), "other extensions are skipped silently")
        self.assertIsNone(self.program.proc.poll())

    def test_files_named_with_line_breaks_are_logged_on_one_line_each_and_still_dropped(self):
        self.start()
        broken = {"broken\nname.png": "broken\\nname.png", "also\r\nbroken.png": "also\\r\\nbroken.png"}
        for name in broken:
            with open(os.path.join(self.files, name), "w") as f:
                f.write("not a picture")
        picture = write_solid_png(os.path.join(self.files, "two\nlines.png"), (160, 120), MAGENTA)
        point = self.at(0.72, 0.5)
        paths = [os.path.join(self.files, name) for name in broken] + [picture]
        xdnd_drop.drop(paths, point, window=int(self.wid), display=self.x.display)
        near = (point[0] - 100, point[1] - 80, point[0] + 100, point[1] + 80)
        deadline = time.time() + 20
        while time.time() < deadline:
            if "broken.png" in self.program.stderr() and colour_pixels(self.shot("dropped.png"), MAGENTA, near):
                break
            time.sleep(0.3)
        self.assertGreater(len(colour_pixels(self.shot("dropped.png"), MAGENTA, near)), 200,
                           "the picture named with a line break becomes a plate")
        log = self.program.stdout() + self.program.stderr()
        lines = log.split("\n")
        for shown in broken.values():
            self.assertIn("Couldn't load image from " + self.files + "/" + shown, log)
        self.assertEqual(len([line for line in lines if self.files in line]), 2, lines)
        self.assertFalse([line for line in lines if line.startswith(("name.png", "broken.png"))],
                         "no line starts in the middle of a name")
        self.assertIsNone(self.program.proc.poll())

    def test_a_picture_dropped_off_the_canvas_flies_to_the_canvas_centre(self):
        self.start()
        self.turn_scene()
        magenta = write_solid_png(os.path.join(self.files, "m.png"), (120, 120), MAGENTA)
        xdnd_drop.drop([magenta], self.at(0.08, 0.15), window=int(self.wid), display=self.x.display)
        x, y, w, h = self.geo
        def landed(image):
            """In the canvas's middle rows, right of the slit."""
            c = self.centre(image, MAGENTA)
            return c is not None and c[0] > x + w * 0.5 and abs(c[1] - (y + h * 0.5)) < h * 0.06

        image = self.shot("flown.png", landed)
        found = colour_pixels(image, MAGENTA, self.window_box())
        self.assertGreater(len(found), 200)
        cx = sum(p[0] for p in found) / len(found)
        cy = sum(p[1] for p in found) / len(found)
        self.assertGreater(cx, x + w * 0.5, "on the canvas, right of the slit")
        self.assertAlmostEqual(cy, y + h * 0.5, delta=h * 0.06)

    def test_grabbed_plates_follow_the_mouse_and_leave_when_pushed_off(self):
        self.start()
        self.turn_scene()
        magenta = write_solid_png(os.path.join(self.files, "m.png"), (200, 200), MAGENTA)
        point = self.at(0.7, 0.5)
        xdnd_drop.drop([magenta], point, window=int(self.wid), display=self.x.display)
        self.shot("dropped.png", lambda im: self.centre(im, MAGENTA) is not None)
        target = self.at(0.7, 0.25)
        drag_mouse(self.x, point, target, steps=15)
        image = self.shot("pushed.png", lambda im: abs((self.centre(im, MAGENTA) or (0, 0))[1] - target[1])
                          < self.geo[3] * 0.08)
        found = colour_pixels(image, MAGENTA, self.window_box())
        self.assertGreater(len(found), 200)
        cy = sum(p[1] for p in found) / len(found)
        self.assertAlmostEqual(cy, target[1], delta=self.geo[3] * 0.08, msg="the plate followed the mouse up")

        # Pushed far off the canvas's far side, it leaves after the release.
        drag_mouse(self.x, target, self.at(1.0, 0.25), steps=15)
        drag_mouse(self.x, self.at(0.99, 0.25), (self.geo[0] + self.geo[2] + 400, self.at(0, 0.25)[1]), steps=15)
        image = self.shot("gone.png", lambda im: self.centre(im, MAGENTA) is None)
        self.assertLess(len(colour_pixels(image, MAGENTA, self.window_box())), 20)

    def test_a_drag_on_empty_space_turns_the_scene(self):
        self.start()
        self.turn_scene(10)
        magenta = write_solid_png(os.path.join(self.files, "m.png"), (300, 300), MAGENTA)
        xdnd_drop.drop([magenta], self.at(0.72, 0.5), window=int(self.wid), display=self.x.display)
        before = colour_pixels(self.shot("before.png", lambda im: self.centre(im, MAGENTA) is not None), MAGENTA,
                               self.window_box())
        self.assertGreater(len(before), 200)
        width_before = max(p[0] for p in before) - min(p[0] for p in before)

        def width(image):
            found = colour_pixels(image, MAGENTA, self.window_box())
            return max(p[0] for p in found) - min(p[0] for p in found) if found else 0

        self.turn_scene(60)
        width_after = width(self.shot("after.png", lambda im: width(im) < width_before * 0.8))
        self.assertLess(width_after, width_before * 0.8, "turned further, the plate looks narrower")

    def test_the_camera_key_adds_a_live_camera_plate_that_flies_in_from_above(self):
        self.start({"LUMIVANE_CAMERA_SOURCE": "videotestsrc pattern=ball background-color=0xff00ff00"})
        self.turn_scene()
        self.program.key(self.wid, "v")
        time.sleep(0.08)
        early = self.shot("camera-early.png")
        x, y, w, h = self.geo
        box = (x + w // 2, y, x + w, y + h)

        def green_centre(image):
            found = colour_pixels(image, (0, 255, 0), box)
            return sum(p[1] for p in found) / len(found) if len(found) > 500 else 0

        # Once it has come to rest; then the picture in it moves on.
        first = self.shot("camera-1.png", lambda im: abs(green_centre(im) - (y + h * 0.5)) < h * 0.08)
        time.sleep(0.3)
        second = self.shot("camera-2.png", lambda im: im.crop(box).tobytes() != first.crop(box).tobytes())
        green_first = colour_pixels(first, (0, 255, 0), box)
        self.assertGreater(len(green_first), 500, "the camera picture shows on the canvas")
        gy = sum(p[1] for p in green_first) / len(green_first)
        self.assertAlmostEqual(gy, y + h * 0.5, delta=h * 0.08, msg="it came to rest at the canvas centre")
        # The early shot may come after the third of a second the flight lasts, on a busy
        # machine: the plate is then already at rest. Caught in flight, it is above it.
        green_early = colour_pixels(early, (0, 255, 0), box)
        early_gy = sum(p[1] for p in green_early) / len(green_early) if green_early else gy
        if abs(early_gy - gy) > 3:
            self.assertLess(early_gy, gy, "it comes from above")
        self.assertNotEqual(first.crop(box).tobytes(), second.crop(box).tobytes(), "the picture moves")


if __name__ == "__main__":
    unittest.main()
