"""The update host below /vantiro/desktop/: latest.json (the manifest) and
packages/<name>, and the demo's own signed release."""

import base64
import json
import platform
import subprocess
import sys
import tempfile
import threading
import time
from datetime import datetime, timezone
from pathlib import Path

from .packages import make_deb
from .signing import sign_file

UPDATE_ROOT = "/vantiro/desktop/"
MANIFEST_PATH = UPDATE_ROOT + "latest.json"
PACKAGES_PATH = UPDATE_ROOT + "packages/"
DEMO_UPDATE_PACKAGE = "vantiro-ops-demo-update"
DEMO_UPDATE_VERSION = "0.2.0"


def rfc3339_now() -> str:
    return datetime.now(timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def demo_release(keys: Path, origin: str):
    """The demo's update: (manifest, {package name: bytes}), or None without a key."""
    secret = keys / "main.key"
    if not secret.is_file():
        sys.stderr.write(f"update host: no key {secret}, answering 204 (no update)\n")
        return None
    try:
        with tempfile.TemporaryDirectory(prefix="vtops-demo-update-") as tmp:
            deb = make_deb(DEMO_UPDATE_PACKAGE, DEMO_UPDATE_VERSION, Path(tmp),
                           "Vantiro Ops – Demo-Aktualisierung\n\n"
                           "Dieses Paket stammt aus der Demo und legt nur diese Datei ab.\n"
                           f"Entfernen: sudo apt remove {DEMO_UPDATE_PACKAGE}\n")
            comment = f"timestamp:{int(time.time())}\tfile:{deb.name}\tversion:{DEMO_UPDATE_VERSION}"
            signature = base64.b64encode(sign_file(secret, deb, comment).encode()).decode()
            data = deb.read_bytes()
    except (OSError, subprocess.CalledProcessError) as e:
        detail = getattr(e, "stderr", b"") or b""
        sys.stderr.write(f"update host: no update to offer, answering 204: {e} {detail.decode(errors='replace')}\n")
        return None
    entry = {"url": f"{origin}{PACKAGES_PATH}{deb.name}", "signature": signature}
    arch = platform.machine()
    manifest = {
        "version": DEMO_UPDATE_VERSION,
        "notes": "Demo-Aktualisierung: installiert nur eine Textdatei.",
        "pub_date": rfc3339_now(),
        "platforms": {f"linux-{arch}-deb": entry, f"linux-{arch}": entry},
    }
    return manifest, {deb.name: data}


class UpdateHost:
    """What the update paths answer, and what was asked of them per path."""

    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self) -> None:
        with self.lock:
            self.manifest = (204, b"", "application/json")
            self.packages = {}  # name -> (status, bytes)
            self.seen = {}      # path -> {"count", "method", "headers"} (header names in lower case)

    def set_manifest(self, status: int, body: bytes, ctype: str = "application/json") -> None:
        with self.lock:
            self.manifest = (status, body, ctype)

    def put_package(self, name: str, data: bytes, status: int = 200) -> None:
        with self.lock:
            self.packages[name] = (status, data)

    def requests(self) -> dict:
        with self.lock:
            return json.loads(json.dumps(self.seen))

    def answer(self, path: str, method: str, headers) -> tuple:
        """(status, body, content type) for a request below UPDATE_ROOT."""
        with self.lock:
            seen = self.seen.setdefault(path, {"count": 0})
            seen.update(count=seen["count"] + 1, method=method,
                        headers={k.lower(): v for k, v in headers.items()})
            if path == MANIFEST_PATH:
                return self.manifest
            name = path[len(PACKAGES_PATH):] if path.startswith(PACKAGES_PATH) else None
            if name in self.packages:
                status, data = self.packages[name]
                return status, data, "application/octet-stream"
        return 404, b"not found", "text/plain"
