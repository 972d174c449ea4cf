"""The tray icon as a panel sees it over StatusNotifierItem and dbusmenu: the
menu, the tooltip, the status line the page reports, and what each entry does."""

import json
import time

from case import ClientCase
from harness import hold, wait_until

OPEN = "Vantiro Ops öffnen"
CONNECTING = "Verbinde \u2026"
KEEP = "Beim Schließen in der Menüleiste bleiben"
AUTOSTART = "Mit dem Rechner starten"
UPDATE = "Nach Updates suchen"
QUIT = "Vantiro Ops beenden"
SEPARATOR = {"type": "separator"}
CHECKED, UNCHECKED = 1, 0


def plain(label, enabled=True):
    return {"label": label, "enabled": enabled, "toggle-type": "", "type": "standard"}


def check(label, state):
    return {"label": label, "enabled": True, "toggle-type": "checkmark", "toggle-state": state, "type": "standard"}


def start_menu(keep_state):
    return [plain(OPEN), plain(CONNECTING, enabled=False), SEPARATOR, check(KEEP, keep_state),
            check(AUTOSTART, UNCHECKED), plain(UPDATE), SEPARATOR, plain(QUIT)]


class TrayCase(ClientCase):

    def open_client(self):
        self.client, self.win, report = self.start_client(since=self.service.mark())
        self.page = report["page"]
        self.host.wait_item(f"org.kde.StatusNotifierItem-{self.client.pid}-1")

    def assert_menu(self, want: list):
        got = self.host.menu()
        self.assertEqual(len(got), len(want), got)
        for i, (g, w) in enumerate(zip(got, want)):
            self.assertEqual({k: g[k] for k in w}, w, f"entry {i + 1}")
            self.assertEqual(g["children"], 0, f"entry {i + 1} has a submenu")

    def status_label(self) -> str:
        return self.host.menu()[1]["label"]

    def tooltip_title(self) -> str:
        return self.host.tooltip()[2]


class Menu(TrayCase):

    def test_entries_and_tooltip_at_start(self):
        rows = [
            (None, CHECKED),  # no settings: closing keeps the program in the tray
            ({"closeAction": "quit"}, UNCHECKED),
        ]
        for settings, keep in rows:
            with self.subTest(settings=settings):
                self.session.write_settings(settings)
                self.open_client()
                try:
                    self.assertEqual(self.host.item_property("Menu"), "/MenuBar")
                    self.assert_menu(start_menu(keep))
                    self.assertEqual(self.tooltip_title(), "Vantiro Ops")
                finally:
                    self.client.proc.stop()


class Status(TrayCase):

    ROWS = [
        # desktop_status arguments, status line, tooltip
        ({"online": True, "pending": 0}, "Online · alles abgeglichen", "Vantiro Ops · Online · alles abgeglichen"),
        ({"online": True, "pending": 2, "unread": 5}, "Online · gleicht 2 Änderungen ab",
         "Vantiro Ops · 5 neu · Online · gleicht 2 Änderungen ab"),
        ({"online": False, "pending": 1}, "Offline · 1 Änderungen warten", "Vantiro Ops · Offline · 1 Änderungen warten"),
        ({"online": False, "pending": 0, "unread": 1}, "Offline", "Vantiro Ops · 1 neu · Offline"),
        ({"online": True, "pending": 4294967295, "unread": 0}, "Online · gleicht 4294967295 Änderungen ab",
         "Vantiro Ops · Online · gleicht 4294967295 Änderungen ab"),
        ({"online": True, "pending": 0, "unread": None}, "Online · alles abgeglichen",
         "Vantiro Ops · Online · alles abgeglichen"),
    ]

    def test_status_line_and_tooltip_follow_the_page(self):
        self.open_client()
        status_id = self.host.menu()[1]["id"]
        for args, line, tooltip in self.ROWS:
            with self.subTest(args=args):
                mark = self.host.mark()
                self.assertEqual(self.service.call(self.page, ("desktop_status", args)), [{"ok": True, "value": None}])
                # A panel learns of both changes from signals only.
                self.host.wait_signal("ItemsPropertiesUpdated", mark,
                                      lambda a: any(i == status_id and p.get("label") == line for i, p in a[0]))
                self.host.wait_signal("NewToolTip", mark)
                self.assertEqual(self.status_label(), line)
                self.assertEqual(self.tooltip_title(), tooltip)
                self.assertFalse(self.host.menu()[1]["enabled"], "the status line became clickable")

        # The page reports the same status again and again: the panel is told nothing new.
        last_line, last_tooltip = self.ROWS[-1][1], self.ROWS[-1][2]
        mark = self.host.mark()
        for _ in range(3):
            self.assertEqual(self.service.call(self.page, ("desktop_status", self.ROWS[-1][0])),
                             [{"ok": True, "value": None}])
        hold(lambda: not [e for e in self.host.events(mark) if e["event"] == "signal"], 1.5,
             "a repeated status sent the panel no signal")
        self.assertEqual((self.status_label(), self.tooltip_title()), (last_line, last_tooltip))

        # A call the page gets an argument error for changes neither.
        answer = self.service.call(self.page, ("desktop_status", {"online": False}))[0]
        self.assertFalse(answer["ok"])
        hold(lambda: self.status_label() == last_line and self.tooltip_title() == last_tooltip, 1.5,
             "a rejected call left the tray as it was")


class Entries(TrayCase):

    def autostart_entry(self):
        return self.session.config_home / "autostart" / "com.morlund.vantiro.ops.desktop"

    def close_action(self):
        f = self.session.settings_file
        return json.loads(f.read_text()).get("closeAction") if f.exists() else None

    def test_keep_and_autostart_switches(self):
        self.open_client()
        # (who acts, what, then: stored close action, keep mark, autostart entry, autostart mark)
        steps = [
            ("click", KEEP, "quit", UNCHECKED, False, UNCHECKED),
            ("click", KEEP, "tray", CHECKED, False, UNCHECKED),
            ("click", AUTOSTART, "tray", CHECKED, True, CHECKED),
            ("page", {"closeAction": "quit"}, "quit", UNCHECKED, True, CHECKED),
            ("click", AUTOSTART, "quit", UNCHECKED, False, UNCHECKED),
            ("page", {"autostart": True, "closeAction": "tray"}, "tray", CHECKED, True, CHECKED),
            ("click", KEEP, "quit", UNCHECKED, True, CHECKED),
            ("page", {"autostart": False}, "quit", UNCHECKED, False, UNCHECKED),
        ]
        for who, what, close_action, keep, entry, autostart in steps:
            with self.subTest(who=who, what=what):
                if who == "click":
                    self.host.click(what)
                else:
                    self.assertEqual(self.service.call(self.page, ("desktop_settings_set", what)),
                                     [{"ok": True, "value": None}])

                def settled():
                    menu = {e["label"]: e for e in self.host.menu()}
                    return (self.close_action(), menu[KEEP]["toggle-state"], self.autostart_entry().exists(),
                            menu[AUTOSTART]["toggle-state"]) == (close_action, keep, entry, autostart)
                try:
                    wait_until(settled, 10, "the settings and the check marks")
                except AssertionError:
                    menu = {e["label"]: e for e in self.host.menu()}
                    self.fail(f"close action {self.close_action()}, keep {menu[KEEP]['toggle-state']}, "
                              f"autostart entry {self.autostart_entry().exists()}, "
                              f"autostart mark {menu[AUTOSTART]['toggle-state']}")
                info = self.service.call(self.page, ("desktop_info", {}))[0]["value"]
                self.assertEqual((info["closeAction"], info["autostart"]), (close_action, entry))

    def test_open_then_quit(self):
        self.open_client()
        screen = self.session.screen
        screen.request_close(self.win)  # no settings: closing hides the window
        self.client.wait_unmapped()
        self.host.click(OPEN)
        wait_until(lambda: screen.viewable(self.win), 10, "the window to come back")
        wait_until(lambda: screen.focused(self.win), 10, "the window to get the focus")
        self.host.click(QUIT)
        self.assertEqual(self.client.wait_exit(15), 0)


class NoTrayHost(ClientCase):
    """A desktop with no tray (plain GNOME): a hidden window would have no way back."""

    tray_host = False

    def test_close_minimises_until_a_host_appears(self):
        client, win, _ = self.start_client()
        screen = self.session.screen
        screen.request_close(win)  # no settings: the close action is "tray"
        wait_until(lambda: screen.wm_state(win) == "iconic", 10, "the window to be minimised")
        hold(lambda: client.alive() and screen.wm_state(win) == "iconic", 2.0,
             "the window stays minimised, the client running")

        host = self.start_tray_host()
        host.wait_item(f"org.kde.StatusNotifierItem-{client.pid}-1")
        # A minimised window is not viewable either: hidden means withdrawn.
        hidden = lambda: not screen.viewable(win) and screen.wm_state(win) in (None, "withdrawn")  # noqa: E731
        wait_until(hidden, 10, "the window to be hidden once a tray host is there")
        # From now on a close hides at once, and the tray brings the window back.
        host.click(OPEN)
        wait_until(lambda: screen.viewable(win), 10, "the window to come back")
        screen.request_close(win)
        wait_until(hidden, 10, "the window to be hidden")


class HostPresence(ClientCase):
    """Only a panel registered with the watcher shows the icon: a watcher alone, a panel that
    left, or a watcher that left all mean that a hidden window would have no way back."""

    tray_host = False

    def test_close_hides_only_while_a_panel_shows_the_icon(self):
        host = self.start_tray_host(host=False)
        client, win, _ = self.start_client()
        host.wait_item(f"org.kde.StatusNotifierItem-{client.pid}-1")
        screen = self.session.screen
        hidden = lambda: not screen.viewable(win) and screen.wm_state(win) in (None, "withdrawn")  # noqa: E731

        def close_minimises(why: str):
            screen.request_close(win)
            wait_until(lambda: screen.wm_state(win) == "iconic", 10, f"the window to be minimised ({why})")
            hold(lambda: client.alive() and screen.wm_state(win) == "iconic", 1.0,
                 f"the window stays minimised ({why})")

        def close_hides(why: str):
            host.click(OPEN)
            wait_until(lambda: screen.viewable(win), 10, f"the window to come back ({why})")
            screen.request_close(win)
            wait_until(hidden, 10, f"the window to be hidden ({why})")
            host.click(OPEN)
            wait_until(lambda: screen.viewable(win), 10, f"the window to come back ({why})")

        def client_asked(since: int):
            wait_until(lambda: any(e["event"] == "asked" for e in host.events(since)),
                       10, "the client to ask the watcher for a panel")
            caught_up()

        def caught_up():
            # A call the client's main loop answers: what the bus sent it before (the answer,
            # the watcher's leaving) has been handled by then, ahead of the close to come.
            host.tooltip()

        close_minimises("a watcher without a panel")
        host.set_host(True)
        wait_until(hidden, 10, "the minimised window to go to the panel's icon")
        close_hides("a panel registered")

        mark = host.mark()
        host.set_host(False)
        client_asked(mark)  # another panel might have stayed: the client asks
        close_minimises("the panel left the watcher")
        host.set_host(True)
        wait_until(hidden, 10, "the minimised window to go to the panel's icon again")
        close_hides("a panel registered again")

        host.stop()
        caught_up()
        close_minimises("the watcher left the bus")
        self.assertTrue(client.alive())


class DroppedItem(ClientCase):
    """A panel that fails to set the item up drops it while the item is still on the bus. The
    watcher still has a panel, so a closed window would hide into a tray without its icon: the
    client registers again, three times at most with one watcher."""

    def test_registers_again_after_a_drop(self):
        client, _, _ = self.start_client()
        name = f"org.kde.StatusNotifierItem-{client.pid}-1"
        self.host.wait_item(name)

        def registrations(since: int) -> int:
            return len(self.host.registrations(name, since))

        connection = self.host.bus.owner(name)
        # Another item's drop is not the client's business.
        mark = self.host.mark()
        self.host.drop_item("org.kde.StatusNotifierItem-1-1")
        hold(lambda: not registrations(mark), 2.0, "no registration for another item's drop")
        # Each way a watcher may name the item: its connection and object path, with or without
        # an "@" between them, or its bus name.
        for item in (f"{connection}/StatusNotifierItem", f"{connection}@/StatusNotifierItem", name):
            with self.subTest(item=item):
                mark = self.host.mark()
                self.host.drop_item(item)
                wait_until(lambda: registrations(mark), 5, "the item to register again")
        # Three drops used the client's three tries with this watcher: it asks no more.
        mark = self.host.mark()
        for _ in range(2):
            self.host.drop_item(name)
            time.sleep(1.5)  # the client would register again after a second
        self.assertEqual(registrations(mark), 0, "registrations after drops beyond the limit")
        self.assertTrue(client.alive())
