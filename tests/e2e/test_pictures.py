"""Real photos and files that only pretend to be pictures, dropped on the window as a person
drops them: the photo shows upright, the pretenders are refused with a log line each, and
the window goes on answering, also when the file manager they came from has gone."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import save_dialog  # noqa: E402
import xdnd_drop  # noqa: E402
from PIL import Image  # noqa: E402
from lumivane_e2e import Program, XServer, close_info_view, colour_pixels  # noqa: E402

RED = (255, 0, 0)
BLUE = (0, 0, 255)

# An XBM with fewer bytes than it claims: FreeImage's reader goes round it for ever.
LOOPING_XBM = ("#define x_width 16\n#define x_height 16\n"
               "static unsigned char x_bits[] = {\n 0xff, 0x00 };\n")


def write_sideways_photo(path):
    """A 4000 x 3000 JPEG stored lying on its side, red on the left and blue on the
    right, whose Exif orientation (6) says: turn it a quarter clockwise to show it. Shown
    upright it is 3000 x 4000, red on top."""
    photo = Image.new("RGB", (4000, 3000), BLUE)
    photo.paste(RED, (0, 0, 2000, 3000))
    exif = Image.Exif()
    exif[0x0112] = 6
    photo.save(path, "JPEG", quality=90, exif=exif.tobytes())
    return path


class PicturesTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.files = tempfile.mkdtemp(prefix="lumivane-pictures-")
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        self.x.stop()

    def test_a_sideways_photo_shows_upright_and_pretenders_are_refused(self):
        self.program = Program(self.x)
        wid = self.program.window()
        close_info_view(self.x, (960, 540))
        x, y, w, h = self.program.geometry(wid)

        frozen = os.path.join(self.files, "frozen.png")
        with open(frozen, "w") as f:
            f.write(LOOPING_XBM)
        tiff = os.path.join(self.files, "scan.png")
        Image.new("RGB", (8, 8), RED).save(tiff, "TIFF")
        bare = os.path.join(self.files, "bare.tga")
        # A TGA header for 64 x 64 pixels, and no pixels.
        with open(bare, "wb") as f:
            f.write(bytes([0, 0, 2] + [0] * 9 + [64, 0, 64, 0, 24, 0x20]))
        photo = write_sideways_photo(os.path.join(self.files, "photo.jpg"))

        point = (x + int(w * 0.7), y + int(h * 0.5))
        xdnd_drop.drop([frozen, tiff, bare, photo], point, window=int(wid), display=self.x.display)

        near = (point[0] - 250, point[1] - 250, point[0] + 250, point[1] + 250)
        shots = os.path.join(self.program.workdir, "shot.png")
        red, blue = [], []
        deadline = time.time() + 20
        while time.time() < deadline and not (len(red) > 200 and len(blue) > 200):
            image = Image.open(self.x.screenshot(shots)).convert("RGB")
            red = colour_pixels(image, RED, near)
            blue = colour_pixels(image, BLUE, near)
        self.assertGreater(len(red), 200, "the photo became a plate")
        self.assertGreater(len(blue), 200)

        # Upright: red above blue, and the plate taller than wide.
        mean_y = lambda points: sum(p[1] for p in points) / len(points)  # noqa: E731
        self.assertLess(mean_y(red), mean_y(blue))
        both = red + blue
        width = max(p[0] for p in both) - min(p[0] for p in both)
        height = max(p[1] for p in both) - min(p[1] for p in both)
        self.assertGreater(height, width * 1.15)

        err = self.program.stderr()
        # One line each, which may say why.
        for path in (frozen, tiff, bare):
            line = "[ofImage:error] Couldn't load image from " + path
            lines = [entry for entry in err.splitlines() if entry == line or entry.startswith(line + ": ")]
            self.assertEqual(len(lines), 1, err)
        self.assertNotIn("photo.jpg", err)
        # Only the program's own log lines: no picture library talks to the terminal.
        self.assertEqual([line for line in err.splitlines() if line.startswith("TIFF")], [])

        # The window still answers: Escape ends the program.
        self.program.key(wid, "Escape")
        self.assertEqual(self.program.wait(timeout=30), 0)

    def test_a_photo_from_a_source_that_goes_away_arrives_and_the_window_goes_on(self):
        """A file manager that closes as soon as it has handed over its files: the drop's
        acknowledgement finds its window gone. Each such drop costs one log line, naming
        the error and the window, and its photo still becomes a plate; so too once a
        dialog has started GTK, which puts in an X error handler of its own."""
        os.environ["DISPLAY"] = self.x.display  # for the dialog's driver
        self.program = Program(self.x)
        wid = self.program.window()
        close_info_view(self.x, (960, 540))
        x, y, w, h = self.program.geometry(wid)
        point = (x + int(w * 0.7), y + int(h * 0.5))
        near = (point[0] - 150, point[1] - 150, point[0] + 150, point[1] + 150)
        shots = os.path.join(self.program.workdir, "shot.png")

        def x_errors():
            log = self.program.stdout() + self.program.stderr()
            return [line for line in log.splitlines() if "BadWindow" in line]

        sources = []
        for colour, after_dialog in ((RED, False), (BLUE, True)):
            if after_dialog:
                self.program.key(wid, "s")
                dialog = save_dialog.wait_for_dialog("Save your Long Slit!", pid=self.program.proc.pid)
                self.assertIsNotNone(dialog, "the save dialog shows")
                save_dialog.press(dialog, "Escape")
                self.assertTrue(save_dialog.wait_gone(dialog))
            photo = os.path.join(self.files, f"photo-{len(sources)}.jpg")
            Image.new("RGB", (400, 300), colour).save(photo, "JPEG", quality=90)
            sources.append(xdnd_drop.drop([photo], point, window=int(wid), display=self.x.display,
                                          vanish=True))
            plate = []
            deadline = time.time() + 20
            while time.time() < deadline and self.program.proc.poll() is None:
                plate = colour_pixels(Image.open(self.x.screenshot(shots)).convert("RGB"), colour, near)
                if len(plate) > 200 and len(x_errors()) >= len(sources):
                    break
            self.assertIsNone(self.program.proc.poll(), "the program goes on: " + self.program.stderr())
            self.assertGreater(len(plate), 200, "the photo became a plate")

        lines = x_errors()
        self.assertEqual(len(lines), len(sources), lines)
        for line, source in zip(lines, sources):
            self.assertRegex(line, r"^\[ofAppGlutWindow:warning\] X error BadWindow \(.*\) on X_SendEvent "
                             rf"for resource 0x{source:x}\b")

        # Still drawing and answering: Escape ends the program.
        self.program.key(wid, "Escape")
        self.assertEqual(self.program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
