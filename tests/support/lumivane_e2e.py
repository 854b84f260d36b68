"""Drives the built program from outside, as a person would: a private X server,
the real window, keys and the mouse through xdotool, screenshots of the screen."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

BIN = os.environ.get("LUMIVANE_BIN", "")
BUILD = os.environ.get("LUMIVANE_BUILD", "")
SOURCE = os.environ.get("LUMIVANE_SOURCE", "")


def ahead_of_other_work():
    """For the program and its X server, which draw and answer in real time: a busy machine
    then still runs them at a usable pace. Only where the user may raise priority (root)."""
    try:
        os.nice(-10)
    except OSError:
        pass


class XServer:
    """An Xvfb of our own, so that tests never share a screen or a pointer."""

    def __init__(self, width=1920, height=1080):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=ahead_of_other_work)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self, extra=None):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        if extra:
            env.update(extra)
        return env

    def run(self, *args, check=True):
        return subprocess.run(list(args), env=self.env(), check=check,
                              capture_output=True, text=True, timeout=30)

    def screenshot(self, path):
        self.run("import", "-window", "root", path)
        return path

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


class Program:
    """The built program, started on the given X server with its output captured."""

    def __init__(self, xserver, binary=None, extra_env=None):
        self.x = xserver
        self.workdir = tempfile.mkdtemp(prefix="lumivane-e2e-")
        self.out_path = os.path.join(self.workdir, "stdout.txt")
        self.err_path = os.path.join(self.workdir, "stderr.txt")
        # A home of its own; GTK's settings kept in memory, as there is no session bus.
        env = {"ALSOFT_DRIVERS": "null", "HOME": self.workdir,
               "XDG_CONFIG_HOME": os.path.join(self.workdir, ".config"),
               "XDG_DATA_HOME": os.path.join(self.workdir, ".local", "share"),
               "XDG_CACHE_HOME": os.path.join(self.workdir, ".cache"),
               "GSETTINGS_BACKEND": "memory", "NO_AT_BRIDGE": "1"}
        env.update(extra_env or {})
        with open(self.out_path, "w") as out, open(self.err_path, "w") as err:
            self.proc = subprocess.Popen([binary or BIN], env=xserver.env(env),
                                         stdout=out, stderr=err, preexec_fn=ahead_of_other_work)

    def window(self, name="^Lumivane$", timeout=60):
        """The id of the program's window once it carries the name."""
        end = time.time() + timeout
        while time.time() < end:
            if self.proc.poll() is not None:
                raise AssertionError(f"program ended early with {self.proc.returncode}: {self.stderr()}")
            r = self.x.run("xdotool", "search", "--name", name, check=False)
            ids = r.stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.2)
        raise AssertionError("no window named " + name)

    def geometry(self, wid):
        info = self.x.run("xwininfo", "-id", wid).stdout
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"],
                values["Width"], values["Height"])

    def key(self, wid, key):
        # Without a window manager, keys go to the window under the pointer.
        x, y, w, h = self.geometry(wid)
        self.x.run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        self.x.run("xdotool", "key", key)

    def wait(self, timeout=15):
        return self.proc.wait(timeout)

    def stdout(self):
        with open(self.out_path) as f:
            return f.read()

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)


def bind_keysyms(xserver, names):
    """Puts the keysyms named (such as "Tcaron") on unused keys of the server's keyboard
    map, so that xdotool can press them as keys of their own. Do it before the program
    starts: xdotool's own way, a key remapped for the moment of the press, loses the letter
    when the program reads its events after the map has been put back."""
    from Xlib import XK, display as xdisplay
    for group in ("latin2", "latin3", "latin4"):
        XK.load_keysym_group(group)
    keysyms = [XK.string_to_keysym(name) for name in names]
    if not all(keysyms):
        raise ValueError(f"unknown keysym among {names}")
    disp = xdisplay.Display(xserver.display)
    try:
        first = disp.display.info.min_keycode
        count = disp.display.info.max_keycode - first + 1
        unused = [first + i for i, syms in enumerate(disp.get_keyboard_mapping(first, count))
                  if not any(syms)]
        if len(unused) < len(names):
            raise RuntimeError("no unused keys left in the keyboard map")
        for keysym, keycode in zip(keysyms, unused[-len(names):]):
            disp.change_keyboard_mapping(keycode, [(keysym,)])
        disp.sync()
    finally:
        disp.close()


def program_with_data(root, change_data):
    """Lays out a copy of the program beside a copy of its data folder, lets change_data
    alter the copy, and returns the copied executable's path."""
    bin_dir = os.path.join(root, "bin")
    data_dir = os.path.join(root, "Resources", "data")
    os.makedirs(bin_dir)
    shutil.copy2(BIN, bin_dir)
    shutil.copytree(os.path.join(BUILD, "Resources", "data"), data_dir)
    change_data(data_dir)
    return os.path.join(bin_dir, os.path.basename(BIN))


def drag_mouse(xserver, start, end, button=1, steps=10, settle=0.5):
    """Presses at start, moves to end in steps, releases, in root coordinates. The pointer
    rests for settle seconds before the release, so that the release ends no throw even
    when frames come slowly."""
    xserver.run("xdotool", "mousemove", str(start[0]), str(start[1]))
    time.sleep(0.1)
    xserver.run("xdotool", "mousedown", str(button))
    time.sleep(0.1)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xserver.run("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.03)
    time.sleep(settle)
    xserver.run("xdotool", "mouseup", str(button))
    time.sleep(0.1)


def click(xserver, at, button=1):
    xserver.run("xdotool", "mousemove", str(at[0]), str(at[1]))
    time.sleep(0.1)
    xserver.run("xdotool", "click", str(button))


def is_sheet(rgb):
    """The info view's translucent yellow-green sheet, over whatever the scene shows."""
    r, g, b = rgb[:3]
    return g >= 165 and b <= 100 and g > r


def sheet_fraction(image, box=None):
    """The part of box (left, top, right, bottom) of a PIL image that shows the sheet."""
    left, top, right, bottom = box or (0, 0, image.width, image.height)
    px = image.load()
    hits = total = 0
    for y in range(top, bottom, 3):
        for x in range(left, right, 3):
            total += 1
            hits += 1 if is_sheet(px[x, y]) else 0
    return hits / total


def close_info_view(xserver, at):
    """Closes the instructions shown at start with a click at the root point at, again
    while they still show (clicks before the first frame are not taken). The scene turns
    by itself while they are up, so the sooner they close the less it turns; then waits
    for that turning to come to rest, in as many frames as it had to speed up."""
    from PIL import Image
    begun = time.time()
    folder = tempfile.mkdtemp(prefix="lumivane-shot-")
    try:
        for _ in range(10):
            click(xserver, at)
            time.sleep(1.3)
            shot = Image.open(xserver.screenshot(os.path.join(folder, "shot.png"))).convert("RGB")
            if sheet_fraction(shot) < 0.01:
                break
        else:
            raise AssertionError("the info view does not close")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    # It sped up from the first frame until the fade ended and slows down over as many
    # frames: at the pace the program keeps, about as long again.
    time.sleep(1.25 * (time.time() - begun) + 0.3)


def screenshot_until(xserver, path, done, timeout=15):
    """A screenshot of the whole screen (a PIL image) once done holds for it, or the last
    one at the deadline: a busy machine takes input and draws its frames late."""
    from PIL import Image
    end = time.time() + timeout
    while True:
        image = Image.open(xserver.screenshot(path)).convert("RGB")
        if done(image) or time.time() > end:
            return image
        time.sleep(0.2)


def write_solid_png(path, size, rgb):
    from PIL import Image
    Image.new("RGB", size, rgb).save(path)
    return path


def colour_pixels(image, rgb, box=None, tolerance=40, step=2):
    """The pixels of a PIL image close to rgb, within box (left, top, right, bottom), every
    step-th in each direction."""
    left, top, right, bottom = box or (0, 0, image.width, image.height)
    px = image.load()
    found = []
    for y in range(top, bottom, step):
        for x in range(left, right, step):
            p = px[x, y]
            if all(abs(p[i] - rgb[i]) <= tolerance for i in range(3)):
                found.append((x, y))
    return found


def window_text(xserver, window, folder):
    """A window's words as they stand on the screen, read back by OCR."""
    shot = os.path.join(folder, "window-text.png")
    big = os.path.join(folder, "window-text-big.png")
    xserver.run("import", "-window", str(window), shot)
    xserver.run("convert", shot, "-resize", "300%", big)
    # One thread: OpenMP's spinning threads crawl beside the program's software renderer.
    r = subprocess.run(["tesseract", big, "-"], env=dict(os.environ, OMP_THREAD_LIMIT="1"),
                       capture_output=True, text=True, timeout=60, check=True)
    return " ".join(r.stdout.split())


def window_text_once_drawn(xserver, window, folder, words, timeout=30):
    """The window's words once all of words are among them, or the last reading after the
    time-out: a window just shown keeps the screen's old pixels until it is first drawn,
    which a busy machine does late."""
    end = time.time() + timeout
    while True:
        text = window_text(xserver, window, folder)
        if all(w in text for w in words) or time.time() > end:
            return text
        time.sleep(0.2)
