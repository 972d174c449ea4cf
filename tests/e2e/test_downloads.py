"""Saving what the service's pages offer: a server attachment and a file the page makes go
through the save dialog into the chosen place, whole and without an execute bit; cancelling
writes nothing; the notification names the file and leads to its folder; hostile names end
as safe ones."""

import json
import os
import signal
import stat
from urllib.parse import quote

import page_driver
from case import ClientCase
from harness import ORIGIN, hold, wait_until
from notifications import NotificationServer
from sessionbus import Bus

CHOOSER = "GtkFileChooserDialog"
ATTACHMENT_BYTES = b"#!/bin/sh\necho saved\n"  # what the test service answers for any attachment


def attachment(name: str, kind: str = "text/csv") -> str:
    # Under /operator: an address the window keeps.
    return f"{ORIGIN}/operator/files/__attachment?name={quote(name, safe='')}&type={quote(kind, safe='')}"


class DownloadCase(ClientCase):

    def setUp(self):
        super().setUp()
        self.downloads = self.session.home / "Downloads"
        self.downloads.mkdir(parents=True, exist_ok=True)
        (self.session.config_home / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.notifications = NotificationServer(self.session).start(self.bus)
        self.client, self.win, report = self.start_client(extra_env=page_driver.client_env(),
                                                          since=self.service.mark())
        self.page = report["page"]

    def choosers(self) -> list:
        return page_driver.open_dialogs(self.bus, CHOOSER)

    def wait_chooser(self) -> dict:
        return wait_until(lambda: (self.choosers() or [None])[0], 20, "the save dialog")

    def files(self) -> list:
        return sorted(p.name for p in self.downloads.iterdir())

    def start(self, script: str):
        self.service.run(self.page, script)

    def click_download_link(self, href_expr: str, name: str):
        self.start(f"""
          const a = document.createElement("a");
          a.href = {href_expr};
          a.download = {json.dumps(name)};
          document.body.appendChild(a);
          a.click();
          return true;""")

    def notices(self, title: str) -> list:
        return [n for n in self.notifications.shown() if n["summary"] == title]


class SaveThroughTheDialog(DownloadCase):

    def assert_saved(self, path, content: bytes):
        wait_until(path.exists, 20, f"{path.name} to be saved")
        self.assertEqual(path.read_bytes(), content)
        mode = stat.S_IMODE(path.stat().st_mode)
        self.assertEqual(mode & 0o133, 0, oct(mode))  # at most 0644: no execute bit, no group/other write
        # Nothing half-done beside it.
        wait_until(lambda: self.files() == [path.name], 10, f"only {path.name} in the folder, not {self.files()}")

    def test_server_attachment_is_saved_where_the_user_chooses(self):
        self.start(f"location.href = {json.dumps(attachment('Export März.csv'))}; return true;")
        dialog = self.wait_chooser()
        self.assertEqual(dialog["title"], "Datei speichern")
        self.assertEqual(dialog["name"], "Export März.csv".encode())
        # The chooser reads its folder after it shows.
        folder = wait_until(lambda: self.wait_chooser()["folder"], 10, "the dialog's folder")
        self.assertEqual(folder, str(self.downloads).encode())
        self.assertEqual(self.files(), [], "nothing is written before the user chooses")
        # The client answers its page while the dialog is open.
        answer = self.service.call(self.page, ("desktop_info", {}))[0]
        self.assertTrue(answer["ok"], answer)
        target = self.downloads / "Monat März.csv"
        page_driver.choose_files(self.bus, [target])
        self.assert_saved(target, ATTACHMENT_BYTES)
        done = wait_until(lambda: self.notices("Download abgeschlossen"), 15, "the completion notification")
        self.assertEqual(done[0]["body"], "Monat März.csv")
        # Its click shows the folder, and opens nothing else.
        before = len(self.session.opened())
        self.notifications.click(done[0]["id"])
        opened = wait_until(lambda: self.session.opened()[before:], 15, "the folder to be opened")
        # (GIO hands a local folder to the handler as its path.)
        self.assertEqual(opened, [[str(self.downloads)]])
        # The page stayed where it was.
        self.assertEqual(self.service.run(self.page, "return location.pathname;"), "/operator")

    def test_file_made_by_the_page_is_saved(self):
        csv = "Nr;Betrag\n1;12,50\n2;7,00\n"
        self.click_download_link(
            f"URL.createObjectURL(new Blob([{json.dumps(csv)}], {{type: 'text/csv'}}))", "umsatz.csv")
        self.assertEqual(self.wait_chooser()["name"], b"umsatz.csv")
        target = self.downloads / "umsatz.csv"
        page_driver.choose_files(self.bus, [target])
        self.assert_saved(target, csv.encode())

        # The same as a data: address, over an existing file the user chose to replace.
        self.click_download_link(f"'data:text/csv;charset=utf-8,' + encodeURIComponent({json.dumps('a;b')})",
                                 "daten.csv")
        self.wait_chooser()
        page_driver.choose_files(self.bus, [target])
        # GTK asks before it replaces a file: the user agrees.
        wait_until(lambda: page_driver.respond(self.bus, "GtkMessageDialog", page_driver.GTK_RESPONSE_ACCEPT),
                   10, "the question whether to replace the file")
        wait_until(lambda: target.read_bytes() == b"a;b", 20, "the file to be replaced")
        self.assertEqual(self.files(), ["umsatz.csv"])


class LeftByACrash(DownloadCase):

    def test_the_next_start_removes_what_a_crash_left(self):
        """A download under way when the client and the engine's processes die leaves its partial
        file behind; the next start removes it and nothing else."""
        # The test service's event stream never ends: the download stays under way.
        self.click_download_link(json.dumps(f"{ORIGIN}/__stream?every=0.5"), "ereignisse.txt")
        self.wait_chooser()
        page_driver.choose_files(self.bus, [self.downloads / "ereignisse.txt"])
        written = wait_until(lambda: next(iter(p for p in self.downloads.iterdir()
                                               if p.name.startswith(".vtops-download-")), None),
                             20, "the partial file")
        # The engine writes under the partial file's name with an ending of its own.
        partial = written.with_name(written.name.removesuffix(".wkdownload"))
        listed = self.session.app_config / ".partial-downloads"
        self.assertEqual(listed.read_bytes(), f"vantiro-ops partial downloads 1\n{partial}\n".encode())
        (self.downloads / "notizen.txt").write_text("bleibt")
        os.killpg(self.client.pid, signal.SIGKILL)
        self.client.proc.wait(10)
        self.assertTrue(written.exists(), "the crash took the partial file with it: nothing to show")

        self.client, self.win, _ = self.start_client(extra_env=page_driver.client_env(),
                                                     since=self.service.mark())
        wait_until(lambda: not written.exists(), 10, "the partial file to be removed")
        self.assertEqual(self.files(), ["notizen.txt"])
        self.assertFalse(listed.exists())


class CancelAndHostileNames(DownloadCase):

    # name sent by the server → name the dialog offers
    NAMES = [
        ("../../.bashrc", None),  # the engine may turn slashes into something else first
        ("x\u202egpj.exe", None),  # the engine puts "_" for it, or leaves it to the client
        ("a" * 300 + ".csv", b"a" * 251 + b".csv"),
        ("....", b"download"),
        ("-rf.txt", b"rf.txt"),
    ]

    def test_cancel_writes_nothing(self):
        self.start(f"location.href = {json.dumps(attachment('bericht.csv'))}; return true;")
        self.wait_chooser()
        self.assertTrue(page_driver.respond(self.bus, CHOOSER, page_driver.GTK_RESPONSE_CANCEL))
        wait_until(lambda: not self.choosers(), 10, "the dialog to close")
        hold(lambda: not self.files() and not self.choosers(), 3, "nothing saved and no dialog")
        self.assertEqual([n["summary"] for n in self.notifications.shown()], [])
        # The window still saves the next one.
        self.click_download_link("URL.createObjectURL(new Blob(['x']))", "next.txt")
        self.wait_chooser()
        page_driver.respond(self.bus, CHOOSER, page_driver.GTK_RESPONSE_CANCEL)
        hold(lambda: not self.files(), 2, "nothing saved")

    def test_hostile_names_become_safe(self):
        for sent, offered in self.NAMES:
            with self.subTest(sent=sent[:40]):
                self.start(f"location.href = {json.dumps(attachment(sent))}; return true;")
                name = self.wait_chooser()["name"]
                page_driver.respond(self.bus, CHOOSER, page_driver.GTK_RESPONSE_CANCEL)
                wait_until(lambda: not self.choosers(), 10, "the dialog to close")
                if offered is not None:
                    self.assertEqual(name, offered)
                text = name.decode()
                self.assertLessEqual(len(name), 255)
                self.assertFalse(text.startswith((".", "-")), text)
                self.assertFalse(set("/\\\0\u202e") & set(text), text)
        self.assertEqual(self.files(), [])
