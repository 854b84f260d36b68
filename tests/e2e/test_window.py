"""The program's window as a person meets it: title, size and place, a running loop,
Escape to quit, a clear message without a display, and damaged assets survived."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from lumivane_e2e import BIN, Program, XServer, program_with_data  # noqa: E402


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.programs = []

    def tearDown(self):
        for p in self.programs:
            p.stop()
        self.x.stop()

    def start(self, binary=None):
        p = Program(self.x, binary)
        self.programs.append(p)
        return p

    def test_window_opens_titled_sized_and_placed_and_escape_quits(self):
        p = self.start()
        wid = p.window()
        # The window is reshaped in set-up; give the server a moment to settle.
        time.sleep(1.0)
        self.assertEqual(p.geometry(wid), (336, 189, 1248, 702))
        self.assertIsNone(p.proc.poll(), "the program keeps running")
        shot = self.x.screenshot(os.path.join(p.workdir, "window.png"))
        self.assertTrue(os.path.getsize(shot) > 0)
        p.key(wid, "Escape")
        self.assertEqual(p.wait(), 0)

    def test_a_logout_an_interrupt_or_a_closed_terminal_ends_the_program_as_escape_does(self):
        for name in ("SIGTERM", "SIGINT", "SIGHUP"):
            with self.subTest(signal=name):
                p = self.start()
                p.window()
                p.proc.send_signal(getattr(signal, name))
                self.assertEqual(p.wait(30), 0, p.stderr())
                for sign in ("Sanitizer", "runtime error", "terminate called", "Segmentation"):
                    self.assertNotIn(sign, p.stderr())

    def test_missing_and_corrupt_pictures_are_logged_and_the_loop_goes_on(self):
        def damage(data):
            os.remove(os.path.join(data, "asset", "view", "save_bt.png"))
            with open(os.path.join(data, "asset", "view", "video_bt.png"), "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n this is not a picture")

        root = tempfile.mkdtemp(prefix="lumivane-data-")
        p = self.start(program_with_data(root, damage))
        wid = p.window()
        time.sleep(1.0)
        self.assertIsNone(p.proc.poll(), "the program keeps running")
        err = p.stderr()
        self.assertIn("Couldn't load image from asset/view/save_bt.png", err)
        self.assertIn("Couldn't load image from asset/view/video_bt.png", err)
        p.key(wid, "Escape")
        self.assertEqual(p.wait(), 0)


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_one_line_on_stderr_and_a_failure_status(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["ALSOFT_DRIVERS"] = "null"
        r = subprocess.run([BIN], env=env, capture_output=True, text=True, timeout=30)
        self.assertNotEqual(r.returncode, 0)
        self.assertGreater(r.returncode, 0, "an exit status, not a signal")
        lines = r.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, r.stderr)
        self.assertIn("display", lines[0].lower())


if __name__ == "__main__":
    unittest.main()
