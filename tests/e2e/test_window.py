"""The main window's life: close requests, --hidden, saved size, position,
maximised and fullscreen state, and a second launch. Observed on the X server under a window manager."""

import functools
import json
import struct
import subprocess

from case import ClientCase
from harness import TITLE, hold, wait_until
from test_sandbox import maps_of, web_process_with_extension

STILL_RUNNING = 3.0  # how long a hidden client must stay alive to count as "kept running"
ENGINE = "libjavascriptcoregtk-4.1.so"
PERIOD = "pas_scavenger_period_in_milliseconds"  # WebKit's allocator's scavenger period
RELAXED = 3000.0  # shell/linux/allocator_pace.hpp


@functools.cache
def symbol_offset(library: str, symbol: str) -> int:
    listing = subprocess.run(["nm", "-D", "--defined-only", library], capture_output=True, text=True,
                             check=True).stdout
    return next(int(line.split()[0], 16) for line in listing.splitlines() if line.endswith(" " + symbol))


def allocator_period(pid: int) -> float:
    """The scavenger period (ms) as it stands in process pid's memory."""
    # The library's first mapping (file offset 0) is where it was loaded.
    first = next(line.split() for line in maps_of(pid).splitlines()
                 if ENGINE in line and line.split()[2] == "00000000")
    base, library = int(first[0].split("-")[0], 16), first[-1]
    with open(f"/proc/{pid}/mem", "rb") as memory:
        memory.seek(base + symbol_offset(library, PERIOD))
        return struct.unpack("<d", memory.read(8))[0]


class CloseRequest(ClientCase):

    def test_close_action(self):
        rows = [
            ({"closeAction": "tray"}, "hide"),
            (None, "hide"),  # no settings file: the default is the tray
            ({"closeAction": "quit"}, "quit"),
        ]
        for settings, expect in rows:
            with self.subTest(settings=settings):
                self.session.write_settings(settings)
                client, win, _ = self.start_client(since=self.service.mark())
                try:
                    self.session.screen.request_close(win)
                    if expect == "hide":
                        client.wait_unmapped()
                        hold(client.alive, STILL_RUNNING, "the client kept running after its window was hidden")
                        self.assertEqual(client.mapped_windows(), [])
                    else:
                        self.assertEqual(client.wait_exit(15), 0, "closing with closeAction=quit")
                finally:
                    client.proc.stop()


class HiddenStart(ClientCase):

    def run_and_exit(self, hide_before_exit: bool):
        """One run that ends by SIGTERM, with the window shown or hidden at that moment."""
        client, win, _ = self.start_client(since=self.service.mark())
        if hide_before_exit:
            self.session.screen.request_close(win)  # no settings: closing hides
            client.wait_unmapped()
        self.assertEqual(client.terminate(), 0, "SIGTERM must end the client with code 0")

    def test_hidden_follows_saved_state(self):
        # (window hidden when the last run ended, arguments of the next start, window shown?)
        rows = [
            (None, ["--hidden"], True),  # no saved state yet
            (False, ["--hidden"], True),
            (True, ["--hidden"], False),
            (True, [], True),
        ]
        for hidden_at_exit, args, shown in rows:
            with self.subTest(hidden_at_exit=hidden_at_exit, args=args):
                if hidden_at_exit is not None:
                    self.run_and_exit(hidden_at_exit)
                mark = self.service.mark()
                client = self.launch(*args)
                try:
                    # The page loads either way; hidden only means no window on screen.
                    self.service.wait_load("/operator", since=mark)
                    if shown:
                        client.wait_mapped()
                    else:
                        hold(lambda: client.alive() and not client.mapped_windows(), STILL_RUNNING,
                             "the client stayed running with no window shown")
                finally:
                    client.proc.stop()
                # The next row starts without saved state, except what its own first run saves.
                (self.session.app_config / ".window-state.json").unlink(missing_ok=True)


class HiddenPace(ClientCase):
    """While no window is shown, WebKit's allocator in the UI and in the web process hands
    freed memory back every few seconds, not ten times a second; shown again, at its own pace."""

    def test_hidden_or_minimised_window_relaxes_both_processes(self):
        client, win, _ = self.start_client()
        web, _ = web_process_with_extension(client)
        engine = allocator_period(client.pid)
        self.assertNotEqual(engine, RELAXED)
        self.assertEqual(allocator_period(web), engine)

        def both(period: float, what: str):
            wait_until(lambda: (allocator_period(client.pid), allocator_period(web)) == (period, period), 10,
                       f"both processes {what}")

        screen = self.session.screen
        screen.request_close(win)  # to the tray
        client.wait_unmapped()
        both(RELAXED, "relaxed while hidden in the tray")
        self.launch()  # a second start brings the window back
        client.wait_mapped()
        both(engine, "at the engine's pace again")
        screen.iconify(win)
        both(RELAXED, "relaxed while minimised")
        screen.activate(win)
        both(engine, "at the engine's pace once restored")


class SavedGeometry(ClientCase):

    TARGET = (137, 91, 1000, 640)  # frame position, client size: unlike any default placement
    TOLERANCE = 2                  # pixels; a decoration-sized drift (title bar) is a fault

    def test_size_and_position_survive_restart(self):
        screen = self.session.screen
        client, win, _ = self.start_client()
        before = client.wait_geometry_settled(win)
        screen.move_resize(win, *self.TARGET)
        wait_until(lambda: screen.geometry(win) != before, 10, "the window manager to move the window")
        moved = client.wait_geometry_settled(win)
        self.assertEqual(moved[2:], self.TARGET[2:], "the window did not take the requested size")
        self.assertEqual(client.terminate(), 0)

        client, win, _ = self.start_client(since=self.service.mark())
        restored = client.wait_geometry_settled(win)
        for got, want, what in zip(restored, moved, ("x", "y", "width", "height")):
            self.assertLessEqual(abs(got - want), self.TOLERANCE,
                                 f"{what} after restart is {got}, was {want} (whole: {restored} vs {moved})")


    MAXIMISED = ("_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ")
    STATES = [
        # the state the window is in when the client ends, its _NET_WM_STATE atoms, its key in the state file
        ("maximised", MAXIMISED, "maximized"),
        ("fullscreen", ("_NET_WM_STATE_FULLSCREEN",), "fullscreen"),
    ]

    def saved(self) -> dict | None:
        try:
            return json.loads((self.session.app_config / ".window-state.json").read_text()).get("main")
        except (OSError, ValueError):
            return None  # not written yet, or caught mid-write

    def test_maximised_and_fullscreen_survive_restart(self):
        screen = self.session.screen
        width = self.session.size[0]
        for name, atoms, key in self.STATES:
            with self.subTest(name):
                (self.session.app_config / ".window-state.json").unlink(missing_ok=True)
                client, win, _ = self.start_client(since=self.service.mark())
                try:
                    screen.move_resize(win, *self.TARGET)
                    wait_until(lambda: screen.geometry(win)[2:] == self.TARGET[2:], 10, "the window to take its size")
                    placed = client.wait_geometry_settled(win)
                    # Settled for longer than the client waits before it writes: the file is current.
                    normal = self.saved()
                    self.assertEqual((normal["width"], normal["height"]), self.TARGET[2:], normal)
                    screen.set_net_wm_state(win, True, *atoms)
                    wait_until(lambda: set(atoms) <= screen.net_wm_state(win), 10, f"the window to be {name}")
                    self.assertEqual(client.wait_geometry_settled(win)[2], width, f"{name}, yet not screen-wide")
                    self.assertEqual(client.terminate(), 0)
                    state = self.saved()
                    self.assertTrue(state[key], f"not saved as {name}: {state}")
                    # The size and place to return to, not the screen the state covers.
                    self.assertEqual({k: state.get(k) for k in ("x", "y", "width", "height")},
                                     {k: normal.get(k) for k in ("x", "y", "width", "height")})

                    client, win, _ = self.start_client(since=self.service.mark())
                    wait_until(lambda: set(atoms) <= screen.net_wm_state(win), 15, f"the window {name} again")
                    self.assertEqual(client.wait_geometry_settled(win)[2], width, f"restored {name}, not screen-wide")
                    screen.set_net_wm_state(win, False, *atoms)
                    wait_until(lambda: not set(atoms) & screen.net_wm_state(win), 10, f"the window no longer {name}")
                    back = client.wait_geometry_settled(win)
                    for got, want, what in zip(back, placed, ("x", "y", "width", "height")):
                        self.assertLessEqual(abs(got - want), self.TOLERANCE,
                                             f"{what} after leaving {name} is {got}, was {want} ({back} vs {placed})")
                finally:
                    client.proc.stop()


class SecondLaunch(ClientCase):

    def check_second_launch(self, client, win):
        screen = self.session.screen
        second = self.launch()
        own = set()  # windows the second process showed or titled as the main window while it ran

        def ended():
            own.update(w.id for w in screen.find_windows(pid=second.pid, title=None)
                       if screen.viewable(w) or screen.title(w) == TITLE)
            return second.proc.p.poll() is not None
        wait_until(ended, 15, "the second launch to end", interval=0.05)
        self.assertEqual(second.proc.p.returncode, 0, "the second launch must end with code 0")
        self.assertEqual(own, set(), "the second launch made a window of its own")
        wait_until(lambda: screen.viewable(win), 10, "the first window to be shown")
        wait_until(lambda: screen.focused(win), 10, "the first window to get the focus")
        self.assertEqual(len(screen.find_windows(title=TITLE)), 1, "more than one main window")
        self.assertTrue(client.alive())

    def test_brings_hidden_window_back(self):
        client, win, _ = self.start_client()
        self.session.screen.request_close(win)  # no settings: closing hides
        client.wait_unmapped()
        self.check_second_launch(client, win)

    def test_raises_window_behind_another_program(self):
        client, win, _ = self.start_client()
        other = self.session.screen.other_window()
        wait_until(lambda: self.session.screen.active_window() == other.id, 10, "the other program to get focus")
        self.check_second_launch(client, win)
