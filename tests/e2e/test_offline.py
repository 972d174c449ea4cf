"""The offline page while the service is down, and the way back once it is up."""

from case import ClientCase
from harness import ORIGIN, wait_until

PAPER = (0xFA, 0xFA, 0xF8)  # the offline page's background in the light scheme
MOSTLY = 0.6
BACK_ONLINE = 45  # the page probes every 15 s; two misses plus slack
# Not the start page, which is also where the offline page goes when it has no return address.
FAILED = f"{ORIGIN}/operator/t/back?q=1"
LINK = "vantiro-ops://open?path=/operator/t/back%3Fq%3D1"


class Offline(ClientCase):
    service_at_start = False

    def test_offline_page_then_back_to_the_failed_page(self):
        client = self.launch(LINK)  # a lone link: the first load is its target
        win = client.wait_mapped()
        screen = self.session.screen

        def offline_page_shown():
            img = screen.screenshot()
            return img if img.fraction(screen.geometry(win), PAPER) >= MOSTLY else None
        img = wait_until(offline_page_shown, 30, "the offline page's background over most of the window", interval=1)
        img.save_png(self.session.artifacts / "offline.png")

        mark = self.service.start().mark()
        back = self.service.wait_report(lambda r: r.get("kind") == "load" and r.get("top"), since=mark,
                                        timeout=BACK_ONLINE, what="the first page once the service is up")
        self.assertEqual(back["href"], FAILED, "the offline page did not return to the page that failed")
        self.assertTrue(client.alive())
