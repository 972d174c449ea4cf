"""A page whose process ends: brought back once at once, then after longer waits, and after the
fourth end in a row the window shows its stopped page instead of reloading for ever, until the
user tries again; the network process ending leaves neither the page nor the bridge dead."""

import os
import signal

import page_driver
from case import ClientCase
from harness import hold, wait_until
from sessionbus import Bus
from test_sandbox import EXTENSION, descendants, maps_of

# The reloads' waits (0 s, 2 s, 8 s) with room for a slow machine.
RELOAD_WAIT = 30
# A reload that does not come within this never came: the longest wait is 8 s.
NO_RELOAD = 15


def kill_web_processes(client) -> list:
    """Kills the client's web processes that run the extension; the pids, once there is one."""
    def check():
        found = [pid for pid, name in descendants(client.pid)
                 if name.startswith("WebKitWebProces") and EXTENSION in maps_of(pid)]
        return found or None
    pids = wait_until(check, 15, "a web process with the extension loaded")
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


def kill_network_process(client) -> int:
    found = wait_until(lambda: [pid for pid, name in descendants(client.pid)
                                if name.startswith("WebKitNetworkP")] or None,
                       15, "the network process")
    for pid in found:
        os.kill(pid, signal.SIGKILL)
    return found[0]


class Crashes(ClientCase):

    def setUp(self):
        super().setUp()
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)

    def next_load(self, gone_page: str, since: int, timeout: float = RELOAD_WAIT) -> dict:
        """The next load report of a page other than the one whose process was killed (its own
        report may trail it)."""
        return self.service.wait_report(
            lambda r: r.get("kind") == "load" and r.get("top") and r.get("page") != gone_page,
            since=since, timeout=timeout, what="the page to come back")

    def shown(self) -> str:
        try:
            return page_driver.run(self.bus, "return location.href;")
        except Exception:  # no page that answers yet
            return ""

    def wait_stopped_page(self) -> str:
        def check():
            href = self.shown()
            return href if href.startswith("vantiro-ops-app://app.localhost/") and "why=stopped" in href else None
        href = wait_until(check, RELOAD_WAIT, "the stopped page", interval=0.5)
        self.assertEqual(page_driver.run(self.bus, "return document.querySelector('#stopped:not([hidden]) h1').textContent;"),
                         "Die Seite funktioniert nicht mehr")
        return href

    def assert_bridge_answers(self, page: str):
        (answer,) = self.service.call(page, ("desktop_info", {}))
        self.assertTrue(answer.get("ok"), f"the bridge did not answer: {answer}")

    def test_a_page_that_crashes_at_every_load_stops_after_three_reloads(self):
        client, _, report = self.start_client(extra_env=page_driver.client_env())
        page = report["page"]
        for _ in range(3):
            mark = self.service.mark()
            kill_web_processes(client)
            page = self.next_load(page, mark)["page"]
        mark = self.service.mark()
        kill_web_processes(client)  # the fourth end in a row
        href = self.wait_stopped_page()
        self.assertIn("to=" + "https%3A%2F%2F", href, "the stopped page has no way back")
        hold(lambda: not [r for r in self.service.reports(mark) if r.get("kind") == "load"], NO_RELOAD,
             "no fifth load")
        self.assertEqual(self.shown(), href)

        # "Erneut versuchen" is one try: the page comes back, and ending again stops it at
        # once.
        mark = self.service.mark()
        page_driver.run(self.bus, "document.getElementById('retry').click(); return null;")
        back = self.next_load(page, mark)
        self.assertEqual(back["href"], report["href"])
        mark = self.service.mark()
        kill_web_processes(client)
        self.wait_stopped_page()
        hold(lambda: not [r for r in self.service.reports(mark) if r.get("kind") == "load"], NO_RELOAD,
             "no load after the retry's end")

        # The tray's "open" tries again too.
        self.host.wait_item(f"org.kde.StatusNotifierItem-{client.pid}-1")
        mark = self.service.mark()
        self.host.click("Vantiro Ops öffnen")
        self.assertEqual(self.next_load(back["page"], mark)["href"], report["href"])
        self.assertTrue(client.alive())

    def test_a_killed_web_process_brings_the_page_back_with_its_bridge(self):
        client, _, report = self.start_client()
        self.assert_bridge_answers(report["page"])
        mark = self.service.mark()
        kill_web_processes(client)
        back = self.next_load(report["page"], mark)
        self.assertEqual(back["href"], report["href"])
        self.assert_bridge_answers(back["page"])

    def test_a_killed_network_process_leaves_the_page_and_the_bridge_working(self):
        # The engine starts a new network process, but the page's process stays cut off from
        # it: the window starts the page over.
        client, _, report = self.start_client()
        self.assert_bridge_answers(report["page"])
        mark = self.service.mark()
        kill_network_process(client)
        back = self.next_load(report["page"], mark)
        self.assertEqual(back["href"], report["href"])
        self.assert_bridge_answers(back["page"])
        self.assertTrue(client.alive())
