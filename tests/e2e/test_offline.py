"""The offline page while the service is down, and the way back once it is up."""

from urllib.parse import quote

import page_driver
from case import ClientCase
from harness import HTTP_PORT, ORIGIN, hold, wait_until
from sessionbus import Bus

PAPER = (0xFA, 0xFA, 0xF8)  # the offline page's background in the light scheme
MOSTLY = 0.6
BACK_ONLINE = 45  # the page probes every 15 s; two misses plus slack
# Not the start page, which is also where the offline page goes when it has no return address.
FAILED = f"{ORIGIN}/operator/t/back?q=1"
LINK = "vantiro-ops://open?path=/operator/t/back%3Fq%3D1"


class OfflineCase(ClientCase):
    service_at_start = False

    def launch_offline(self, link: str):
        """Starts the client on link while the service is down; returns it once its window
        shows the offline page."""
        client = self.launch(link, extra_env=page_driver.client_env())
        win = client.wait_mapped()
        screen = self.session.screen

        def offline_page_shown():
            img = screen.screenshot()
            return img if img.fraction(screen.geometry(win), PAPER) >= MOSTLY else None
        try:
            img = wait_until(offline_page_shown, 30, "the offline page's background over most of the window",
                             interval=1)
        except AssertionError as e:
            raise AssertionError(f"{e}; the window shows {self.shown_page()}") from None
        img.save_png(self.session.artifacts / "offline.png")
        return client

    def shown_page(self) -> str:
        """What the page in the window says it is, for a failure's message."""
        bus = Bus(self.session)
        try:
            return page_driver.run(bus, "return `${location.href} (${document.readyState}): "
                                        "${document.body ? document.body.innerText.slice(0, 200) : ''}`;")
        except Exception as e:  # a page that does not answer says something too
            return f"a page that does not answer ({e})"
        finally:
            bus.close()


class Offline(OfflineCase):

    def test_offline_page_then_back_to_the_failed_page(self):
        client = self.launch_offline(LINK)  # a lone link: the first load is its target

        mark = self.service.start().mark()
        back = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                        timeout=BACK_ONLINE, what="the first page once the service is up")
        self.assertEqual(back["href"], FAILED, "the offline page did not return to the page that failed")
        self.assertTrue(client.alive())


class OfflineHandOut(OfflineCase):
    """A return address that the window does not keep (here one that redirects out) goes to
    the system browser once: the offline page then stops probing instead of opening the same
    page every 15 s."""

    OUTSIDE = f"http://127.0.0.1:{HTTP_PORT}/outside/back"
    FAILED = f"/operator/t/out/__redirect?to={quote(OUTSIDE, safe='')}"
    PROBE_PERIOD = 15

    def test_hands_out_once_then_stops_probing(self):
        link = "vantiro-ops://open?path=" + quote(self.FAILED, safe="")
        # The link's load fails while the service is down: the offline page waits for it.
        client = self.launch_offline(link)
        self.service.start()
        calls = wait_until(lambda: self.session.opener_calls(), BACK_ONLINE, "the return address at the opener")
        self.assertEqual(calls[0]["args"], [self.OUTSIDE])
        # Two more probe periods: a page still probing would have handed it out again.
        hold(lambda: len(self.session.opener_calls()) == 1, 2 * self.PROBE_PERIOD + 2,
             "the address went to the opener once")
        self.assertTrue(client.alive())
