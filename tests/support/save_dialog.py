"""Types into the program's GTK dialogs from outside with xdotool, as a user would, for
the end-to-end tests.

There is no window manager under Xvfb: keyboard input goes to the window under the
pointer, so each step focuses the window, moves the pointer onto it and sends keys to
the display (keys sent with --window are ignored by GTK). Every wait gives up after its
time-out (30 s by default: a busy machine shows dialogs late).
"""
import subprocess
import time


ERE_SPECIAL = set(".[]()*+?{}|^$\\")


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout


def visible_windows(pid=None, title=None):
    """Ids of the shown windows, of one process and/or with an exact title."""
    # Every condition must hold: xdotool otherwise matches any one of them.
    args = ["search", "--all", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if title is not None:
        args += ["--name", "^" + "".join("\\" + c if c in ERE_SPECIAL else c for c in title) + "$"]
    elif pid is None:
        args += ["--name", ""]
    return [int(w) for w in xdotool(*args, check=False).split()]


def wait_until(probe, timeout):
    """Polls probe until it gives something true; None after the time-out."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(0.05)


def wait_for_dialog(title, pid=None, timeout=30):
    windows = wait_until(lambda: visible_windows(pid, title), timeout)
    return windows[0] if windows else None


def wait_gone(window, timeout=30):
    return bool(wait_until(lambda: window not in visible_windows(), timeout))


def focus(window):
    xdotool("windowfocus", "--sync", str(window))
    geometry = dict(line.split("=") for line in
                    xdotool("getwindowgeometry", "--shell", str(window)).split())
    xdotool("mousemove", "--window", str(window),
            str(int(geometry["WIDTH"]) // 2), str(int(geometry["HEIGHT"]) // 2))


def press(window, *keys):
    focus(window)
    xdotool("key", *keys)


def choose(window, name=None):
    """Confirms the chooser; with a name, types it over the whole proposed one first."""
    focus(window)
    if name is not None:
        xdotool("key", "ctrl+a")
        xdotool("type", "--", name)
    xdotool("key", "Return")
