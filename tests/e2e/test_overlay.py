"""The instructions overlay as a person meets it: shown at start, closed by a click with
a noise dissolve, the buttons with their hover effect and sounds, and the info button
bringing the instructions back. Sounds are captured with OpenAL Soft's wave writer."""

import array
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from PIL import Image  # noqa: E402
from lumivane_e2e import BUILD, Program, XServer, click, is_sheet  # noqa: E402

RATE = 44100


def is_white(p):
    return min(p[:3]) >= 200


def fraction(image, box, test):
    left, top, right, bottom = box
    px = image.load()
    hits = total = 0
    for y in range(top, bottom, 3):
        for x in range(left, right, 3):
            total += 1
            hits += 1 if test(px[x, y]) else 0
    return hits / total


def count(image, box, test):
    left, top, right, bottom = box
    px = image.load()
    return sum(1 for y in range(top, bottom) for x in range(left, right) if test(px[x, y]))


def samples(path):
    """The sound file as mono 16-bit samples at RATE."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1", "-r", str(RATE), "-"],
                         check=True, capture_output=True).stdout
    data = array.array("h")
    data.frombytes(raw[: len(raw) // 2 * 2])
    return data


def bursts(data, threshold=300, gap=0.03):
    """(start, length) in seconds of each stretch of sound; pauses shorter than gap join."""
    window = RATE // 200
    found = []
    for first in range(0, len(data) - window, window):
        if max(abs(v) for v in data[first:first + window]) < threshold:
            continue
        t = first / RATE
        if found and t - (found[-1][0] + found[-1][1]) <= gap:
            found[-1][1] = t + window / RATE - found[-1][0]
        else:
            found.append([t, window / RATE])
    return [tuple(b) for b in found]


class OverlayTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.program = None
        self.capture = tempfile.mkdtemp(prefix="lumivane-sound-")

    def tearDown(self):
        if hasattr(self, "xlib"):
            self.xlib.close()
        if self.program:
            self.program.stop()
        self.x.stop()
        shutil.rmtree(self.capture, ignore_errors=True)

    def shot(self, name):
        path = self.x.screenshot(os.path.join(self.capture, name))
        x, y, w, h = self.geo
        return Image.open(path).convert("RGB").crop((x, y, x + w, y + h))

    def grab(self, box):
        """The window's pixels in box (left, top, right, bottom), read from the X server."""
        from Xlib import X, display
        if not hasattr(self, "xlib"):
            self.xlib = display.Display(self.x.display)
        left, top, right, bottom = box
        raw = self.xlib.screen().root.get_image(self.geo[0] + left, self.geo[1] + top, right - left, bottom - top,
                                                X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (right - left, bottom - top), raw.data, "raw", "BGRX")

    def settled(self, name, done):
        """A screenshot once done holds for it, or the last one after a few tries: a heavily
        loaded machine draws late."""
        image = self.shot(name)
        for _ in range(10):
            if done(image):
                break
            time.sleep(0.3)
            image = self.shot(name)
        return image

    def at(self, wx, wy):
        """Root coordinates of a window pixel."""
        return (self.geo[0] + wx, self.geo[1] + wy)

    def visible_windows(self):
        r = self.x.run("xdotool", "search", "--onlyvisible", "--name", "", check=False)
        return set(r.stdout.split())

    def test_info_view_at_start_closes_with_a_dissolve_and_the_buttons_work(self):
        wav = os.path.join(self.capture, "played.wav")
        conf = os.path.join(self.capture, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[wave]\nfile=" + wav + "\n")
        self.program = Program(self.x, extra_env={"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf})
        wid = self.program.window()
        time.sleep(1.5)
        self.geo = self.program.geometry(wid)
        w, h = self.geo[2], self.geo[3]
        self.assertEqual((w, h), (1248, 702))
        whole = (0, 0, w, h)
        save_box = (w - 457 + 1, 21, w - 457 + 213, 59)
        windows_before = self.visible_windows()
        timeline = {}

        # At start the sheet covers the window, with the instructions and no buttons.
        start = self.settled("start.png", lambda im: fraction(im, whole, is_sheet) > 0.6)
        covered = fraction(start, whole, is_sheet)
        self.assertGreater(covered, 0.6)
        self.assertGreater(fraction(start, (0, h - 100, w, h), is_sheet), 0.95, "down to the bottom edge")
        self.assertEqual(count(start, save_box, is_white), 0, "no save button")
        self.assertGreater(fraction(start, (70, 100, 1170, 560), lambda p: max(p[:3]) < 80), 0.02,
                           "dark instruction text on the sheet")

        # A click anywhere closes it: during the dissolve both show, then the buttons alone.
        click(self.x, self.at(w // 2, h // 2 + 150))
        timeline["close"] = time.time()
        # Straight from the X server, quick enough to catch several frames of the dissolve,
        # until the sheet has gone: a busy machine takes the click and draws its frames late.
        band = (100, 200, w - 100, h - 150)
        covered_band = fraction(start, band, is_sheet)
        looks = []  # (when, part of the sheet shown)
        while time.time() < timeline["close"] + 20:
            small = self.grab(band).resize(((band[2] - band[0]) // 3, (band[3] - band[1]) // 3), Image.NEAREST)
            part = fraction(small, (0, 0, small.width, small.height), is_sheet) / covered_band
            looks.append((time.time(), part))
            if part < 0.01:
                break
            time.sleep(0.01)
        parts = [part for _, part in looks]
        if not any(0.05 < part < 0.95 for part in parts):
            # No frame came during the fade, as on a very busy machine: then at least the
            # sheet stayed on until the fade's second was nearly over.
            first_gone = next(t for t, part in looks if part <= 0.05)
            self.assertGreater(first_gone - timeline["close"], 0.8, f"the sheet went at once: {parts}")
        # The buttons come in over the dissolve's last frames, which come late on a busy machine.
        after = self.settled("after.png", lambda im: fraction(im, whole, is_sheet) < 0.01
                             and count(im, save_box, is_white) > 100)
        self.assertLess(fraction(after, whole, is_sheet), 0.01, "the sheet is gone")
        white_idle = count(after, save_box, is_white)
        self.assertGreater(white_idle, 100, "the save button has faded in")
        self.assertGreater(count(after, (20, 20, 60, 60), lambda p: max(p[:3]) > 60), 200, "the info button")

        # Hovering the save button fills it with coloured noise and plays the hover sound.
        self.x.run("xdotool", "mousemove", *map(str, self.at(w - 457 + 100, 40)))
        timeline["hover save"] = time.time()
        time.sleep(0.4)
        hover = self.settled("hover.png", lambda im: count(im, save_box, is_white) < white_idle / 3)
        self.assertLess(count(hover, save_box, is_white), white_idle / 3, "the rollover replaces the white")
        colourful = count(hover, save_box, lambda p: max(p[:3]) - min(p[:3]) > 60)
        self.assertGreater(colourful, 100)

        # Pressed on the save button, moved off, released: no dialog, no click.
        self.x.run("xdotool", "mousedown", "1")
        time.sleep(0.2)
        self.x.run("xdotool", "mousemove", *map(str, self.at(w // 2, h // 2 + 150)))
        time.sleep(0.2)
        self.x.run("xdotool", "mouseup", "1")
        time.sleep(1.0)
        self.assertEqual(self.visible_windows(), windows_before, "no dialog opened")
        self.assertIsNone(self.program.proc.poll())

        # The info button brings the sheet back.
        self.x.run("xdotool", "mousemove", *map(str, self.at(40, 40)))
        timeline["hover info"] = time.time()
        time.sleep(0.5)
        click(self.x, self.at(40, 40))
        timeline["info"] = time.time()
        time.sleep(1.5)
        back = self.settled("back.png", lambda im: fraction(im, whole, is_sheet) > 0.6)
        self.assertGreater(fraction(back, whole, is_sheet), 0.6, "the info view is shown again")
        self.assertEqual(count(back, save_box, is_white), 0)

        self.program.key(wid, "Escape")
        self.assertEqual(self.program.wait(), 0)

        # What was played: the click, the hover sound twice, the click, and nothing else,
        # spaced as the actions were.
        played = bursts(samples(wav))
        data_se = os.path.join(BUILD, "Resources", "data", "asset", "se")
        click_len = bursts(samples(os.path.join(data_se, "click.wav")))[0][1]
        hover_len = bursts(samples(os.path.join(data_se, "over_bt.wav")))[0][1]
        self.assertGreater(hover_len, click_len + 0.02)

        def kind(length):
            return "click" if abs(length - click_len) < abs(length - hover_len) else "hover"

        self.assertEqual([kind(b[1]) for b in played], ["click", "hover", "hover", "click"], played)
        actions = ["close", "hover save", "hover info", "info"]
        for k in range(1, 4):
            expected = timeline[actions[k]] - timeline[actions[0]]
            # The program takes each action at its next frame, late on a busy machine.
            self.assertAlmostEqual(played[k][0] - played[0][0], expected, delta=0.75, msg=actions[k])


if __name__ == "__main__":
    unittest.main()
