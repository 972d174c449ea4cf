"""What an attacker's page, frame or file can try against the client: oversized and deeply
nested bridge calls, downloads from a third-party frame, a crafted window-state file. The
client stays up, answers its operator page as before, saves nothing and stays on screen."""

import json
import shutil
from pathlib import Path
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

    NAMES = ["report.pdf.desktop", "run.sh", "shown.html", "linked.sh", "blob.sh", "data.sh", "top.pdf.desktop",
             "top.sh", "srcdoc.sh", "download"]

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

    def open_with_driver(self):
        self.bus = Bus(self.session)
        self.addCleanup(self.bus.close)
        self.client, self.win, report = self.start_client(extra_env=page_driver.client_env(),
                                                          since=self.service.mark())
        self.page = report["page"]

    def frame_page(self, inner: str, store: bool = False) -> int:
        """Loads an operator page framing `inner` (`store`: one the engine may keep in its
        back/forward cache); returns the mark before."""
        mark = self.service.mark()
        self.go(f"{ORIGIN}/operator/t/frame?{'store&' if store else ''}src={quote(inner, safe='')}")
        self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") is False and r["href"] == inner,
                                 since=mark, what="the frame to load")
        return mark

    def save_data_link(self):
        """The service's own page saves a file it made as a data: address, by script."""
        page_driver.run(self.bus, """
          const a = Object.assign(document.createElement("a"),
                                  {href: "data:text/x-sh,echo%20saved", download: "data.sh"});
          document.body.appendChild(a);
          a.click();
          return true;""")

    def assert_no_dialog(self, what: str):
        hold(self.no_dialog, QUIET, f"no save dialog {what}")

    def test_third_party_frame_sends_the_top_to_a_file(self):
        self.open_with_driver()
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_top_download?service={quote(ORIGIN, safe='')}"
        framing = f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}"
        self.frame_page(inner)
        left, top, width, height = self.service.run(
            self.page, "const r = document.getElementById('frame').getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height];")
        x, y, _, _ = self.session.screen.geometry(self.win)
        # A data: file by script, the same by a link aimed at the top, a service export.
        for way in range(3):
            with self.subTest(way=way):
                mark = self.service.mark()
                self.session.screen.click(x + int(left + width / 2), y + int(top + height / 2))
                self.service.wait_report(lambda r: r.get("kind") == "top-tried" and r.get("way") == way,
                                         since=mark, what="the frame's click to send the top away")
                self.assert_no_dialog("for a file the frame sent the top to")
        self.assert_nothing_saved()
        # The page stayed, with its bridge.
        self.assertEqual(self.service.run(self.page, "return location.href;"), framing)
        self.assertTrue(self.client.alive())
        self.info_answers()

    def test_frames_without_an_origin_of_their_own_count_as_foreign(self):
        self.open_with_driver()
        # The page's own data: file asks, while no other origin's frame is there.
        self.save_data_link()
        wait_until(lambda: not self.no_dialog(), 15, "the save dialog for the page's own file")
        page_driver.respond(self.bus, "GtkFileChooserDialog", page_driver.GTK_RESPONSE_CANCEL)
        wait_until(self.no_dialog, 10, "the dialog to close")

        # A sandboxed document the page wrote itself (an opaque origin) saves a data: file.
        mark = self.service.mark()
        self.go(f"{ORIGIN}/operator/t/hidden_frames?kind=srcdoc")
        self.service.wait_report(lambda r: r.get("kind") == "frame-tried", since=mark,
                                 what="the sandboxed frame's download")
        self.assert_no_dialog("for a sandboxed frame's data: file")

        # A frame of another origin that runs no script; the page's own data: file afterwards.
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_probe"
        mark = self.service.mark()
        self.go(f"{ORIGIN}/operator/t/hidden_frames?kind=scriptless&src={quote(inner, safe='')}")
        self.service.wait_report(lambda r: r.get("kind") == "frame-ready", since=mark, what="the frame")
        self.save_data_link()
        self.assert_no_dialog("for a data: file beside a scriptless foreign frame")
        self.assert_nothing_saved()

    def test_a_page_back_from_the_history_cache_keeps_its_foreign_frame(self):
        # Pages the engine may keep in its back/forward cache: stored, and without the probe's
        # requests in flight; driven through the driver module alone.
        self.open_with_driver()
        inner = f"https://localhost:{ALT_PORT}/operator/t/frame_probe?quiet"
        framing = f"{ORIGIN}/operator/t/frame?store&quiet&src={quote(inner, safe='')}"

        def visit(url: str, how: str):
            page_driver.run(self.bus, f"{how}; return true;")
            wait_until(lambda: page_driver.run(self.bus, "return document.readyState === 'complete' && location.href;")
                       == url, 15, f"{url} in the window")

        visit(framing, f"location.href = {json.dumps(framing)}")
        hold(lambda: True, 1, "the frame to settle")
        page_driver.run(self.bus, "addEventListener('pageshow', (e) => { window.vtRestored = e.persisted; });"
                                  " return true;")
        visit(f"{ORIGIN}/operator/t/find?store&quiet", f"location.href = '{ORIGIN}/operator/t/find?store&quiet'")
        visit(framing, "history.back()")
        restored = page_driver.run(self.bus, "return window.vtRestored === true;")
        print(f"  the framing page came back {'from the back/forward cache' if restored else 'by a new load'}")
        self.save_data_link()
        self.assert_no_dialog("for a data: file beside the foreign frame after going back")
        self.assert_nothing_saved()

    def test_third_party_frame_saves_nothing(self):
        self.open_with_driver()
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


class WithoutTheExtension(HostileCase):
    """The web-process extension judges every page's requests before they leave and tells
    which frames are foreign. A client whose extension is missing or does not load shows no
    page and saves nothing, and says why."""

    def copy_client(self, extension: bytes | None) -> Path:
        folder = self.session.root / "program"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        program = folder / self.bin.name
        shutil.copy2(self.bin, program)
        if extension is not None:
            (folder / "web-extensions").mkdir()
            (folder / "web-extensions" / "vtops-navigation-guard.so").write_bytes(extension)
        return program

    def test_missing_or_broken_extension_shows_no_page(self):
        for what, extension in (("missing", None), ("not a library", b"\x7fELF broken")):
            with self.subTest(what):
                mark = self.service.mark()
                client = self.session.launch(self.copy_client(extension), name=f"client-{what.split()[0]}")
                try:
                    wait_until(lambda: "did not load: pages and downloads are refused"
                               in client.proc.log_path.read_text(errors="replace"), 30,
                               "the client to say it refuses pages")
                    hold(lambda: not [r for r in self.service.reports(mark) if r.get("kind") == "load"],
                         QUIET, "no page of the service shows")
                    self.assertTrue(client.proc.alive(), "the client ended")
                finally:
                    client.proc.stop()
