"""The page global window.__VT_OPS_DESKTOP__ as pages of the service see it."""

from urllib.parse import quote

from case import ClientCase
from harness import ALT_PORT, ORIGIN

EXPECTED = {"version": "0.1.0", "platform": "linux", "channel": "download"}


class PageGlobal(ClientCase):

    def assert_desktop_global(self, report):
        g = report["global"]
        self.assertEqual(g["type"], "object", f"{report['href']}: the page global is missing")
        self.assertEqual(g["value"], EXPECTED)
        self.assertEqual(sorted(g["keys"]), sorted(EXPECTED), "the page global has hidden extra properties")
        self.assertTrue(g["frozen"], "the page global is not frozen")
        self.assertFalse(g["versionChanged"], "a page could change the page global's version")
        self.assertEqual(report["globalAtStart"], "object", "the page global arrives after the page's scripts")

    def test_start_page_sees_frozen_global(self):
        _, _, report = self.start_client()
        self.assert_desktop_global(report)

    def test_every_in_app_page_sees_it(self):
        _, _, start = self.start_client()
        mark = self.service.mark()
        self.service.command(start["page"], go=f"{ORIGIN}/en/operator/x")
        self.assert_desktop_global(self.service.wait_load("/en/operator/x", since=mark))

    def test_subframes_do_not_see_it(self):
        # The global is defined for the top frame only; a frame of another origin gets nothing.
        _, _, start = self.start_client()
        mark = self.service.mark()
        inner = f"https://localhost:{ALT_PORT}/en/operator/inner"
        self.service.command(start["page"], go=f"{ORIGIN}/operator/t/frame?src={quote(inner, safe='')}")
        self.assert_desktop_global(self.service.wait_load("/operator/t/frame", since=mark))
        inner = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top") is False,
                                         since=mark, what="the iframe's report")
        self.assertEqual(inner["global"]["type"], "undefined")
