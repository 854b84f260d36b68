"""Real photos and files that only pretend to be pictures, dropped on the window as a person
drops them: the photo shows upright, the pretenders are refused with a log line each, and
the window goes on answering."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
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
        for path in (frozen, tiff, bare):
            self.assertIn("[ofImage:error] Couldn't load image from " + path + "\n", err)
        self.assertNotIn("photo.jpg", err)
        # Only the program's own log lines: no picture library talks to the terminal.
        self.assertEqual([line for line in err.splitlines() if line.startswith("TIFF")], [])

        # The window still answers: Escape ends the program.
        self.program.key(wid, "Escape")
        self.assertEqual(self.program.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main()
