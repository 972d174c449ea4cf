"""TLS certificates of the demo service: a private CA and a leaf for localhost /
127.0.0.1, made with the openssl tool on first use and kept in a folder; the CA key
never leaves it."""

import fcntl
import os
import secrets
import subprocess
import tempfile
from pathlib import Path

CA_NAME = "Vantiro Ops Dev CA"
LEAF_DAYS = 825


def _openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _leaf_ok(d: Path) -> bool:
    if not (d / "server.pem").exists() or not (d / "server.key").exists():
        return False
    verify = subprocess.run(["openssl", "verify", "-CAfile", "ca.pem", "server.pem"], cwd=d,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Renew a week before expiry so a long-lived build dir keeps working.
    fresh = subprocess.run(["openssl", "x509", "-checkend", str(7 * 86400), "-noout", "-in", "server.pem"],
                           cwd=d, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return verify.returncode == 0 and fresh.returncode == 0


def ensure_certs(d: Path) -> None:
    """Creates ca.pem/ca.key and server.pem/server.key in d unless usable ones exist."""
    d.mkdir(parents=True, exist_ok=True)
    with open(d / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # the build and a test run may race here
        have_ca = (d / "ca.pem").exists() and (d / "ca.key").exists()
        if have_ca and _leaf_ok(d):
            return
        old_umask = os.umask(0o077)
        try:
            _make_certs(d, have_ca)
        finally:
            os.umask(old_umask)


def _make_certs(d: Path, have_ca: bool) -> None:
    with tempfile.TemporaryDirectory(dir=d, prefix=".new-") as tmp:
        t = Path(tmp)
        if have_ca:
            for name in ("ca.pem", "ca.key"):
                (t / name).write_bytes((d / name).read_bytes())
        else:
            _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                     "-keyout", "ca.key", "-out", "ca.pem", "-days", "3650", "-subj", f"/CN={CA_NAME}",
                     "-addext", "basicConstraints=critical,CA:TRUE",
                     "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=t)
        (t / "leaf.ext").write_text(
            "basicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature\n"
            "extendedKeyUsage=serverAuth\n"
            "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
            "subjectKeyIdentifier=hash\n"
            "authorityKeyIdentifier=keyid\n")
        _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                 "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost", cwd=t)
        _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-set_serial", "0x" + secrets.token_hex(16), "-days", str(LEAF_DAYS),
                 "-extfile", "leaf.ext", "-out", "server.pem", cwd=t)
        for name in ("ca.pem", "server.pem"):
            os.chmod(t / name, 0o644)
        # The CA last: a half-finished run never leaves a CA without its leaf.
        for name in ("server.key", "server.pem", "ca.key", "ca.pem"):
            os.replace(t / name, d / name)
