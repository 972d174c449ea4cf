"""The desktop commands as the service's pages call them through the bridge, and
what each one changes on the desktop: the notification server, the keyring, the
system opener, the settings file and the autostart entry. Then the pages,
frames and page features that must reach nothing."""

import base64
import json
import re
import subprocess
from urllib.parse import quote

import keyring
import page_driver
from case import ClientCase
from gi.repository import GLib
from harness import ALT_PORT, HTTP_PORT, ORIGIN, TITLE, hold, wait_until
from notifications import NotificationServer
from sessionbus import Bus

APP_NAME = "Vantiro Ops"
DESKTOP_ENTRY = "vantiro-ops"  # the package name, which names the desktop entry
SCHEMA = "com.morlund.vantiro.ops.Credential"
KEY_PATTERN = re.compile(r"[A-Za-z0-9+/]{43}=")
INFO_KEYS = ["version", "platform", "arch", "channel", "closeAction", "autostart"]
QUIET = 3.0  # how long "nothing happened" is watched for


def answered(value=None) -> dict:
    return {"ok": True, "value": value}


def rejected(text: str) -> dict:
    return {"ok": False, "error": text}


def not_allowed(key: str) -> dict:
    return rejected(f"Command {key} not allowed by ACL")


def missing_key(command: str, key: str) -> dict:
    return rejected(f"invalid args `{key}` for command `{command}`: command {command} missing required key {key}")


class BadValue:
    """An argument error for a value of the wrong type or range: the frame of the text is
    fixed, the decoder's own description after it is not (but is never the missing-key one)."""

    def __init__(self, command: str, key: str):
        self.prefix = f"invalid args `{key}` for command `{command}`: "

    def __eq__(self, answer):
        return (isinstance(answer, dict) and answer.get("ok") is False and isinstance(answer.get("error"), str)
                and answer["error"].startswith(self.prefix) and len(answer["error"]) > len(self.prefix)
                and "missing required key" not in answer["error"])

    def __repr__(self):
        return f"<argument error {self.prefix!r}…>"


class DesktopCase(ClientCase):
    """A session with what a desktop offers: an unlocked keyring and a notification server."""

    secret_service = True
    notification_capabilities = None  # the test server's own list

    def setUp(self):
        super().setUp()
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        if self.secret_service:
            keyring.start(self.session, self.bus)
        self.notifications = NotificationServer(self.session, self.notification_capabilities).start(self.bus)

    def open_client(self, *args):
        self.client, self.win, report = self.start_client(*args, since=self.service.mark())
        self.page = report["page"]

    def call(self, command: str, args=None) -> dict:
        return self.service.call(self.page, (command, {} if args is None else args))[0]

    def info(self) -> dict:
        answer = self.call("desktop_info")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def top_loads(self, since: int) -> list:
        return [r for r in self.service.reports(since) if r.get("kind") == "load" and r.get("top")]


class Answers(DesktopCase):

    ROWS = [
        ("desktop_status", {"online": True, "pending": 0}, answered()),
        ("desktop_status", {"online": False, "pending": 4294967295, "unread": None}, answered()),
        ("desktop_status", {"online": True, "pending": 1, "unread": 3, "extra": "ignored"}, answered()),
        ("desktop_status", {"online": True}, missing_key("desktop_status", "pending")),
        ("desktop_status", {"pending": 0}, missing_key("desktop_status", "online")),
        ("desktop_status", {"online": True, "pending": -1}, BadValue("desktop_status", "pending")),
        ("desktop_status", {"online": True, "pending": 4294967296}, BadValue("desktop_status", "pending")),
        ("desktop_status", {"online": True, "pending": 1.5}, BadValue("desktop_status", "pending")),
        ("desktop_status", {"online": "yes", "pending": 0}, BadValue("desktop_status", "online")),
        ("desktop_status", {"online": None, "pending": 0}, BadValue("desktop_status", "online")),
        ("desktop_status", {"online": True, "pending": 0, "unread": "5"}, BadValue("desktop_status", "unread")),
        ("desktop_status", {"$bytes": [1, 2]},
         rejected("invalid args `online` for command `desktop_status`: command desktop_status expected a value for "
                  "key online but the IPC call used a bytes payload")),
        ("desktop_badge", {}, missing_key("desktop_badge", "count")),
        ("desktop_badge", {"count": -1}, BadValue("desktop_badge", "count")),
        ("desktop_notify", {"title": "x"}, missing_key("desktop_notify", "body")),
        ("desktop_open_external", {}, missing_key("desktop_open_external", "url")),
        ("desktop_settings_set", {}, answered()),
        ("desktop_settings_set", {"autostart": "yes"}, BadValue("desktop_settings_set", "autostart")),
        # Names that are none of the program's are refused by the permission check already.
        ("desktop_nope", {}, not_allowed("desktop_nope")),
        ("Desktop_info", {}, not_allowed("Desktop_info")),
        ("desktop_info ", {}, not_allowed("desktop_info ")),
        ("desktop_inf", {}, not_allowed("desktop_inf")),
        ("plugin:window|title", {}, not_allowed("plugin:window|title")),
        ("plugin:app|version", {}, not_allowed("plugin:app|version")),
        # The update host announces nothing: there is nothing to install.
        ("desktop_update_install", {}, rejected("no_update_ready")),
    ]

    def test_answers(self):
        self.open_client()
        info = self.call("desktop_info")
        self.assertEqual(info, answered({"version": "0.1.0", "platform": "linux", "arch": "x86_64",
                                         "channel": "download", "closeAction": "tray", "autostart": False}))
        self.assertEqual(list(info["value"]), INFO_KEYS, "desktop_info's keys are out of order")
        got = self.service.call(self.page, *[(c, a) for c, a, _ in self.ROWS])
        for (command, args, want), answer in zip(self.ROWS, got):
            with self.subTest(command=command, args=args):
                self.assertEqual(want, answer)

    # Call texts the page's invoke never makes, put straight on the relay's event: each
    # answered, none run. The relay answers with the id the text carries (a number: calls
    # with any other id are refused without an answer, there being nothing to answer to).
    RAW = [
        ({"id": 800000001}, rejected("malformed call")),
        ({"id": 800000002, "command": 7}, rejected("malformed call")),
        ({"id": 800000003, "command": "desktop_info", "bytes": [0, 256]}, rejected("malformed call")),
        ({"id": 800000004, "command": "desktop_info", "bytes": [65791]}, rejected("malformed call")),  # 256 + 0xFFFF
        ({"id": 800000005, "command": "desktop_info", "bytes": [-1]}, rejected("malformed call")),
        ({"id": 800000006, "command": "desktop_info", "bytes": [1.5]}, rejected("malformed call")),
        ({"id": 800000007, "command": "desktop_info", "bytes": ["1"]}, rejected("malformed call")),
        # Every byte in range: the command gets them, and says they are no arguments of its.
        ({"id": 800000008, "command": "desktop_status", "bytes": [0, 255]},
         rejected("invalid args `online` for command `desktop_status`: command desktop_status expected a value for "
                  "key online but the IPC call used a bytes payload")),
        # Line breaks between the JSON tokens, written by hand: still one call, and it runs.
        ('{"id": 800000009,\n "command": "desktop_badge",\n "args": {"count": 0}}', answered()),
    ]
    SEND_RAW = """
      const send = (text) => new Promise((done) => {
        const id = JSON.parse(text).id;
        const on = (e) => {
          let m;
          try { m = JSON.parse(e.detail); } catch (_) { return; }
          if (m.id !== id) return;
          document.removeEventListener('__vt_ops_ipc_answer', on);
          clearTimeout(timer);
          delete m.id;
          done(m);
        };
        const timer = setTimeout(() => {
          document.removeEventListener('__vt_ops_ipc_answer', on);
          done('unanswered');
        }, 10000);
        document.addEventListener('__vt_ops_ipc_answer', on);
        document.dispatchEvent(new CustomEvent('__vt_ops_ipc_call', {detail: text}));
      });
      const out = [];
      for (const text of %s) out.push(await send(text));
      return out;
    """

    def test_malformed_calls(self):
        self.open_client()
        texts = [call if isinstance(call, str) else json.dumps(call) for call, _ in self.RAW]
        got = self.service.run(self.page, self.SEND_RAW % json.dumps(texts))
        for (call, want), answer in zip(self.RAW, got):
            with self.subTest(call=call):
                self.assertEqual(want, answer)
        self.assertTrue(self.call("desktop_info")["ok"], "the bridge no longer answers")


class Badge(DesktopCase):

    ROWS = [
        # count passed, count and whether it shows in the launcher entry's Update
        (7, 7, True),
        (4294967295, 4294967295, True),
        (0, 0, False),
    ]

    def test_launcher_entry_update(self):
        self.open_client()
        updates = self.bus.record_signals("com.canonical.Unity.LauncherEntry", "Update")
        for count, shown, visible in self.ROWS:
            with self.subTest(count=count):
                seen = len(updates)
                self.assertEqual(self.call("desktop_badge", {"count": count}), answered())
                _, path, _, (app_uri, props) = self.bus.wait_signal(updates, seen)
                self.assertEqual(path, "/com/canonical/unity/launcherentry/vantiro")
                self.assertEqual(app_uri, f"application://{DESKTOP_ENTRY}.desktop")
                self.assertEqual(props, {"count": shown, "count-visible": visible})


class NotifyOnMarkupServer(DesktopCase):
    """A server that renders markup in bodies gets the page's text escaped: no link, no
    picture, no formatting a page did not ask for as text. Titles are plain text anyway."""

    notification_capabilities = ["actions", "body", "body-markup"]

    def test_body_is_sent_as_text(self):
        self.open_client()
        title = "<i>Neu</i>"
        body = "<b>fett</b> & <a href=\"https://x.example/\">Link</a> <img src='x'>"
        self.assertEqual(self.call("desktop_notify", {"title": title, "body": body}), answered())
        shown = wait_until(self.notifications.shown, 15, "the notification at the server")
        self.assertEqual(shown[0]["summary"], title)
        self.assertEqual(shown[0]["body"], "&lt;b&gt;fett&lt;/b&gt; &amp; &lt;a href=&quot;https://x.example/&quot;"
                                           "&gt;Link&lt;/a&gt; &lt;img src=&apos;x&apos;&gt;")


class Notify(DesktopCase):

    ROWS = [
        # title, body, what the server is to show
        ("Neuer Vorgang", "Rückruf Kundin Berger", "Neuer Vorgang", "Rückruf Kundin Berger"),
        ("T" * 120, "b" * 400, "T" * 120, "b" * 400),
        ("T" * 121, "b" * 401, "T" * 120, "b" * 400),
        # One code point each, though two UTF-16 units and four UTF-8 bytes.
        ("😀" * 121, "ä" * 401, "😀" * 120, "ä" * 400),
        ("  ", "", "  ", ""),  # neither trimmed nor filled in
        # A server without "body-markup" shows text as it is: nothing to escape.
        ("A & B", "<b>x</b> & y", "A & B", "<b>x</b> & y"),
    ]

    def test_notifications_reach_the_server_cut(self):
        self.open_client()
        calls = [("desktop_notify", {"title": t, "body": b}) for t, b, _, _ in self.ROWS]
        calls.append(("desktop_notify", {"title": "Mit Ziel", "body": "x", "url": f"{ORIGIN}/operator/queue"}))
        self.assertEqual(self.service.call(self.page, *calls), [answered()] * len(calls))
        wait_until(lambda: len(self.notifications.shown()) >= len(calls), 15, "every notification at the server")
        hold(lambda: len(self.notifications.shown()) == len(calls), 1.0, "each notification is sent once")
        shown = self.notifications.shown()
        for (_, _, title, body), n in zip(self.ROWS, shown):
            with self.subTest(title=title[:10]):
                self.assertEqual((n["summary"], n["body"]), (title, body))
                self.assertEqual(n["app_name"], APP_NAME)
        for n in shown:
            # The click-through needs the default action; the entry names the program to the server.
            self.assertEqual(n["actions"], ["default", "Öffnen"])
            self.assertEqual(n["hints"].get("desktop-entry"), DESKTOP_ENTRY)

    CLICKS = [
        # the window when the notification comes, its address, the page the click is to lead to
        ("hidden", f"{ORIGIN}/operator/t/target?n=1", f"{ORIGIN}/operator/t/target?n=1"),
        ("behind", "https://example.com/outside", None),  # an address the window must not show
    ]

    def test_click_brings_the_window_forward_and_opens_the_address(self):
        self.open_client()
        screen = self.session.screen
        for away, url, lands in self.CLICKS:
            with self.subTest(away=away, url=url):
                if away == "hidden":
                    screen.request_close(self.win)  # no settings: closing hides
                    self.client.wait_unmapped()
                else:
                    other = screen.other_window()
                    wait_until(lambda: screen.active_window() == other.id, 10, "the other program to get focus")
                before = len(self.notifications.shown())
                self.assertEqual(self.call("desktop_notify", {"title": "Vorgang", "body": "b", "url": url}),
                                 answered())
                nid = wait_until(lambda: self.notifications.shown()[before:], 15, "the notification")[0]["id"]
                mark, opened = self.service.mark(), len(self.session.opened())
                self.notifications.click(nid)
                wait_until(lambda: screen.viewable(self.win) and screen.focused(self.win), 15,
                           "the window to come forward with the focus")
                if lands:
                    report = self.service.wait_report(
                        lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                        what="the notification's address in the window")
                    self.assertEqual(report["href"], lands)
                    self.page = report["page"]
                else:
                    hold(lambda: not self.top_loads(mark), QUIET, "the window keeps its page")
                self.assertEqual(self.session.opened()[opened:], [], "the click reached the opener")


class OfflineKey(DesktopCase):

    def key(self) -> str:
        answer = self.call("desktop_offline_key")
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def stored(self) -> list:
        return keyring.items(self.session, service=APP_NAME, account="offline-key")

    def test_key_lives_in_the_keyring(self):
        self.open_client()
        self.assertEqual(self.stored(), [])
        key = self.key()
        self.assertRegex(key, KEY_PATTERN)
        self.assertEqual(len(base64.b64decode(key, validate=True)), 32)
        items = self.stored()
        self.assertEqual([i["secret"] for i in items], [key], "the key is not the one in the keyring")
        self.assertEqual(items[0]["attributes"].get("xdg:schema"), SCHEMA)
        self.assertFalse(items[0]["locked"])
        self.assertEqual(self.key(), key, "a second call gave another key")

        # What an earlier run left in the entry: kept from 40 bytes on, replaced below.
        for old, kept in (("k" * 39, False), ("k" * 40, True)):
            with self.subTest(stored_length=len(old)):
                keyring.store(self.session, SCHEMA, old, service=APP_NAME, account="offline-key")
                got = self.key()
                if kept:
                    self.assertEqual(got, old)
                else:
                    self.assertRegex(got, KEY_PATTERN)
                    self.assertNotEqual(got, key, "a replaced key must be new")
                self.assertEqual([i["secret"] for i in self.stored()], [got], "the keyring holds another value")


    def test_a_slow_call_holds_up_no_other(self):
        """Calls made together travel together; the keyring's answer comes after the reply,
        and the calls made beside it are answered first, not when the keyring is done."""
        self.open_client()
        got = self.service.run(self.page, """
          const ipc = window.__VT_OPS_IPC__;
          const order = [];
          const call = (name, command) =>
            ipc.invoke(command).then((v) => { order.push(name); return v; });
          const [before, key, after] = await Promise.all([
            call("before", "desktop_info"), call("key", "desktop_offline_key"), call("after", "desktop_info")]);
          return {key, platforms: [before.platform, after.platform], order};
        """)
        self.assertRegex(got["key"], KEY_PATTERN)
        self.assertEqual(got["platforms"], ["linux", "linux"])
        self.assertEqual(got["order"], ["before", "after", "key"])

    def test_locked_keyring_keeps_its_key(self):
        self.open_client()
        old = "k" * 44
        # An empty locked keyring: a new key cannot be stored, so the page gets none.
        keyring.lock(self.session)
        answer = self.call("desktop_offline_key")
        self.assertFalse(answer["ok"], answer)
        self.assertTrue(answer["error"].startswith("Platform secure storage failure: "), answer)
        self.assertEqual(self.stored(), [])
        # A key in a locked keyring whose unlock is dismissed is an error, never replaced.
        keyring.unlock(self.session)
        keyring.store(self.session, SCHEMA, old, service=APP_NAME, account="offline-key")
        keyring.lock(self.session)
        for attempt in (1, 2):
            with self.subTest(attempt=attempt):
                self.assertEqual(self.call("desktop_offline_key"),
                                 rejected("Couldn't access platform secure storage: the keyring is locked"))
        self.assertEqual([(i["label"], i["locked"]) for i in self.stored()], [("vtops-e2e", True)])
        keyring.unlock(self.session)
        self.assertEqual(self.key(), old, "the key changed while the keyring was locked")


class OfflineKeyWithoutStore(DesktopCase):

    secret_service = False

    def test_error_text_and_no_key(self):
        self.open_client()
        for attempt in (1, 2):  # the first failure must not hold up the next call
            with self.subTest(attempt=attempt):
                self.assertEqual(self.call("desktop_offline_key"), rejected(
                    "Couldn't access platform secure storage: The name org.freedesktop.secrets was not provided "
                    "by any .service files"))


class OpenExternal(DesktopCase):

    OPENED = [
        # what the page passes, what the opener is to receive
        ("HTTPS://Example.COM/a b?q=ü", "https://example.com/a%20b?q=%C3%BC"),
        ("  https://example.com/x  ", "https://example.com/x"),
        ("mailto:ops@example.com", "mailto:ops@example.com"),
        ("tel:+4930123456", "tel:+4930123456"),
        (f"{ORIGIN}/operator/queue", f"{ORIGIN}/operator/queue"),  # the service's own pages go out too
    ]
    REFUSED = [
        ("/operator", "invalid_url"),
        ("", "invalid_url"),
        ("tel", "invalid_url"),
        ("http://example.com/", "scheme_not_allowed"),
        ("javascript:alert(1)", "scheme_not_allowed"),
        ("file:///etc/hostname", "scheme_not_allowed"),
        ("vantiro-ops://open", "scheme_not_allowed"),
    ]

    def test_hands_normalised_address_to_opener(self):
        self.open_client()
        mark = self.service.mark()
        urls = [u for u, _ in self.REFUSED] + [u for u, _ in self.OPENED]
        got = self.service.call(self.page, *[("desktop_open_external", {"url": u}) for u in urls])
        want = [rejected(e) for _, e in self.REFUSED] + [answered()] * len(self.OPENED)
        for url, w, g in zip(urls, want, got):
            with self.subTest(url=url):
                self.assertEqual(w, g)
        expected = [[o] for _, o in self.OPENED]
        wait_until(lambda: len(self.session.opened()) >= len(expected), 15, "the opener to receive every address")
        hold(lambda: len(self.session.opened()) == len(expected), 1.0, "only accepted addresses reach the opener")
        # Each address starts its own opener process: they may record in any order.
        self.assertCountEqual(self.session.opened(), expected)
        self.assertEqual(self.top_loads(mark), [], "the command navigated the window")


class SettingsSet(DesktopCase):

    # Applied in this order: arguments, then the close action in the settings file and
    # whether the autostart entry exists.
    STEPS = [
        ({"closeAction": "quit"}, "quit", False),
        ({"closeAction": "Quit"}, "quit", False),  # only the exact words count, anything else is ignored
        ({"closeAction": ""}, "quit", False),
        ({"closeAction": None}, "quit", False),
        ({"closeAction": "tray"}, "tray", False),
        ({"autostart": True}, "tray", True),
        ({"autostart": True}, "tray", True),
        ({"closeAction": "quit", "autostart": False}, "quit", False),
        ({"autostart": False}, "quit", False),
        ({}, "quit", False),
    ]

    def autostart_entry(self):
        return self.session.config_home / "autostart" / "com.morlund.vantiro.ops.desktop"

    def check_entry(self):
        entry = self.autostart_entry()
        fields = dict(line.split("=", 1) for line in entry.read_text().splitlines() if "=" in line)
        self.assertEqual(fields.get("Type"), "Application")
        self.assertEqual(fields.get("Exec"), f"{self.bin.resolve()} --hidden")
        r = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, f"desktop-file-validate: {r.stdout}{r.stderr}")

    def test_settings_file_and_autostart_entry(self):
        self.open_client()
        self.assertFalse(self.session.settings_file.exists())
        for args, close_action, autostart in self.STEPS:
            with self.subTest(args=args):
                self.assertEqual(self.call("desktop_settings_set", args), answered())
                self.assertEqual(json.loads(self.session.settings_file.read_text()).get("closeAction"), close_action)
                self.assertEqual(self.autostart_entry().exists(), autostart)
                if autostart:
                    self.check_entry()
                info = self.info()
                self.assertEqual((info["closeAction"], info["autostart"]), (close_action, autostart))
        # The stored "quit" governs the window's close button at once.
        self.session.screen.request_close(self.win)
        self.assertEqual(self.client.wait_exit(15), 0)


class WithoutGrant(DesktopCase):
    """Pages the window shows that are not operator pages of the service, and a frame of
    another origin inside an operator page."""

    PLAIN = f"http://localhost:{HTTP_PORT}/operator/plain"
    PAGES = [
        # page, whether it may call the commands
        (f"{ORIGIN}/login", False),
        (PLAIN, False),  # the service host, but plain http
        (f"{ORIGIN}/en/operator/queue?tab=2", True),  # access follows the page now shown
        (f"{ORIGIN}/api/status", False),
        (f"{ORIGIN}/operator/t/frame_probe", True),
    ]
    CALLS = [("desktop_info", {}), ("desktop_status", {"online": True, "pending": 0}),
             ("plugin:app|version", {})]

    def test_pages_outside_the_operator_area(self):
        self.open_client()
        for url, allowed in self.PAGES:
            with self.subTest(url=url):
                self.go(url)
                got = self.service.call(self.page, *self.CALLS)
                if allowed:
                    self.assertTrue(got[0]["ok"], got[0])
                    self.assertEqual(got[1:], [answered(), not_allowed("plugin:app|version")])
                else:
                    self.assertEqual(got, [not_allowed(c) for c, _ in self.CALLS])

    def test_cross_origin_frame_reaches_nothing(self):
        self.open_client()
        mark = self.service.mark()
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_probe"
        self.go(f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}")
        frame_load = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("href") == inner,
                                              since=mark, what="the frame to load")
        self.assertFalse(frame_load["top"])
        probe = self.service.wait_report(lambda r: r.get("kind") == "frame-probe", since=mark, timeout=30,
                                         what="the frame's findings")
        self.assertEqual(probe["ipc"], "undefined", "the frame has the page's invoke")
        self.assertEqual(probe["topDocument"], "blocked")
        self.assertEqual(probe["answers"], [], "the bridge answered the frame's relay event")
        self.assertEqual([p for p in probe["posted"] if "reply" in p], [], "a message handler answered the frame")
        # The operator page around the frame still has its bridge.
        self.assertTrue(self.call("desktop_info")["ok"])


class MovedPages(DesktopCase):
    """Access follows the address the document shows now (history.pushState, replaceState,
    fragments) and the one it was loaded from: both must be in the operator area."""

    STEPS = [
        # page to load (None: stay), script that moves it, may it call?
        (f"{ORIGIN}/operator/t/moved", "history.pushState(null, '', '/login')", False),
        (None, "history.pushState(null, '', '/operator/t/moved?back=1')", True),
        (None, "location.hash = 'top'", True),
        (None, "history.replaceState(null, '', '/api/x')", False),
        (None, "history.back()", True),  # back to /operator/t/moved#top, same document
        (f"{ORIGIN}/login", "history.pushState(null, '', '/operator/t/pushed')", False),
        (None, "location.hash = '/operator'", False),
        # A new document at the very address the one before it called from: what was worked
        # out for that address must not outlive the document (either way round).
        (f"{ORIGIN}/login", "history.pushState(null, '', '/operator/t/again')", False),
        (f"{ORIGIN}/operator/t/again", "void 0", True),
        (f"{ORIGIN}/login", "history.pushState(null, '', '/operator/t/again')", False),
    ]

    def test_calls_follow_the_current_address(self):
        self.open_client()
        for load, script, may in self.STEPS:
            with self.subTest(load=load, script=script):
                if load:
                    self.go(load)
                self.service.run(self.page, f"{script}; await new Promise((ok) => setTimeout(ok, 300)); "
                                            "return location.href;")
                got = self.call("desktop_info")
                if may:
                    self.assertTrue(got["ok"], got)
                else:
                    self.assertEqual(got, not_allowed("desktop_info"))

    def test_a_link_arriving_during_a_reload_gives_the_page_nothing(self):
        self.open_client()
        self.go(f"{ORIGIN}/login")
        before = self.page
        # While a load of the window is pending, the page it replaces gets no new requests
        # out: the page schedules its reload first, then the link comes.
        self.service.run(self.page, "setTimeout(() => location.reload(), 2500); return true;")
        mark = self.service.mark()
        # The link's page answers only after 20 s: its load is still pending when the page reloads.
        self.assertEqual(self.launch("vantiro-ops://open?path=/operator/t/slow/__hang").wait_exit(15), 0)
        report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top")
                                          and r.get("page") != before, since=mark, what="the page after its reload")
        self.assertEqual(report["href"], f"{ORIGIN}/login")
        link_load = self.service.requests_for("/operator/t/slow/__hang")
        self.assertTrue(link_load, "the link's load never started")
        self.assertLess(link_load[0]["t"], self.service.requests_for("/login")[-1]["t"],
                        "the page reloaded before the link's load began")
        self.page = report["page"]
        self.assertEqual(self.call("desktop_info"), not_allowed("desktop_info"))
        self.assertEqual(self.call("desktop_offline_key"), not_allowed("desktop_offline_key"))


class PageFeatures(DesktopCase):
    """Ways a page could open a window, a browser or a notification past the commands."""

    SCRIPTS = [
        ("blank link outside", "link('https://example.com/blank', {target: '_blank'})"),
        ("blank link inside", f"link('{ORIGIN}/operator/other', {{target: '_blank'}})"),
        ("window.open", "window.open('https://example.com/popup'); window.open('/operator/popup');"),
        ("web notification", "new Notification('Web-Benachrichtigung', {body: 'nicht zu zeigen'});"),
        ("permission request",
         "return await Promise.race([Notification.requestPermission(),"
         " new Promise((ok) => setTimeout(ok, 2000, 'unanswered'))]);"),
    ]
    HELPERS = """
      const link = (href, attrs) => {
        const a = Object.assign(document.createElement('a'), {href}, attrs);
        a.textContent = 'x';
        document.body.append(a);
        a.click();
      };
    """
    # A link over the whole page, for real clicks: pages cannot fake the keys held during one.
    COVER = """
      document.getElementById('cover')?.remove();
      const a = Object.assign(document.createElement('a'), {href: %s, id: 'cover'});
      a.style = 'position:fixed;inset:0;z-index:2147483647;display:block';
      document.body.append(a);
    """
    CLICKS = [
        # address, keys held during a left click
        ("https://example.com/ctrl", ("Control_L",)),
        ("https://example.com/shift", ("Shift_L",)),
        (f"{ORIGIN}/operator/ctrl", ("Control_L",)),
        ("mailto:ops@example.com", ("Shift_L",)),
    ]

    def assert_nothing_happens(self, action):
        mark = self.service.mark()
        opened, shown = len(self.session.opened()), len(self.notifications.shown())
        action()
        try:
            hold(lambda: len(self.session.opened()) == opened and len(self.notifications.shown()) == shown,
                 QUIET, "nothing reaches the opener or the notification server")
        except AssertionError:
            self.fail(f"opened {self.session.opened()[opened:]}, shown {self.notifications.shown()[shown:]}")
        self.assertEqual(self.top_loads(mark), [], "the window left the page")
        screen = self.session.screen
        own = [w for w in screen.find_windows(pid=self.client.pid, title=None) if screen.viewable(w)]
        self.assertEqual(len(own), 1, "the client shows another window")

    def test_page_scripts(self):
        self.open_client()
        for name, script in self.SCRIPTS:
            with self.subTest(name):
                def act():
                    result = self.service.run(self.page, self.HELPERS + script)
                    self.assertNotEqual(result, "granted", "the page got the notification permission")
                self.assert_nothing_happens(act)

    def test_link_clicks_asking_for_a_new_window(self):
        self.open_client()
        screen = self.session.screen
        x, y, w, h = screen.geometry(self.win)
        for url, held in self.CLICKS:
            with self.subTest(url=url, held=held):
                self.service.run(self.page, self.COVER % json.dumps(url))
                self.assert_nothing_happens(lambda: screen.click(x + w // 2, y + h // 2, held))
        # The same link clicked plainly is an ordinary navigation: the cover works.
        self.assertEqual(self.service.run(self.page, self.COVER % json.dumps(self.CLICKS[0][0])), None)
        screen.click(x + w // 2, y + h // 2)
        wait_until(lambda: [self.CLICKS[0][0]] in self.session.opened(), 15, "a plain click to reach the opener")


class OfflinePage(DesktopCase):
    """The client's own offline page, on its local origin, shown while the service is down.
    The test service cannot reach it: a GTK module loaded into the client runs the calls."""

    service_at_start = False
    ROWS = [
        ("desktop_status", {"online": False, "pending": 0}, answered()),
        ("plugin:app|version", {}, answered("0.1.0")),
        ("plugin:window|title", {}, answered(TITLE)),
        ("desktop_nope", {}, not_allowed("desktop_nope")),
        ("plugin:opener|open_url", {"url": "https://example.com/"}, not_allowed("plugin:opener|open_url")),
    ]
    SCRIPT = """
      const out = [];
      for (const [command, args] of %s) {
        try { out.push({ok: true, value: await window.__VT_OPS_IPC__.invoke(command, args)}); }
        catch (error) { out.push({ok: false, error}); }
      }
      return JSON.stringify(out);  // as text: the way out of the page does not keep key order
    """

    def test_local_page_may_call(self):
        if not page_driver.library().is_file():
            self.skipTest(f"page driver not built: {page_driver.library()}")
        client = self.launch(extra_env=page_driver.client_env())
        client.wait_mapped()

        def shown_page():
            try:
                return page_driver.run(self.bus, "return location.href;")
            except GLib.Error:
                return None  # not on the bus yet
        href = wait_until(lambda: (shown_page() or "").startswith("vantiro-ops-app:") and shown_page(), 30,
                          "the offline page")
        self.assertTrue(href.startswith("vantiro-ops-app://app.localhost/"), href)

        calls = [["desktop_info", {}]] + [[c, a] for c, a, _ in self.ROWS]
        info, *got = json.loads(page_driver.run(self.bus, self.SCRIPT % json.dumps(calls)))
        self.assertEqual(info, answered({"version": "0.1.0", "platform": "linux", "arch": "x86_64",
                                         "channel": "download", "closeAction": "tray", "autostart": False}))
        self.assertEqual(list(info["value"]), INFO_KEYS)
        for (command, args, want), answer in zip(self.ROWS, got):
            with self.subTest(command=command):
                self.assertEqual(want, answer)


class OfflinePageEntry(DesktopCase):
    """The service's own pages may send the window to its offline page, which returns to the
    "to" they give only on the service's origin (any other goes back to the start page) and
    hands nothing to the opener; no frame shows the offline page."""

    # A script for the local origin, which holds the local grant, reporting to the service.
    ESCAPE = (f"javascript:fetch('{ORIGIN}/__report',{{method:'POST',headers:{{'Content-Type':'application/json'}},"
              "body:JSON.stringify({kind:'escaped'})})")

    def enter(self, to: str, lands: str):
        mark, opened = self.service.mark(), len(self.session.opened())
        self.service.command(self.page, go="vantiro-ops-app://app.localhost/?to=" + quote(to, safe=""))
        # The offline page tries its way back every 15 s.
        report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                          timeout=40, what="the window to come back from the offline page")
        self.assertEqual(report["href"], lands)
        self.assertEqual(self.session.opened()[opened:], [], "an address reached the opener")
        self.page = report["page"]

    def test_service_pages_enter_it_and_it_returns_only_to_the_service(self):
        self.open_client()
        self.go(f"{ORIGIN}/login")
        self.enter(f"{ORIGIN}/operator/queue?tab=2", f"{ORIGIN}/operator/queue?tab=2")
        self.go(f"{ORIGIN}/login")
        mark = self.service.mark()
        self.enter(self.ESCAPE, f"{ORIGIN}/operator")
        hold(lambda: not [r for r in self.service.reports(mark) if r.get("kind") == "escaped"], 2,
             "the local origin ran nothing")

    def test_no_frame_shows_it(self):
        self.open_client()
        reachable = self.service.run(self.page, """
          const frame = document.createElement("iframe");
          frame.src = "vantiro-ops-app://app.localhost/?to=" + encodeURIComponent(location.origin + "/operator");
          document.body.appendChild(frame);
          await new Promise((ok) => { frame.onload = ok; setTimeout(ok, 5000); });
          await new Promise((ok) => setTimeout(ok, 500));
          // The page's own empty frame is readable; the local page, of another origin, is not.
          try { return frame.contentDocument !== null; } catch (_) { return false; }
        """)
        self.assertTrue(reachable, "the frame shows the offline page")
