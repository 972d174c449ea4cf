#!/usr/bin/python3
"""gnome-keyring in a test session, unlocked with a known password so that
nothing prompts, and a look into it through libsecret.

As a program (Debian's /usr/bin/python3 with gir1.2-secret-1, inside the
session): `keyring.py find ATTR=VALUE ...` prints the matching items as JSON;
`keyring.py store SCHEMA SECRET ATTR=VALUE ...` stores a secret in the default
collection (replacing an item with the same schema and attributes);
`keyring.py lock` / `unlock` lock the default collection / unlock it with the
password, without a prompt.
As a module: start(), items(), store(), lock() and unlock().

Nothing on the test bus answers an unlock prompt (no prompter can be started):
gnome-keyring then ends the prompt as dismissed, so a locked collection stays
locked and libsecret reports what it does for a dismissed unlock."""

import json
import subprocess
import sys
from pathlib import Path

SECRETS = "org.freedesktop.secrets"
PASSWORD = "vtops-e2e"


def start(session, bus):
    """Starts the daemon with an unlocked login collection; returns once it owns its name."""
    r = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=PASSWORD,
                       env=session.env(), capture_output=True, text=True, timeout=30)
    (session.artifacts / "keyring.log").write_text(r.stdout + r.stderr)
    if r.returncode != 0:
        raise AssertionError(f"gnome-keyring-daemon failed ({r.returncode}): {r.stderr}")
    bus.wait_owner(SECRETS)


def items(session, **attributes) -> list:
    """Items whose attributes include these: [{"label", "attributes", "secret", "locked"}]."""
    r = subprocess.run(["/usr/bin/python3", Path(__file__).resolve(), "find",
                        *(f"{k}={v}" for k, v in attributes.items())],
                       env=session.env(), capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise AssertionError(f"reading the keyring failed: {r.stderr}")
    return json.loads(r.stdout)


def store(session, schema: str, secret: str, **attributes):
    """Stores secret as another program (or an earlier run) would have."""
    r = subprocess.run(["/usr/bin/python3", Path(__file__).resolve(), "store", schema, secret,
                        *(f"{k}={v}" for k, v in attributes.items())],
                       env=session.env(), capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise AssertionError(f"writing to the keyring failed: {r.stderr}")


def lock(session):
    """Locks the default collection, as the desktop does after a while or on demand."""
    _run(session, "lock")


def unlock(session):
    """Unlocks the default collection with the password, as the user's login would."""
    _run(session, "unlock")


def _run(session, *args):
    r = subprocess.run(["/usr/bin/python3", Path(__file__).resolve(), *args],
                       env=session.env(), capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise AssertionError(f"keyring.py {' '.join(args)} failed: {r.stderr}")


def _lock():
    Secret = _secret()
    service = Secret.Service.get_sync(Secret.ServiceFlags.LOAD_COLLECTIONS, None)
    collection = Secret.Collection.for_alias_sync(service, "default", Secret.CollectionFlags.NONE, None)
    service.lock_sync([collection], None)
    if not collection.get_locked():
        sys.exit("still unlocked")


def _unlock():
    # gnome-keyring's own way in with the password: the standard Unlock would prompt.
    from gi.repository import Gio, GLib
    conn = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    path, service = "/org/freedesktop/secrets", "org.freedesktop.Secret.Service"

    def call(interface, method, args, reply=None):
        r = conn.call_sync(SECRETS, path, interface, method, args, GLib.VariantType(reply) if reply else None,
                           Gio.DBusCallFlags.NONE, 10_000, None)
        return r.unpack() if r is not None else ()
    _, session = call(service, "OpenSession", GLib.Variant("(sv)", ("plain", GLib.Variant("s", ""))), "(vo)")
    (collection,) = call(service, "ReadAlias", GLib.Variant("(s)", ("default",)), "(o)")
    call("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
         GLib.Variant("(o(oayays))", (collection, (session, b"", PASSWORD.encode(), "text/plain"))))


def _secret():
    import gi
    gi.require_version("Secret", "1")
    from gi.repository import Secret
    return Secret


def _store(schema_name: str, secret: str, pairs: list):
    Secret = _secret()
    attributes = dict(p.split("=", 1) for p in pairs)
    schema = Secret.Schema.new(schema_name, Secret.SchemaFlags.DONT_MATCH_NAME,
                               {k: Secret.SchemaAttributeType.STRING for k in attributes})
    if not Secret.password_store_sync(schema, attributes, Secret.COLLECTION_DEFAULT, "vtops-e2e", secret, None):
        sys.exit("not stored")


def find(pairs: list) -> list:
    Secret = _secret()
    attributes = dict(p.split("=", 1) for p in pairs)
    service = Secret.Service.get_sync(Secret.ServiceFlags.OPEN_SESSION, None)
    # No unlock flag: a locked item shows up as locked instead of raising a prompt.
    found = service.search_sync(None, attributes, Secret.SearchFlags.ALL | Secret.SearchFlags.LOAD_SECRETS, None)
    out = []
    for item in found:
        value = item.get_secret()
        out.append({"label": item.get_label(), "attributes": dict(item.get_attributes()),
                    "secret": value.get_text() if value else None, "locked": item.get_locked()})
    return out


if __name__ == "__main__":
    if sys.argv[1:2] == ["find"]:
        print(json.dumps(find(sys.argv[2:])))
    elif sys.argv[1:2] == ["store"] and len(sys.argv) >= 4:
        _store(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif sys.argv[1:] == ["lock"]:
        _lock()
    elif sys.argv[1:] == ["unlock"]:
        _unlock()
    else:
        sys.exit("usage: keyring.py find ATTR=VALUE ... | store SCHEMA SECRET ATTR=VALUE ... | lock | unlock")
