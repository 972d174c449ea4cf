"""The navigation policy of the main window, driven from inside the page: each
row makes the current page set location.href and checks where the address went."""

from urllib.parse import quote

from case import ClientCase
from harness import ALT_PORT, HTTP_PORT, ORIGIN, PORT, hold, wait_until

WINDOW, OPENER, REFUSED = "window", "opener", "refused"
PLAIN = f"http://localhost:{HTTP_PORT}"

ROWS = [
    (f"{ORIGIN}/login", WINDOW),
    (f"{ORIGIN}/en/operator/x", WINDOW),
    (f"{ORIGIN}/operator/queue?tab=2", WINDOW),
    (f"{ORIGIN}/api/x", WINDOW),
    (f"{ORIGIN}/auth/callback?code=1", WINDOW),
    (f"{ORIGIN}/reset-password", WINDOW),
    (f"{PLAIN}/operator/plain", WINDOW),  # http on the service host is judged by path
    (f"{ORIGIN}/", OPENER),
    (f"{ORIGIN}/operatorx", OPENER),
    (f"{ORIGIN}/auth/desktop/x", OPENER),
    (f"{ORIGIN}/api/auth/idp/x", OPENER),
    (f"{PLAIN}/", OPENER),
    (f"https://127.0.0.1:{PORT}/operator", OPENER),  # same server, other host
    (f"http://127.0.0.1:{HTTP_PORT}/operator", OPENER),
    ("https://example.invalid/x", OPENER),  # unreachable: still handed over
    ("mailto:ops@example.com", OPENER),
    ("tel:+4930123456", OPENER),
    ("file:///etc/hostname", REFUSED),
    ("ftp://x/", REFUSED),
    ("foo:bar", REFUSED),
]

QUIET = 1.5  # an outside address must be handed over once, not again a moment later


class Navigation(ClientCase):

    def restart(self):
        if getattr(self, "client", None):
            self.client.proc.stop()
        self.client, _, report = self.start_client(since=self.service.mark())
        self.page = report["page"]

    def go(self, url, expect):
        svc, s = self.service, self.session
        mark, opened_before = svc.mark(), len(s.opener_calls())
        svc.command(self.page, go=url)

        def new_top_loads():
            return [r for r in svc.reports(mark) if r.get("kind") == "load" and r.get("top")]

        if expect == WINDOW:
            report = svc.wait_report(lambda r: r.get("kind") == "load" and r.get("top") and r.get("href") == url,
                                     since=mark, timeout=20, what=f"{url} to load in the window")
            self.page = report["page"]
            self.assertEqual(s.opened()[opened_before:], [], "an in-app address also went to the opener")
            return

        if expect == OPENER:
            calls = wait_until(lambda: s.opener_calls()[opened_before:], 20, f"the opener to receive {url}")
            self.assertEqual(calls[0]["args"], [url], "the opener got other text than the address")
            handed = calls[0]["t"]
            svc.wait_report(lambda r: r.get("kind") == "stayed" and r.get("page") == self.page
                            and r["t"] >= handed + QUIET, since=mark, timeout=15,
                            what="the page to stay in the window after the hand-over")
            self.assertEqual(len(s.opener_calls()) - opened_before, 1, "the address was handed over more than once")
        else:
            svc.wait_report(lambda r: r.get("kind") == "stayed" and r.get("page") == self.page and r.get("n", 0) >= 2,
                            since=mark, timeout=15, what="the page to stay in the window")
            self.assertEqual(s.opened()[opened_before:], [], "a refused address reached the opener")
        self.assertEqual(new_top_loads(), [], "the window loaded a page it should have kept out")

    def test_policy_table(self):
        self.restart()
        for url, expect in ROWS:
            with self.subTest(url=url, expect=expect):
                try:
                    self.go(url, expect)
                except BaseException:
                    # Start over so one wrong row does not hide the verdict on the others.
                    self.session.screenshot(f"row-{ROWS.index((url, expect))}")
                    self.restart()
                    raise

    def test_cross_origin_iframe_is_page_content(self):
        self.restart()
        mark = self.service.mark()
        # Another origin, and a path the window itself would hand to the opener.
        inner = f"https://localhost:{ALT_PORT}/embed/widget"
        self.go(f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}", WINDOW)
        self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") is False and r["href"] == inner,
                                 since=mark, what="the cross-origin iframe to load")
        hold(lambda: self.session.opened() == [], 3, "an iframe's address reached the opener")
        # The framing page is still the one in the window and still answers.
        self.go(f"{ORIGIN}/login", WINDOW)


class BeforeTheRequest(ClientCase):
    """Main-frame navigations are decided before their request leaves, redirect hops
    alike: an address that goes to the opener is never asked for by the window."""

    # The test service's plain-http port under another host name: outside, and reachable
    # without a certificate check that would fail before any request could be seen.
    OUTSIDE = f"http://127.0.0.1:{HTTP_PORT}"
    # The same port under a name that only this session's /etc/hosts knows: the engine does
    # not count it as trustworthy, so its requests carry no fetch metadata.
    NAMED = f"http://outside.test:{HTTP_PORT}"

    def setUp(self):
        super().setUp()
        self.session.hosts = {"outside.test": "127.0.0.1"}
        self.client, _, report = self.start_client(since=self.service.mark())
        self.page = report["page"]

    def handed_out(self, go: str, expect: str, timeout: float = 20):
        opened_before = len(self.session.opener_calls())
        self.service.command(self.page, go=go)
        calls = wait_until(lambda: self.session.opener_calls()[opened_before:], timeout,
                           f"the opener to receive {expect}")
        self.assertEqual(calls[0]["args"], [expect])
        # Handed out once, not again a moment later.
        hold(lambda: len(self.session.opener_calls()) == opened_before + 1, QUIET,
             f"{expect} handed out once")

    def test_outside_addresses_are_never_requested(self):
        rows = [
            # what the page navigates to, what the opener gets, paths no server may see
            (f"{self.OUTSIDE}/outside/n1", f"{self.OUTSIDE}/outside/n1", ["/outside/n1"]),
            (f"{ORIGIN}/auth/desktop/n2", f"{ORIGIN}/auth/desktop/n2", ["/auth/desktop/n2"]),
            # An in-app link that redirects out: the redirect target goes to the opener.
            (f"{ORIGIN}/operator/n3/__redirect?to={quote(f'{self.OUTSIDE}/outside/n3', safe='')}",
             f"{self.OUTSIDE}/outside/n3", ["/outside/n3"]),
            # An outside link that would redirect into the operator area stays outside.
            (f"{self.OUTSIDE}/out/n4/__redirect?to={quote(f'{ORIGIN}/operator/n4', safe='')}",
             f"{self.OUTSIDE}/out/n4/__redirect?to={quote(f'{ORIGIN}/operator/n4', safe='')}",
             ["/out/n4", "/operator/n4"]),
            # Plain http on a named host, whose requests carry no fetch metadata, redirecting
            # into a sign-in link: a sign-in forgery if the window followed it.
            (f"{self.NAMED}/out/n6/__redirect?to={quote(f'{ORIGIN}/auth/link/n6', safe='')}",
             f"{self.NAMED}/out/n6/__redirect?to={quote(f'{ORIGIN}/auth/link/n6', safe='')}",
             ["/out/n6", "/auth/link/n6"]),
            # https → http → https: the hop to the named host has no metadata either.
            (f"{ORIGIN}/operator/n7/__redirect?to="
             + quote(f"{self.NAMED}/out/n7/__redirect?to={quote(f'{ORIGIN}/auth/link/n7', safe='')}", safe=''),
             f"{self.NAMED}/out/n7/__redirect?to={quote(f'{ORIGIN}/auth/link/n7', safe='')}",
             ["/out/n7", "/auth/link/n7"]),
        ]
        for go, expect, unseen in rows:
            with self.subTest(go=go):
                mark = self.service.mark()
                self.handed_out(go, expect)
                hold(lambda: all(not self.service.requests_for(p) for p in unseen), 1.0,
                     f"no request for {unseen}")
                self.assertEqual([r for r in self.service.reports(mark) if r.get("kind") == "load" and r.get("top")],
                                 [], "the window left its page")

    def test_a_page_that_replaced_window_stop_keeps_its_document(self):
        self.service.run(self.page, "window.stop = () => {}; return true;")
        mark = self.service.mark()
        self.handed_out(f"{self.OUTSIDE}/outside/n8", f"{self.OUTSIDE}/outside/n8")
        # Still the same document: it answers, and nothing loaded in its place.
        self.assertEqual(self.service.run(self.page, "return location.pathname;", timeout=10), "/operator")
        self.assertEqual([r for r in self.service.reports(mark) if r.get("kind") == "load" and r.get("top")], [])

    def test_a_hanging_outside_server_does_not_delay_the_hand_over(self):
        # The server would hold its answer back far longer than this wait.
        self.handed_out(f"{self.OUTSIDE}/slow/n5/__hang", f"{self.OUTSIDE}/slow/n5/__hang", timeout=8)
        self.assertEqual(self.service.requests_for("/slow/n5"), [])


class FramesAndMailAddresses(ClientCase):
    """An iframe reaches the user's mail or phone program only through a user's click on a
    link; one that sends itself to such addresses by script opens nothing."""

    def setUp(self):
        super().setUp()
        self.client, self.win, report = self.start_client(since=self.service.mark())
        self.page = report["page"]

    def frame(self, name: str) -> int:
        """Loads an operator page framing /operator/t/<name> of another origin; returns the mark before."""
        mark = self.service.mark()
        inner = f"https://localhost:{ALT_PORT}/operator/t/{name}"
        self.service.command(self.page, go=f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}")
        top = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                       what="the framing page")
        self.page = top["page"]
        self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") is False and r["href"] == inner,
                                 since=mark, what="the frame to load")
        return mark

    def test_scripted_loop_opens_nothing(self):
        mark = self.frame("mail_loop")
        # Nine ticks: each way of navigating with each address.
        self.service.wait_report(lambda r: r.get("kind") == "mail-loop" and r.get("n", 0) >= 9, since=mark,
                                 what="the frame's loop to run")
        hold(lambda: self.session.opened() == [], 3, "the frame's scripted addresses stay unopened")
        self.assertTrue(self.client.alive())
        # The page around the frame is still the one in the window, with its bridge.
        self.assertTrue(self.service.call(self.page, ("desktop_info", {}))[0]["ok"])

    def test_a_users_click_in_a_frame_opens_the_mail_program(self):
        self.frame("mail_link")
        left, top, width, height = self.service.run(
            self.page, "const r = document.getElementById('frame').getBoundingClientRect();"
                       " return [r.left, r.top, r.width, r.height];")
        x, y, _, _ = self.session.screen.geometry(self.win)
        self.session.screen.click(x + int(left + width / 2), y + int(top + height / 2))
        calls = wait_until(lambda: self.session.opener_calls(), 15, "the click's address at the opener")
        self.assertEqual(calls[0]["args"], ["mailto:frame@example.com"])
        hold(lambda: len(self.session.opener_calls()) == 1, 1.5, "the address went out once")
