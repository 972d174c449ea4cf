"""The runner's side of page_driver.cpp: a GTK module loaded into the client only
for the cases that ask for it, to run scripts in pages the test service does
not serve (the client's local offline page)."""

import json
import os
from pathlib import Path

from gi.repository import GLib

from harness import APP_ID, build_dir

PATH = "/org/vtops/e2e/PageDriver"
INTERFACE = "org.vtops.e2e.PageDriver"


def library() -> Path:
    return Path(os.environ.get("VTOPS_E2E_DRIVER", build_dir() / "tests" / "e2e" / "libvtops_page_driver.so"))


def client_env() -> dict:
    """What the client's environment needs for the driver to load (GTK takes an absolute path)."""
    return {"GTK_MODULES": str(library().resolve())}


def run(bus, body: str):
    """Runs body as an async function in the page the client shows; returns its result."""
    (text,) = bus.call(APP_ID, PATH, INTERFACE, "Run", GLib.Variant("(s)", (body,)), "(s)")
    return json.loads(text)


DIALOGS_PATH = "/org/vtops/e2e/Dialogs"
DIALOGS_INTERFACE = "org.vtops.e2e.Dialogs"
GTK_RESPONSE_CANCEL = -6
GTK_RESPONSE_ACCEPT = -3


def dialogs(bus) -> list:
    """The client's visible toplevel windows: {"type": GType name, "title", "modal"}; a file
    chooser also with "name" (bytes, as it shows its file name) and "folder" (bytes)."""
    (text,) = bus.call(APP_ID, DIALOGS_PATH, DIALOGS_INTERFACE, "List", None, "(s)")
    found = json.loads(text)
    for d in found:
        for key in ("name", "folder"):
            if f"{key}_hex" in d:
                d[key] = bytes.fromhex(d.pop(f"{key}_hex"))
    return found


def open_dialogs(bus, type_name: str) -> list:
    return [d for d in dialogs(bus) if d["type"] == type_name]


def choose_files(bus, paths: list):
    """Fills the open file chooser with paths (a save dialog: the first one) and accepts it."""
    (error,) = bus.call(APP_ID, DIALOGS_PATH, DIALOGS_INTERFACE, "ChooseFiles",
                        GLib.Variant("(as)", ([str(p) for p in paths],)), "(s)")
    if error:
        raise AssertionError(f"file chooser: {error}")


def respond(bus, type_name: str, response: int) -> bool:
    """Answers the first visible dialog of that GType name; False when there is none."""
    (found,) = bus.call(APP_ID, DIALOGS_PATH, DIALOGS_INTERFACE, "Respond",
                        GLib.Variant("(si)", (type_name, response)), "(b)")
    return found
