"""Updater keys and signatures: minisign pairs <name>.pub / <name>.key, made on request
only, and the signature text of a file."""

import base64
import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


def ensure_keys(d: Path, names=("main",)) -> str:
    """Creates minisign key pairs <name>.pub/<name>.key in d unless they exist, with no
    password; returns the Base64 of the first pair's public-key file."""
    if shutil.which("minisign") is None:
        sys.exit("minisign is not installed (tools/install-deps installs it)")
    d.mkdir(parents=True, exist_ok=True)
    with open(d / ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # a configure and a demo start may race here
        for name in names:
            if (d / f"{name}.pub").is_file() and (d / f"{name}.key").is_file():
                continue
            with tempfile.TemporaryDirectory(dir=d, prefix=".new-") as tmp:
                t = Path(tmp)
                subprocess.run(["minisign", "-G", "-W", "-f", "-p", t / "pub", "-s", t / "key"], check=True,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                # The public half last: its presence means the pair is complete.
                os.replace(t / "key", d / f"{name}.key")
                os.replace(t / "pub", d / f"{name}.pub")
    return base64.b64encode((d / f"{names[0]}.pub").read_bytes()).decode()


def sign_file(secret_key: Path, path: Path, trusted_comment: str, legacy: bool = False) -> str:
    """The text of a minisign signature of path (prehashed unless legacy)."""
    sig = path.with_name(path.name + ".minisig")
    subprocess.run(["minisign", "-S", *(["-l"] if legacy else []), "-s", secret_key, "-m", path, "-x", sig,
                    "-t", trusted_comment], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return sig.read_text()
