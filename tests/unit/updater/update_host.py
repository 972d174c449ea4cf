#!/usr/bin/python3
"""A scripted update host for the updater facility's unit tests.

  update_host.py --certs DIR --folder DIR

Listens on 127.0.0.1 three times: HTTPS with the test certificate for localhost, plain HTTP
(which a client that refuses plain HTTP never reaches), and a proxy that only notes what it
is asked and refuses. Prints one JSON line {"https": port, "http": port, "proxy": port},
then serves until it is ended. Every request is noted in FOLDER/requests.log, one line each:
"https GET /path", "http GET /path" (without the query), "proxy CONNECT host:port" or
"proxy SOCKS5 host:port".

What an address answers is in its query (every part optional):
  status=N      the status (200)
  file=NAME     the body is FOLDER/NAME
  body=TEXT     the body is TEXT
  location=URL  a Location header
  length=N      a Content-Length header of N, whatever is sent
  send=N        N filler bytes as the body
  endless=1     filler bytes until the client goes
  trickle=N     N filler bytes every 100 ms, for 30 s at most
"""

import argparse
import http.server
import json
import socketserver
import ssl
import threading
import time
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

CHUNK = b"x" * 65536


class Log:
    def __init__(self, path: Path):
        self.path = path
        self.lock = threading.Lock()

    def note(self, line: str) -> None:
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.0: one request per connection, and a body without a length ends when it closes.

    def log_message(self, *args):
        pass

    def do_GET(self):  # noqa: N802
        parts = urlsplit(self.path)
        self.server.log.note(f"{self.server.name} GET {parts.path}")
        query = {k: v[-1] for k, v in parse_qs(parts.query).items()}
        body = b""
        if "file" in query:
            body = (self.server.folder / query["file"]).read_bytes()
        elif "body" in query:
            body = query["body"].encode()
        self.send_response(int(query.get("status", "200")))
        if "location" in query:
            self.send_header("Location", query["location"])
        if "length" in query:
            self.send_header("Content-Length", query["length"])
        elif not any(k in query for k in ("send", "endless", "trickle")):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.write_body(query, body)
        except (OSError, ssl.SSLError):
            pass  # the client went away

    def write_body(self, query: dict, body: bytes) -> None:
        self.wfile.write(body)
        left = int(query.get("send", "0"))
        while left > 0:
            self.wfile.write(CHUNK[:min(left, len(CHUNK))])
            left -= len(CHUNK)
        while query.get("endless"):
            self.wfile.write(CHUNK)
        if "trickle" in query:
            piece = b"x" * int(query["trickle"])
            end = time.monotonic() + 30
            while time.monotonic() < end:
                self.wfile.write(piece)
                self.wfile.flush()
                time.sleep(0.1)


class WebServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, name: str, log: Log, folder: Path, context: ssl.SSLContext | None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.name, self.log, self.folder = name, log, folder
        if context:
            # The handshake happens in the request's thread, so a slow client holds no other.
            self.socket = context.wrap_socket(self.socket, server_side=True,
                                              do_handshake_on_connect=False)

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that leave are part of the tests


class ProxyHandler(socketserver.BaseRequestHandler):
    """Notes the target of an HTTP CONNECT or a SOCKS5 connect request, then refuses."""

    def handle(self):
        s = self.request
        first = s.recv(1)
        if first == b"\x05":
            self.socks5(s)
            return
        line = first + self.read_line(s)
        self.server.log.note("proxy " + line.decode("latin-1").strip().removesuffix(" HTTP/1.1"))
        s.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")

    @staticmethod
    def read_line(s) -> bytes:
        out = b""
        while not out.endswith(b"\n"):
            b = s.recv(1)
            if not b:
                break
            out += b
        return out

    def socks5(self, s):
        methods = s.recv(1)[0]
        s.recv(methods)
        s.sendall(b"\x05\x00")  # no authentication
        _version, _command, _reserved, kind = s.recv(4)
        if kind == 3:
            host = s.recv(s.recv(1)[0]).decode()
        elif kind == 1:
            host = ".".join(str(b) for b in s.recv(4))
        else:
            host = "[" + s.recv(16).hex() + "]"
        port = int.from_bytes(s.recv(2), "big")
        self.server.log.note(f"proxy SOCKS5 {host}:{port}")
        s.sendall(b"\x05\x02\x00\x01\x00\x00\x00\x00\x00\x00")  # not allowed by ruleset


class ProxyServer(socketserver.ThreadingTCPServer):
    daemon_threads = True

    def __init__(self, log: Log):
        super().__init__(("127.0.0.1", 0), ProxyHandler)
        self.log = log

    def handle_error(self, request, client_address):
        pass


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--certs", type=Path, required=True)
    ap.add_argument("--folder", type=Path, required=True)
    args = ap.parse_args()

    log = Log(args.folder / "requests.log")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.certs / "server.pem", args.certs / "server.key")
    servers = {
        "https": WebServer("https", log, args.folder, context),
        "http": WebServer("http", log, args.folder, None),
        "proxy": ProxyServer(log),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({name: s.server_address[1] for name, s in servers.items()}), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
