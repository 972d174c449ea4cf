"""WebKit's web-process sandbox: on where bubblewrap can make one, off with one note on
stderr where it cannot, and the page and the web-process extension work either way."""

import os
import shutil
import subprocess
from pathlib import Path
from urllib.parse import quote

from case import ClientCase, skip_unless_ci
from harness import HTTP_PORT, ORIGIN, hold, wait_until

NOTE = "Vantiro Ops: web pages run without WebKit's sandbox: "
EXTENSION = "/web-extensions/vtops-navigation-guard.so"


def descendants(root: int) -> list:
    """(pid, name) of every process below `root`."""
    parents = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # "pid (name) state ppid ...": the name may hold spaces and parentheses.
        name = stat[stat.index("(") + 1:stat.rindex(")")]
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        parents[int(entry.name)] = (ppid, name)
    found, todo = [], [root]
    while todo:
        parent = todo.pop()
        for pid, (ppid, name) in parents.items():
            if ppid == parent:
                found.append((pid, name))
                todo.append(pid)
    return found


def maps_of(pid: int) -> str:
    try:
        return Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return ""


def web_process_with_extension(client) -> tuple:
    """The web process showing the page (pid, name), once the extension is loaded in it."""
    def check():
        for pid, name in descendants(client.pid):
            if name.startswith("WebKitWebProces") and EXTENSION in maps_of(pid):
                return pid, name
        return None
    return wait_until(check, 15, "a web process with the extension loaded")


def bubblewrap_works() -> bool:
    bwrap = shutil.which("bwrap")
    return bool(bwrap) and bool(shutil.which("xdg-dbus-proxy")) and subprocess.run(
        [bwrap, "--ro-bind", "/", "/", "--dev", "/dev", "--proc", "/proc", "--unshare-all",
         "--die-with-parent", "--", "true"], capture_output=True).returncode == 0


class Sandbox(ClientCase):

    def assert_guard_works(self, report, tag: str):
        # An in-app link that redirects out: the outside address goes to the opener and is
        # never requested, as with the navigation cases.
        outside = f"http://127.0.0.1:{HTTP_PORT}/outside/{tag}"
        opened_before = len(self.session.opener_calls())
        self.service.command(report["page"],
                             go=f"{ORIGIN}/operator/{tag}/__redirect?to={quote(outside, safe='')}")
        calls = wait_until(lambda: self.session.opener_calls()[opened_before:], 20,
                           "the redirect target at the opener")
        self.assertEqual(calls[0]["args"], [outside])
        # Handed out once, not again a moment later.
        hold(lambda: len(self.session.opener_calls()) == opened_before + 1, 1.5, f"{outside} handed out once")
        self.assertEqual(self.service.requests_for(f"/outside/{tag}"), [])

    def test_pages_run_sandboxed_where_bubblewrap_works(self):
        if not bubblewrap_works():
            skip_unless_ci(self, "bubblewrap cannot make a sandbox on this machine")
        client, _, report = self.start_client()
        pid, _ = web_process_with_extension(client)
        names = [name for _, name in descendants(client.pid)]
        self.assertIn("bwrap", names, "no bubblewrap around the web process")
        # The web process sees its own process namespace: the sandbox is really on.
        self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/pid"), os.readlink("/proc/self/ns/pid"))
        self.assertNotIn(NOTE, client.proc.log_path.read_text())
        self.assert_guard_works(report, "on")

    def test_start_up_without_a_usable_sandbox_says_so_once(self):
        failing = self.session.root / "failing-bwrap"
        failing.mkdir()
        fake = failing / "bwrap"
        fake.write_text("#!/bin/sh\necho 'bwrap: No permissions to create new namespace' >&2\nexit 1\n")
        fake.chmod(0o755)
        empty = self.session.root / "empty-path"
        empty.mkdir()
        cases = [
            ("bubblewrap missing", str(empty), "bubblewrap (bwrap) is not installed"),
            ("bubblewrap refused", f"{failing}:{os.environ.get('PATH', '/usr/bin:/bin')}",
             "bubblewrap cannot make a sandbox here (bwrap: No permissions to create new namespace)"),
        ]
        for what, path, reason in cases:
            with self.subTest(what):
                since = self.service.mark()
                client, _, report = self.start_client(since=since, extra_env={"PATH": path})
                try:
                    pid, _ = web_process_with_extension(client)
                    self.assertNotIn("bwrap", [name for _, name in descendants(client.pid)])
                    self.assertEqual(os.readlink(f"/proc/{pid}/ns/pid"), os.readlink("/proc/self/ns/pid"))
                    notes = [line for line in client.proc.log_path.read_text().splitlines()
                             if line.startswith(NOTE)]
                    self.assertEqual(notes, [NOTE + reason])
                    self.assert_guard_works(report, what.split()[-1])
                    self.assertEqual(client.terminate(), 0)
                finally:
                    client.proc.stop()  # a failed row leaves no instance for the next one
