"""The update check as a person meets it: about a second after start the program asks the
tests' own version service; when another version is announced a dialog asks whether to see
the update, and YES hands the update page to the browser (a stand-in xdg-open here)."""

import http.server
import os
import re
import stat
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
from lumivane_e2e import BUILD, Program, XServer, window_text_once_drawn  # noqa: E402

DIALOG = "^New version available$"
DOCUMENT = "/api/appversions/QB7_LUMIVANE.inf"


def build_setting(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        for line in f:
            m = re.match(re.escape(name) + r":[A-Z]+=(.*)$", line.strip())
            if m:
                return m.group(1)
    raise AssertionError(name + " not in the build's cache")


SERVICE = build_setting("LUMIVANE_VERSION_SERVICE_URL")
SITE = build_setting("LUMIVANE_SITE_URL")


def owns_connection(pid, client_port):
    """Whether the process holds the loopback socket whose local port is client_port."""
    inodes = set()
    with open("/proc/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == "0100007F:%04X" % client_port:
                inodes.add("socket:[%s]" % fields[9])
    fd_dir = "/proc/%d/fd" % pid
    try:
        return any(os.readlink(os.path.join(fd_dir, fd)) in inodes for fd in os.listdir(fd_dir))
    except OSError:
        return False


class VersionService:
    """Answers the version document with a set body, or never (answer=None), or once released
    (hold), to the program under test alone: other programs on this machine that check for
    updates get a 404."""

    def __init__(self, answer, hold=False):
        self.requests = []
        self.release = threading.Event()
        self.program_pid = None
        service = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if not service.program_pid or not owns_connection(service.program_pid, self.client_address[1]):
                    self.send_error(404)
                    return
                service.requests.append((self.path, time.time()))
                if service.answer is None or service.hold:
                    service.release.wait()
                if service.answer is None:
                    return
                body = service.answer.encode() if self.path == DOCUMENT else b""
                try:
                    self.send_response(200 if self.path == DOCUMENT else 404)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                except OSError:
                    pass  # the program has ended meanwhile

            def log_message(self, *args):
                pass

        self.answer = answer
        self.hold = hold
        port = int(SERVICE.rsplit(":", 1)[1])
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def wait_for_request(self, timeout=10):
        end = time.time() + timeout
        while not self.requests and time.time() < end:
            time.sleep(0.05)
        return bool(self.requests)

    def stop(self):
        self.release.set()
        self.server.shutdown()
        self.server.server_close()


def window_gone_watch(display_name, window_id):
    """Watches the window from now on; the returned call waits until it is unmapped or
    destroyed, which happens as the program ends, and says whether it was within timeout."""
    from Xlib import X, display as xdisplay
    d = xdisplay.Display(display_name)
    d.create_resource_object("window", int(window_id)).change_attributes(event_mask=X.StructureNotifyMask)
    d.sync()

    def wait(timeout):
        end = time.time() + timeout
        try:
            while time.time() < end:
                if not d.pending_events():
                    time.sleep(0.001)
                    continue
                if d.next_event().type in (X.UnmapNotify, X.DestroyNotify):
                    return True
            return False
        finally:
            d.close()
    return wait


class FakeBrowser:
    """An xdg-open first on PATH that writes its arguments, one file per call."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="lumivane-browser-")
        self.calls_dir = os.path.join(self.folder, "calls")
        os.mkdir(self.calls_dir)
        script = os.path.join(self.folder, "xdg-open")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nf="%s/call.$$"\nprintf \'%%s\\0\' "$@" > "$f.part"\nmv "$f.part" "$f"\n'
                    % self.calls_dir)
        os.chmod(script, stat.S_IRWXU)
        self.path = self.folder + ":" + os.environ.get("PATH", "")

    def calls(self):
        out = []
        for name in sorted(os.listdir(self.calls_dir)):
            if name.endswith(".part"):
                continue
            with open(os.path.join(self.calls_dir, name), "rb") as f:
                out.append(f.read().decode().split("\0")[:-1])
        return out


class UpdateCheckTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer(1920, 1080)
        self.browser = FakeBrowser()
        self.service = None
        self.program = None

    def tearDown(self):
        self.stop_run()
        self.x.stop()

    def stop_run(self):
        if self.program:
            self.program.stop()
        if self.service:
            self.service.stop()
        self.program = self.service = None

    def start(self, answer, hold=False):
        self.service = VersionService(answer, hold)
        self.program = Program(self.x, extra_env={"PATH": self.browser.path})
        self.service.program_pid = self.program.proc.pid
        self.window = self.program.window()
        self.started = time.time()

    def find_dialog(self, timeout):
        end = time.time() + timeout
        while time.time() < end:
            ids = self.x.run("xdotool", "search", "--onlyvisible", "--name", DIALOG, check=False).stdout.split()
            if ids:
                return ids[0]
            time.sleep(0.1)
        return None

    def dialog_gone(self, timeout):
        """Whether the question has left the screen within timeout: the program takes the
        answer between its frames, which come late on a busy machine."""
        end = time.time() + timeout
        while time.time() < end:
            if not self.x.run("xdotool", "search", "--onlyvisible", "--name", DIALOG, check=False).stdout.split():
                return True
            time.sleep(0.1)
        return False

    def dialog_text(self, dialog, words):
        return window_text_once_drawn(self.x, dialog, self.browser.folder, words)

    def click(self, x, y):
        self.x.run("xdotool", "mousemove", "--sync", str(x), str(y))
        time.sleep(0.2)
        self.x.run("xdotool", "click", "1")

    def quit_promptly(self):
        """Escape on the program's window ends it at once: its loop still handles input, and
        the shutdown waits neither for the user nor for the service (whose request could
        hold it for up to 20 s). Timed until the window goes, which comes after everything
        that could wait for them. The bound leaves room for a slow build."""
        gone = window_gone_watch(self.x.display, self.window)
        self.program.key(self.window, "Escape")
        self.assertTrue(gone(8), "the window goes within 8 s of Escape")
        self.assert_clean_exit()

    def assert_clean_exit(self):
        """Exit code 0, and no crash or sanitizer report on the way out. The bound only
        tells an end from a hang, with room for the sanitizer build on a loaded machine."""
        self.assertEqual(self.program.wait(30), 0, self.program.stderr())
        err = self.program.stderr()
        for sign in ("Sanitizer", "runtime error", "terminate called", "Segmentation"):
            self.assertNotIn(sign, err)

    def test_another_version_asks_and_yes_opens_the_update_page(self):
        self.start('{"VERSION":"0.99"}')
        self.assertTrue(self.service.wait_for_request())
        path, asked_at = self.service.requests[0]
        self.assertEqual(path, DOCUMENT)
        self.assertGreater(asked_at - self.started, 0.5, "asked about a second after start")
        dialog = self.find_dialog(20)
        self.assertIsNotNone(dialog, "the question is shown")
        expected = ("New version available", "There is a new version (0.99) of Lumivane available.",
                    "Would you like to visit Quorbit website and view the update now?", "NO YES")
        text = self.dialog_text(dialog, expected)
        for words in expected:
            self.assertIn(words, text)
        x, y, w, h = self.program.geometry(dialog)
        # The dialog stands apart from the program's window, which keeps running below it.
        self.assertIsNone(self.program.proc.poll())
        # Buttons fill the bottom row, "NO" on the left half, "YES" on the right.
        self.click(x + w * 3 // 4, y + h - 20)
        end = time.time() + 15
        while not self.browser.calls() and time.time() < end:
            time.sleep(0.1)
        self.assertEqual(self.browser.calls(), [[SITE + "/works/qb7_lumivane/update/"]])
        self.assertTrue(self.dialog_gone(10), "the dialog has gone")
        self.assertEqual(len(self.service.requests), 1, "one request per run")
        self.quit_promptly()

    def test_escape_ends_the_program_while_the_question_is_up(self):
        self.start('{"VERSION":"1.0"}')
        self.assertIsNotNone(self.find_dialog(20))
        time.sleep(0.5)
        self.quit_promptly()
        self.assertEqual(self.browser.calls(), [])

    def test_no_opens_nothing_and_asks_once(self):
        self.start('{"VERSION":"0.97"}')
        dialog = self.find_dialog(20)
        self.assertIsNotNone(dialog)
        x, y, w, h = self.program.geometry(dialog)
        self.click(x + w // 4, y + h - 20)
        self.assertTrue(self.dialog_gone(10), "NO closes the dialog")
        time.sleep(1)
        self.assertEqual(self.browser.calls(), [])
        self.assertIsNone(self.find_dialog(0.5), "no second question")
        self.assertEqual(len(self.service.requests), 1)
        self.quit_promptly()

    def test_the_running_version_asks_nothing(self):
        self.start('{"VERSION":"0.98"}')
        self.assertTrue(self.service.wait_for_request())
        self.assertIsNone(self.find_dialog(2))
        self.assertEqual(self.browser.calls(), [])
        self.quit_promptly()

    def test_escape_ends_the_program_while_the_service_never_answers(self):
        self.start(None)
        self.assertTrue(self.service.wait_for_request())
        time.sleep(0.5)
        self.quit_promptly()
        self.assertIsNone(self.find_dialog(0.5))

    def test_an_answer_that_arrives_while_the_program_ends_harms_nothing(self):
        """The check's thread is never joined: when the answer comes while the program is
        shutting down, the thread goes on (parsing, logging, handing the question to the main
        thread) as the process ends. The answer is released the moment the window goes and at
        times after it, while the process winds down, for a question and for a page that does
        not parse."""
        question, unparsable = '{"VERSION":"0.99"}', "<html>busy</html>"
        for delay, answer in ((0, question), (0, unparsable), (0.02, question), (0.05, question),
                              (0.1, question), (0.2, unparsable)):
            with self.subTest(delay=delay, answer=answer):
                self.stop_run()
                self.start(answer, hold=True)
                self.assertTrue(self.service.wait_for_request())
                gone = window_gone_watch(self.x.display, self.window)
                self.program.key(self.window, "Escape")
                self.assertTrue(gone(10), "the window goes when the program ends")
                time.sleep(delay)
                self.service.release.set()
                self.assert_clean_exit()


if __name__ == "__main__":
    unittest.main()
