"""Base class of the end-to-end cases: one fresh session, service and artifact
folder per case; the client binary comes from VTOPS_E2E_BIN."""

import os
import re
import unittest

from harness import Service, Session, client_binary
from sessionbus import Bus
from tray_host import TrayHost


def skip_unless_ci(case: unittest.TestCase, why: str):
    """Skips on a developer's machine; in CI (CI=true), which installs everything itself, what
    is missing is a fault of the set-up and fails the case instead of passing it unseen."""
    if os.environ.get("CI") == "true":
        case.fail(f"needed in CI: {why}")
    case.skipTest(why)


def artifacts_name(case: unittest.TestCase) -> str:
    """The case's folder under the artifacts: module, class and method, since groups run side
    by side and two may hold a class of the same name."""
    return re.sub(r"[^A-Za-z0-9_.-]+", "_", case.id().removeprefix("test_"))


class ClientCase(unittest.TestCase):
    """Needs the real client. Skips, saying why, when the binary is not built."""

    wm = True               # openbox: decorations, focus and close requests as on a desktop
    service_at_start = True
    tray_host = True        # a panel that shows tray icons: closing the window hides it

    def binary(self):
        b = client_binary()
        if not b.is_file():
            self.skipTest(f"client binary not built: {b} (set VTOPS_E2E_BIN)")
        return b

    def setUp(self):
        self.bin = self.binary()
        self.session = Session(artifacts_name(self), wm=self.wm).start()
        self.addCleanup(self.session.close)
        self.service = Service(self.session.artifacts)
        self.addCleanup(self.service.stop)
        if self.service_at_start:
            self.service.start()
        self.host = self.start_tray_host() if self.tray_host else None
        # Runs first among the cleanups: the screen as the case left it.
        self.addCleanup(self._final_screenshot)

    def go(self, url: str) -> dict:
        """Sends the page in the window to url (which must stay in the window) and returns its load report."""
        mark = self.service.mark()
        self.service.command(self.page, go=url)
        report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") and r["href"] == url,
                                          since=mark, what=f"{url} to load in the window")
        self.page = report["page"]
        return report

    def start_tray_host(self, host: bool = True) -> TrayHost:
        bus = Bus(self.session)
        self.addCleanup(bus.close)
        return TrayHost(self.session, bus).start(host)

    def _final_screenshot(self):
        try:
            self.session.screenshot("end")
        except Exception:
            pass

    def launch(self, *args, extra_env: dict | None = None):
        return self.session.launch(self.bin, args, extra_env=extra_env)

    def start_client(self, *args, since: int = 0, extra_env: dict | None = None):
        """Launches the client and waits until its window shows the start page. A client that
        does not get there is stopped: left running, it would hold the single instance, and
        every later launch of the case would hand its arguments to it instead of starting."""
        client = self.launch(*args, extra_env=extra_env)
        try:
            win = client.wait_mapped()
            report = self.service.wait_load("/operator", since=since)
        except BaseException:
            client.proc.stop()
            raise
        return client, win, report
