"""A throwaway GNOME session: the real GNOME Shell, headless, on Wayland, in a private D-Bus
session, with the test-only shell extension of gnome-extension/ that reports what the user
would see (focus, window states, notifications, the top bar's tray menus) and acts as the user
would.

The shell runs as LINUX-NOTES describes: in a private mount namespace whose /run/systemd is
empty (no logind: the shell takes its seat-less path) and whose /run/dbus holds a system bus
of its own (the shell looks up UPower there). Needs root for that namespace."""

import json
import os
import shutil
from pathlib import Path

from harness import TITLE, Client, Session, wait_until
from sessionbus import Bus

HERE = Path(__file__).resolve().parent
PROBE_UUID = "vtops-e2e@vantiro.example"
APPINDICATOR_UUID = "ubuntu-appindicators@ubuntu.com"
APPINDICATOR_DIR = Path("/usr/share/gnome-shell/extensions") / APPINDICATOR_UUID
PROBE_NAME = "org.vtops.e2e.Shell"
PROBE_PATH = "/org/vtops/e2e/Shell"
# GNOME Shell's own notification daemon is a D-Bus service of its own, which the shell has the
# bus start; the session bus starts nothing else.
SHELL_SERVICES = ("org.gnome.Shell.Notifications",)
DBUS_SERVICES = Path("/usr/share/dbus-1/services")
SCREEN = (1920, 1200)  # a common desktop: the window's default size fits

# Inside the namespace: no logind, a system bus of the session's own, then the shell.
SHELL_SCRIPT = """set -e
if [ -d /run/systemd ]; then mount -t tmpfs none /run/systemd; fi
mkdir -p /run/dbus && mount -t tmpfs none /run/dbus
dbus-daemon --system --fork
exec gnome-shell --headless --wayland --no-x11 --virtual-monitor "$0"
"""


def missing() -> str | None:
    """Why a GNOME session cannot run here, or None."""
    for program in ("gnome-shell", "gjs", "unshare", "dbus-daemon"):
        if not shutil.which(program):
            return f"{program} is not installed (tools/install-deps installs it)"
    if os.geteuid() != 0:
        return "the GNOME session's private mount namespace needs root"
    return None


def appindicator_missing() -> str | None:
    if not (APPINDICATOR_DIR / "metadata.json").is_file():
        return f"the AppIndicator extension is not installed ({APPINDICATOR_DIR})"
    return None


class GnomeSession(Session):
    """Session with GNOME Shell instead of Xvfb and openbox. `appindicator`: the AppIndicator
    extension is on (the StatusNotifierItem host most GNOME users add); off is stock GNOME."""

    def __init__(self, name: str, appindicator: bool = True, shell_notifications: bool = True):
        """shell_notifications off: the shell's notification daemon cannot start, and a case
        may put a server of its own on the bus."""
        super().__init__(name, wm=False, size=SCREEN)
        self.appindicator = appindicator
        self.shell_notifications = shell_notifications
        self.shell = None
        self.probe = None

    def env(self) -> dict:
        env = super().env()
        env.pop("DISPLAY", None)
        env.update({
            "GDK_BACKEND": "wayland",
            "WAYLAND_DISPLAY": "wayland-0",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_CURRENT_DESKTOP": "GNOME",
            # Settings in a file of the session's own: no dconf service needs starting, and
            # the shell reads the extensions to enable from it at start.
            "GSETTINGS_BACKEND": "keyfile",
        })
        return env

    def start(self):
        try:
            self._make_dirs()
            self._write_shell_settings()
            for service in SHELL_SERVICES if self.shell_notifications else ():
                shutil.copy(DBUS_SERVICES / f"{service}.service", self.root / "dbus-services")
            self._start_bus()
            self._start_shell()
            self._install_opener()
        except BaseException:
            self.close()
            raise
        return self

    def _write_shell_settings(self):
        extensions = self.data_home / "gnome-shell" / "extensions"
        extensions.mkdir(parents=True)
        shutil.copytree(HERE / "gnome-extension" / PROBE_UUID, extensions / PROBE_UUID)
        enabled = [PROBE_UUID] + ([APPINDICATOR_UUID] if self.appindicator else [])
        keyfile = self.config_home / "glib-2.0" / "settings" / "keyfile"
        keyfile.parent.mkdir(parents=True)
        keyfile.write_text(
            "[org/gnome/shell]\n"
            f"enabled-extensions={enabled!r}\n"
            "welcome-dialog-last-shown-version='999'\n"
            "[org/gnome/desktop/interface]\n"
            "enable-animations=false\n")

    def _start_shell(self):
        self.shell = self.spawn("gnome-shell", ["unshare", "--mount", "--propagation", "private",
                                                "sh", "-c", SHELL_SCRIPT, f"{self.size[0]}x{self.size[1]}"])
        bus = Bus(self)
        try:
            bus.wait_owner(PROBE_NAME, timeout=90, proc=self.shell)
        except BaseException:
            bus.close()
            raise
        self.probe = ShellProbe(bus)

    def close(self):
        if self.probe:
            try:
                self.probe.bus.close()
            except Exception:
                pass
            self.probe = None
        super().close()

    def launch(self, binary: Path, args=(), name: str = "client", extra_env: dict | None = None) -> "GnomeClient":
        client = super().launch(binary, args, name, extra_env)
        return GnomeClient(self, client.proc)

    def screenshot(self, name: str):
        return None  # the shell refuses its screenshot call to other programs

    def spawn_other_window(self, title: str = "Another program"):
        """Another program's window on the same desktop (GTK on Wayland), which takes the focus."""
        script = ("import gi, sys\ngi.require_version('Gtk', '3.0')\nfrom gi.repository import Gtk\n"
                  "w = Gtk.Window(title=sys.argv[1])\nw.set_default_size(500, 300)\n"
                  "w.connect('destroy', Gtk.main_quit)\nw.show_all()\nGtk.main()\n")
        proc = self.spawn("other-window", ["/usr/bin/python3", "-c", script, title])
        return wait_until(lambda: self.probe.window(pid=proc.pid, title=title), 20, "the other program's window")


class ShellProbe:
    """What the test extension reports and does, over the runner's bus connection."""

    def __init__(self, bus: Bus):
        self.bus = bus

    def _call(self, method: str, signature: str | None = None, *args, reply: str = "(b)"):
        from gi.repository import GLib
        params = GLib.Variant(signature, args) if signature else None
        return self.bus.call(PROBE_NAME, PROBE_PATH, PROBE_NAME, method, params, reply)[0]

    def state(self) -> dict:
        return json.loads(self._call("State", reply="(s)"))

    def windows(self) -> list:
        return self.state()["windows"]

    def window(self, pid: int | None = None, title: str | None = TITLE) -> dict | None:
        """The one normal window of this process and title (None: any), or None."""
        found = [w for w in self.windows()
                 if (pid is None or w["pid"] == pid) and (title is None or w["title"] == title)]
        if len(found) > 1:
            raise AssertionError(f"{len(found)} windows match pid {pid}, title {title!r}: {found}")
        return found[0] if found else None

    def focused(self) -> dict | None:
        state = self.state()
        return next((w for w in state["windows"] if w["id"] == state["focus"]), None)

    def activate(self, window: dict):
        assert self._call("Activate", "(t)", int(window["id"])), f"no window {window['id']}"

    def close(self, window: dict):
        assert self._call("Close", "(t)", int(window["id"])), f"no window {window['id']}"

    def set_state(self, window: dict, what: str, on: bool):
        assert self._call("SetState", "(tsb)", int(window["id"]), what, on), f"cannot set {what} on {window}"

    def resize(self, window: dict, width: int, height: int):
        assert self._call("Resize", "(tii)", int(window["id"]), width, height), f"no window {window['id']}"

    def launch_token(self, name: str = "vantiro-ops") -> str:
        token = self._call("LaunchToken", "(s)", name, reply="(s)")
        assert token, "the shell's launch context gave no token"
        return token

    def notifications(self) -> list:
        return self.state()["notifications"]

    def click_notification(self, title: str):
        assert self._call("ClickNotification", "(s)", title), f"no notification titled {title!r} on screen"

    def tray_menus(self) -> list:
        return self.state()["tray"]

    def click_tray_entry(self, label: str):
        assert self._call("ClickTrayEntry", "(s)", label), f"no tray menu entry {label!r} in the top bar"


class GnomeClient(Client):
    """The client as GNOME Shell sees it: its windows come from the shell, not from X."""

    def window(self) -> dict | None:
        return self.s.probe.window(pid=self.pid)

    def mapped_windows(self) -> list:
        w = self.window()
        return [w] if w and w["shown"] else []

    def wait_mapped(self, timeout: float = 30) -> dict:
        def check():
            self._check_alive()
            w = self.window()
            return w if w and w["shown"] else None
        return wait_until(check, timeout, "the client's window to be shown")

    def wait_unmapped(self, timeout: float = 15):
        wait_until(lambda: not self.mapped_windows(), timeout, "the client's window to be hidden")
