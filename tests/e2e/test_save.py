"""Saving the long picture from the running program: S, the dialog, the file."""

import os
import shutil
import signal
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import save_dialog  # noqa: E402
import xdnd_drop  # noqa: E402
from PIL import Image  # noqa: E402
from lumivane_e2e import (Program, XServer, close_info_view, colour_pixels, drag_mouse,  # noqa: E402
                          screenshot_until, window_text_once_drawn, write_solid_png)

MAGENTA = (255, 0, 255)
TITLE = "Save your Long Slit!"
NOT_SAVED = "Your Long Slit was not saved"


def wait_for_file(path, timeout=10):
    end = time.monotonic() + timeout
    while not os.path.exists(path) and time.monotonic() < end:
        time.sleep(0.1)
    return os.path.exists(path)


class SaveFixture(unittest.TestCase):
    def program_env(self):
        return {}

    def setUp(self):
        self.x = XServer(1920, 1080)
        os.environ["DISPLAY"] = self.x.display
        self.out = os.path.realpath(tempfile.mkdtemp(prefix="lumivane-save-"))
        self.program = Program(self.x, extra_env=self.program_env())
        self.wid = self.program.window()
        # The window is centred on the screen, so it always covers the screen's centre.
        close_info_view(self.x, (960, 540))
        self.geo = self.program.geometry(self.wid)

    def tearDown(self):
        keep = os.environ.get("LUMIVANE_KEEP_SHOTS")
        if keep:
            shutil.copytree(self.program.workdir, os.path.join(keep, os.path.basename(self.program.workdir)))
        self.program.stop()
        self.x.stop()
        shutil.rmtree(self.out, ignore_errors=True)

    def at(self, fx, fy):
        x, y, w, h = self.geo
        return (x + int(w * fx), y + int(h * fy))

    def press_s(self):
        self.program.key(self.wid, "s")
        return save_dialog.wait_for_dialog(TITLE, pid=self.program.proc.pid, timeout=30)


class SaveTest(SaveFixture):
    def test_a_plate_pushed_across_the_slit_is_recorded_and_saved_beside_the_canvas(self):
        drag_mouse(self.x, self.at(0.1, 0.9), self.at(0.12, 0.9))  # turn the scene a little
        picture = write_solid_png(os.path.join(self.out, "m.png"), (200, 150), MAGENTA)
        xdnd_drop.drop([picture], self.at(0.7, 0.5), window=int(self.wid), display=self.x.display)
        screenshot_until(self.x, os.path.join(self.program.workdir, "dropped.png"),
                         lambda im: len(colour_pixels(im, MAGENTA, (*self.at(0.6, 0.4), *self.at(0.8, 0.6)))) > 100)
        # Push it left by its centre onto the slit and leave it there until its columns show in
        # the ribbon, left of the canvas.
        drag_mouse(self.x, self.at(0.7, 0.5), self.at(0.5, 0.5), steps=20)
        screenshot_until(self.x, os.path.join(self.program.workdir, "recorded.png"),
                         lambda im: len(colour_pixels(im, MAGENTA, (*self.at(0.0, 0.2), *self.at(0.45, 0.8)))) > 40,
                         timeout=60)

        dialog = self.press_s()
        save_dialog.choose(dialog)  # the proposed name, in the home folder
        save_dialog.wait_gone(dialog)
        saved = os.path.join(self.program.workdir, "quorbit.png")
        self.assertTrue(wait_for_file(saved, timeout=30))
        with Image.open(saved) as image:
            self.assertEqual(image.format, "PNG")
            self.assertEqual(image.size, (2880, 1080))
            self.assertEqual(image.mode, "RGBA")
            rgb = image.convert("RGB")
        recorded = colour_pixels(rgb, MAGENTA, (0, 0, 1920, 1080))
        on_canvas = colour_pixels(rgb, MAGENTA, (1920, 0, 2880, 1080))
        self.assertGreater(len(recorded), 20, "the slit recorded the plate's columns")
        self.assertGreater(len(on_canvas), 100, "the canvas holds the plate")
        self.assertGreater(max(p[0] for p in recorded), 1900, "the newest columns are at the right end")
        self.assertIsNone(self.program.proc.poll())

        # A JPEG name gives a JPEG, typed as a path in another folder.
        dialog = self.press_s()
        jpeg = os.path.join(self.out, "long.jpg")
        save_dialog.choose(dialog, jpeg)
        save_dialog.wait_gone(dialog)
        self.assertTrue(wait_for_file(jpeg, timeout=30))
        with Image.open(jpeg) as image:
            self.assertEqual(image.format, "JPEG")
            self.assertEqual(image.size, (2880, 1080))

    def test_a_place_that_refuses_the_write_is_told_to_the_user_and_the_program_runs_on(self):
        # Not even root makes files in sysfs.
        refused = "/sys/lumivane-e2e-long.png"
        dialog = self.press_s()
        save_dialog.choose(dialog, refused)
        self.assertTrue(save_dialog.wait_gone(dialog))
        message = save_dialog.wait_for_dialog(NOT_SAVED, pid=self.program.proc.pid, timeout=30)
        self.assertIsNotNone(message, "a message says that nothing was saved")
        self.x.screenshot(os.path.join(self.program.workdir, "not-saved.png"))
        expected = (NOT_SAVED, "lumivane-e2e-long.png", "Permission denied", "OK")
        text = window_text_once_drawn(self.x, message, self.program.workdir, expected)
        for words in expected:
            self.assertIn(words, text)
        self.assertIn("[ofImage:error] Couldn't save image to " + refused + ": Permission denied",
                      self.program.stderr())

        save_dialog.press(message, "Return")
        self.assertTrue(save_dialog.wait_gone(message), "Enter closes the message")
        self.assertIsNone(self.program.proc.poll())
        # The program goes on: it saves into a place that takes the file, then quits as usual.
        dialog = self.press_s()
        path = os.path.join(self.out, "after.png")
        save_dialog.choose(dialog, path)
        self.assertTrue(wait_for_file(path, timeout=30), "saved after the refusal")
        with Image.open(path) as image:
            self.assertEqual((image.format, image.size, image.mode), ("PNG", (2880, 1080), "RGBA"))
        self.assertFalse(os.path.exists(refused))
        self.program.key(self.wid, "Escape")
        self.assertEqual(self.program.wait(), 0)

    def test_cancelling_writes_nothing_and_the_program_runs_on(self):
        dialog = self.press_s()
        save_dialog.press(dialog, "Escape")
        self.assertTrue(save_dialog.wait_gone(dialog))
        self.assertIsNone(self.program.proc.poll())
        # Once the program has ended, any save it made is on disk.
        self.program.key(self.wid, "Escape")
        self.assertEqual(self.program.wait(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.program.workdir, "quorbit.png")))
        self.assertEqual(os.listdir(self.out), [])


class EndSignalWhileSavingTest(SaveFixture):
    """A session's logout sends SIGTERM: the program ends as Escape ends it, and leaves no
    half-written file. Writes into the save's folder go slowly here, so that the signal
    comes while the picture is being written."""

    def program_env(self):
        self.started = self.out + ".started"
        return {"LD_PRELOAD": os.environ["LUMIVANE_SLOW_WRITE"], "LUMIVANE_SLOW_FOLDER": self.out,
                "LUMIVANE_SLOW_STARTED": self.started}

    def tearDown(self):
        super().tearDown()
        if os.path.exists(self.started):
            os.remove(self.started)

    def test_sigterm_while_the_picture_is_written_finishes_the_save_and_ends_the_program(self):
        dialog = self.press_s()
        path = os.path.join(self.out, "b.png")
        save_dialog.choose(dialog, path)
        self.assertTrue(wait_for_file(self.started, timeout=30), "the picture is being written")
        self.program.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.program.wait(60), 0, self.program.stderr())
        self.assertEqual(os.listdir(self.out), ["b.png"], "the save is whole, and nothing else is left")
        with Image.open(path) as image:
            image.load()
            self.assertEqual((image.format, image.size, image.mode), ("PNG", (2880, 1080), "RGBA"))

    def test_sigterm_while_the_chooser_is_open_ends_the_program_and_writes_nothing(self):
        dialog = self.press_s()
        self.assertIsNotNone(dialog)
        self.program.proc.send_signal(signal.SIGTERM)
        self.assertEqual(self.program.wait(30), 0, self.program.stderr())
        self.assertEqual(os.listdir(self.out), [])
        self.assertFalse(os.path.exists(os.path.join(self.program.workdir, "quorbit.png")))


if __name__ == "__main__":
    unittest.main()
