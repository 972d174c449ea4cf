"""The runner's side of menu_driver.cpp and chooser_driver.cpp (parts of the driver module
that page_driver.client_env() loads): the client's shown popup menu, its clipboard, and what
its open file chooser asks for."""

import json

from gi.repository import GLib

from harness import APP_ID, wait_until

MENU_PATH = "/org/vtops/e2e/Menu"
MENU_INTERFACE = "org.vtops.e2e.Menu"
CHOOSER_PATH = "/org/vtops/e2e/Chooser"
CHOOSER_INTERFACE = "org.vtops.e2e.Chooser"


def entries(bus) -> list:
    """The shown popup menu's entries, top to bottom: {"label", "separator", "sensitive", "x",
    "y", "width", "height"} (root coordinates); [] when no menu is shown."""
    (text,) = bus.call(APP_ID, MENU_PATH, MENU_INTERFACE, "List", None, "(s)")
    return json.loads(text)


def wait_menu(bus, timeout: float = 10) -> list:
    return wait_until(lambda: entries(bus), timeout, "a context menu on the screen")


def labels(menu: list) -> list:
    """The menu as a user reads it: labels, "-" for a separator, "(label)" for a greyed-out entry."""
    return ["-" if e["separator"] else e["label"] if e["sensitive"] else f"({e['label']})" for e in menu]


def activate(bus, label: str) -> bool:
    (found,) = bus.call(APP_ID, MENU_PATH, MENU_INTERFACE, "Activate", GLib.Variant("(s)", (label,)), "(b)")
    return found


def clipboard(bus) -> tuple:
    """(text, holds an image) of the client's clipboard."""
    return tuple(bus.call(APP_ID, MENU_PATH, MENU_INTERFACE, "Clipboard", None, "(sb)"))


def chooser(bus, names=()) -> dict | None:
    """The open file chooser: {"action", "multiple", "filters", "filter", "shows"}, where shows
    says for each of names whether the chosen filter lets such a file be picked; None when no
    chooser is shown."""
    (text,) = bus.call(APP_ID, CHOOSER_PATH, CHOOSER_INTERFACE, "Describe",
                       GLib.Variant("(as)", (list(names),)), "(s)")
    return json.loads(text)
