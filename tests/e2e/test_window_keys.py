"""The window's own keys and mouse input, pressed for real through XTest: page zoom (kept across
a restart), reload, back and forward, find in page, and printing to a PDF file. A GTK module
loaded into the client (page_driver.py, window_parts.py) reads what no page can see: the find
bar, the view's zoom level and the print dialog."""

import json
import shutil
from collections import Counter
from urllib.parse import quote

import page_driver
import window_parts
from case import ClientCase
from harness import ALT_PORT, ORIGIN, TITLE, hold, wait_until
from sessionbus import Bus

FIND_PAGE = f"{ORIGIN}/operator/t/find"
CTRL = ("Control_L",)
CTRL_SHIFT = ("Control_L", "Shift_L")
ALT = ("Alt_L",)
SHIFT = ("Shift_L",)
QUIET = 2.0  # how long "nothing happened" is watched for
GTK_RESPONSE_CANCEL = -6
GTK_RESPONSE_OK = -5


class KeysCase(ClientCase):
    """The client with the driver module, its page focused as after a user's click."""

    def setUp(self):
        super().setUp()
        if not page_driver.library().is_file():
            self.skipTest(f"driver module not built: {page_driver.library()}")
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.screen = self.session.screen

    def open_client(self):
        self.client, self.win, report = self.start_client(since=self.service.mark(),
                                                          extra_env=page_driver.client_env())
        self.page = report["page"]
        wait_until(lambda: window_parts.reachable(self.bus), 15, "the driver module on the bus")
        self.focus_page()

    def focus_page(self):
        x, y, w, h = self.screen.geometry(self.win)
        self.screen.click(x + w - 40, y + h - 40)
        wait_until(lambda: self.screen.focused(self.win), 10, "the window to have the keyboard")

    def location(self) -> str:
        """The path of the document the window shows now (whatever the engine's caches did)."""
        return page_driver.run(self.bus, "return location.pathname;")

    def wait_zoom(self, level: float, what: str):
        try:
            wait_until(lambda: abs(window_parts.zoom(self.bus) - level) < 0.001, 10, f"zoom {level} after {what}")
        except AssertionError as e:
            raise AssertionError(f"{e}; it is {window_parts.zoom(self.bus)}") from None

    def inner_width(self) -> float:
        return self.service.run(self.page, "return innerWidth;")

    def top_loads(self, since: int) -> list:
        return [r for r in self.service.reports(since) if r.get("kind") == "load" and r.get("top")]


class Zoom(KeysCase):

    # What is pressed (a key with the keys held, or wheel clicks up (+) or down (-) with them),
    # and the zoom afterwards; the rows run one after another.
    STEPS = [
        ("plus", CTRL, 1.10),  # Shift+= on this layout: the helper holds Shift too
        ("equal", CTRL, 1.20),
        ("KP_Add", CTRL, 1.33),
        ("minus", CTRL, 1.20),
        ("KP_Subtract", CTRL, 1.10),
        ("0", CTRL, 1.00),
        (+1, CTRL, 1.10),
        (+2, CTRL, 1.33),
        (-1, CTRL, 1.20),
        (+1, (), 1.20),          # the wheel alone scrolls the page
        ("plus", (), 1.20),      # keys alone are the page's
        ("equal", SHIFT, 1.20),
        ("0", CTRL, 1.00),
        # The smallest step holds: five steps down reach it, the sixth stays, one up is 50 %.
        *[("minus", CTRL, None)] * 6,
        ("plus", CTRL, 0.50),
        # And the largest: twelve steps up reach 300 %, the thirteenth stays.
        *[("plus", CTRL, None)] * 13,
        ("minus", CTRL, 2.40),
    ]

    def press(self, what, held):
        if isinstance(what, int):
            x, y, w, h = self.screen.geometry(self.win)
            self.screen.scroll(x + w // 2, y + h // 2, what, held)
        else:
            self.screen.key(what, held)

    def assert_page_zoom(self, level: float, base_width: float):
        """The page itself is laid out at the zoom: its viewport is that much narrower in CSS
        pixels."""
        self.assertAlmostEqual(self.inner_width(), base_width / level, delta=1.5)

    def test_keys_and_wheel_zoom_and_the_zoom_is_kept(self):
        self.open_client()
        base_width = self.inner_width()
        for what, held, level in self.STEPS:
            self.press(what, held)
            if level is None:
                continue
            with self.subTest(what=what, held=held):
                self.wait_zoom(level, f"{what} with {held}")
                self.assert_page_zoom(level, base_width)

        # A new page in the window keeps the zoom.
        self.go(FIND_PAGE)
        self.assert_page_zoom(2.40, base_width)
        for _ in range(3):
            self.screen.key("minus", CTRL)
        self.wait_zoom(1.50, "three steps down from 240 %")
        zoom_file = self.session.app_config / ".zoom.json"
        wait_until(lambda: zoom_file.is_file() and json.loads(zoom_file.read_text()) == {"main": 1.5}, 10,
                   "the zoom file to say 150 %")
        if self.session.settings_file.is_file():
            self.assertNotIn("zoom", self.session.settings_file.read_text())
        self.assertEqual(self.client.terminate(), 0)

        # The next start shows its first page at 150 %, before any key.
        self.open_client()
        self.assertAlmostEqual(window_parts.zoom(self.bus), 1.5, places=3)
        self.assert_page_zoom(1.5, base_width)
        self.screen.key("0", CTRL)
        self.wait_zoom(1.0, "Ctrl+0")
        wait_until(lambda: json.loads(zoom_file.read_text()) == {}, 10, "the zoom file to drop 100 %")

    # What the zoom file holds at start, the zoom the window opens with, and whether the
    # client says on stderr that it could not use the file.
    SAVED = [
        ('{"main": 0.67, "other": 2}', 0.67, False),
        ('{"main": 7}', 1.0, False),  # out of range
        ('{"main": "1.5"}', 1.0, False),
        ('{"main": 1.5', 1.0, True),  # cut short: not readable
        ("[1.5]", 1.0, True),
    ]

    def test_saved_zoom_at_start(self):
        zoom_file = self.session.app_config / ".zoom.json"
        for text, level, says in self.SAVED:
            with self.subTest(text=text):
                self.session.app_config.mkdir(parents=True, exist_ok=True)
                zoom_file.write_text(text)
                self.open_client()
                self.assertAlmostEqual(window_parts.zoom(self.bus), level, places=3)
                self.assertEqual(self.client.terminate(), 0)
                log = self.client.proc.log_path.read_text(errors="replace")
                said = [line for line in log.splitlines() if "page zoom ignored" in line]
                self.assertEqual(len(said), 1 if says else 0, said)
                if says:
                    self.assertIn(str(zoom_file), said[0])
                # Nothing was changed, so the file is as it was, even when it could not be read.
                self.assertEqual(zoom_file.read_text(), text)

        # A change replaces an unreadable file with one that reads, keeping nothing of it.
        self.open_client()
        self.screen.key("plus", CTRL)
        self.wait_zoom(1.1, "Ctrl+plus")
        wait_until(lambda: json.loads(zoom_file.read_text()) == {"main": 1.1}, 10, "the zoom file to be replaced")


class PageKeys(KeysCase):
    """Typing in the page's fields is unchanged: only the window's combinations are taken."""

    def test_page_fields_keep_their_keys(self):
        self.open_client()
        self.go(FIND_PAGE)
        page_driver.run(self.bus, "document.getElementById('field').focus(); keysSeen.length = 0;")
        mark = self.service.mark()
        self.screen.type_text("a+0=r-")
        self.screen.key("plus", CTRL)   # the window's: zoom in ...
        self.screen.key("minus", CTRL)  # ... and out again
        self.screen.key("a", CTRL)      # the page's: select all ...
        self.screen.type_text("x")      # ... and type over it
        self.screen.key("Left", CTRL)
        self.screen.key("Left", SHIFT)
        wait_until(lambda: page_driver.run(self.bus, "return keysSeen.length;") >= 9, 10, "the page's keys")
        self.assertEqual(page_driver.run(self.bus, "return keysSeen;"),
                         ["a", "+", "0", "=", "r", "-", "C-a", "x", "C-ArrowLeft", "ArrowLeft"])
        self.assertEqual(page_driver.run(self.bus, "return document.getElementById('field').value;"), "x")
        self.assertAlmostEqual(window_parts.zoom(self.bus), 1.0, places=3)
        self.assertEqual(self.top_loads(mark), [], "typing reloaded the page")

        # A "+" typed into the field and Ctrl+plus right after, handled by the server in the
        # same millisecond on the same key: the window's combination is still the window's.
        page_driver.run(self.bus, "keysSeen.length = 0;")
        with self.screen.burst():
            self.screen.type_text("+")
            self.screen.key("plus", CTRL)
        self.wait_zoom(1.1, "Ctrl+plus right after a typed +")
        self.assertEqual(page_driver.run(self.bus, "return keysSeen;"), ["+"])


class Reload(KeysCase):

    # The key, the keys held, and whether the reload asks past every cache (the engine then
    # sends "Cache-Control: no-cache" for the page).
    KEYS = [("F5", (), False), ("r", CTRL, False), ("r", CTRL_SHIFT, True), ("F5", CTRL, True)]

    def test_reload_keys_load_the_page_again(self):
        self.open_client()
        self.go(FIND_PAGE)
        for name, held, bypass in self.KEYS:
            with self.subTest(key=name, held=held):
                mark, asked = self.service.mark(), len(self.service.requests_for("/operator/t/find"))
                self.screen.key(name, held)
                report = self.service.wait_report(
                    lambda r: r.get("kind") == "load" and r.get("top") and r["path"] == "/operator/t/find",
                    since=mark, what=f"the page to load again after {name} with {held}")
                self.assertNotEqual(report["page"], self.page, "the same document reported again")
                self.page = report["page"]
                hold(lambda: len(self.top_loads(mark)) == 1, 1.0, "one reload per key press")
                requests = self.service.requests_for("/operator/t/find")[asked:]
                self.assertEqual(len(requests), 1, requests)
                self.assertEqual(requests[0]["cache_control"] == "no-cache", bypass, requests[0])


class History(KeysCase):

    SECOND = "/operator/t/zweite"
    # What is pressed (a key with Alt, or a mouse button) and the page shown afterwards. Three
    # pages deep, so that a press taken twice would show.
    STEPS = [
        ("Left", "/operator/t/find"),
        ("Left", "/operator"),
        ("Right", "/operator/t/find"),
        (9, SECOND),
        (8, "/operator/t/find"),
        (8, "/operator"),
        (9, "/operator/t/find"),
        ("Right", SECOND),
    ]

    def test_back_and_forward(self):
        self.open_client()
        self.go(FIND_PAGE)
        self.go(ORIGIN + self.SECOND)
        x, y, w, h = self.screen.geometry(self.win)
        for what, path in self.STEPS:
            with self.subTest(what=what, to=path):
                if isinstance(what, int):
                    self.screen.click(x + w - 40, y + h - 40, button=what)
                else:
                    self.screen.key(what, ALT)
                wait_until(lambda: self.location() == path, 15, f"{path} after {what}")
        # At the newest entry there is nothing to go forward to; the page stays.
        mark = self.service.quiet_mark()
        self.screen.key("Right", ALT)
        self.screen.click(x + w - 40, y + h - 40, button=9)
        hold(lambda: self.location() == self.SECOND and not self.top_loads(mark), QUIET,
             "the page stayed at the newest entry")


class FindInPage(KeysCase):

    def bar(self) -> dict:
        return window_parts.find_bar(self.bus)

    def wait_label(self, label: str, what: str):
        wait_until(lambda: self.bar()["label"] == label, 10, f"\"{label}\" after {what} (bar: {self.bar()})")

    def selected_match(self) -> str:
        """The id of the match the engine selected in the page."""
        return page_driver.run(self.bus, """
          const s = getSelection();
          return s.rangeCount ? s.anchorNode.parentElement.id : "";""")

    # Enter and Shift+Enter in the field, the line afterwards and the match the page selected.
    MOVES = [
        ((), "2 von 3", "m2"),
        ((), "3 von 3", "m3"),
        ((), "1 von 3", "m1"),   # wraps around
        (SHIFT, "3 von 3", "m3"),
        (SHIFT, "2 von 3", "m2"),
    ]

    def test_find_counts_moves_and_closes(self):
        self.open_client()
        self.go(FIND_PAGE)
        self.assertEqual(self.bar()["shown"], False)
        self.screen.key("f", CTRL)
        wait_until(lambda: self.bar()["shown"] and self.bar()["focus"] == "GtkSearchEntry", 10,
                   "the find bar with the keyboard in its field")
        self.screen.type_text("apfel")
        self.wait_label("1 von 3", "typing")
        self.session.screenshot("find-bar")  # for a look
        self.assertEqual(self.selected_match(), "m1")
        for held, label, match in self.MOVES:
            with self.subTest(held=held, label=label):
                self.screen.key("Return", held)
                self.wait_label(label, f"Enter with {held}")
                wait_until(lambda: self.selected_match() == match, 5, f"the page to select {match}")

        self.screen.key("a", CTRL)  # the field's own: select its text, typed over next
        self.screen.type_text("kiwi")
        self.wait_label("Keine Treffer", "a word the page lacks")
        self.screen.key("Return")
        hold(lambda: self.bar()["label"] == "Keine Treffer", 1.0, "no match stays no match")

        self.screen.key("Escape")
        wait_until(lambda: not self.bar()["shown"] and self.bar()["focus"] == "WebKitWebView", 10,
                   "the bar closed and the keyboard back in the page")
        # The page has the keyboard again.
        page_driver.run(self.bus, "keysSeen.length = 0;")
        self.screen.type_text("q")
        wait_until(lambda: page_driver.run(self.bus, "return keysSeen;") == ["q"], 5, "the page to get the key")

        # Opened again: the old text is searched anew.
        self.screen.key("f", CTRL)
        wait_until(lambda: self.bar()["shown"] and self.bar()["text"] == "kiwi", 10, "the bar again")
        self.screen.type_text("birne")  # the text was selected: typed over
        self.wait_label("1 von 1", "a word the page has once")

    FIND_COLOUR = (255, 150, 50)  # the current match's background while the bar is open

    def word_box(self, ident: str) -> tuple[int, int, int, int]:
        """Where the screen shows the text of the page's element `ident`: (x, y, width, height),
        a pixel inside its edges."""
        x, y, _, _ = self.screen.geometry(self.win)
        view_x, view_y, _, _ = self.bar()["view"]
        left, top, width, height = page_driver.run(self.bus, f"""
          const range = document.createRange();
          range.selectNodeContents(document.getElementById({json.dumps(ident)}));
          const box = range.getBoundingClientRect();
          return [box.left, box.top, box.width, box.height];""")
        return (x + view_x + int(left) + 1, y + view_y + int(top) + 1, int(width) - 2, int(height) - 2)

    def view_box(self) -> tuple[int, int, int, int]:
        x, y, _, _ = self.screen.geometry(self.win)
        view_x, view_y, width, height = self.bar()["view"]
        return (x + view_x, y + view_y, width, height)

    def background_of(self, ident: str) -> tuple[int, int, int]:
        """The colour most of the word's box shows now: its background (the letters are fewer)."""
        img = self.screen.screenshot()
        x, y, width, height = self.word_box(ident)
        return Counter(img.pixel(px, py) for py in range(y, y + height) for px in range(x, x + width)
                       ).most_common(1)[0][0]

    def wait_background(self, ident: str, wanted: tuple[int, int, int], what: str):
        shown = None

        def matches() -> bool:
            nonlocal shown
            shown = self.background_of(ident)
            return all(abs(a - b) <= 8 for a, b in zip(shown, wanted))
        try:
            wait_until(matches, 10, what)
        except AssertionError as e:
            raise AssertionError(f"{e}; the word's background is {shown}, not {wanted}") from None

    def test_current_match_stands_out_and_closing_clears_it(self):
        self.open_client()
        self.go(FIND_PAGE)
        # A page that styles its own selection, as an operator page may: the find colour wins.
        page_driver.run(self.bus, """document.head.insertAdjacentHTML("beforeend",
            "<style>::selection { background: #e4e4e4; }</style>");""")
        x, y, width, height = self.view_box()
        plain = self.screen.screenshot().pixel(x + width - 60, y + height - 60)
        self.screen.key("f", CTRL)
        wait_until(lambda: self.bar()["focus"] == "GtkSearchEntry", 10, "the keyboard in the find field")
        self.screen.type_text("apfel")
        self.wait_label("1 von 3", "typing")
        # The keyboard is in the field, so the view draws its selection as unfocused; the current
        # match stands out all the same.
        self.wait_background("m1", self.FIND_COLOUR, "the first match in the find colour")
        self.screen.key("Return")
        self.wait_label("2 von 3", "Enter")
        self.wait_background("m2", self.FIND_COLOUR, "the second match in the find colour")
        self.session.screenshot("find-current-match")  # for a look

        # Closed: the match stays selected, as browsers leave it, but nothing on the page is in
        # the find colour any more; with the page's selection gone it shows the plain page.
        self.screen.key("Escape")
        wait_until(lambda: self.bar()["focus"] == "WebKitWebView", 10, "the keyboard back in the page")
        self.assertEqual(self.selected_match(), "m2")
        wait_until(lambda: self.screen.screenshot().fraction(self.view_box(), self.FIND_COLOUR, 8, 2) == 0,
                   10, "the find colour to leave the page")
        self.session.screenshot("find-closed")  # for a look
        page_driver.run(self.bus, "getSelection().removeAllRanges();")
        self.wait_background("m2", plain, "the last match plain once the page drops its selection")


class Print(KeysCase):

    def wait_dialog(self, what: str) -> dict:
        return wait_until(lambda: (d := window_parts.print_dialog(self.bus))["open"] and d, 15,
                          f"the print dialog after {what}")

    def wait_closed(self):
        wait_until(lambda: not window_parts.print_dialog(self.bus)["open"], 10, "the print dialog to close")
        wait_until(lambda: self.screen.focused(self.win), 10, "the window to have the keyboard back")

    def wait_pdf(self, path):
        def written():
            try:
                data = path.read_bytes()
            except OSError:
                return None
            return data if data.startswith(b"%PDF") and data.rstrip().endswith(b"%%EOF") else None
        return wait_until(written, 30, f"a PDF at {path}")

    def test_print_dialog_from_keys_and_page_prints_to_pdf(self):
        self.open_client()
        self.go(FIND_PAGE)
        out = self.session.root / "printed"
        out.mkdir()
        pdf = out / "page.pdf"

        # Cancelled: nothing printed, and the next request opens a dialog again.
        self.screen.key("p", CTRL)
        self.wait_dialog("Ctrl+P")
        self.assertTrue(page_driver.respond(self.bus, "GtkPrintUnixDialog", GTK_RESPONSE_CANCEL))
        self.wait_closed()

        self.screen.key("p", CTRL)
        dialog = self.wait_dialog("Ctrl+P")
        self.assertEqual(dialog["parent"], TITLE, "the dialog does not belong to the window")
        window_parts.print_to_file(self.bus, pdf)
        self.wait_pdf(pdf)
        self.wait_closed()

        # The page's own window.print() opens the same dialog, where the last print left it.
        pdf.unlink()
        taken = self.service.command(self.page, run="window.print(); return 'printed';")
        dialog = self.wait_dialog("window.print()")
        self.assertEqual(dialog["parent"], TITLE, "the dialog does not belong to the window")
        self.assertEqual((dialog["printer"], dialog["output"]), ("Print to File", pdf.as_uri()))
        self.assertTrue(page_driver.respond(self.bus, "GtkPrintUnixDialog", GTK_RESPONSE_OK))
        self.wait_pdf(pdf)
        self.wait_closed()
        self.assertEqual([p.name for p in out.iterdir()], ["page.pdf"])
        shutil.copy(pdf, self.session.artifacts / "page.pdf")  # for a look
        # The page's script goes on once the dialog is done.
        ran = self.service.wait_report(lambda r: r.get("kind") == "ran" and r.get("of") == taken["cmd"],
                                       since=taken["n"], what="window.print() to return")
        self.assertEqual(ran.get("value"), "printed")

    def test_only_the_services_shown_page_opens_the_print_dialog(self):
        self.open_client()
        # The framing page has no probe: the engine holds a print() back while the document
        # still loads anything (the probe always has a request waiting), and would open the
        # dialog later, when the request ends. The runner drives it through the driver module.
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_print"
        framing = f"{ORIGIN}/operator/t/frame?quiet&src={quote(inner, safe='')}"
        mark = self.service.mark()
        page_driver.run(self.bus, f"location.href = {json.dumps(framing)}; return true;")
        # A frame of another origin asks for the dialog at load, every way it has.
        tried = self.service.wait_report(lambda r: r.get("kind") == "print-tried", since=mark,
                                         what="the frame's print requests")
        self.assertEqual(page_driver.run(self.bus, "return location.href;"), framing)
        hold(lambda: not window_parts.print_dialog(self.bus)["open"], QUIET * 2,
             f"no print dialog for the frame ({tried.get('tries')})")

        # The page's own print() opens it; dismissed, the page's next print() does not, until
        # the user did something in the window.
        def page_print():
            page_driver.run(self.bus, "setTimeout(() => window.print(), 100); return true;")

        page_print()
        self.wait_dialog("window.print()")
        self.assertTrue(page_driver.respond(self.bus, "GtkPrintUnixDialog", GTK_RESPONSE_CANCEL))
        self.wait_closed()
        page_print()
        # (The dialog takes a few seconds to list the printers before it shows.)
        hold(lambda: not window_parts.print_dialog(self.bus)["open"], QUIET * 4,
             "no print dialog right after the user dismissed one")
        self.focus_page()
        page_print()
        self.wait_dialog("window.print() after the user's click")
        self.assertTrue(page_driver.respond(self.bus, "GtkPrintUnixDialog", GTK_RESPONSE_CANCEL))
        self.wait_closed()
