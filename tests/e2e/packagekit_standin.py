#!/usr/bin/python3
"""A stand-in for the PackageKit daemon, for tests (Debian's /usr/bin/python3, python3-gi).

Owns org.freedesktop.PackageKit on the bus given by --bus, else DBUS_SYSTEM_BUS_ADDRESS, else
DBUS_SESSION_BUS_ADDRESS, and answers CreateTransaction, SetHints and InstallFiles the way the
daemon does: the method returns at once, the outcome follows as signals. For every InstallFiles
call it copies each file into the --record folder and appends one JSON line to
<record>/calls.jsonl, both before any outcome is sent: the client removes the file once the
transaction has finished. Prints "ready" once it owns the name.

--mode ok      Finished(success)
--mode fail    ErrorCode(local-install-failed, "simulated refusal"), then Finished(failed)
--mode deny    ErrorCode(not-authorized, ...), then Finished(failed): consent refused
--mode vanish  the process leaves the bus without sending Finished
"""

import argparse
import json
import os
import shutil
import sys
from pathlib import Path

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.PackageKit"
PATH = "/org/freedesktop/PackageKit"
TRANSACTION = "org.freedesktop.PackageKit.Transaction"

# PkExitEnum and PkErrorEnum values the daemon sends.
EXIT_SUCCESS = 1
EXIT_FAILED = 2
ERROR_LOCAL_INSTALL_FAILED = 29
ERROR_NOT_AUTHORIZED = 48

INTERFACES = f"""<node>
  <interface name="{NAME}">
    <method name="CreateTransaction"><arg name="object_path" type="o" direction="out"/></method>
  </interface>
  <interface name="{TRANSACTION}">
    <method name="SetHints"><arg name="hints" type="as" direction="in"/></method>
    <method name="InstallFiles">
      <arg name="transaction_flags" type="t" direction="in"/>
      <arg name="full_paths" type="as" direction="in"/>
    </method>
    <signal name="ErrorCode"><arg name="code" type="u"/><arg name="details" type="s"/></signal>
    <signal name="Finished"><arg name="exit" type="u"/><arg name="runtime" type="u"/></signal>
  </interface>
</node>"""


def bus_address(given: str | None) -> str:
    for address in (given, os.environ.get("DBUS_SYSTEM_BUS_ADDRESS"), os.environ.get("DBUS_SESSION_BUS_ADDRESS")):
        if address:
            return address
    sys.exit("packagekit_standin: no bus address (--bus, DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS)")


def serve(address: str, record: Path, mode: str):
    record.mkdir(parents=True, exist_ok=True)
    log_file = record / "calls.jsonl"
    conn = Gio.DBusConnection.new_for_address_sync(
        address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
        None, None)
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
    manager, transaction_iface = node.lookup_interface(NAME), node.lookup_interface(TRANSACTION)
    transactions = {}  # object path -> hints set so far
    copies = [0]

    def log(entry: dict):
        with open(log_file, "a") as f:
            f.write(json.dumps(entry) + "\n")

    def emit(path: str, signal: str, args: GLib.Variant):
        conn.emit_signal(None, path, TRANSACTION, signal, args)

    def outcome(path: str):
        if mode == "ok":
            emit(path, "Finished", GLib.Variant("(uu)", (EXIT_SUCCESS, 1)))
        elif mode == "fail":
            emit(path, "ErrorCode", GLib.Variant("(us)", (ERROR_LOCAL_INSTALL_FAILED, "simulated refusal")))
            emit(path, "Finished", GLib.Variant("(uu)", (EXIT_FAILED, 1)))
        elif mode == "deny":
            emit(path, "ErrorCode", GLib.Variant("(us)", (ERROR_NOT_AUTHORIZED, "Failed to obtain authentication.")))
            emit(path, "Finished", GLib.Variant("(uu)", (EXIT_FAILED, 1)))
        elif mode == "vanish":
            # The InstallFiles reply is out; leave as a crashed daemon would.
            conn.flush_sync(None)
            os._exit(0)
        return GLib.SOURCE_REMOVE

    def on_transaction_call(conn_, sender, path, iface, method, params, invocation):
        args = params.unpack()
        if method == "SetHints":
            transactions[path] = list(args[0])
            invocation.return_value(None)
        elif method == "InstallFiles":
            flags, paths = args
            names = []
            modes = []
            for source in map(Path, paths):
                copies[0] += 1
                name = f"{copies[0]}_{source.name}"
                shutil.copyfile(source, record / name)
                names.append(name)
                modes.append({"file": source.stat().st_mode & 0o7777,
                              "folder": source.parent.stat().st_mode & 0o7777})
            log({"method": "InstallFiles", "sender": sender, "transaction": path, "flags": flags,
                 "hints": transactions.get(path, []), "paths": paths, "copies": names, "modes": modes})
            invocation.return_value(None)
            # As the daemon does: the call returns first, the outcome follows.
            GLib.idle_add(outcome, path)

    def on_manager_call(conn_, sender, path, iface, method, params, invocation):
        if method == "CreateTransaction":
            tid = f"/{len(transactions) + 1}_standin"
            transactions[tid] = []
            conn.register_object(tid, transaction_iface, on_transaction_call, None, None)
            invocation.return_value(GLib.Variant("(o)", (tid,)))

    conn.register_object(PATH, manager, on_manager_call, None, None)

    def on_acquired(*_):
        print("ready", flush=True)

    # Owned only once the object answers, so "ready" means callable.
    Gio.bus_own_name_on_connection(conn, NAME, Gio.BusNameOwnerFlags.NONE, on_acquired, lambda *a: os._exit(3))
    GLib.MainLoop().run()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bus", help="bus address (default: DBUS_SYSTEM_BUS_ADDRESS, then the session bus)")
    parser.add_argument("--record", required=True, type=Path, help="folder for copies of the files and calls.jsonl")
    parser.add_argument("--mode", choices=["ok", "fail", "deny", "vanish"], default="ok")
    args = parser.parse_args()
    serve(bus_address(args.bus), args.record, args.mode)


if __name__ == "__main__":
    main()
