#!/usr/bin/python3
"""Drops files onto an X window the way a file manager does: as the source of an
X drag-and-drop (XDND, version 5) operation, offering the files as text/uri-list.

The drop position travels in the XdndPosition message; the pointer is not moved.
With vanish, the source goes away right after it hands over the files, as a file manager
that closes or crashes then: its window is destroyed right behind the answer and its
connection closed, without waiting for XdndFinished.

As a module:
    import xdnd_drop
    xdnd_drop.drop(["/tmp/a.png", "/tmp/b c.jpg"], (400, 300), window=0x200002)
    xdnd_drop.drop(["/tmp/a.png"], (400, 300), vanish=True)

From the command line:
    python3 xdnd_drop.py --display :77 --window 0x200002 --at 400 300 a.png "b c.jpg"
    python3 xdnd_drop.py --display :77 --at 400 300 a.png   (the window under the point)
    python3 xdnd_drop.py --display :77 --at 400 300 --vanish a.png
"""

import argparse
import os
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display as xdisplay, error as xerror
from Xlib.protocol import event as xevent

VERSION = 5
URI_LIST = "text/uri-list"


class DropError(Exception):
    """The drop did not complete: no XDND-aware target, a refusal or a time-out."""


def uri_list(paths):
    """The files as file:// URIs, percent-encoded byte for byte, each line ending in CRLF."""
    lines = []
    for path in paths:
        raw = os.fsencode(os.path.abspath(path))
        lines.append("file://" + urllib.parse.quote(raw, safe="/") + "\r\n")
    return "".join(lines).encode("ascii")


def xdnd_version(disp, window):
    """The XDND version that the window announces in XdndAware, or None."""
    prop = disp.create_resource_object("window", window).get_full_property(
        disp.intern_atom("XdndAware"), Xatom.ATOM)
    if prop is None or len(prop.value) == 0:
        return None
    return int(prop.value[0])


def window_at(disp, x, y):
    """The XDND-aware window under the root point (x, y), searched from the top level down."""
    root = disp.screen().root
    current = root
    while True:
        reply = current.translate_coords(root, x, y)
        if reply.child == X.NONE:
            return None
        current = reply.child
        if xdnd_version(disp, current.id) is not None:
            return current.id


class _Source:
    def __init__(self, disp, target, timeout, vanish):
        self.disp = disp
        self.target = target
        self.timeout = timeout
        self.vanish = vanish
        self.atoms = {name: disp.intern_atom(name) for name in (
            "XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus",
            "XdndLeave", "XdndDrop", "XdndFinished", "XdndActionCopy", "TARGETS",
            URI_LIST)}
        root = disp.screen().root
        self.window = root.create_window(-10, -10, 1, 1, 0, X.CopyFromParent,
                                         X.InputOnly, X.CopyFromParent,
                                         override_redirect=True,
                                         event_mask=X.PropertyChangeMask)
        self.payload = b""
        self.time = self._server_time()

    def _server_time(self):
        # A zero-length property change gives a real server timestamp for the selection.
        self.window.change_property(Xatom.WM_NAME, Xatom.STRING, 8, b"")
        self.disp.flush()
        ev = self._wait(lambda e: e.type == X.PropertyNotify and e.window.id == self.window.id,
                        "the server's timestamp")
        return ev.time

    def _wait(self, wanted, what):
        deadline = time.monotonic() + self.timeout
        self.disp.flush()
        while True:
            while self.disp.pending_events():
                ev = self.disp.next_event()
                # A target may fetch the data before the drop too.
                if ev.type == X.SelectionRequest and not wanted(ev):
                    self._answer(ev)
                    continue
                if wanted(ev):
                    return ev
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise DropError(f"timed out after {self.timeout:g} s waiting for {what}")
            select.select([self.disp], [], [], remaining)

    def _client_message(self, name, data):
        ev = xevent.ClientMessage(window=self.target, client_type=self.atoms[name],
                                  data=(32, [self.window.id] + data))
        self.disp.send_event(self.target, ev, event_mask=X.NoEventMask)
        self.disp.flush()

    def _is_client_message(self, ev, name):
        return (ev.type == X.ClientMessage and ev.window.id == self.window.id
                and ev.client_type == self.atoms[name])

    def _notify(self, ev, prop):
        reply = xevent.SelectionNotify(time=ev.time, requestor=ev.requestor,
                                       selection=ev.selection, target=ev.target,
                                       property=prop)
        ev.requestor.send_event(reply, event_mask=X.NoEventMask)

    def _answer(self, ev, dropped=False):
        """Answers a request for the data; True when it handed over the files. Asked after
        the drop (dropped), a source that vanishes destroys its window right behind the
        answer, so that the target's acknowledgement can only find a window gone."""
        prop = ev.property if ev.property != X.NONE else ev.target
        if ev.target == self.atoms[URI_LIST]:
            ev.requestor.change_property(prop, self.atoms[URI_LIST], 8, self.payload)
        elif ev.target == self.atoms["TARGETS"]:
            ev.requestor.change_property(prop, Xatom.ATOM, 32,
                                         [self.atoms["TARGETS"], self.atoms[URI_LIST]])
        else:
            prop = X.NONE
        self._notify(ev, prop)
        handed = ev.target == self.atoms[URI_LIST]
        if handed and dropped and self.vanish:
            self.window.destroy()
            # Until the server has carried it all out: it drops a connection that has hung
            # up without reading what is left in it.
            self.disp.sync()
        else:
            self.disp.flush()
        return handed

    def run(self, paths, x, y, version):
        self.payload = uri_list(paths)
        self.window.set_selection_owner(self.atoms["XdndSelection"], self.time)
        if self.disp.get_selection_owner(self.atoms["XdndSelection"]) != self.window:
            raise DropError("could not own the XdndSelection")

        self._client_message("XdndEnter", [version << 24, self.atoms[URI_LIST], 0, 0])
        self._client_message("XdndPosition",
                             [0, (x << 16) | (y & 0xFFFF), self.time, self.atoms["XdndActionCopy"]])
        try:
            status = self._wait(lambda e: self._is_client_message(e, "XdndStatus"), "XdndStatus")
        except DropError:
            self._client_message("XdndLeave", [0, 0, 0, 0])
            raise
        if not status.data[1][1] & 1:
            self._client_message("XdndLeave", [0, 0, 0, 0])
            raise DropError("the target refused the drop")

        self._client_message("XdndDrop", [0, self.time, 0, 0])
        delivered = False
        while True:
            ev = self._wait(lambda e: e.type == X.SelectionRequest
                            or self._is_client_message(e, "XdndFinished"),
                            "the target to fetch the files" if not delivered else "XdndFinished")
            if ev.type == X.SelectionRequest:
                delivered = self._answer(ev, dropped=True) or delivered
                if delivered and self.vanish:
                    return
                continue
            # Version 5 flags acceptance in bit 0; GLFW puts the received byte count
            # there instead, so any non-zero value counts as taken.
            if version >= 5 and not ev.data[1][1]:
                raise DropError("the target took the drop but reported it as not accepted")
            return


def drop(paths, at, window=None, display=None, timeout=5.0, vanish=False):
    """Drops the files at root point `at` onto `window` (an id; by default the XDND-aware
    window under the point) on `display` (by default $DISPLAY). With vanish, the source
    goes away once it has handed over the files. Returns the id of the source's window;
    raises DropError."""
    try:
        disp = xdisplay.Display(display)
    except xerror.DisplayError as e:
        raise DropError(f"cannot open the display: {e}") from e
    try:
        x, y = int(at[0]), int(at[1])
        target = window if window is not None else window_at(disp, x, y)
        if target is None:
            raise DropError(f"no XDND-aware window at ({x}, {y})")
        aware = xdnd_version(disp, target)
        if aware is None:
            raise DropError(f"window 0x{target:x} does not accept drops (no XdndAware)")
        source = _Source(disp, target, timeout, vanish)
        source.run(paths, x, y, min(VERSION, aware))
        return source.window.id
    except xerror.XError as e:
        raise DropError(f"X error while dropping: {e}") from e
    finally:
        disp.close()


def main(argv=None):
    parser = argparse.ArgumentParser(description="Drop files onto an X window through XDND.")
    parser.add_argument("--display", default=None, help="X display, e.g. :77 (default $DISPLAY)")
    parser.add_argument("--window", type=lambda s: int(s, 0), default=None,
                        help="target window id (default: the XDND-aware window under --at)")
    parser.add_argument("--at", nargs=2, type=int, required=True, metavar=("X", "Y"),
                        help="drop position in root coordinates")
    parser.add_argument("--timeout", type=float, default=5.0,
                        help="seconds to wait for each answer of the target")
    parser.add_argument("--vanish", action="store_true",
                        help="go away right after handing over the files, without waiting "
                             "for XdndFinished")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args(argv)
    try:
        drop(args.files, args.at, window=args.window, display=args.display, timeout=args.timeout,
             vanish=args.vanish)
    except DropError as e:
        print(f"xdnd_drop: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
