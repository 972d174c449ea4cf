#!/usr/bin/python3
"""A desktop service that hangs, for tests (Debian's /usr/bin/python3, python3-gi).

Owns each bus name given as an argument on the session bus and exports nothing. The runner
stops the process (SIGSTOP) once it owns them: the names stay taken, and every call to them
goes unanswered, as with a service that is stuck."""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402


def main():
    loop = GLib.MainLoop()
    lost = []
    for name in sys.argv[1:]:
        Gio.bus_own_name(Gio.BusType.SESSION, name, Gio.BusNameOwnerFlags.NONE, None, None,
                         lambda conn, n: (lost.append(n), loop.quit()))
    loop.run()
    sys.exit(f"could not own {', '.join(lost)}")


if __name__ == "__main__":
    main()
