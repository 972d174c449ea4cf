"""Checks of the harness itself, against bench/startup's bare WebKitGTK window
(VTOPS_BARE_BIN): session isolation, the opener stand-in, TLS with the test
CA, page reports and commands, window queries, screenshots and clean-up."""

import os
import socket
import stat
import subprocess
import unittest
from pathlib import Path
from urllib.parse import quote

from harness import (OPENER_TYPES, ORIGIN, PORT, START_URL, Service, Session, build_dir, certs_dir, marked_pids,
                     wait_until)

PAPER = (0xFA, 0xFA, 0xF8)


def bare_binary() -> Path:
    return Path(os.environ.get("VTOPS_BARE_BIN", build_dir() / "bench" / "startup" / "bare_window"))


class HarnessCase(unittest.TestCase):

    def setUp(self):
        self.session = Session("harness_" + self._testMethodName).start()
        self.addCleanup(self.session.close)
        self.service = Service(self.session.artifacts).start()
        self.addCleanup(self.service.stop)

    def bare(self, url=START_URL):
        b = bare_binary()
        if not b.is_file():
            self.skipTest(f"bare_window not built: {b} (set VTOPS_BARE_BIN)")
        return self.session.launch(b, [url, certs_dir() / "ca.pem"], name="bare")


class PrivateSession(HarnessCase):

    def test_private_dirs_and_bus(self):
        env = self.session.env()
        self.assertEqual(stat.S_IMODE(os.stat(env["XDG_RUNTIME_DIR"]).st_mode), 0o700)
        self.assertNotIn("XDG_DATA_DIRS", env)
        names = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.ListActivatableNames"], env=env, capture_output=True, text=True, timeout=10)
        self.assertEqual(names.returncode, 0, names.stderr)
        activatable = [l.split('"')[1] for l in names.stdout.splitlines() if '"' in l]
        self.assertEqual(activatable, ["org.freedesktop.DBus"], "the test bus can start services")

    def test_opener_stand_in_is_default_and_records_exact_text(self):
        for mime in OPENER_TYPES:
            with self.subTest(mime=mime):
                self.assertIn("vtops-test-opener.desktop", self.session.default_handler(mime).split("\n")[0])
        urls = ["https://example.invalid/x?a=1&b=%20#f", "http://127.0.0.1:9/", "mailto:ops@example.com?subject=Hi",
                "tel:+4930123456", "sms:+4930123456", "ftp://x/", "foo:bar", "file:///etc/hostname"]
        for url in urls:
            subprocess.run(["gio", "open", url], env=self.session.env(), check=True, timeout=30)
        wait_until(lambda: len(self.session.opened()) == len(urls), 15, "the opener to record every call")
        # GIO hands a local file over by its path. Each call's handler runs on its own after gio
        # has returned, so the records may come in any order.
        self.assertCountEqual(self.session.opened(), [[u.removeprefix("file://")] for u in urls])


class StandInWindow(HarnessCase):

    def test_load_window_queries_screenshot_close(self):
        screen = self.session.screen
        # A generic test page: the paper background over nearly all of the window.
        client = self.bare(f"{ORIGIN}/en/operator/plain")
        win = client.wait_mapped()
        report = self.service.wait_load("/en/operator/plain")
        self.assertEqual(report["href"], f"{ORIGIN}/en/operator/plain")  # TLS through the test CA worked
        self.assertEqual(report["global"], {"type": "undefined"})  # a bare view has no page global
        wait_until(lambda: screen.focused(win), 10, "the new window to get the focus")

        left, right, top, bottom = screen.frame_extents(win)
        self.assertGreater(top, 0, "the window manager draws no title bar")
        screen.move_resize(win, 137, 91, 1000, 640)
        wait_until(lambda: screen.geometry(win) == (137 + left, 91 + top, 1000, 640), 10,
                   "the window to move to the requested frame position and size")

        img = self.session.settled_screenshot("bare")
        self.assertGreater(img.fraction(screen.geometry(win), PAPER), 0.8, "the page is not on screen")
        self.assertLess(img.fraction((0, 0, 100, 80), PAPER), 0.1, "the screenshot is not of the page alone")

        screen.request_close(win)
        self.assertEqual(client.wait_exit(15), 0)

    def test_other_program_takes_focus(self):
        screen = self.session.screen
        client = self.bare()
        win = client.wait_mapped()
        wait_until(lambda: screen.focused(win), 10, "the window to get the focus")
        other = screen.other_window()
        wait_until(lambda: screen.active_window() == other.id, 10, "the other program to get the focus")
        self.assertFalse(screen.focused(win))


class PageCommands(HarnessCase):

    def test_go_command_and_go_parameter(self):
        inner = f"{ORIGIN}/en/operator/x"
        client = self.bare(f"{START_URL}?go={quote(inner, safe='')}")
        client.wait_mapped()
        first = self.service.wait_load("/en/operator/x")
        self.assertEqual(first["referrer"], f"{START_URL}?go={quote(inner, safe='')}")
        mark = self.service.mark()
        self.service.command(first["page"], go=f"{ORIGIN}/login")
        self.assertEqual(self.service.wait_load("/login", since=mark)["href"], f"{ORIGIN}/login")

    def test_run_and_call_commands(self):
        client = self.bare()
        client.wait_mapped()
        page = self.service.wait_load("/operator")["page"]
        self.assertEqual(self.service.run(page, "await null; return [location.pathname, 6 * 7];"), ["/operator", 42])
        with self.assertRaisesRegex(AssertionError, "boom"):
            self.service.run(page, "throw new Error('boom');")
        # A bare view has no desktop bridge: each call says so instead of hanging.
        self.assertEqual(self.service.call(page, ("desktop_info", {}), ("desktop_info", {})),
                         [{"ok": False, "absent": True}] * 2)

    def test_stayed_reports_when_navigation_leaves_page(self):
        client = self.bare()
        client.wait_mapped()
        page = self.service.wait_load("/operator")["page"]
        mark = self.service.mark()
        self.service.command(page, go=f"{ORIGIN}/favicon.ico")  # 204: a browser keeps the page
        stayed = self.service.wait_report(lambda r: r.get("kind") == "stayed" and r.get("n") == 2, since=mark,
                                          what="two 'stayed' reports")
        self.assertEqual(stayed["page"], page)
        self.assertFalse([r for r in self.service.reports(mark) if r.get("kind") == "load"])


class Lifecycle(unittest.TestCase):

    def test_service_stops_and_restarts_on_its_port(self):
        session = Session("harness_service")
        self.addCleanup(session.close)
        svc = Service(session.artifacts).start()
        self.addCleanup(svc.stop)
        svc.stop()
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", PORT), timeout=5).close()
        svc.start()
        self.assertEqual(svc.reports(), [])

    def test_close_ends_every_process_of_the_session(self):
        b = bare_binary()
        if not b.is_file():
            self.skipTest(f"bare_window not built: {b}")
        session = Session("harness_cleanup").start()
        svc = Service(session.artifacts).start()
        try:
            client = session.launch(b, [START_URL])
            wait_until(lambda: len(marked_pids(session.marker)) >= 5, 30,
                       "the session's processes (X, bus, WM, window, WebKit children)")
            xvfb = next(p for p in session.procs if p.name == "xvfb")
        finally:
            session.close()
            svc.stop()
        self.assertEqual(marked_pids(session.marker), [])
        self.assertFalse(client.alive())
        # The X server itself, not its socket file: groups run side by side, and another
        # group's server may take the display number as soon as this one has let it go.
        self.assertFalse(xvfb.alive(), "Xvfb still running")
