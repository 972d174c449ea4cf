"""vantiro-ops: links, opened through the desktop's handler for the scheme (which
the client registers at start) or given to a second launch or to the first one."""

import subprocess

from case import ClientCase
from harness import ORIGIN, hold

TOKEN = "abcDEF123-_xyz09"  # 16 characters, the shortest token taken
QUIET = 3.0  # how long a refused link is watched for a navigation


class RunningClient(ClientCase):

    ACCEPTED = [
        # how the link arrives, the second launch's arguments, the address the window is to show
        ("gio", ["vantiro-ops://open?path=/en/operator/x%3Fa%3D1"], f"{ORIGIN}/en/operator/x?a=1"),
        ("gio", [f"vantiro-ops://auth?link={TOKEN}"], f"{ORIGIN}/auth/link/{TOKEN}?next=%2Foperator"),
        ("launch", [f"vantiro-ops://auth?link={TOKEN}&next=/en/operator/q%3Fx%3D1"],
         f"{ORIGIN}/auth/link/{TOKEN}?next=%2Fen%2Foperator%2Fq%3Fx%3D1"),
        ("launch", [f"vantiro-ops://auth?link={TOKEN}&next=/operatorx"], f"{ORIGIN}/auth/link/{TOKEN}?next=%2Foperator"),
        ("launch", ["--hidden", "vantiro-ops://open?path=/operator/t/x"], f"{ORIGIN}/operator/t/x"),
        ("launch", ["vantiro-ops://open"], f"{ORIGIN}/operator"),
    ]
    REFUSED = [
        "vantiro-ops://open?path=/operatorx",
        "vantiro-ops://open?path=//evil.example/operator",
        "vantiro-ops://open?path=/operator%5Cx",
        "vantiro-ops://open?path=/en",
        "vantiro-ops://open?path=/de/operator",
        "vantiro-ops://OPEN?path=/operator/x",
        "vantiro-ops://other?path=/operator/x",
        f"vantiro-ops://auth?link={TOKEN[:15]}",
        f"vantiro-ops://auth?link={TOKEN[:15]}.",
        f"vantiro-ops://auth?link={TOKEN[:15]}ä",
        "vantiro-ops:open?path=/operator/x",
        f"{ORIGIN}/operator/x",
    ]

    def second_launch(self, args):
        launch = self.launch(*args)
        self.assertEqual(launch.wait_exit(15), 0, f"the second launch {args} ended with an error")

    def gio_open(self, link):
        r = subprocess.run(["gio", "open", link], env=self.session.env(), capture_output=True, text=True, timeout=30)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_links_while_running(self):
        client, win, _ = self.start_client()
        screen = self.session.screen
        handler = self.session.default_handler("x-scheme-handler/vantiro-ops")
        self.assertIn("vantiro-ops.desktop", handler.split("\n")[0], "the scheme handler is not registered")

        for how, args, href in self.ACCEPTED:
            with self.subTest(args=args):
                screen.request_close(win)  # hidden in the tray: the link brings the window back
                client.wait_unmapped()
                mark = self.service.mark()
                if how == "gio":
                    self.gio_open(args[0])
                else:
                    self.second_launch(args)
                self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") and r["href"] == href,
                                         since=mark, what=f"{href} to load in the window")
                client.wait_mapped()

        mark = self.service.mark()
        for link in self.REFUSED:
            self.second_launch([link])

        def stayed():
            loads = [r["href"] for r in self.service.reports(mark) if r.get("kind") == "load" and r.get("top")]
            if loads:
                raise AssertionError(f"a refused link navigated the window: {loads}")
            return True
        hold(stayed, QUIET, "the window kept its page")
        self.assertTrue(client.alive())


class FirstLaunch(ClientCase):

    ROWS = [
        # arguments of the first launch, the first page the window loads
        (["vantiro-ops://open?path=/en/operator/first%3Fx%3D1"], f"{ORIGIN}/en/operator/first?x=1"),
        ([f"vantiro-ops://auth?link={TOKEN}"], f"{ORIGIN}/auth/link/{TOKEN}?next=%2Foperator"),
        (["vantiro-ops://open?path=/operatorx"], f"{ORIGIN}/operator"),  # refused: the start page
        (["--hidden", "vantiro-ops://open?path=/operator/t/x"], f"{ORIGIN}/operator"),  # only a lone link counts
    ]

    def test_starts_on_the_link_target(self):
        for args, first in self.ROWS:
            with self.subTest(args=args):
                mark = self.service.mark()
                client = self.launch(*args)
                try:
                    report = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"),
                                                      since=mark, what="the first page in the window")
                    self.assertEqual(report["href"], first)
                    if "--hidden" not in args:
                        client.wait_mapped()
                finally:
                    client.proc.stop()
