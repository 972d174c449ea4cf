"""End-to-end harness: a throwaway desktop session (Xvfb, private D-Bus, a window
manager, a recording system opener), the local test service, and the client
process. Every process it starts is ended on close, even after a failure."""

import base64
import ctypes
import json
import os
import select
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import uuid
from pathlib import Path

import own_network
from xwin import Screen

HERE = Path(__file__).resolve().parent
REPO = HERE.parent.parent
SERVICE = REPO / "tools" / "demo-service"
# The service's own key, package and signature tools: the demo and the cases make them alike.
sys.path.insert(0, str(REPO / "tools"))
from demo_service import packages as demo_packages, signing as demo_signing  # noqa: E402
APP_ID = "com.morlund.vantiro.ops"
TITLE = "Vantiro Ops"
PORT = 18443
HTTP_PORT = 18080  # plain http on the service host, for the navigation cases
ALT_PORT = 18444   # https on the service host but another origin (cross-origin frames)
ORIGIN = f"https://localhost:{PORT}"
START_URL = f"{ORIGIN}/operator"
SYSTEM_PYTHON = "/usr/bin/python3"  # Debian's, with python3-gi and python3-xlib
UPDATE_PATH = "/vantiro/desktop/latest.json"  # the e2e client's update endpoint on ORIGIN
PACKAGES_PATH = "/vantiro/desktop/packages/"
OPENER_SCHEMES = ("http", "https", "mailto", "tel", "sms")
# What the opener also answers for, though the client must never hand it out: without a
# handler a hand-out would fail unseen and look the same as a refusal.
OPENER_TRAPS = ("x-scheme-handler/ftp", "x-scheme-handler/foo", "text/plain")
# Folders: the client shows a finished download's folder through the opener.
OPENER_FOLDERS = ("inode/directory",)
OPENER_TYPES = tuple(f"x-scheme-handler/{s}" for s in OPENER_SCHEMES) + OPENER_TRAPS + OPENER_FOLDERS
# Children inherit this variable; the final sweep ends whatever still carries it.
MARKER = "VTOPS_E2E_SESSION"


def build_dir() -> Path:
    return Path(os.environ.get("VTOPS_E2E_BUILD", REPO / "build")).resolve()


def client_binary() -> Path:
    return Path(os.environ.get("VTOPS_E2E_BIN", build_dir() / "tests" / "e2e" / "vantiro-ops-e2e"))


def certs_dir() -> Path:
    return Path(os.environ.get("VTOPS_E2E_CERTS", build_dir() / "tests" / "e2e" / "certs"))


def keys_dir() -> Path:
    """The updater key pairs <name>.pub / <name>.key made at configure time; main.pub is
    compiled into the e2e client."""
    return Path(os.environ.get("VTOPS_E2E_KEYS", build_dir() / "tests" / "e2e" / "keys"))


def artifacts_root() -> Path:
    return Path(os.environ.get("VTOPS_E2E_ARTIFACTS", build_dir() / "tests" / "e2e" / "artifacts"))


def wait_until(check, timeout: float, what: str, interval: float = 0.1):
    """Polls check() until it returns something truthy; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def hold(check, duration: float, what: str, interval: float = 0.1):
    """Fails as soon as check() is falsy within duration: a state that must persist."""
    deadline = time.monotonic() + duration
    while time.monotonic() < deadline:
        if not check():
            raise AssertionError(f"no longer true: {what}")
        time.sleep(interval)


# ------------------------------------------------------------------ processes

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_runner():
    # A runner killed from outside (a CTest time-out) takes its children along.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


class Proc:
    """A child process in its own process group, logged to a file."""

    def __init__(self, name: str, argv: list, env: dict, log_dir: Path, **popen):
        self.name = name
        self.argv = [str(a) for a in argv]
        self.log_path = log_dir / f"{name}.log"
        log = open(self.log_path, "ab")
        try:
            self.p = subprocess.Popen(self.argv, env=env, stdin=subprocess.DEVNULL,
                                      stdout=popen.pop("stdout", log), stderr=log,
                                      start_new_session=True, preexec_fn=_die_with_runner, **popen)
        finally:
            log.close()
        self.started = time.monotonic()

    @property
    def pid(self) -> int:
        return self.p.pid

    def alive(self) -> bool:
        return self.p.poll() is None

    def signal(self, sig):
        if self.alive():
            os.kill(self.p.pid, sig)

    def wait(self, timeout: float) -> int:
        """Exit code; AssertionError if still running at the deadline."""
        try:
            return self.p.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name} still running after {timeout:g} s") from None

    def stop(self, grace: float = 5.0):
        """SIGTERM, then SIGKILL for the whole group after grace seconds."""
        if self.alive():
            self.signal(signal.SIGTERM)
            try:
                self.p.wait(grace)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.p.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
        if self.alive():
            self.p.kill()
        try:
            self.p.wait(5)
        except subprocess.TimeoutExpired:
            pass


def _read_line(stream, timeout: float, what: str) -> str:
    deadline = time.monotonic() + timeout
    buf = b""
    while not buf.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            raise AssertionError(f"{what}: stream closed")
        buf += chunk
    return buf.decode().strip()


def marked_pids(marker_value: str) -> list:
    """Processes whose environment carries this session's marker."""
    needle = f"{MARKER}={marker_value}".encode()
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        if int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if needle in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


def sweep(marker_value: str):
    """Kills every process still carrying the session's marker (escaped process groups)."""
    for _ in range(3):
        pids = marked_pids(marker_value)
        if not pids:
            return
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.2)


# -------------------------------------------------------------------- service

class Service:
    """tools/demo-service on the test port: its report API and its update host."""

    def __init__(self, log_dir: Path, port: int = PORT, test: bool = True, pages: Path | None = None):
        self.log_dir, self.port, self.test, self.pages = log_dir, port, test, pages
        self.proc = None
        self.ctx = ssl.create_default_context(cafile=str(certs_dir() / "ca.pem"))
        self.base = f"https://127.0.0.1:{port}"

    def start(self, timeout: float = 15):
        argv = [SYSTEM_PYTHON, SERVICE, "--port", self.port, "--certs", certs_dir(), "--verbose"]
        if self.test:
            argv += ["--test", "--http-port", HTTP_PORT, "--alt-port", ALT_PORT]
        if self.pages:
            argv += ["--pages", self.pages]
        self.proc = Proc("service", argv, dict(os.environ), self.log_dir, stdout=subprocess.PIPE)
        line = _read_line(self.proc.p.stdout, timeout, "the test service to listen")
        if not line.startswith("ready "):
            raise AssertionError(f"test service said {line!r}")
        return self

    def stop(self):
        if self.proc:
            self.proc.stop()
            if self.proc.p.stdout:
                self.proc.p.stdout.close()
            self.proc = None

    def _call(self, path: str, body=None):
        data = json.dumps(body).encode() if body is not None else None
        req = urllib.request.Request(self.base + path, data=data, method="POST" if data else "GET",
                                     headers={"content-type": "application/json"})
        with urllib.request.urlopen(req, context=self.ctx, timeout=10) as r:
            raw = r.read()
        return json.loads(raw) if raw else None

    def reports(self, since: int = 0) -> list:
        return self._call(f"/__reports?since={since}")

    def mark(self) -> int:
        """Index of the next report: pass as `since` to see only what comes later."""
        return len(self.reports())

    def quiet_mark(self, quiet: float = 1.0, timeout: float = 15) -> int:
        """mark() once no report has come for `quiet` seconds: a page's load report trails the
        document it reports, so a mark taken as soon as the document shows may come before it."""
        last, since = None, time.monotonic()

        def check():
            nonlocal last, since
            n = self.mark()
            if n != last:
                last, since = n, time.monotonic()
                return None
            return (n,) if time.monotonic() - since >= quiet else None
        return wait_until(check, timeout, "the page reports to stop", interval=0.2)[0]

    def wait_report(self, match, since: int = 0, timeout: float = 30, what: str = "a page report") -> dict:
        def check():
            return next((r for r in self.reports(since) if match(r)), None)
        return wait_until(check, timeout, what, interval=0.2)

    def wait_load(self, path: str, since: int = 0, timeout: float = 30) -> dict:
        return self.wait_report(lambda r: r.get("kind") == "load" and r.get("path") == path and r.get("top"),
                                since, timeout, f"the page {path} to load in the window")

    def command(self, page: str, **command):
        """Hands a command to one page instance (by the id in its reports) and waits
        for its receipt; sends it again if the page's poll was lost on the way."""
        command["id"] = uuid.uuid4().hex
        for _ in range(3):
            mark = self.mark()
            self._call(f"/__command?page={page}", command)
            try:
                return self.wait_report(lambda r: r.get("cmd") == command["id"], since=mark, timeout=6,
                                        what="the page's receipt")
            except AssertionError:
                continue
        raise AssertionError(f"the page {page} did not take the command {command}")

    def call(self, page: str, *calls, timeout: float = 30) -> list:
        """Runs (command, args) pairs through the page's desktop bridge, one after another.
        One outcome per call: {"ok": True, "value": v}, {"ok": False, "error": text}, or
        {"ok": False, "absent": True} when the page has no bridge."""
        taken = self.command(page, calls=[[c, a] for c, a in calls])
        return self.wait_report(lambda r: r.get("kind") == "answers" and r.get("of") == taken["cmd"],
                                since=taken["n"], timeout=timeout, what=f"the answers to {calls}")["answers"]

    # update host: what the update paths answer, and what the client asked of them

    def set_manifest(self, status: int = 200, body: dict | str | bytes = b"",
                     content_type: str = "application/json"):
        """What UPDATE_PATH answers from now on (a dict goes as JSON); 204 and no body at start."""
        if isinstance(body, dict):
            body = json.dumps(body)
        data = body if isinstance(body, bytes) else body.encode()
        self._call("/__update/manifest", {"status": status, "base64": base64.b64encode(data).decode(),
                                          "type": content_type})

    def put_package(self, name: str, data: bytes, status: int = 200) -> str:
        """Serves data at PACKAGES_PATH + name with this status; returns its URL."""
        self._call("/__update/package", {"name": name, "base64": base64.b64encode(data).decode(),
                                         "status": status})
        return package_url(name)

    def requests_for(self, fragment: str) -> list:
        """Every request on any of the service's ports whose path (with query) contains
        fragment: {"method", "host", "path", "t", "cache_control": the Cache-Control header or None}."""
        return self._call(f"/__requests?path={urllib.parse.quote(fragment, safe='')}")

    def update_requests(self, path: str = UPDATE_PATH) -> int:
        """How many requests the path got (manifest or PACKAGES_PATH + name)."""
        return self._call("/__update/requests").get(path, {}).get("count", 0)

    def last_headers(self, path: str = UPDATE_PATH) -> dict | None:
        """Headers of the path's latest request, names in lower case; None before the first."""
        seen = self._call("/__update/requests").get(path)
        return seen["headers"] if seen else None

    def reset_updates(self):
        """Back to 204, no packages, no counts."""
        self._call("/__update/reset", {})

    def run(self, page: str, script: str, timeout: float = 30):
        """Runs script as the body of an async function in the page; returns its result."""
        taken = self.command(page, run=script)
        r = self.wait_report(lambda r: r.get("kind") == "ran" and r.get("of") == taken["cmd"],
                             since=taken["n"], timeout=timeout, what="the page to run the script")
        if not r["ok"]:
            raise AssertionError(f"the page's script failed: {r['error']}")
        return r.get("value")


# ------------------------------------------------------------------ updates

def package_url(name: str) -> str:
    return f"{ORIGIN}{PACKAGES_PATH}{name}"


def make_deb(version: str, directory: Path, package: str = "vantiro-ops-e2e-update") -> bytes:
    """A tiny real Debian package (dpkg-deb) that installs only a README under /usr/share/doc."""
    directory.mkdir(parents=True, exist_ok=True)
    deb = demo_packages.make_deb(package, version, Path(tempfile.mkdtemp(prefix="deb-", dir=directory)),
                                 f"{package} {version}: stand-in update of the end-to-end cases.\n")
    return deb.read_bytes()


def sign(data: bytes, trusted_comment: str, key: str = "main", legacy: bool = False) -> str:
    """Base64 of the .minisig text for data, signed with keys_dir()/<key>.key ("main" is the key
    the e2e client trusts, "other" one it does not); legacy: the non-prehashed form."""
    secret = keys_dir() / f"{key}.key"
    if not secret.is_file():
        raise AssertionError(f"no updater key {secret} (made when the build is configured)")
    with tempfile.TemporaryDirectory(prefix="vtops-sign-") as tmp:
        path = Path(tmp) / "package"
        path.write_bytes(data)
        text = demo_signing.sign_file(secret, path, trusted_comment, legacy)
    return base64.b64encode(text.encode()).decode()


def manifest(version: str, url: str, signature: str, platform_key: str | None = "linux-x86_64",
             notes: str = "Fehlerbehebungen", pub_date: str = "2026-01-15T09:30:00Z") -> dict:
    """An update manifest with one platform entry; platform_key None puts url and signature
    at the top level."""
    entry = {"url": url, "signature": signature}
    body = {"version": version, "notes": notes, "pub_date": pub_date}
    if platform_key is None:
        body.update(entry)
    else:
        body["platforms"] = {platform_key: entry}
    return body


# -------------------------------------------------------------------- session

DBUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <servicedir>{servicedir}</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

OPENER_SCRIPT = """#!/usr/bin/python3
# Stands in for the desktop's browser / mail program: records what it was given.
import json, os, sys, time
line = json.dumps({{"args": sys.argv[1:], "t": time.time()}}) + "\\n"
fd = os.open({record!r}, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
os.write(fd, line.encode())
os.close(fd)
"""


# WebKit's renderer variables (the client leaves its renderer choice to any of them that is set).
WEBKIT_RENDERER_VARIABLES = ("WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE",
                             "WEBKIT_FORCE_COMPOSITING_MODE", "WEBKIT_DMABUF_RENDERER_DISABLE_GBM",
                             "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_SKIA_ENABLE_CPU_RENDERING")


class Session:
    """A throwaway desktop: HOME and XDG dirs, Xvfb, a private D-Bus session bus
    that starts nothing, optionally a window manager, and a recording opener."""

    def __init__(self, name: str, wm: bool = True, size=(1920, 1200), artifacts: Path | None = None,
                 cpu_renderer: bool = True):
        """cpu_renderer: start WebKit with its CPU renderer, as every test does; off, the
        session passes on no WebKit renderer variable at all (programs as a user starts them)."""
        self.name, self.wm_wanted, self.size = name, wm, size
        self.cpu_renderer = cpu_renderer
        self.hosts = {}  # name -> address, for the clients launched (see with_hosts)
        self.system_bus = None  # a PrivateSystemBus the clients launched run beside
        self.artifacts = (artifacts or artifacts_root()) / name
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.artifacts.mkdir(parents=True)
        self.root = Path(tempfile.mkdtemp(prefix="vtops-e2e-"))
        self.marker = uuid.uuid4().hex
        self.procs = []
        self.screen = None
        self.display = None
        self.bus = None

    # paths
    @property
    def home(self) -> Path: return self.root / "home"
    @property
    def config_home(self) -> Path: return self.home / ".config"
    @property
    def data_home(self) -> Path: return self.home / ".local" / "share"
    @property
    def app_config(self) -> Path: return self.config_home / APP_ID
    @property
    def settings_file(self) -> Path: return self.app_config / "settings.json"
    @property
    def opener_record(self) -> Path: return self.root / "opener.jsonl"

    def env(self) -> dict:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "DBUS_", "WAYLAND_", "GDK_", "GTK_", "SESSION_MANAGER",
                                    "DESKTOP_SESSION", "XAUTHORITY", "DISPLAY"))
               and k not in WEBKIT_RENDERER_VARIABLES}
        env.update({
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config_home),
            "XDG_DATA_HOME": str(self.data_home),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_RUNTIME_DIR": str(self.root / "run"),
            "NO_AT_BRIDGE": "1",
            "GDK_BACKEND": "x11",
            "LANG": "C.UTF-8",
            MARKER: self.marker,
        })
        if self.cpu_renderer:
            env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    def spawn(self, name: str, argv: list, extra_env: dict | None = None, **popen) -> Proc:
        p = Proc(name, argv, dict(self.env(), **(extra_env or {})), self.artifacts, **popen)
        self.procs.append(p)
        return p

    # lifecycle
    def start(self):
        try:
            self._make_dirs()
            self._start_bus()  # before DISPLAY exists: see LINUX-NOTES
            self._start_x()
            if self.wm_wanted:
                self._start_wm()
            self._install_opener()
        except BaseException:
            self.close()
            raise
        return self

    def _make_dirs(self):
        for d in (self.config_home, self.data_home / "applications", self.home / ".cache", self.root / "bin",
                  self.root / "dbus-services"):
            d.mkdir(parents=True, exist_ok=True)
        (self.root / "run").mkdir(mode=0o700)

    def _start_bus(self):
        cfg = self.root / "session.conf"
        cfg.write_text(DBUS_CONFIG.format(servicedir=self.root / "dbus-services"))
        r, w = os.pipe()
        try:
            p = self.spawn("dbus", ["dbus-daemon", f"--config-file={cfg}", "--nofork", f"--print-address={w}"],
                           pass_fds=(w,))
        finally:
            os.close(w)
        with os.fdopen(r, "rb", buffering=0) as f:
            self.bus = _read_line(f, 10, "the session bus address")
        assert p.alive(), "dbus-daemon ended"

    def _start_x(self):
        r, w = os.pipe()
        try:
            self.spawn("xvfb", own_network.in_machine_network(
                ["Xvfb", "-displayfd", str(w), "-screen", "0", f"{self.size[0]}x{self.size[1]}x24",
                 "-nolisten", "tcp", "-noreset"]), pass_fds=(w,))
        finally:
            os.close(w)
        with os.fdopen(r, "rb", buffering=0) as f:
            self.display = ":" + _read_line(f, 15, "Xvfb to choose a display")
        self.screen = Screen(self.display)

    def _start_wm(self):
        self.spawn("openbox", ["openbox", "--sm-disable"])
        wait_until(self.screen.wm_running, 10, "the window manager to start")

    def _install_opener(self):
        script = self.root / "bin" / "opener"
        script.write_text(OPENER_SCRIPT.format(record=str(self.opener_record)))
        script.chmod(0o755)
        apps = self.data_home / "applications"
        mimes = list(OPENER_TYPES)
        (apps / "vtops-test-opener.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Test opener\nNoDisplay=true\n"
            f"Exec={script} %u\nMimeType={';'.join(mimes)};\n")
        (self.config_home / "mimeapps.list").write_text(
            "[Default Applications]\n" + "".join(f"{m}=vtops-test-opener.desktop\n" for m in mimes))
        subprocess.run(["update-desktop-database", str(apps)], env=self.env(), check=True, timeout=30)

    def close(self):
        if self.screen:
            try:
                self.screen.close()
            except Exception:
                pass
            self.screen = None
        for p in reversed(self.procs):
            p.stop(grace=3)
        sweep(self.marker)
        if os.environ.get("VTOPS_E2E_KEEP"):
            print(f"kept session files in {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # helpers for cases
    def write_settings(self, value: dict | None):
        self.app_config.mkdir(parents=True, exist_ok=True)
        if value is None:
            self.settings_file.unlink(missing_ok=True)
        else:
            self.settings_file.write_text(json.dumps(value))

    def opener_calls(self) -> list:
        """Every opener call so far: {"args": [...], "t": wall-clock time}."""
        if not self.opener_record.exists():
            return []
        return [json.loads(l) for l in self.opener_record.read_text().splitlines() if l.strip()]

    def opened(self) -> list:
        """Arguments of every opener call so far, one list per call."""
        return [c["args"] for c in self.opener_calls()]

    def default_handler(self, mime: str) -> str:
        r = subprocess.run(["gio", "mime", mime], env=self.env(), capture_output=True, text=True, timeout=30)
        return r.stdout

    def screenshot(self, name: str):
        img = self.screen.screenshot()
        img.save_png(self.artifacts / f"{name}.png")
        return img

    def settled_screenshot(self, name: str, timeout: float = 10):
        """A screenshot once two in a row, half a second apart, are equal (page drawn)."""
        last = None

        def check():
            nonlocal last
            img = self.screen.screenshot()
            same = last is not None and img.rgb == last.rgb
            last = img
            return img if same else None
        img = wait_until(check, timeout, "the screen to stop changing", interval=0.5)
        img.save_png(self.artifacts / f"{name}.png")
        return img

    def launch(self, binary: Path, args=(), name: str = "client", extra_env: dict | None = None) -> "Client":
        n = sum(1 for p in self.procs if p.name.startswith(name))
        argv = [binary, *args]
        if self.hosts:
            argv = self.with_hosts(argv)
        if self.system_bus is not None:
            argv = self.system_bus.enter(argv)
        return Client(self, self.spawn(f"{name}-{n}" if n else name, argv, extra_env))

    def with_hosts(self, argv: list) -> list:
        """argv run in a mount namespace of its own whose /etc/hosts also names self.hosts:
        host names that resolve to this machine without being local by name, as WebKit judges
        names (it treats "localhost" and loopback literals as trustworthy). The process keeps
        its process id (each step execs the next)."""
        hosts = self.root / "hosts"
        lines = Path("/etc/hosts").read_text() if Path("/etc/hosts").exists() else ""
        hosts.write_text(lines + "".join(f"{address} {name}\n" for name, address in self.hosts.items()))
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                'mount --bind "$0" /etc/hosts && exec "$@"', hosts, *argv]


class Client:
    """A running client (or stand-in) process and its window."""

    def __init__(self, session: Session, proc: Proc):
        self.s, self.proc = session, proc

    @property
    def pid(self) -> int:
        return self.proc.pid

    def windows(self) -> list:
        return self.s.screen.find_windows(pid=self.pid, title=TITLE)

    def mapped_windows(self) -> list:
        return [w for w in self.windows() if self.s.screen.viewable(w)]

    def wait_mapped(self, timeout: float = 30):
        def check():
            self._check_alive()
            w = self.mapped_windows()
            return w[0] if w else None
        try:
            return wait_until(check, timeout, "the client's window to be shown")
        except AssertionError as e:
            raise AssertionError(f"{e}\n{self.threads()}") from None

    def threads(self) -> str:
        """Where each of the client's threads waits: what a client that shows nothing is stuck
        on, for the case's output (CI keeps only what the run prints)."""
        lines = []
        for task in sorted(Path(f"/proc/{self.pid}/task").glob("*"), key=lambda t: int(t.name)):
            def read(name):
                try:
                    return (task / name).read_text(errors="replace").strip()
                except OSError:
                    return "?"
            state = read("stat").rsplit(")", 1)[-1].split()[:1]
            stack = " < ".join(l.split(" ", 1)[-1].split("+")[0] for l in read("stack").splitlines()[:6])
            lines.append(f"  thread {task.name} {read('comm')}: {''.join(state)} in {read('wchan')}"
                         f"{f' ({stack})' if stack and stack != '?' else ''}")
        return "the client's threads:\n" + ("\n".join(lines) if lines else "  (none left)")

    def wait_unmapped(self, timeout: float = 15):
        wait_until(lambda: not self.mapped_windows(), timeout, "the client's window to be hidden")

    def wait_geometry_settled(self, win, timeout: float = 10, quiet: float = 0.6):
        """Geometry once it stopped changing for `quiet` seconds (WMs move windows in steps)."""
        last, since = None, time.monotonic()

        def check():
            nonlocal last, since
            g = self.s.screen.geometry(win)
            if g != last:
                last, since = g, time.monotonic()
                return None
            return g if time.monotonic() - since >= quiet else None
        return wait_until(check, timeout, "the window geometry to settle", interval=0.1)

    def alive(self) -> bool:
        return self.proc.alive()

    def _check_alive(self):
        if not self.proc.alive():
            raise AssertionError(f"the client exited early with code {self.proc.p.returncode}")

    def terminate(self, timeout: float = 15) -> int:
        self.proc.signal(signal.SIGTERM)
        return self.proc.wait(timeout)

    def wait_exit(self, timeout: float) -> int:
        return self.proc.wait(timeout)
