"""Upload fields: a real click opens the desktop's file chooser (one file, several, a folder,
filtered by the field's accept list), the files chosen there reach the page byte for byte, and
cancelling gives the page nothing. With WebKit's web-process sandbox on, which cannot see the
user's folders, and without it."""

import hashlib
import os

from gi.repository import GLib

import menu_driver
import page_driver
from case import ClientCase, skip_unless_ci
from harness import ORIGIN, hold, wait_until
from sessionbus import Bus
from test_sandbox import bubblewrap_works, descendants

PAGE = f"{ORIGIN}/operator/t/uploads"
CHOOSER = "GtkFileChooserDialog"
# Files the user picks from: names with and without letters outside ASCII, one empty file,
# one large enough to be read in pieces, a folder with a subfolder.
FILES = {
    "bericht.txt": os.urandom(3000),
    "daten.csv": b"Datum;Betrag\n2024-05-01;12,50\n",
    "Übersicht.txt": "Grüße aus der Leitstelle\n".encode(),
    "bild.png": b"\x89PNG\r\n\x1a\n" + os.urandom(200),
    "ordner/a.txt": b"erste Datei\n",
    "ordner/leer.txt": b"",
    "ordner/tief/b.bin": os.urandom(300_000),
}


class Uploads(ClientCase):
    """Pages run in the sandbox wherever bubblewrap can make one: on this machine as well,
    which the case checks, so that what it shows holds for the sandbox."""

    sandboxed = True
    extra_env: dict = {}

    def setUp(self):
        super().setUp()
        if not page_driver.library().is_file():
            self.skipTest(f"driver module not built: {page_driver.library()}")
        if self.sandboxed and not bubblewrap_works():
            skip_unless_ci(self, "bubblewrap cannot make a sandbox on this machine")
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.folder = self.session.home / "Dokumente"
        for name, data in FILES.items():
            path = self.folder / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(data)
        env = dict(page_driver.client_env(), **self.extra_env)
        self.client, self.win, report = self.start_client(extra_env=env)
        self.page = report["page"]
        self.go(PAGE)

        def driver_answers():
            try:
                return page_driver.open_dialogs(self.bus, CHOOSER) == []
            except GLib.Error:
                return False  # the module is not on the bus yet
        wait_until(driver_answers, 15, "the dialog driver on the bus")

    def assert_sandbox(self):
        names = [name for _, name in descendants(self.client.pid)]
        self.assertEqual("bwrap" in names, self.sandboxed, f"the client's processes: {names}")

    def open_chooser(self, field: str, names=()) -> dict:
        """Clicks the field for real; the open chooser as the driver describes it."""
        left, top, _, height = self.service.run(
            self.page, f"const r = document.getElementById('{field}').getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height];")
        x, y, _, _ = self.session.screen.geometry(self.win)
        self.session.screen.click(x + int(left + 60), y + int(top + height / 2))
        shown = wait_until(lambda: page_driver.open_dialogs(self.bus, CHOOSER), 15, "the file chooser")
        self.assertTrue(shown[0]["modal"], "the chooser does not keep to the window")
        return menu_driver.chooser(self.bus, names)

    def expected(self, names: list) -> list:
        """What the page reports for the chosen names: a chosen folder stands for every file in it."""
        chosen = []
        for name in names:
            below = sorted(n for n in FILES if n.startswith(name + "/"))
            # The engine lists a folder itself only outside the sandbox, with paths within it.
            chosen += [(n, "" if self.sandboxed else n) for n in below] or [(name, "")]
        return sorted(({"name": n.rsplit("/", 1)[-1], "relative": relative, "size": len(FILES[n]),
                        "sha256": hashlib.sha256(FILES[n]).hexdigest()} for n, relative in chosen),
                      key=lambda f: f["name"])

    def test_chosen_files_reach_the_page(self):
        self.assert_sandbox()
        probe = ["daten.csv", "BILD.PNG", "bericht.txt"]  # what each chooser lets be picked
        rows = [
            # field, names picked, chooser asked for (action, several, filters, shows probe)
            ("one", ["bericht.txt"], ("open", False, [], [True, True, True])),
            ("many", ["bericht.txt", "daten.csv", "Übersicht.txt"], ("open", True, [], [True, True, True])),
            # accept=".csv,image/png": the ending and the type, in any letter case; every file
            # remains one choice of filter away.
            ("filtered", ["daten.csv"],
             ("open", False, ["Passende Dateien", "Alle Dateien"], [True, True, False])),
            ("folder", ["ordner"], ("select-folder", False, [], [True, True, True])),
        ]
        for field, names, (action, several, filters, shows) in rows:
            with self.subTest(field):
                chooser = self.open_chooser(field, probe)
                self.assertEqual((chooser["action"], chooser["multiple"], chooser["filters"], chooser["shows"]),
                                 (action, several, filters, shows))
                mark = self.service.mark()
                page_driver.choose_files(self.bus, [self.folder / n for n in names])
                report = self.service.wait_report(lambda r: r.get("kind") == "files" and r.get("input") == field,
                                                  since=mark, what=f"the files of {field!r}")
                self.assertEqual(sorted(report["files"], key=lambda f: f["name"]), self.expected(names))

    def test_cancelling_gives_the_page_no_file(self):
        mark = self.service.mark()
        for field in ("one", "many", "filtered", "folder"):
            with self.subTest(field):
                self.open_chooser(field)
                self.assertTrue(page_driver.respond(self.bus, CHOOSER, page_driver.GTK_RESPONSE_CANCEL))
                wait_until(lambda: page_driver.open_dialogs(self.bus, CHOOSER) == [], 10, "the chooser to close")
                self.assertEqual(self.service.run(self.page, f"return document.getElementById('{field}').files.length;"), 0)
        hold(lambda: not [r for r in self.service.reports(mark) if r.get("kind") == "files"], 2,
             "the page got no file")


    def test_a_folder_past_the_limits_gives_the_page_nothing(self):
        """In the sandbox the window walks a chosen folder itself: one with more entries than it
        takes is refused whole, and the user is told so in the window."""
        if not self.sandboxed:
            self.skipTest("without the sandbox the engine lists the folder itself")
        large = self.session.home / "Archiv"
        large.mkdir()
        for i in range(10_001):
            (large / f"{i:05}.txt").touch()
        self.open_chooser("folder")
        mark = self.service.mark()
        page_driver.choose_files(self.bus, [large])
        shown = wait_until(lambda: page_driver.open_dialogs(self.bus, "GtkMessageDialog"), 20,
                           "the message that the folder is not uploaded")
        self.assertEqual((shown[0]["title"], shown[0]["modal"]), ("Ordner nicht hochgeladen", True))
        self.assertTrue(page_driver.respond(self.bus, "GtkMessageDialog", page_driver.GTK_RESPONSE_CANCEL))
        wait_until(lambda: page_driver.open_dialogs(self.bus, "GtkMessageDialog") == [], 10, "the message to close")
        self.assertEqual(self.service.run(self.page, "return document.getElementById('folder').files.length;"), 0)
        self.assertFalse([r for r in self.service.reports(mark) if r.get("kind") == "files"])
        # The field still takes a folder within the limits.
        self.open_chooser("folder")
        page_driver.choose_files(self.bus, [self.folder / "ordner"])
        report = self.service.wait_report(lambda r: r.get("kind") == "files" and r.get("input") == "folder",
                                          since=mark, what="the files of the folder field")
        self.assertEqual(sorted(report["files"], key=lambda f: f["name"]), self.expected(["ordner"]))


class UploadsWithoutSandbox(Uploads):
    """Where bubblewrap is missing the pages run unsandboxed; a chosen folder then keeps its
    files' paths within it."""

    sandboxed = False
    extra_env = {"PATH": "/nonexistent"}  # no bwrap to be found
