#!/usr/bin/python3
"""A test tray host: org.kde.StatusNotifierWatcher on the session's bus.

As a program (Debian's /usr/bin/python3, inside the session): owns the watcher
name, accepts item registrations (a bus name, or an object path of the caller),
and appends one JSON line to the file named by its argument per registration
and per signal a registered item sends (NewToolTip, the menu's
ItemsPropertiesUpdated and LayoutUpdated), as a panel would react to them.
With --no-host it is a watcher that no panel has registered with (it says so
when asked); its SetHost method lets a panel register or leave later, and
DropItem drops an item as a panel that failed to set it up.
As a module: TrayHost starts it, and reads the item's tooltip and menu and
clicks menu entries as a panel does, over the runner's own bus connection."""

import json
import os
import sys
from pathlib import Path

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
MENU_PROPS = ["label", "enabled", "toggle-type", "toggle-state", "type"]
# What an entry means when dbusmenu leaves a property out.
MENU_DEFAULTS = {"label": "", "enabled": True, "toggle-type": "", "toggle-state": -1, "type": "standard"}

INTERFACE = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""

# The test's own lever: whether a panel (host) is registered with the watcher.
CONTROL = "test.TrayHostControl"
CONTROL_INTERFACE = f"""<node><interface name="{CONTROL}">
  <method name="SetHost"><arg name="present" type="b" direction="in"/></method>
  <method name="DropItem"><arg name="item" type="s" direction="in"/></method>
</interface></node>"""


def owned_names(conn, unique: str) -> list:
    """The item names (org.kde.StatusNotifierItem-…) a connection owns: how a test finds an
    item registered by path."""
    from gi.repository import GLib

    def call(method, args, reply):
        return conn.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                              args, GLib.VariantType(reply), 0, 5000, None).unpack()[0]
    owned = []
    for name in call("ListNames", None, "(as)"):
        if name.startswith(f"{ITEM}-"):
            try:
                if call("GetNameOwner", GLib.Variant("(s)", (name,)), "(s)") == unique:
                    owned.append(name)
            except GLib.Error:
                pass  # gone in between
    return owned


def serve(record: Path, host: bool):
    from gi.repository import Gio, GLib

    items = []
    state = {"host": host}

    def log(entry: dict):
        with open(record, "a") as f:
            f.write(json.dumps(entry, default=repr) + "\n")

    def on_signal(conn, sender, path, iface, member, params):
        log({"event": "signal", "sender": sender, "path": path, "interface": iface, "member": member,
             "args": params.unpack()})

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            (service,) = params.unpack()
            # Some items register an object path and leave the bus name to the caller.
            name, item_path = (sender, service) if service.startswith("/") else (service, ITEM_PATH)
            items.append(f"{name}{item_path}")
            for iface_name in (ITEM, MENU):
                conn.signal_subscribe(sender, iface_name, None, None, None, Gio.DBusSignalFlags.NONE, on_signal)
            log({"event": "registered", "argument": service, "sender": sender, "name": name, "path": item_path,
                 "names": owned_names(conn, sender)})
            conn.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemRegistered",
                             GLib.Variant("(s)", (items[-1],)))
        invocation.return_value(None)

    def on_control(conn, sender, path, iface, method, params, invocation):
        if method == "DropItem":
            # As a panel that failed to set the item up: it goes from the list, its name stays.
            (item,) = params.unpack()
            if item in items:
                items.remove(item)
            conn.emit_signal(None, WATCHER_PATH, WATCHER, "StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
            log({"event": "dropped", "item": item})
            invocation.return_value(None)
            return
        (present,) = params.unpack()
        if present != state["host"]:
            state["host"] = present
            member = "StatusNotifierHostRegistered" if present else "StatusNotifierHostUnregistered"
            conn.emit_signal(None, WATCHER_PATH, WATCHER, member, None)
            log({"event": "host", "present": present})
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, prop):
        if prop == "IsStatusNotifierHostRegistered":
            log({"event": "asked", "sender": sender, "present": state["host"]})
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", items),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", state["host"]),
                "ProtocolVersion": GLib.Variant("i", 0)}[prop]

    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    conn.register_object(WATCHER_PATH, node.interfaces[0], on_call, on_get, None)
    control = Gio.DBusNodeInfo.new_for_xml(CONTROL_INTERFACE)
    conn.register_object(WATCHER_PATH, control.interfaces[0], on_control, None, None)
    Gio.bus_own_name_on_connection(conn, WATCHER, Gio.BusNameOwnerFlags.NONE, None, lambda *a: os._exit(3))
    GLib.MainLoop().run()


class TrayHost:
    """The host process in one session, and a panel's view of the registered item."""

    def __init__(self, session, bus):
        self.session, self.bus = session, bus
        self.record = session.root / "tray-host.jsonl"
        self.name = None
        self.path = None
        self.proc = None

    def start(self, host: bool = True):
        """The watcher, with a panel registered (host) or none yet."""
        argv = ["/usr/bin/python3", Path(__file__).resolve(), self.record] + ([] if host else ["--no-host"])
        self.proc = self.session.spawn("tray-host", argv)
        self.bus.wait_owner(WATCHER, proc=self.proc)
        return self

    def set_host(self, present: bool):
        """A panel registers with the watcher (True) or leaves it (False), and it says so."""
        from gi.repository import GLib
        self.bus.call(WATCHER, WATCHER_PATH, CONTROL, "SetHost", GLib.Variant("(b)", (present,)))

    def drop_item(self, item: str):
        """The watcher drops an item whose name is still on the bus and says so."""
        from gi.repository import GLib
        self.bus.call(WATCHER, WATCHER_PATH, CONTROL, "DropItem", GLib.Variant("(s)", (item,)))

    def stop(self):
        """The watcher leaves the bus, as when the panel that provides it ends."""
        from harness import wait_until
        self.proc.stop()
        wait_until(lambda: not self.bus.has_owner(WATCHER), 10, "the watcher to leave the bus")

    def events(self, since: int = 0) -> list:
        if not self.record.exists():
            return []
        return [json.loads(line) for line in self.record.read_text().splitlines() if line.strip()][since:]

    def mark(self) -> int:
        return len(self.events())

    def registrations(self, bus_name: str, since: int = 0) -> list:
        """Registrations of the item with this bus name, whether it registered the name or
        registered its object path from the connection that owns the name."""
        return [e for e in self.events(since) if e["event"] == "registered"
                and (e["name"] == bus_name or bus_name in e.get("names", []))]

    def wait_item(self, bus_name: str, timeout: float = 30) -> dict:
        """Waits for the registration of the item with this bus name; the panel talks to it from then on."""
        from harness import wait_until
        reg = wait_until(lambda: next(iter(self.registrations(bus_name)), None), timeout,
                         f"the tray item {bus_name} to register with the watcher")
        self.name, self.path = reg["name"], reg["path"]
        return reg

    def wait_signal(self, member: str, since: int, match=lambda args: True, timeout: float = 10) -> dict:
        from harness import wait_until
        return wait_until(lambda: next((e for e in self.events(since) if e["event"] == "signal"
                                        and e["member"] == member and match(e["args"])), None), timeout,
                          f"the tray item's {member} signal")

    def item_property(self, prop: str):
        return self.bus.get_property(self.name, self.path, ITEM, prop)

    def tooltip(self) -> tuple:
        """(icon name, pixmaps, title, text)."""
        return tuple(self.item_property("ToolTip"))

    def menu_path(self) -> str:
        return self.item_property("Menu")

    def menu(self) -> list:
        """The top-level entries: {"id": int, "label": ..., "enabled": ..., ...} with dbusmenu's
        defaults filled in for what the layout left out."""
        from gi.repository import GLib
        _, (root_id, _, children) = self.bus.call(self.name, self.menu_path(), MENU, "GetLayout",
                                                  GLib.Variant("(iias)", (0, -1, MENU_PROPS)),
                                                  "(u(ia{sv}av))")
        return [dict(MENU_DEFAULTS, **props, id=cid, children=len(sub)) for cid, props, sub in children]

    def entry(self, label: str) -> dict:
        found = [e for e in self.menu() if e["label"] == label]
        if len(found) != 1:
            raise AssertionError(f"{len(found)} menu entries labelled {label!r}")
        return found[0]

    def click(self, label: str):
        """Sends the "clicked" event to the entry with this label, as a panel does on a click."""
        from gi.repository import GLib
        self.bus.call(self.name, self.menu_path(), MENU, "Event",
                      GLib.Variant("(isvu)", (self.entry(label)["id"], "clicked", GLib.Variant("i", 0), 0)))


if __name__ == "__main__":
    serve(Path(sys.argv[1]), host="--no-host" not in sys.argv[2:])
