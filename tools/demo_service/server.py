"""The HTTPS server: its request handler, its listeners and the command line."""

import argparse
import binascii
import base64
import json
import re
import signal
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, quote, urlsplit

from . import __doc__ as USAGE
from .certs import ensure_certs
from .pages import PROBE_SCRIPT, case_page, dashboard, generic, login, page
from .reports import REQUEST_LOG, Reports
from .signing import ensure_keys
from .update_host import UPDATE_ROOT, UpdateHost, demo_release

REPO = Path(__file__).resolve().parent.parent.parent
COMMAND_POLL_SECONDS = 5
HANG_SECONDS = 20  # how long a ".../__hang" page keeps its answer back
MAX_BODY = 1 << 20
MAX_PACKAGE_BODY = 64 << 20  # a package the runner puts, as Base64 in JSON


def _status(value) -> int:
    if not isinstance(value, int) or isinstance(value, bool) or not 200 <= value <= 599:
        raise ValueError(f"bad status {value!r}")
    return value


def _bytes_of(wanted: dict) -> bytes:
    if "base64" in wanted:
        return base64.b64decode(wanted["base64"], validate=True)
    return str(wanted.get("body", "")).encode()


# -------------------------------------------------------------------- server

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VantiroDemo/1"
    timeout = 30  # idle keep-alive connections end their thread

    def log_message(self, fmt, *args):
        # The runner polls /__reports several times a second: leave those out of the log.
        if self.server.verbose and not self.path.startswith("/__reports"):
            sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def send(self, status: int, body: bytes = b"", ctype: str = "text/html; charset=utf-8", headers=(),
             store: bool = False):
        """store: the browser may keep the page (its back/forward cache does only then)."""
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "private, max-age=0" if store else "no-store")
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, value, status: int = 200):
        self.send(status, json.dumps(value).encode(), "application/json")

    def body_json(self, limit: int = MAX_BODY):
        n = int(self.headers.get("Content-Length") or 0)
        if n > limit:
            raise ValueError("body too large")
        data = self.rfile.read(n)
        return json.loads(data or b"{}")

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        url = urlsplit(self.path)
        query = parse_qs(url.query)
        srv = self.server
        if srv.test and not url.path.startswith("/__"):
            srv.requests.add(self.command, self.headers.get("Host", ""), self.path,
                             self.headers.get("Cache-Control"))
            # Any page can be made a redirect or a server that does not answer.
            if url.path.endswith("/__redirect") and "to" in query:
                return self.send(302, headers=[("Location", query["to"][0])])
            if url.path.endswith("/__hang"):
                time.sleep(HANG_SECONDS)
            # ... or a file that asks to be saved (?name=, ?type=): the client must save none.
            if url.path.endswith("/__attachment"):
                name = query.get("name", ["file.bin"])[0]
                disposition = query.get("disposition", ["attachment"])[0]
                # A name a plain quoted string cannot carry goes in the RFC 5987 form.
                if name.isascii() and name.isprintable() and '"' not in name:
                    value = f'{disposition}; filename="{name}"'
                else:
                    value = f"{disposition}; filename*=UTF-8''{quote(name, safe='')}"
                return self.send(200, b"#!/bin/sh\necho saved\n",
                                 query.get("type", ["application/octet-stream"])[0],
                                 headers=[("Content-Disposition", value)])
        if url.path in ("/operator", "/en/operator"):
            return self.send(200, dashboard(srv.test))
        if url.path == "/login":
            return self.send(200, login(srv.test))
        if url.path == "/favicon.ico":
            return self.send(204, ctype="image/x-icon")
        if url.path.startswith(UPDATE_ROOT):
            status, body, ctype = srv.updates.answer(url.path, self.command, self.headers)
            return self.send(status, body, ctype)
        if not srv.test:
            m = re.fullmatch(r"/operator/vorgaenge/(VT-[0-9]+)", url.path)
            found = case_page(m.group(1)) if m else None
            if found:
                return self.send(200, found)
            return self.send(404, page("Nicht gefunden", "<main><h1>Nicht gefunden</h1></main>", False))
        if url.path == "/__reports":
            return self.send_json(srv.reports.since(int(query.get("since", ["0"])[0])))
        if url.path == "/__update/requests":
            return self.send_json(srv.updates.requests())
        if url.path == "/__requests":
            return self.send_json(srv.requests.matching(query.get("path", [""])[0]))
        if url.path == "/__stream":
            return self.stream(query)
        if url.path == "/__command":
            command = srv.reports.take_command(query.get("page", [""])[0], COMMAND_POLL_SECONDS)
            return self.send_json(command) if command is not None else self.send(204, ctype="application/json")
        m = re.fullmatch(r"/operator/t/([A-Za-z0-9_-]+)", url.path)
        if m and srv.pages and (srv.pages / f"{m.group(1)}.html").is_file():
            text = (srv.pages / f"{m.group(1)}.html").read_text()
            # The probe goes first so a test page's own scripts can use vtReport; "quiet" pages
            # have none (and so no request of the probe's in flight).
            if "quiet" not in query:
                text = text.replace("<head>", "<head>" + PROBE_SCRIPT, 1)
            return self.send(200, text.encode(), store="store" in query)
        return self.send(200, generic(url.path, True))

    def stream(self, query):
        """Server-sent events on one open connection, one every ?every= seconds (default 10),
        as the service pushes changes to its pages; ends when the page goes."""
        try:
            every = min(max(float(query.get("every", ["10"])[0]), 0.5), 300.0)
        except ValueError:
            return self.send(400, b"bad every", "text/plain")
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.close_connection = True  # no length: the body ends with the connection
        n = 0
        try:
            while True:
                self.wfile.write(f"data: {json.dumps({'n': n})}\n\n".encode())
                self.wfile.flush()
                n += 1
                time.sleep(every)
        except (OSError, ssl.SSLError):
            return

    def do_POST(self):
        url = urlsplit(self.path)
        srv = self.server
        try:
            if url.path == "/login":
                self.rfile.read(min(int(self.headers.get("Content-Length") or 0), MAX_BODY))
                return self.send(303, headers=[("Location", "/operator")])
            if srv.test and url.path == "/__report":
                report = self.body_json()
                srv.reports.add(report if isinstance(report, dict) else {"value": report},
                                {"t": time.time(), "host": self.headers.get("Host", "")})
                return self.send(204, ctype="application/json")
            if srv.test and url.path == "/__command":
                page_id = parse_qs(url.query).get("page", [""])[0]
                srv.reports.push_command(page_id, self.body_json())
                return self.send(204, ctype="application/json")
            if srv.test and url.path.startswith("/__update/"):
                return self.update_control(url.path)
        except (ValueError, TypeError, KeyError, binascii.Error) as e:
            return self.send(400, str(e).encode(), "text/plain")
        self.send(404, b"not found", "text/plain")

    def update_control(self, path: str):
        """The runner's side of the update host (test mode)."""
        updates = self.server.updates
        if path == "/__update/manifest":
            wanted = self.body_json()
            updates.set_manifest(_status(wanted.get("status", 200)), _bytes_of(wanted),
                                 str(wanted.get("type", "application/json")))
        elif path == "/__update/package":
            wanted = self.body_json(MAX_PACKAGE_BODY)
            name = wanted["name"]
            if not isinstance(name, str) or not re.fullmatch(r"[A-Za-z0-9._+~-]+", name):
                raise ValueError(f"bad package name {name!r}")
            updates.put_package(name, _bytes_of(wanted), _status(wanted.get("status", 200)))
        elif path == "/__update/reset":
            self.body_json()
            updates.reset()
        else:
            return self.send(404, b"not found", "text/plain")
        return self.send(204, ctype="application/json")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True  # the runner stops and restarts us on the same port

    def __init__(self, addr, ctx, test, pages, verbose, reports, updates):
        super().__init__(addr, Handler)
        self.ctx, self.test, self.pages, self.verbose, self.reports = ctx, test, pages, verbose, reports
        self.updates = updates
        self.requests = REQUEST_LOG  # one log for every port, like the reports

    def finish_request(self, request, client_address):
        if self.ctx is None:  # the plain-http listener
            return super().finish_request(request, client_address)
        # The handshake runs here, in the connection's thread, so one slow or
        # refusing client (WebKit before it trusts the CA) never blocks accept().
        try:
            request.settimeout(30)
            tls = self.ctx.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as e:
            if self.verbose:
                sys.stderr.write(f"{client_address[0]} TLS handshake failed: {e}\n")
            return
        try:
            super().finish_request(tls, client_address)
        except (ssl.SSLError, OSError):
            pass

    def handle_error(self, request, client_address):
        if self.verbose:
            super().handle_error(request, client_address)


def main():
    ap = argparse.ArgumentParser(description=USAGE.splitlines()[0])
    ap.add_argument("--port", type=int, default=8443)
    ap.add_argument("--certs", type=Path, default=REPO / "build-demo" / "certs",
                    help="folder of ca.pem/server.pem (made on first use)")
    ap.add_argument("--certs-only", action="store_true", help="make the certificates and exit")
    ap.add_argument("--keys", type=Path, default=REPO / "build-demo" / "keys",
                    help="folder of the updater's minisign keys (demo mode signs with main.key if present)")
    ap.add_argument("--keys-only", action="store_true",
                    help="make the key pairs, print the Base64 of main.pub and exit")
    ap.add_argument("--key-names", nargs="+", default=["main"], help="key pairs --keys-only makes")
    ap.add_argument("--http-port", type=int, help="also serve plain http on this port")
    ap.add_argument("--alt-port", type=int, help="also serve https on this port (another origin, same host)")
    ap.add_argument("--test", action="store_true", help="serve the test pages and the report API")
    ap.add_argument("--pages", type=Path, default=REPO / "tests" / "e2e" / "pages",
                    help="folder of the /operator/t/<name> pages (test mode)")
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()

    if args.keys_only:
        names = ["main", *(n for n in args.key_names if n != "main")]
        if not all(re.fullmatch(r"[a-z0-9-]+", n) for n in names):
            sys.exit("key names are lower-case words")
        print(ensure_keys(args.keys.resolve(), names))
        return
    certs = args.certs.resolve()
    ensure_certs(certs)
    if args.certs_only:
        print(certs / "ca.pem")
        return
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(certs / "server.pem", certs / "server.key")
    pages = args.pages if args.pages.is_dir() else None
    reports = Reports()
    updates = UpdateHost()
    srv = Server(("127.0.0.1", args.port), ctx, args.test, pages, args.verbose, reports, updates)
    if not args.test:
        release = demo_release(args.keys.resolve(), f"https://localhost:{srv.server_address[1]}")
        if release:
            manifest, packages = release
            updates.set_manifest(200, json.dumps(manifest, ensure_ascii=False).encode())
            for name, data in packages.items():
                updates.put_package(name, data)
            sys.stderr.write(f"update host: announcing {manifest['version']}, signed with {args.keys}/main.key\n")
    extra = []
    for port, tls in ((args.http_port, None), (args.alt_port, ctx)):
        if port is not None:
            extra.append(Server(("127.0.0.1", port), tls, args.test, pages, args.verbose, reports, updates))
            threading.Thread(target=extra[-1].serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: threading.Thread(target=srv.shutdown, daemon=True).start())
    # The runner waits for this line before it starts a client.
    print(f"ready https://localhost:{srv.server_address[1]}/operator", flush=True)
    try:
        srv.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    finally:
        srv.server_close()
        for s in extra:
            s.server_close()

