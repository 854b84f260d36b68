"""Drives the kit's GTK save dialog from outside with xdotool.

There is no window manager under Xvfb: keyboard input goes to the window under the
pointer, so each step focuses the window, moves the pointer onto it and sends keys to
the display (keys sent with --window are ignored by GTK).

Import it (tests/e2e) or run it as a command (the C++ tests):
    save_dialog.py wait-dialog TITLE [--pid PID]   prints the chooser's window id
    save_dialog.py wait-confirm CHOOSER --pid PID  prints the "replace?" window's id
    save_dialog.py choose WINDOW [NAME]            Enter, after typing NAME over the proposal
    save_dialog.py press WINDOW KEY...             e.g. Escape
    save_dialog.py wait-gone WINDOW                until it is no longer shown
    save_dialog.py visible --pid PID               prints every shown window of PID
Every wait gives up after --timeout seconds (30 by default: a busy machine shows dialogs
late) and exits with 1.
"""
import argparse
import subprocess
import sys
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


def transient_for(window):
    out = subprocess.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"],
                         capture_output=True, text=True, timeout=10).stdout
    parts = out.strip().split("#")
    return int(parts[1], 16) if len(parts) == 2 else None


def wait_for_dialog(title, pid=None, timeout=30):
    windows = wait_until(lambda: visible_windows(pid, title), timeout)
    return windows[0] if windows else None


def is_dialog(window):
    out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"],
                         capture_output=True, text=True, timeout=10).stdout
    return "_NET_WM_WINDOW_TYPE_DIALOG" in out


def wait_for_confirm(chooser, pid, timeout=30):
    """The untitled question GTK shows over the chooser before replacing a file.

    The name entry's completion popup stands over the chooser too, and while it shows, the
    chooser may drop the Enter that confirmed the typed name: it is given one Enter, once."""
    popup_answered = False

    def probe():
        nonlocal popup_answered
        over = [w for w in visible_windows(pid) if w != chooser and transient_for(w) == chooser]
        dialogs = [w for w in over if is_dialog(w)]
        if dialogs:
            return dialogs[0]
        if over and not popup_answered:
            popup_answered = True
            try:
                press(over[0], "Return")
            except RuntimeError:
                pass  # it closed meanwhile
        return None
    return wait_until(probe, timeout)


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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command")
    parser.add_argument("args", nargs="*")
    parser.add_argument("--pid", type=int)
    parser.add_argument("--timeout", type=float, default=30)
    a = parser.parse_args()
    if a.command == "wait-dialog":
        found = wait_for_dialog(a.args[0], a.pid, a.timeout)
    elif a.command == "wait-confirm":
        found = wait_for_confirm(int(a.args[0]), a.pid, a.timeout)
    elif a.command == "wait-gone":
        return 0 if wait_gone(int(a.args[0]), a.timeout) else 1
    elif a.command == "choose":
        choose(int(a.args[0]), a.args[1] if len(a.args) > 1 else None)
        return 0
    elif a.command == "press":
        press(int(a.args[0]), *a.args[1:])
        return 0
    elif a.command == "visible":
        for w in visible_windows(a.pid):
            print(w)
        return 0
    else:
        parser.error("unknown command " + a.command)
    if not found:
        return 1
    print(found)
    return 0


if __name__ == "__main__":
    sys.exit(main())
