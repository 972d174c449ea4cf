"""A network of the run's own, so that runs of different groups can go side by side.

The test service listens on fixed ports (the e2e client is built with its address), so two
runs sharing one network would meet on them. As root, the runner moves itself into a new
network namespace with only a loopback device (iproute2 sets it up); everything else of the
machine (files, the system bus) stays shared. Where that is not possible, runs take turns on
a lock file instead.

The X servers stay in the machine's network: an X server picks a free display by binding its
abstract socket, which a namespace of its own would always find free, and it would then take
over the socket file of another run's display. Clients find it through that file."""

import fcntl
import os
import subprocess
import shutil
import sys

INSIDE = "VTOPS_E2E_OWN_NETWORK"
HOST_NETWORK_FD = "VTOPS_E2E_HOST_NETWORK_FD"  # the machine's network, kept open across the move
LOCK_FILE = "/tmp/vtops-e2e-ports.lock"


def _loopback_network():
    """Loopback up, and the default route through it: programs that ask the desktop whether
    there is a network (the offline page's navigator.onLine) are told yes, as on a desktop."""
    for command in (["ip", "link", "set", "lo", "up"], ["ip", "route", "add", "default", "dev", "lo"]):
        subprocess.run(command, check=True, capture_output=True)


def _can_unshare() -> bool:
    if os.geteuid() != 0 or not shutil.which("unshare") or not shutil.which("ip"):
        return False
    return subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode == 0


def enter():
    """Called first by the runner: re-runs it in a network of its own, or waits for the lock.
    The lock's file stays open (and so held) until the run ends."""
    if os.environ.get(INSIDE) == "1":
        _loopback_network()
        return None
    if _can_unshare():
        host = os.open("/proc/self/ns/net", os.O_RDONLY)
        os.set_inheritable(host, True)
        env = dict(os.environ, **{INSIDE: "1", HOST_NETWORK_FD: str(host)})
        os.execvpe("unshare", ["unshare", "--net", "--", sys.executable, *sys.argv], env)
    held = open(LOCK_FILE, "a")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held


def in_machine_network(argv: list) -> list:
    """argv run in the machine's network, when the run has one of its own."""
    if os.environ.get(INSIDE) != "1" or HOST_NETWORK_FD not in os.environ:
        return argv
    return ["nsenter", f"--net=/proc/{os.getpid()}/fd/{os.environ[HOST_NETWORK_FD]}", "--", *argv]
