"""What an attacker's page, frame or file can try against the client: oversized and deeply
nested bridge calls, downloads from a third-party frame, a crafted window-state file. The
client stays up, answers its operator page as before, saves nothing and stays on screen."""

import json
from urllib.parse import quote

import page_driver
from case import ClientCase
from harness import ALT_PORT, ORIGIN, hold, wait_until
from sessionbus import Bus

QUIET = 4.0  # how long "nothing was saved" is watched for


class HostileCase(ClientCase):

    def open_client(self, *args):
        self.client, self.win, report = self.start_client(*args, since=self.service.mark())
        self.page = report["page"]

    def info_answers(self):
        got = self.service.call(self.page, ("desktop_info", {}))[0]
        self.assertTrue(got["ok"], got)
        self.assertEqual(got["value"]["platform"], "linux")


class BridgeLimits(HostileCase):
    """A page without a grant posts calls no honest page would: one whose id nests 100 000
    arrays, one with hundreds of thousands of keys. Raw call events are used where the
    page's own invoke could not even serialise the call."""

    # Each raw call: a name, the script expression that builds its text, and the answer the
    # page gets (None: none, since the call has no numeric id to answer to).
    RAW = [
        ("deep id", "'{\"command\":\"desktop_info\",\"id\":' + '['.repeat(100000) + ']'.repeat(100000) + '}'",
         None),
        ("deep args", "'{\"id\":900000001,\"command\":\"desktop_info\",\"args\":{\"a\":'"
                      " + '['.repeat(100000) + ']'.repeat(100000) + '}}'",
         "malformed call: nested deeper than 32 levels"),
        ("wide, over the size limit",
         "'{\"id\":900000002,\"command\":\"desktop_info\",\"args\":' + JSON.stringify(wide(300000)) + '}'",
         "malformed call: larger than 1048576 bytes"),
        ("wide, within the size limit",
         "'{\"id\":900000003,\"command\":\"desktop_info\",\"args\":' + JSON.stringify(wide(90000)) + '}'",
         "Command desktop_info not allowed by ACL"),
        ("long name", "'{\"id\":900000004,\"command\":\"' + 'd'.repeat(65) + '\"}'", "malformed call"),
        ("string id", "'{\"id\":\"900000005\",\"command\":\"desktop_info\"}'", None),
    ]
    SCRIPT = """
      // Short keys and zeros: 90 000 of them stay under the size limit, 300 000 do not.
      const wide = (n) => {
        const o = {};
        for (let i = 0; i < n; i++) o[i.toString(36)] = 0;
        return o;
      };
      const answers = {};
      document.addEventListener("__vt_ops_ipc_answer", (e) => {
        try { const m = JSON.parse(e.detail); if (m.id >= 900000000) answers[m.id] = m.error; } catch (_) {}
      });
      for (const text of [%s]) {
        document.dispatchEvent(new CustomEvent("__vt_ops_ipc_call", { detail: text }));
      }
      // The answers that come, within a while; the runner judges them, not their speed.
      for (let i = 0; i < 150 && Object.keys(answers).length < %d; i++) {
        await new Promise((ok) => setTimeout(ok, 100));
      }
      // The page's own invoke, with the same wide arguments.
      const invoked = [];
      for (const n of [90000, 300000]) {
        try { invoked.push({ok: true, value: await window.__VT_OPS_IPC__.invoke("desktop_info", wide(n))}); }
        catch (error) { invoked.push({ok: false, error: String(error)}); }
      }
      return {answers, invoked};
    """

    def test_deep_and_wide_calls_leave_the_client_working(self):
        self.open_client()
        self.go(f"{ORIGIN}/login")
        expected = [want for _, _, want in self.RAW if want is not None]
        script = self.SCRIPT % (", ".join(text for _, text, _ in self.RAW), len(expected))
        got = self.service.run(self.page, script, timeout=90)
        self.assertTrue(self.client.alive(), "the client ended")
        for i, (name, _, want) in enumerate(self.RAW):
            with self.subTest(name):
                self.assertEqual(got["answers"].get(str(900000000 + i)), want)
        self.assertEqual(got["invoked"], [{"ok": False, "error": "Command desktop_info not allowed by ACL"},
                                          {"ok": False, "error": "malformed call: larger than 1048576 bytes"}])
        self.go(f"{ORIGIN}/operator")
        self.info_answers()
        self.assertTrue(self.client.alive(), "the client ended")


class OversizedCalls(HostileCase):
    """Calls far over the size limit are refused before they reach the UI process: five of
    48 MiB leave its peak memory where it was."""

    SCRIPT = """
      const big = "x".repeat(48 << 20);
      const outcomes = await Promise.all([0, 1, 2, 3, 4].map((i) =>
        window.__VT_OPS_IPC__.invoke("desktop_info", {i, big}).then(
          (value) => ({ok: true}), (error) => ({ok: false, error: String(error)}))));
      return outcomes;
    """

    def peak_kib(self) -> int:
        status = open(f"/proc/{self.client.pid}/status").read()
        return int(next(l for l in status.splitlines() if l.startswith("VmHWM:")).split()[1])

    def reset_peak(self):
        # The start-up's own peak would hide a later one below it.
        with open(f"/proc/{self.client.pid}/clear_refs", "w") as f:
            f.write("5")

    def test_five_huge_calls_leave_the_ui_process_peak(self):
        self.open_client()
        self.info_answers()
        self.reset_peak()
        before = self.peak_kib()
        got = self.service.run(self.page, self.SCRIPT, timeout=120)
        self.assertEqual(got, [{"ok": False, "error": "malformed call: larger than 1048576 bytes"}] * 5)
        self.info_answers()
        grown = self.peak_kib() - before
        self.assertLess(grown, 32 * 1024, f"the UI process's peak grew by {grown} KiB")


class Downloads(HostileCase):
    """A frame of another origin can neither save a file nor make the client ask where to."""

    NAMES = ["report.pdf.desktop", "run.sh", "shown.html", "linked.sh", "blob.sh", "data.sh", "top.pdf.desktop"]

    def setUp(self):
        super().setUp()
        self.downloads = self.session.home / "Downloads"
        self.downloads.mkdir(parents=True, exist_ok=True)
        (self.session.config_home / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{self.downloads}"\n')

    def files(self) -> set:
        """Every file in the home folder whose name a download would have (any folder)."""
        found = set(p.relative_to(self.session.home) for p in self.session.home.rglob("*")
                    if p.is_file() and any(n in p.name for n in self.NAMES))
        return found | set(p.name for p in self.downloads.iterdir())

    def assert_nothing_saved(self):
        try:
            hold(lambda: not self.files(), QUIET, "no downloaded file appears")
        except AssertionError:
            self.fail(f"saved: {sorted(map(str, self.files()))}")

    @staticmethod
    def attachment(origin: str, name: str) -> str:
        # Under /operator: an address the window keeps (others go to the system opener).
        return f"{origin}/operator/files/__attachment?name={quote(name)}"

    def no_dialog(self) -> bool:
        return not page_driver.open_dialogs(self.bus, "GtkFileChooserDialog")

    def test_third_party_frame_saves_nothing(self):
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.client, self.win, report = self.start_client(extra_env=page_driver.client_env(),
                                                          since=self.service.mark())
        self.page = report["page"]
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_downloads"
        mark = self.service.mark()
        self.go(f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}")
        frame = self.service.wait_report(lambda r: r.get("kind") == "downloads-tried", since=mark,
                                         what="the frame's download attempts")
        self.assertEqual(frame["href"], inner)
        # The frames' requests left (so the frame did try), and nothing was written. (A link's
        # download is cancelled as it starts, whether its request left or not.)
        wait_until(lambda: len(self.service.requests_for("__attachment")) >= 2, 15, "the frame's requests")
        self.assert_nothing_saved()
        hold(self.no_dialog, QUIET, "no save dialog for the frame")
        # The service's own page sent to an attachment asks; cancelled, nothing is saved.
        self.service.run(self.page, "location.href = %s; return true;"
                         % json.dumps(self.attachment(ORIGIN, "top.pdf.desktop")))
        wait_until(lambda: not self.no_dialog(), 15, "the save dialog for the service's own file")
        page_driver.respond(self.bus, "GtkFileChooserDialog", page_driver.GTK_RESPONSE_CANCEL)
        self.assert_nothing_saved()
        self.assertTrue(self.client.alive())
        self.info_answers()


class CraftedWindowState(HostileCase):
    """A window-state file from another monitor setup, a stale one or a crafted one. No window
    manager: one would move the window on screen itself and hide where the client put it."""

    wm = False

    FILES = [
        ("huge and far off", {"main": {"x": -2147483648, "y": 2147483647, "width": 2147483647,
                                       "height": 2147483647, "visible": True}}),
        ("far off", {"main": {"x": 40000, "y": -40000, "width": 1000, "height": 700, "visible": True}}),
        ("not JSON", "{\"main\": {\"width\": 1"),
        ("nested", "[" * 100000 + "]" * 100000),
    ]

    def test_window_shows_on_screen(self):
        screen = self.session.screen
        width, height = self.session.size
        for name, content in self.FILES:
            with self.subTest(name):
                self.session.app_config.mkdir(parents=True, exist_ok=True)
                state = self.session.app_config / ".window-state.json"
                state.write_text(content if isinstance(content, str) else json.dumps(content))
                client, win, _ = self.start_client(since=self.service.mark())
                try:
                    x, y, w, h = client.wait_geometry_settled(win)
                    self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                                    f"window at {(x, y, w, h)} on a {width}x{height} screen")
                    if isinstance(content, str):
                        log = client.proc.log_path.read_text(errors="replace")
                        self.assertEqual(log.count("window state ignored"), 1, log[-2000:])
                    self.assertEqual(client.terminate(), 0)
                finally:
                    client.proc.stop()
                # The file the client wrote on its way out is whole and on screen as well.
                saved = json.loads(state.read_text())["main"]
                self.assertLessEqual(saved["width"], width)
                self.assertLessEqual(saved["height"], height)
