"""The demo dashboard as a person sees it: a screenshot kept as an artifact."""

from case import ClientCase


class DemoScreenshot(ClientCase):

    def test_dashboard_screenshot(self):
        _, win, report = self.start_client()
        self.assertIn("Desktop-App 0.1.0 (linux)", report["text"], "the dashboard did not pick up the page global")
        img = self.session.settled_screenshot("demo")
        rect = self.session.screen.geometry(win)
        # A blank or single-colour window means nothing was drawn.
        self.assertGreater(img.distinct_colours(rect), 8, "the window looks empty")
