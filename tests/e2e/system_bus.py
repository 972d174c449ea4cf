"""A private system bus for one case, where Debian's own system services (PackageKit and the
polkit daemon it asks) start on demand, as on a desktop.

Those services and the bus's activation helper reach the system bus only at its fixed address,
/run/dbus/system_bus_socket, so the bus runs in a mount namespace of its own with a fresh tmpfs
on /run/dbus, and a program that is to use it is started inside that namespace (`enter`).
Needs root: the namespace, the mount, and the services themselves."""

import os
import signal
import subprocess
from pathlib import Path

from harness import _read_line, wait_until

ADDRESS = "unix:path=/run/dbus/system_bus_socket"


class PrivateSystemBus:

    def __init__(self, session):
        self.session = session
        self.proc = None
        self.namespace = None

    def start(self):
        script = ('mkdir -p /run/dbus && mount -t tmpfs -o mode=0755 none /run/dbus && '
                  'exec dbus-daemon --system --nofork --nopidfile --print-address=1')
        self.proc = self.session.spawn("system-bus", ["unshare", "--mount", "--propagation", "private",
                                                      "sh", "-c", script], stdout=subprocess.PIPE)
        try:
            _read_line(self.proc.p.stdout, 15, "the private system bus to listen")
        except AssertionError:
            self.proc.stop()
            raise
        self.namespace = os.readlink(f"/proc/{self.proc.pid}/ns/mnt")
        return self

    def enter(self, argv: list) -> list:
        """argv run in the bus's namespace; the process keeps its id (nsenter execs it)."""
        return ["nsenter", f"--mount=/proc/{self.proc.pid}/ns/mnt", "--", *argv]

    def _members(self) -> list:
        """Every process in the bus's namespace: the services the bus started live on in it."""
        found = []
        for entry in Path("/proc").iterdir():
            if entry.name.isdigit():
                try:
                    if os.readlink(entry / "ns" / "mnt") == self.namespace:
                        found.append(int(entry.name))
                except OSError:
                    pass
        return found

    def stop(self):
        if self.proc is None:
            return
        for pid in self._members():
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        try:
            wait_until(lambda: not self._members(), 10, "the private system bus's services to end")
        finally:
            for pid in self._members():
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.proc.stop()
