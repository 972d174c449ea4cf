"""Local HTTPS stand-in for the Vantiro service: demo pages, and in --test mode
the end-to-end test pages with a report API.

  tools/demo-service [--port 8443] [--http-port N] [--alt-port N] [--certs DIR] [--keys DIR]
                    [--test] [--pages DIR]
  tools/demo-service --certs-only --certs DIR
  tools/demo-service --keys-only --keys DIR [--key-names main other]

Certificates (a private CA and a leaf for localhost / 127.0.0.1) are made with
the openssl tool on first use and kept in DIR; the CA key never leaves it.
Updater keys are minisign pairs <name>.pub / <name>.key, made on request only
(--keys-only prints the Base64 of main.pub, the form a build takes).

Update host, below /vantiro/desktop/: latest.json (the manifest) and
packages/<name>. In demo mode, when DIR/main.key exists, it announces version
0.2.0: a tiny Debian package built at start with dpkg-deb and signed with that
key; without a key the manifest answers 204 (no update). In test mode it
answers what the runner set (default 204), counts the requests per path and
keeps the headers last seen: POST /__update/manifest {"status", "body" |
"base64", "type"}, POST /__update/package {"name", "base64", "status"},
GET /__update/requests, POST /__update/reset.

Test mode: every HTML page carries a probe script that POSTs a JSON report to
/__report on load, then long-polls /__command for instructions from the test
runner ({"go": URL}, {"calls": [[command, args], ...]} through the desktop
bridge, {"run": script}). GET /__reports?since=N lists the reports.
GET /__stream?every=S holds one connection open and sends a server-sent event
every S seconds. A page that sets window.vtQuiet before its load event skips the
/__command poll. /operator/t/<name> serves <pages>/<name>.html; any other path gets a generic
page that reports itself, so the runner sees whatever the client loaded.
"""
