"""Debian packages that stand in for updates."""

import os
import subprocess
from pathlib import Path


def make_deb(package: str, version: str, directory: Path, readme: str) -> Path:
    """Builds a Debian package that installs only /usr/share/doc/<package>/README."""
    root = directory / f"{package}_{version}"
    doc = root / "usr" / "share" / "doc" / package
    doc.mkdir(parents=True)
    (root / "DEBIAN").mkdir()
    (doc / "README").write_text(readme)
    (root / "DEBIAN" / "control").write_text(
        f"Package: {package}\nVersion: {version}\nArchitecture: all\nSection: doc\nPriority: optional\n"
        "Maintainer: Vantiro Ops developers <ops-desktop@vantiro.example>\n"
        "Description: stand-in update for Vantiro Ops\n"
        " Installs one text file and nothing else.\n")
    # dpkg-deb refuses a control folder a strict umask left unreadable to others.
    for path in (root, *root.rglob("*")):
        os.chmod(path, 0o755 if path.is_dir() else 0o644)
    out = directory / f"{package}_{version}_all.deb"
    subprocess.run(["dpkg-deb", "--build", "--root-owner-group", root, out], check=True,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return out
