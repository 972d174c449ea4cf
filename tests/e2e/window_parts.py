"""The runner's side of window_keys_driver.cpp and print_driver.cpp (parts of the driver module
page_driver.py loads): the client's find bar, page zoom and print dialog, which no page sees."""

import json

from gi.repository import GLib

from harness import APP_ID

KEYS_PATH = "/org/vtops/e2e/WindowKeys"
KEYS_INTERFACE = "org.vtops.e2e.WindowKeys"
PRINT_PATH = "/org/vtops/e2e/Print"
PRINT_INTERFACE = "org.vtops.e2e.Print"


def find_bar(bus) -> dict | None:
    """{"shown", "text", "label", "focus": GType name of the widget with the keyboard, "view":
    the web view's [x, y, width, height] in the window}; None without a find bar."""
    (text,) = bus.call(APP_ID, KEYS_PATH, KEYS_INTERFACE, "FindBar", None, "(s)")
    return json.loads(text)


def zoom(bus) -> float:
    """The web view's zoom level."""
    (level,) = bus.call(APP_ID, KEYS_PATH, KEYS_INTERFACE, "Zoom", None, "(d)")
    return level


def reachable(bus) -> bool:
    """Whether the client is on the bus with the driver loaded."""
    try:
        return zoom(bus) > 0
    except GLib.Error:
        return False


def print_dialog(bus) -> dict:
    """{"open", "modal", "parent": title of the window the dialog belongs to, or None,
    "printer": the selected printer's name or None, "output": its output URI}."""
    (text,) = bus.call(APP_ID, PRINT_PATH, PRINT_INTERFACE, "Dialog", None, "(s)")
    return json.loads(text)


def print_to_file(bus, path):
    """In the open print dialog: GTK's "Print to File", PDF into path, then Print."""
    (error,) = bus.call(APP_ID, PRINT_PATH, PRINT_INTERFACE, "PrintToFile", GLib.Variant("(s)", (str(path),)),
                        "(s)")
    if error:
        raise AssertionError(f"print dialog: {error}")
