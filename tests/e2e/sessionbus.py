"""The runner's own connection to a test session's private bus: synchronous
calls, and signals recorded as they are delivered while the runner waits (no
main loop runs in the runner)."""

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from harness import wait_until  # noqa: E402

BUS_NAME = "org.freedesktop.DBus"
BUS_PATH = "/org/freedesktop/DBus"
CALL_TIMEOUT_MS = 10_000


class Bus:
    def __init__(self, session):
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        self.conn = Gio.DBusConnection.new_for_address_sync(session.bus, flags, None, None)

    def close(self):
        self.conn.close_sync(None)

    def call(self, name: str, path: str, interface: str, method: str, args: GLib.Variant | None = None,
             reply: str | None = None):
        """The unpacked reply of one method call (a tuple), or GLib.Error."""
        result = self.conn.call_sync(name, path, interface, method, args,
                                     GLib.VariantType(reply) if reply else None,
                                     Gio.DBusCallFlags.NONE, CALL_TIMEOUT_MS, None)
        return result.unpack() if result is not None else ()

    def get_property(self, name: str, path: str, interface: str, prop: str):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "Get",
                         GLib.Variant("(ss)", (interface, prop)), "(v)")[0]

    def has_owner(self, name: str) -> bool:
        return self.call(BUS_NAME, BUS_PATH, BUS_NAME, "NameHasOwner", GLib.Variant("(s)", (name,)), "(b)")[0]

    def owner(self, name: str) -> str:
        """The unique name of the connection that owns name."""
        return self.call(BUS_NAME, BUS_PATH, BUS_NAME, "GetNameOwner", GLib.Variant("(s)", (name,)), "(s)")[0]

    def wait_owner(self, name: str, timeout: float = 15, proc=None):
        def check():
            if proc is not None and not proc.alive():
                raise AssertionError(f"{proc.name} ended before it owned {name}")
            return self.has_owner(name)
        wait_until(check, timeout, f"{name} to have an owner on the session bus")

    def record_signals(self, interface: str, member: str | None = None) -> list:
        """From now on, every broadcast signal of interface (and member) on the bus, as
        (sender, path, member, unpacked arguments); the list grows while wait_signal runs."""
        got = []
        self.conn.signal_subscribe(None, interface, member, None, None, Gio.DBusSignalFlags.NONE,
                                   lambda _c, sender, path, _i, name, params, *_: got.append(
                                       (sender, path, name, params.unpack())))
        # A call after the match rule: once it returns, the bus applies the rule.
        self.has_owner(BUS_NAME)
        return got

    def wait_signal(self, recorded: list, seen: int, timeout: float = 15):
        """The first signal in recorded after the first `seen`, delivering what has arrived."""
        context = GLib.MainContext.default()

        def check():
            while context.iteration(False):
                pass
            return recorded[seen] if len(recorded) > seen else None
        return wait_until(check, timeout, "a signal on the session bus")
