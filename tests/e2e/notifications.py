#!/usr/bin/python3
"""A recording org.freedesktop.Notifications server for a test session.

As a program (Debian's /usr/bin/python3, inside the session): owns the name and
appends one JSON line per method call to the file named by its argument; on its
own interface (CONTROL) the runner makes it click a notification as a user would.
As a module: NotificationServer starts it in a session, reads the record and clicks."""

import json
import os
import sys
from pathlib import Path

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CAPABILITIES = ["actions", "body", "persistence"]

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg name="app_name" type="s" direction="in"/><arg name="replaces_id" type="u" direction="in"/>
    <arg name="app_icon" type="s" direction="in"/><arg name="summary" type="s" direction="in"/>
    <arg name="body" type="s" direction="in"/><arg name="actions" type="as" direction="in"/>
    <arg name="hints" type="a{sv}" direction="in"/><arg name="expire_timeout" type="i" direction="in"/>
    <arg name="id" type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg name="capabilities" type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg name="name" type="s" direction="out"/><arg name="vendor" type="s" direction="out"/>
    <arg name="version" type="s" direction="out"/><arg name="protocol_version" type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg name="id" type="u"/><arg name="reason" type="u"/></signal>
  <signal name="ActionInvoked"><arg name="id" type="u"/><arg name="action_key" type="s"/></signal>
</interface>
<interface name="org.vtops.e2e.Notifications">
  <method name="Click"><arg name="id" type="u" direction="in"/><arg name="action_key" type="s" direction="in"/></method>
  <method name="ClickWithToken"><arg name="id" type="u" direction="in"/><arg name="action_key" type="s" direction="in"/>
    <arg name="token" type="s" direction="in"/></method>
</interface></node>"""
CONTROL = "org.vtops.e2e.Notifications"


def serve(record: Path, capabilities: list):
    from gi.repository import Gio, GLib

    next_id = [0]
    senders = {}  # notification id -> the connection that showed it

    def log(entry: dict):
        with open(record, "a") as f:
            f.write(json.dumps(entry, default=repr) + "\n")

    def on_call(conn, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, expire = args
            next_id[0] += 1
            nid = replaces or next_id[0]
            senders[nid] = sender
            # Image hints carry pixel data: their names are enough here.
            simple = {k: v for k, v in hints.items() if isinstance(v, (str, int, float, bool))}
            log({"method": "Notify", "id": nid, "app_name": app_name, "app_icon": icon, "summary": summary,
                 "body": body, "actions": actions, "hints": simple, "hint_names": sorted(hints),
                 "expire_timeout": expire})
            invocation.return_value(GLib.Variant("(u)", (nid,)))
        elif method == "CloseNotification":
            log({"method": method, "id": args[0]})
            conn.emit_signal(sender, PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (args[0], 3)))
            invocation.return_value(None)
        elif method == "GetCapabilities":
            log({"method": method})
            invocation.return_value(GLib.Variant("(as)", (capabilities,)))
        elif method == "GetServerInformation":
            log({"method": method})
            invocation.return_value(GLib.Variant("(ssss)", ("vtops-e2e", "Vantiro Ops tests", "1", "1.2")))
        elif method in ("Click", "ClickWithToken"):
            # What a server does when the user clicks: the action, then the notification closes
            # (reason 2, dismissed by the user), both to the program that showed it. A server of
            # a Desktop Notifications 1.2 server sends the click's activation token first.
            nid, key, token = (*args, None)[:3]
            if nid not in senders:
                invocation.return_dbus_error(f"{CONTROL}.Unknown", f"no notification {nid}")
                return
            log({"method": method, "id": nid, "action_key": key})
            if token:
                conn.emit_signal(senders[nid], PATH, NAME, "ActivationToken", GLib.Variant("(us)", (nid, token)))
            conn.emit_signal(senders[nid], PATH, NAME, "ActionInvoked", GLib.Variant("(us)", (nid, key)))
            conn.emit_signal(senders[nid], PATH, NAME, "NotificationClosed", GLib.Variant("(uu)", (nid, 2)))
            invocation.return_value(None)

    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    for interface in node.interfaces:
        conn.register_object(PATH, interface, on_call, None, None)
    # Owned only once the object answers, so "has an owner" means "ready".
    Gio.bus_own_name_on_connection(conn, NAME, Gio.BusNameOwnerFlags.NONE, None, lambda *a: os._exit(3))
    GLib.MainLoop().run()


class NotificationServer:
    """The recording server in one session; records() lists every call so far."""

    def __init__(self, session, capabilities: list | None = None):
        """capabilities: what GetCapabilities answers (a server that renders markup says
        "body-markup")."""
        self.session = session
        self.record = session.root / "notifications.jsonl"
        self.capabilities = capabilities or CAPABILITIES

    def start(self, bus):
        proc = self.session.spawn("notifications", ["/usr/bin/python3", Path(__file__).resolve(), self.record,
                                                    *self.capabilities])
        bus.wait_owner(NAME, proc=proc)
        self.bus = bus
        return self

    def click(self, nid: int, action_key: str = "default", token: str | None = None):
        """The user clicks the notification: its body is the "default" action. With a token, the
        server sends it as the click's activation token (ActivationToken) first."""
        from gi.repository import GLib
        if token:
            self.bus.call(NAME, PATH, CONTROL, "ClickWithToken", GLib.Variant("(uss)", (nid, action_key, token)))
        else:
            self.bus.call(NAME, PATH, CONTROL, "Click", GLib.Variant("(us)", (nid, action_key)))

    def records(self) -> list:
        if not self.record.exists():
            return []
        return [json.loads(line) for line in self.record.read_text().splitlines() if line.strip()]

    def shown(self) -> list:
        """Every Notify call so far."""
        return [r for r in self.records() if r["method"] == "Notify"]


if __name__ == "__main__":
    serve(Path(sys.argv[1]), sys.argv[2:] or CAPABILITIES)
