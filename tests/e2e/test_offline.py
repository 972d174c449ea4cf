"""The offline page while the service is down, and the way back once it is up."""

from case import ClientCase
from harness import wait_until

PAPER = (0xFA, 0xFA, 0xF8)  # the offline page's background in the light scheme
MOSTLY = 0.6
BACK_ONLINE = 45  # the page probes every 15 s; two misses plus slack


class Offline(ClientCase):
    service_at_start = False

    def test_offline_page_then_back(self):
        client = self.launch()
        win = client.wait_mapped()
        screen = self.session.screen

        def offline_page_shown():
            img = screen.screenshot()
            return img if img.fraction(screen.geometry(win), PAPER) >= MOSTLY else None
        img = wait_until(offline_page_shown, 30, "the offline page's background over most of the window", interval=1)
        img.save_png(self.session.artifacts / "offline.png")

        mark = self.service.start().mark()
        self.service.wait_load("/operator", since=mark, timeout=BACK_ONLINE)
        self.assertTrue(client.alive())
