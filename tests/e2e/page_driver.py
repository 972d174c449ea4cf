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
