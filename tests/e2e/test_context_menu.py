"""The window's context menu as a user meets it: opened with a real right click, read from the
GTK menu on the screen (menu_driver.cpp), chosen with a real click. Only entries that work in
the one window, in German; links go to the browser through the system opener; copied links
and images reach the clipboard; text fields get spelling suggestions in German and English."""

from gi.repository import GLib
from Xlib import X, XK
from Xlib.ext import xtest

import menu_driver
import page_driver
from case import ClientCase
from harness import ORIGIN, START_URL, hold, wait_until
from sessionbus import Bus

PAGE = f"{ORIGIN}/operator/t/context_menu"
# The e2e client is a development build: every menu ends with the engine's inspector.
INSPECTOR = ["-", "Element untersuchen"]
OPEN = "Link im Browser öffnen"
COPY_LINK = "Link-Adresse kopieren"
SAVE_IMAGE = "Bild speichern unter …"
# An empty text field's menu, and a field's menu below the spelling entries ("(…)": greyed
# out, as the engine leaves them while nothing is selected).
FIELD = ["(Ausschneiden)", "(Kopieren)", "Einfügen", "(Löschen)", "-", "Alles auswählen"] + INSPECTOR


def press(screen, *names: str):
    """Key presses through XTest, as from the keyboard; "Shift+F" holds Shift."""
    d = screen.d
    for name in names:
        *held, key = name.split("+")
        codes = [d.keysym_to_keycode(XK.string_to_keysym(k)) for k in (*(h + "_L" for h in held), key)]
        for c in codes:
            xtest.fake_input(d, X.KeyPress, c)
        for c in reversed(codes):
            xtest.fake_input(d, X.KeyRelease, c)
    d.sync()


def keys_for(text: str) -> list:
    return [f"Shift+{c}" if c.isupper() else {" ": "space"}.get(c, c) for c in text]


class MenuCase(ClientCase):
    """The client with the driver module, showing the context-menu test page."""

    client_env: dict = {}

    def setUp(self):
        super().setUp()
        if not page_driver.library().is_file():
            self.skipTest(f"driver module not built: {page_driver.library()}")
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.open_client()

    def open_client(self, extra_env: dict | None = None):
        env = dict(page_driver.client_env(), **self.client_env, **(extra_env or {}))
        self.client, self.win, report = self.start_client(since=self.service.mark(), extra_env=env)
        self.page = report["page"]
        self.go(PAGE)
        self.wait_driver()

    def wait_driver(self):
        def driver_answers():
            try:
                return menu_driver.entries(self.bus) == []
            except GLib.Error:
                return False  # the module is not on the bus yet
        wait_until(driver_answers, 15, "the menu driver on the bus")

    def point(self, element: str, dx: int | None = None, dy: int | None = None) -> tuple:
        """A point of the element on the screen: (dx, dy) from its top left, else its middle."""
        left, top, width, height = self.service.run(
            self.page, f"const r = document.getElementById('{element}').getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height];")
        x, y, _, _ = self.session.screen.geometry(self.win)
        return (x + int(left + (width / 2 if dx is None else dx)),
                y + int(top + (height / 2 if dy is None else dy)))

    def menu_at(self, element: str, dx: int | None = None, dy: int | None = None) -> list:
        self.session.screen.click(*self.point(element, dx, dy), button=3)
        return menu_driver.wait_menu(self.bus)

    def close_menu(self):
        press(self.session.screen, "Escape")
        wait_until(lambda: menu_driver.entries(self.bus) == [], 10, "the menu to close")

    def choose(self, menu: list, label: str):
        """Clicks the entry as a user would."""
        entry = next((e for e in menu if e["label"] == label and not e["separator"]), None)
        self.assertIsNotNone(entry, f"no entry {label!r} in {menu_driver.labels(menu)}")
        self.session.screen.click(entry["x"] + entry["width"] // 2, entry["y"] + entry["height"] // 2)
        wait_until(lambda: menu_driver.entries(self.bus) == [], 10, "the menu to close")

    def guesses(self, word: str) -> list:
        """The proposals the field's menu makes for word, typed into the empty field."""
        self.type_into_field(word + " ")
        menu = menu_driver.labels(self.menu_at("field", dx=20, dy=30))
        self.close_menu()
        first_separator = menu.index("-")
        spelling = ["(Wort ignorieren)", "(Zum Wörterbuch hinzufügen)"]
        if menu[first_separator + 1:first_separator + 3] == spelling:
            self.assertEqual(menu[first_separator + 1:], spelling + ["-"] + FIELD, menu)
            return menu[:first_separator]
        self.assertEqual(menu, FIELD)
        return []

    def field_value(self) -> str:
        return self.service.run(self.page, "return document.getElementById('field').value;")

    def type_into_field(self, text: str):
        """Empties the text field, clicks into it and types text on the keyboard."""
        self.service.run(self.page, "document.getElementById('field').value = '';")
        self.session.screen.click(*self.point("field"))
        wait_until(lambda: self.service.run(self.page, "return document.activeElement.id;") == "field", 10,
                   "the text field to have the focus")
        press(self.session.screen, *keys_for(text))
        wait_until(lambda: self.field_value() == text, 10, f"{text!r} in the text field")


class ContextMenu(MenuCase):

    def test_each_menu_lists_only_what_works_in_the_window(self):
        rows = [
            ("web", [OPEN, COPY_LINK] + INSPECTOR),
            ("mail", [OPEN, COPY_LINK] + INSPECTOR),
            ("script", [COPY_LINK] + INSPECTOR),  # nothing a browser could open
            ("picture", [SAVE_IMAGE, "Bild kopieren"] + INSPECTOR),  # the service's own page saves
            ("picture-link", [OPEN, COPY_LINK, "-", SAVE_IMAGE, "Bild kopieren"] + INSPECTOR),
            ("field", FIELD),
            ("plain", ["Zurück", "Neu laden"] + INSPECTOR),  # the page was reached from the start page
        ]
        for element, expected in rows:
            with self.subTest(element):
                self.assertEqual(menu_driver.labels(self.menu_at(element, dx=20)), expected)
                self.close_menu()
        self.assertEqual(self.session.opened(), [], "a menu opened something by itself")

    def test_save_image_asks_where_and_saves_it(self):
        target = self.session.home / "logo.png"
        self.choose(self.menu_at("picture"), SAVE_IMAGE)
        wait_until(lambda: page_driver.open_dialogs(self.bus, "GtkFileChooserDialog"), 20, "the save dialog")
        page_driver.choose_files(self.bus, [target])
        wait_until(target.exists, 20, "the picture to be saved")
        self.assertEqual(target.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(self.session.opened(), [], "saving opened something")

    def test_open_in_browser_hands_over_what_was_right_clicked(self):
        rows = [
            ("web", "https://www.vantiro.example/hilfe?thema=kontext"),
            ("mail", "mailto:leitstelle@vantiro.example"),
            # The page points the link elsewhere as soon as its menu opens.
            ("swapped", "https://www.vantiro.example/echt"),
        ]
        for element, address in rows:
            with self.subTest(element):
                opened = len(self.session.opened())
                self.choose(self.menu_at(element, dx=20), OPEN)
                calls = wait_until(lambda: self.session.opened()[opened:], 15, "the link at the opener")
                self.assertEqual(calls, [[address]])
        self.assertEqual(self.service.run(self.page, "return document.getElementById('swapped').href;"),
                         "https://angreifer.example/anders", "the page did not change the link")
        hold(lambda: len(self.session.opened()) == len(rows), 1.5, "each link went out once")

    def test_copy_entries_fill_the_clipboard(self):
        self.choose(self.menu_at("web", dx=20), COPY_LINK)
        wait_until(lambda: menu_driver.clipboard(self.bus)[0] == "https://www.vantiro.example/hilfe?thema=kontext",
                   10, "the link address on the clipboard")
        self.choose(self.menu_at("picture"), "Bild kopieren")
        wait_until(lambda: menu_driver.clipboard(self.bus)[1], 10, "the image on the clipboard")

    def test_history_entries_go_back_forward_and_reload(self):
        mark = self.service.mark()
        self.choose(self.menu_at("plain", dx=20), "Zurück")
        back = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                        what="the page before")
        self.assertEqual(back["href"], START_URL)
        self.page = back["page"]
        # The start page has no link or field in its top left corner.
        x, y, _, _ = self.session.screen.geometry(self.win)
        self.session.screen.click(x + 5, y + 5, button=3)
        menu = menu_driver.wait_menu(self.bus)
        self.assertEqual(menu_driver.labels(menu), ["Vor", "Neu laden"] + INSPECTOR)
        for label in ("Vor", "Neu laden"):
            with self.subTest(label):
                mark = self.service.mark()
                self.choose(menu, label)
                loaded = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                                  what=f"the page after {label!r}")
                self.assertEqual(loaded["href"], PAGE)
                self.page = loaded["page"]
                if label == "Vor":
                    menu = self.menu_at("plain", dx=20)
                    self.assertEqual(menu_driver.labels(menu), ["Zurück", "Neu laden"] + INSPECTOR)


class Spelling(MenuCase):
    """Text fields are checked in German and English; the desktop's locale (LANG is C here)
    puts German first."""

    def test_misspelt_words_get_proposals_in_either_language(self):
        rows = [
            ("Rechnung", None),    # German
            ("invoice", None),     # English
            ("Fahrad", "Fahrrad"),
            ("recieve", "receive"),
        ]
        for word, proposal in rows:
            with self.subTest(word):
                guesses = self.guesses(word)
                if proposal is None:
                    self.assertEqual(guesses, [])
                else:
                    self.assertIn(proposal, guesses)
        # German proposals come first.
        guesses = self.guesses("Fahrad")
        self.assertLess(guesses.index("Fahrrad"), guesses.index("Farad"), guesses)

    def test_a_proposal_replaces_the_word_and_ignore_keeps_it(self):
        self.type_into_field("Fahrad ")
        self.choose(self.menu_at("field", dx=20, dy=30), "Fahrrad")
        wait_until(lambda: self.field_value() == "Fahrrad ", 10, "the proposal in place of the word")

        # Ignoring needs the word selected, as the engine has it: a double click selects it.
        self.type_into_field("Fahrad ")
        point = self.point("field", dx=20, dy=30)
        self.session.screen.click(*point)
        self.session.screen.click(*point)
        wait_until(lambda: self.service.run(
            self.page, "const f = document.getElementById('field'); return f.selectionEnd - f.selectionStart;") == 6,
            10, "the word selected")
        self.choose(self.menu_at("field", dx=20, dy=30), "Wort ignorieren")
        menu = menu_driver.labels(self.menu_at("field", dx=20, dy=30))
        self.close_menu()
        self.assertNotIn("Fahrrad", menu, "the ignored word still gets proposals")
        self.assertEqual(self.field_value(), "Fahrad ")


class SpellingWhenNeeded(MenuCase):
    """The dictionaries load when the caret first goes into a text field, not with the page:
    a client that is never typed into (a status board in the tray) never holds them."""

    def dictionaries_loaded(self) -> bool:
        with open(f"/proc/{self.client.pid}/maps") as f:
            return "enchant_hunspell" in f.read()

    def test_no_dictionaries_until_a_field_has_the_caret(self):
        hold(lambda: not self.dictionaries_loaded(), 3, "no dictionaries while no field had the caret")
        self.assertIn("Fahrrad", self.guesses("Fahrad"))
        self.assertTrue(self.dictionaries_loaded())
        self.assertIn("receive", self.guesses("recieve"))


class SpellingInEnglishDesktop(MenuCase):
    """An English desktop language puts English first."""

    client_env = {"LANGUAGE": "en_GB:en"}

    def test_english_proposals_come_first(self):
        self.type_into_field("Fahrad ")
        menu = menu_driver.labels(self.menu_at("field", dx=20, dy=30))
        self.close_menu()
        guesses = menu[:menu.index("-")]
        self.assertLess(guesses.index("Farad"), guesses.index("Fahrrad"), guesses)
