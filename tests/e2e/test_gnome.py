"""The client on GNOME: the real GNOME Shell on Wayland (headless), its own notification
daemon, its focus rules, and its tray host when the AppIndicator extension is on. What the
user sees comes from the shell itself, through the test extension (gnome_session.py)."""

import json
import subprocess

from case import ClientCase, artifacts_name, skip_unless_ci
from gnome_session import GnomeSession, appindicator_missing, missing
from harness import ORIGIN, TITLE, UPDATE_PATH, Service, hold, wait_until
from notifications import NotificationServer
from sessionbus import Bus
from test_updates import READY_TITLE, publish
from test_updates import body as update_body
from test_window import RELAXED, allocator_period

APP_ID = "com.morlund.vantiro.ops"
OPEN = "Vantiro Ops öffnen"
QUIET = 2.0  # how long a state that must not change is watched
TRAY_MENU = [
    {"label": OPEN, "enabled": True, "checked": False},
    {"label": "Verbinde \u2026", "enabled": False, "checked": False},
    {"separator": True},
    {"label": "Beim Schließen in der Menüleiste bleiben", "enabled": True, "checked": True},
    {"label": "Mit dem Rechner starten", "enabled": True, "checked": False},
    {"label": "Nach Updates suchen", "enabled": True, "checked": False},
    {"separator": True},
    {"label": "Vantiro Ops beenden", "enabled": True, "checked": False},
]


class GnomeCase(ClientCase):
    """One GNOME session per case (the shell starts in a few seconds)."""

    appindicator = True
    shell_notifications = True  # GNOME Shell's own notification daemon

    def setUp(self):
        self.bin = self.binary()
        why = missing() or (appindicator_missing() if self.appindicator else None)
        if why:
            skip_unless_ci(self, why)
        self.session = GnomeSession(artifacts_name(self), appindicator=self.appindicator,
                                    shell_notifications=self.shell_notifications).start()
        self.addCleanup(self.session.close)
        self.probe = self.session.probe
        self.service = Service(self.session.artifacts)
        self.addCleanup(self.service.stop)
        self.service.start()
        self.host = None

    def start_client(self, *args, since: int = 0, extra_env: dict | None = None):
        client, win, report = super().start_client(*args, since=since, extra_env=extra_env)
        self.page = report["page"]
        return client, win, report

    def wait_tray_menu(self) -> dict:
        return wait_until(lambda: next((m for m in self.probe.tray_menus() if len(m["entries"]) == len(TRAY_MENU)),
                                       None), 20, "the tray menu in the top bar")

    def other_program(self) -> dict:
        """Another program's window that has the focus, as after the user turned to it."""
        other = self.session.spawn_other_window()
        self.probe.activate(other)
        wait_until(lambda: (self.probe.focused() or {}).get("id") == other["id"], 10,
                   "the other program to have the focus")
        return other

    def wait_focused(self, client, what: str) -> dict:
        def check():
            w = client.window()
            return w if w and w["focused"] and w["shown"] else None
        return wait_until(check, 10, f"the client's window to be shown and focused after {what}")

    def assert_not_focused(self, client, other: dict, what: str):
        """Focus stays with the other program; the client's window is shown and marked as
        wanting attention, as GNOME does for a window that asks for the focus without a token."""
        try:
            wait_until(lambda: (client.window() or {}).get("demands_attention"), 10,
                       f"the client's window to be marked as wanting attention after {what}")
        except AssertionError as e:
            raise AssertionError(f"{e}: {self.probe.state()['windows']}") from None
        hold(lambda: (self.probe.focused() or {}).get("id") == other["id"], QUIET,
             f"the other program kept the focus after {what}")
        self.assertTrue(client.window()["shown"], f"the client's window is not shown after {what}")


class Window(GnomeCase):

    def test_window_facts_from_the_shell(self):
        client, win, _ = self.start_client()
        self.assertEqual(win["title"], TITLE)
        self.assertEqual(win["app_id"], APP_ID, "the shell cannot tie the window to the desktop entry")
        wait_until(lambda: client.window()["focused"], 10, "the new window to have the focus")
        self.assertFalse(win["maximized"] or win["fullscreen"] or win["minimized"], win)
        width, height = win["frame"][2:]
        self.assertEqual(width, 1440, win)
        self.assertGreaterEqual(height, 900, win)  # and the title bar GTK draws itself
        self.assertEqual(client.terminate(), 0)


class WindowState(GnomeCase):
    """Size, maximised and fullscreen come back after a restart on Wayland. The compositor
    places windows there: the client neither reads nor sets a position, and one saved in an
    X11 session stays in the file for the next one."""

    X11_PLACE = {"x": 137, "y": 91}

    def state_file(self):
        return self.session.app_config / ".window-state.json"

    def saved(self) -> dict:
        return json.loads(self.state_file().read_text())["main"]

    def settled(self, client) -> dict:
        last = [None]

        def check():
            w = client.window()
            same = w is not None and last[0] is not None and w["frame"] == last[0]["frame"]
            last[0] = w
            return w if same else None
        return wait_until(check, 10, "the window to settle", interval=0.5)

    def test_size_survives_restart_and_x11_place_is_kept(self):
        self.session.app_config.mkdir(parents=True)
        self.state_file().write_text(json.dumps({"main": dict(
            self.X11_PLACE, width=1000, height=640, maximized=False, visible=True, decorated=True,
            fullscreen=False)}))
        client, win, _ = self.start_client()
        self.assertEqual(self.settled(client)["frame"][2] - win["frame"][2], 0)
        self.assertEqual(win["frame"][2], 1000, "the saved width was not restored")
        self.probe.resize(win, 1200, 760)
        wait_until(lambda: client.window()["frame"][2:] == [1200, 760], 10, "the window to take its new size")
        resized = self.settled(client)
        self.assertEqual(client.terminate(), 0)
        saved = self.saved()
        self.assertEqual({k: saved.get(k) for k in self.X11_PLACE}, self.X11_PLACE, saved)

        client, win, _ = self.start_client(since=self.service.mark())
        self.assertEqual(self.settled(client)["frame"][2:], resized["frame"][2:])
        self.assertEqual(client.terminate(), 0)

    def test_maximised_and_fullscreen_survive_restart(self):
        for what in ("maximized", "fullscreen"):
            with self.subTest(what):
                self.state_file().unlink(missing_ok=True)
                client, win, _ = self.start_client(since=self.service.mark())
                try:
                    normal = self.settled(client)
                    self.probe.set_state(win, what, True)
                    wait_until(lambda: client.window()[what], 10, f"the window to be {what}")
                    self.settled(client)
                    self.assertEqual(client.terminate(), 0)
                    self.assertTrue(self.saved()[what], self.saved())

                    client, win, _ = self.start_client(since=self.service.mark())
                    wait_until(lambda: client.window()[what], 10, f"the window {what} again")
                    self.probe.set_state(client.window(), what, False)
                    wait_until(lambda: not client.window()[what], 10, f"the window no longer {what}")
                    self.assertEqual(self.settled(client)["frame"][2:], normal["frame"][2:],
                                     f"the size to return to after {what}")
                finally:
                    client.proc.stop()


class SecondLaunch(GnomeCase):

    ROWS = [
        # how the launcher hands over its token (None: started from a terminal, no token)
        "XDG_ACTIVATION_TOKEN",  # the xdg-activation way (newer GLib, KDE, portals)
        "DESKTOP_STARTUP_ID",    # Debian 12's GLib (2.74) sets only this one
        None,
    ]

    def test_token_decides_focus(self):
        client, _, _ = self.start_client()
        other = self.other_program()
        for variable in self.ROWS:
            for hidden in (False, True):
                with self.subTest(variable=variable, hidden=hidden):
                    self.probe.activate(other)
                    if hidden:
                        self.probe.close(client.window())  # no settings: closing hides
                        client.wait_unmapped()
                    env = {variable: self.probe.launch_token()} if variable else {}
                    self.assertEqual(self.launch(extra_env=env).wait_exit(15), 0)
                    if variable or hidden:
                        # A window shown again is a new window to the shell, and new windows
                        # get the focus: only the one behind another program needs the token.
                        self.wait_focused(client, f"a second launch with {variable}")
                    else:
                        self.assert_not_focused(client, other, "a second launch without a token")


class Notifications(GnomeCase):
    """Through GNOME Shell's own notification daemon (it renders body markup)."""

    def notify(self, title: str, body: str, url: str | None = None):
        args = {"title": title, "body": body} | ({"url": url} if url else {})
        self.assertEqual(self.service.call(self.page, ("desktop_notify", args)), [{"ok": True, "value": None}])
        return wait_until(lambda: next((n for n in self.probe.notifications() if n["title"] == title), None),
                          15, f"the notification {title!r} on screen")

    def test_body_shows_as_sent(self):
        self.start_client()
        for body in ("<b>Kundin</b> <i>wartet</i> <a href='https://x.example/'>hier</a>", "A & B < C"):
            with self.subTest(body=body):
                self.assertEqual(self.notify(f"Vorgang {len(body)}", body)["body"], body)

    def test_click_then_ready_notification(self):
        """GNOME Shell 43 sends no activation token with a click: the window comes up marked as
        wanting attention, and the shell's "is ready" notification gives it the focus, at which
        the notification's address opens."""
        client, _, _ = self.start_client()
        target = f"{ORIGIN}/operator/t/target?n=1"
        other = self.other_program()
        self.notify("Neuer Vorgang", "Rückruf", target)
        mark = self.service.mark()
        self.probe.click_notification("Neuer Vorgang")
        self.assert_not_focused(client, other, "a click on the notification")
        ready = f"“{TITLE}” is ready"
        wait_until(lambda: any(n["body"] == ready for n in self.probe.notifications()), 10, f"GNOME's {ready!r}")
        self.probe.click_notification(ready)
        self.wait_focused(client, f"a click on {ready!r}")
        report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                          what="the notification's address in the window")
        self.assertEqual(report["href"], target)


class NotificationTokens(GnomeCase):
    """A Desktop Notifications 1.2 server (GNOME Shell 43 is not one) sends the click's
    activation token: here the recording server, with a token of the real shell."""

    def setUp(self):
        self.shell_notifications = False
        super().setUp()
        self.notifications = NotificationServer(self.session, ["actions", "body", "body-markup"])
        bus = Bus(self.session)
        self.addCleanup(bus.close)
        self.notifications.start(bus)

    def test_click_token_decides_focus(self):
        client, _, _ = self.start_client()
        other = self.other_program()
        for n, token in enumerate((True, False)):
            with self.subTest(token=token):
                self.probe.activate(other)
                target = f"{ORIGIN}/operator/t/target?n={n}"
                before = len(self.notifications.shown())
                self.assertEqual(self.service.call(self.page, ("desktop_notify", {"title": "Vorgang", "body": "b",
                                                                                  "url": target})),
                                 [{"ok": True, "value": None}])
                nid = wait_until(lambda: self.notifications.shown()[before:], 15, "the notification")[0]["id"]
                mark = self.service.mark()
                self.notifications.click(nid, token=self.probe.launch_token() if token else None)
                if not token:
                    self.assert_not_focused(client, other, "a click without a token")
                    self.probe.activate(client.window())  # the user turns to the window
                self.wait_focused(client, "a click with the server's token")
                report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                                  what="the notification's address in the window")
                self.assertEqual(report["href"], target)
                self.page = report["page"]


class TrayOnGnome(GnomeCase):
    """GNOME Shell with the AppIndicator extension: its host shows the icon and the menu."""

    def test_menu_and_open_entry(self):
        client, _, _ = self.start_client()
        menu = self.wait_tray_menu()
        self.assertTrue(menu["visible"], "the tray icon is not shown in the top bar")
        self.assertEqual(menu["entries"], TRAY_MENU)
        other = self.other_program()
        for hidden in (False, True):
            with self.subTest(hidden=hidden):
                self.probe.activate(other)
                if hidden:
                    # With a host, closing hides the window into the tray.
                    self.probe.close(client.window())
                    client.wait_unmapped()
                    self.assertIsNone(client.window(), "the closed window is still on the desktop")
                self.probe.click_tray_entry(OPEN)
                self.wait_focused(client, "the tray's open entry")


class UpdateOnGnome(GnomeCase):
    """A downloaded update as GNOME shows it: one notification from the shell's daemon, and a
    click on it leading back. (The relabelled tray entry is the tray host's to show: the X11
    group checks it; GNOME's AppIndicator extension 43 now and then fails to set up an item,
    which would make this case about the extension.)"""

    appindicator = False

    def test_ready_update_is_announced_once(self):
        publish(self.service, self.session.root / "debs", "0.2.0")
        client, _, _ = self.start_client()
        note = wait_until(lambda: next((n for n in self.probe.notifications() if n["title"] == READY_TITLE), None),
                          30, "the update notification on screen")
        self.assertEqual(note["body"], update_body("0.2.0"))
        # Later checks find the same version ready: no second notification.
        checks = self.service.update_requests(UPDATE_PATH)
        wait_until(lambda: self.service.update_requests(UPDATE_PATH) >= checks + 2, 10, "two more checks")
        self.assertEqual([n["title"] for n in self.probe.notifications()].count(READY_TITLE), 1)

        other = self.other_program()
        self.probe.click_notification(READY_TITLE)
        self.assert_not_focused(client, other, "a click on the update notification")
        ready = f"“{TITLE}” is ready"
        wait_until(lambda: any(n["body"] == ready for n in self.probe.notifications()), 10, f"GNOME's {ready!r}")
        self.probe.click_notification(ready)
        self.wait_focused(client, f"a click on {ready!r}")


class StockGnome(GnomeCase):
    """GNOME as shipped: no tray host at all."""

    appindicator = False

    def test_closing_minimises(self):
        client, _, _ = self.start_client()
        self.assertEqual(self.probe.tray_menus(), [])
        self.probe.close(client.window())
        wait_until(lambda: (client.window() or {}).get("minimized"), 10, "the closed window to be minimised")
        hold(client.alive, QUIET, "the client kept running")
        # Wayland tells a program nothing about minimising: the client counts its own, and
        # hands freed memory back at the relaxed pace meanwhile (see test_window.HiddenPace).
        wait_until(lambda: allocator_period(client.pid) == RELAXED, 10, "the relaxed pace while minimised")
        # On Wayland a program cannot un-minimise its window itself: the launcher's token
        # does it (and without one the window only gets marked as wanting attention).
        self.assertEqual(self.launch(extra_env={"XDG_ACTIVATION_TOKEN": self.probe.launch_token()}).wait_exit(15), 0)
        self.wait_focused(client, "a second launch")
        wait_until(lambda: allocator_period(client.pid) != RELAXED, 10, "the engine's pace once shown again")


class LinksFromOpener(GnomeCase):
    """gio open, as GNOME's programs hand a vantiro-ops: link to its handler."""

    def test_link_reaches_running_client(self):
        client, _, _ = self.start_client()
        other = self.other_program()
        for n, token in enumerate((True, False)):
            with self.subTest(token=token):
                self.probe.activate(other)
                href = f"{ORIGIN}/operator/t/link{n}"
                env = dict(self.session.env(), **({"XDG_ACTIVATION_TOKEN": self.probe.launch_token()} if token else {}))
                mark = self.service.mark()
                r = subprocess.run(["gio", "open", f"vantiro-ops://open?path=/operator/t/link{n}"], env=env,
                                   capture_output=True, text=True, timeout=30)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") and r["href"] == href,
                                         since=mark, what=f"{href} to load in the window")
                if token:
                    self.wait_focused(client, "a link with the opener's token")
                else:
                    self.assert_not_focused(client, other, "a link without a token")
