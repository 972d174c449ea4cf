"""Self-updates against the test service's update host: what the client asks for, what it
downloads, verifies and announces (tray entry, one notification per version), what it
refuses, and the install through a stand-in PackageKit followed by a restart."""

import json
import os
import shutil
import subprocess
import time
from pathlib import Path

from harness import (ALT_PORT, PACKAGES_PATH, SYSTEM_PYTHON, UPDATE_PATH, hold, make_deb, manifest,
                     sign, wait_until)
from case import skip_unless_ci
from system_bus import ADDRESS as SYSTEM_BUS, PrivateSystemBus
from test_commands import DesktopCase, rejected

HERE = Path(__file__).resolve().parent
READY_TITLE = "Update für Vantiro Ops bereit"
CHECK_LABEL = "Nach Updates suchen"
PERIOD = 2.0  # the e2e build's check period


def label(version: str) -> str:
    return f"Neu starten: Version {version} installieren"


def body(version: str) -> str:
    return f"Version {version} ist geladen. Neu starten, wenn es passt."


def publish(service, debs: Path, version: str, comment: str | None = None, key: str = "main",
            data: bytes | None = None, served: bytes | None = None, status: int = 200,
            url: str | None = None) -> bytes:
    """Announces version with a package signed by key (trusted comment `comment`, by default
    the version tag); `served` replaces the bytes at the URL after signing."""
    data = data if data is not None else make_deb(version, debs)
    signature = sign(data, f"timestamp:1767000000\tversion:{version}" if comment is None else comment, key)
    name = f"vantiro-ops_{version}_amd64.deb"
    service.put_package(name, served if served is not None else data, status)
    service.set_manifest(200, manifest(version, url or f"https://localhost:18443{PACKAGES_PATH}{name}", signature))
    return data


class UpdateCase(DesktopCase):

    def setUp(self):
        super().setUp()
        self.debs = self.session.root / "debs"

    def publish(self, version: str, **how) -> bytes:
        return publish(self.service, self.debs, version, **how)

    def open_client(self, *args, extra_env: dict | None = None):
        self.client, self.win, report = self.start_client(*args, since=self.service.mark(), extra_env=extra_env)
        self.page = report["page"]
        self.host.wait_item(f"org.kde.StatusNotifierItem-{self.client.pid}-1")

    def state(self) -> dict:
        answer = self.call("desktop_update_state")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def wait_state(self, match, what: str, timeout: float = 20) -> dict:
        return wait_until(lambda: (lambda s: s if match(s) else None)(self.state()), timeout, what, interval=0.3)

    def ready_notifications(self) -> list:
        return [n for n in self.notifications.shown() if n["summary"] == READY_TITLE]

    def update_entry(self) -> dict:
        return self.host.menu()[5]


class Check(UpdateCase):

    def test_nothing_announced(self):
        self.open_client()
        # The first check starts with the client; 204 means nothing, and nothing is shown.
        first = self.wait_state(lambda s: s["lastCheckMs"] is not None, "the first check to finish")
        self.assertEqual(first["lastError"], None)
        self.assertEqual(first["readyVersion"], None)
        self.assertEqual(list(first), ["channel", "current", "checking", "lastCheckMs", "lastError", "readyVersion"])
        self.assertGreater(first["lastCheckMs"], 1_700_000_000_000, "lastCheckMs is milliseconds since 1970")
        headers = self.service.last_headers(UPDATE_PATH)
        self.assertEqual(headers.get("accept"), "application/json")
        self.assertEqual(headers.get("user-agent"), "vantiro-ops-updater/0.1.0")
        # The next checks follow on the period.
        count = self.service.update_requests(UPDATE_PATH)
        wait_until(lambda: self.service.update_requests(UPDATE_PATH) >= count + 2, 4 * PERIOD, "two more checks")
        self.assertEqual(self.ready_notifications(), [])
        self.assertEqual(self.update_entry()["label"], CHECK_LABEL)

    def test_download_announce_replace(self):
        self.publish("0.2.0")
        self.open_client()
        self.wait_state(lambda s: s["readyVersion"] == "0.2.0", "0.2.0 to be ready")
        wait_until(lambda: self.update_entry()["label"] == label("0.2.0"), 10, "the tray entry for 0.2.0")
        self.assertTrue(self.update_entry()["enabled"])
        package = f"{PACKAGES_PATH}vantiro-ops_0.2.0_amd64.deb"
        self.assertEqual(self.service.last_headers(package).get("accept"), "application/octet-stream")
        wait_until(lambda: len(self.ready_notifications()) == 1, 10, "the notification for 0.2.0")

        # Announced again on later checks: no download and no second notification.
        checks = self.service.update_requests(UPDATE_PATH)
        wait_until(lambda: self.service.update_requests(UPDATE_PATH) >= checks + 2, 4 * PERIOD, "two more checks")
        self.assertEqual(self.service.update_requests(package), 1, "the same version was downloaded again")
        self.assertEqual(len(self.ready_notifications()), 1, "the same version was announced again")
        self.assertEqual(self.update_entry()["label"], label("0.2.0"))

        # A newer one replaces it, announced once.
        self.publish("0.3.0")
        self.wait_state(lambda s: s["readyVersion"] == "0.3.0", "0.3.0 to replace 0.2.0")
        wait_until(lambda: self.update_entry()["label"] == label("0.3.0"), 10, "the tray entry for 0.3.0")
        wait_until(lambda: len(self.ready_notifications()) == 2, 10, "the notification for 0.3.0")
        self.assertEqual(self.ready_notifications()[0]["body"], body("0.2.0"))
        self.assertEqual(self.ready_notifications()[1]["body"], body("0.3.0"))

        # A package that is not there: the error is kept, the ready update too.
        self.publish("0.4.0", status=404)
        state = self.wait_state(lambda s: s["lastError"] is not None, "the failed download")
        self.assertEqual(state["lastError"], "Download request failed with status: 404 Not Found")
        self.assertEqual(state["readyVersion"], "0.3.0")
        hold(lambda: len(self.ready_notifications()) == 2, 1.0, "no notification for a failed download")

    def test_refused_packages(self):
        rows = [
            # version, publish arguments, lastError
            ("0.2.1", {"served": b"!<arch>\ndebian-binary   tampered"},
             "The signature verification failed"),
            ("0.2.2", {"key": "other"}, "The signature was created with a different key than the one provided"),
            ("0.2.3", {"comment": "timestamp:1767000000\tversion:0.2.0"},
             "The update was signed for version 0.2.0 but the update endpoint announced version 0.2.3. "
             "The endpoint response may have been tampered with to force installing a different release."),
            # A host the development CA does not vouch for: another port of the same host.
            ("0.2.4", {"url": f"https://localhost:{ALT_PORT}{PACKAGES_PATH}vantiro-ops_0.2.4_amd64.deb"}, None),
        ]
        self.open_client()
        for version, publish, error in rows:
            with self.subTest(version=version):
                self.publish(version, **publish)
                state = self.wait_state(lambda s: s["lastError"] is not None and not s["checking"]
                                        and self.service.update_requests(UPDATE_PATH) > 0,
                                        f"{version} to be refused")
                # Make sure the error is this row's: the next check gives the same one.
                state = self.wait_state(lambda s: s["lastCheckMs"] > state["lastCheckMs"], "another check")
                if error is None:
                    self.assertTrue(state["lastError"].startswith(
                        f"error sending request for url (https://localhost:{ALT_PORT}"), state["lastError"])
                    self.assertIn("certificate", state["lastError"])
                else:
                    self.assertEqual(state["lastError"], error)
                self.assertEqual(state["readyVersion"], None)
        self.assertEqual(self.ready_notifications(), [])


class Install(UpdateCase):

    def start_packagekit(self, mode: str):
        record = self.session.root / "packagekit"
        record.mkdir()
        self.packagekit = self.session.spawn("packagekit", [SYSTEM_PYTHON, HERE / "packagekit_standin.py",
                                                            "--bus", self.session.bus, "--record", record,
                                                            "--mode", mode])
        self.bus.wait_owner("org.freedesktop.PackageKit", proc=self.packagekit)
        return record

    def open_updating_client(self):
        # PackageKit is a system service; here the session bus stands in for the system bus.
        self.open_client(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": self.session.bus})

    def test_install_from_the_page_restarts_into_the_package(self):
        record = self.start_packagekit("ok")
        data = self.publish("0.2.0")
        self.open_updating_client()
        self.wait_state(lambda s: s["readyVersion"] == "0.2.0", "0.2.0 to be ready")
        pid = self.client.pid
        # The host stops announcing it: the restarted program (still 0.1.0 here) must not fetch it again.
        self.service.reset_updates()
        mark, tray_mark = self.service.mark(), self.host.mark()
        self.service.command(self.page, calls=[["desktop_update_install", {}]])
        # The package reaches PackageKit byte for byte, then the program starts again.
        calls = wait_until(lambda: (record / "calls.jsonl").exists() and (record / "calls.jsonl").read_text(), 30,
                           "PackageKit to be asked")
        call = json.loads(calls.splitlines()[0])
        installed = [p for p in record.iterdir() if p.suffix == ".deb"]
        self.assertEqual(len(installed), 1, installed)
        self.assertEqual(installed[0].read_bytes(), data)
        self.assertTrue(installed[0].name.endswith("vantiro-ops_0.2.0.deb"), installed[0].name)
        self.assertIn("interactive=true", json.dumps(call))
        report = self.service.wait_load("/operator", since=mark, timeout=30)
        self.assertNotEqual(report["page"], self.page)
        self.assertEqual(self.client.pid, pid, "the restart replaces the process image in place")
        # A new program, not the old one going on: it registers its tray icon anew. (A window's
        # id proves nothing: the X server may hand the new connection the same ids.)
        wait_until(lambda: self.host.registrations(f"org.kde.StatusNotifierItem-{pid}-1", tray_mark), 30,
                   "the restarted program's tray icon")
        self.assertTrue(self.client.alive())
        # The restarted program knows nothing of the update it installed.
        self.page = report["page"]
        self.assertEqual(self.call("desktop_update_install"), rejected("no_update_ready"))

    def test_failed_install_from_the_tray_changes_nothing_else(self):
        record = self.start_packagekit("fail")
        self.publish("0.2.0")
        self.open_updating_client()
        self.wait_state(lambda s: s["readyVersion"] == "0.2.0", "0.2.0 to be ready")
        wait_until(lambda: self.update_entry()["label"] == label("0.2.0"), 10, "the tray entry for 0.2.0")
        # Only the package is gone: the host no longer announces it, so it stays gone.
        self.service.reset_updates()
        mark = self.service.mark()
        self.host.click(label("0.2.0"))
        wait_until(lambda: (record / "calls.jsonl").exists(), 30, "PackageKit to be asked")
        self.wait_state(lambda s: s["readyVersion"] is None, "the ready update to be taken out")
        hold(lambda: self.client.alive() and not [r for r in self.top_loads(mark)], 2.0,
             "the client keeps running on its page")
        self.assertEqual(len([p for p in record.iterdir() if p.suffix == ".deb"]), 1)
        self.assertEqual(self.call("desktop_update_install"), rejected("no_update_ready"))
        # The entry keeps its restart text for the version that is gone, through the checks
        # that find nothing; a click on it now checks again and installs nothing.
        hold(lambda: self.update_entry()["label"] == label("0.2.0"), 2.5 * PERIOD, "the restart text to stay")
        asked = (record / "calls.jsonl").read_text()
        checks = self.service.update_requests()
        self.host.click(label("0.2.0"))
        wait_until(lambda: self.service.update_requests() > checks, 10, "a check after the click")
        hold(lambda: self.client.alive() and (record / "calls.jsonl").read_text() == asked, 1.0,
             "no second install")
        self.assertEqual(self.update_entry()["label"], label("0.2.0"))


TEST_PACKAGE = "vantiro-ops-e2e-update"  # what make_deb builds: a README under /usr/share/doc


def installed_version(package: str) -> str | None:
    shown = subprocess.run(["dpkg-query", "-W", "-f", "${db:Status-Status} ${Version}", package],
                           capture_output=True, text=True)
    status, _, version = shown.stdout.partition(" ")
    return version if shown.returncode == 0 and status == "installed" else None


def remove_package(package: str):
    if installed_version(package) is not None:
        subprocess.run(["dpkg", "--remove", package], check=True, capture_output=True)


class RealPackageKit(UpdateCase):
    """The install through Debian's own PackageKit daemon (and the polkit daemon it asks), started
    on demand by a private system bus: the package really lands in the system's package database."""

    def setUp(self):
        super().setUp()
        needed = ["/usr/libexec/packagekitd", "/usr/lib/polkit-1/polkitd"]
        if os.geteuid() != 0 or not shutil.which("nsenter") or not all(Path(p).exists() for p in needed):
            skip_unless_ci(self, f"a private system bus with PackageKit needs root and {', '.join(needed)}")
        # What an interrupted earlier run may have left.
        remove_package(TEST_PACKAGE)
        self.addCleanup(remove_package, TEST_PACKAGE)
        self.session.system_bus = PrivateSystemBus(self.session).start()
        self.addCleanup(self.session.system_bus.stop)

    def test_install_from_the_page_lands_the_package_and_restarts(self):
        self.publish("0.2.0")
        self.open_client(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": SYSTEM_BUS})
        self.wait_state(lambda s: s["readyVersion"] == "0.2.0", "0.2.0 to be ready")
        pid = self.client.pid
        self.service.reset_updates()
        mark, tray_mark = self.service.mark(), self.host.mark()
        self.service.command(self.page, calls=[["desktop_update_install", {}]])
        wait_until(lambda: self.host.registrations(f"org.kde.StatusNotifierItem-{pid}-1", tray_mark), 90,
                   "the restarted program's tray icon")
        self.assertEqual(installed_version(TEST_PACKAGE), "0.2.0")
        self.assertTrue(Path(f"/usr/share/doc/{TEST_PACKAGE}").is_dir())
        self.service.wait_load("/operator", since=mark, timeout=30)
        self.assertTrue(self.client.alive())
