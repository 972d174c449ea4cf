#!/usr/bin/env python3
"""The compiled-in version and updater key are build errors when the program's own readers
refuse them, and nothing is written then.

  gen_app_config_test.py <tools/gen-app-config> <vt-config-check>
"""

import base64
import json
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

GEN, CHECKER = sys.argv[1], sys.argv[2]
REPO = Path(__file__).resolve().parent.parent.parent
# The release key (tests/CMakeLists.txt pins the same).
KEY = ("dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNEI3QTU0QkJFQjcwMUZDNwpSV1RISDNEcnUx"
       "UjZTMHptcjdibTNVRWdWK3M4azFtOXZYMlhuV1M0UFpoSEI1ZTRNMGlRZTh1Zwo=")


def key_with_line(line: bytes) -> str:
    """The release key file with another key line."""
    comment = base64.b64decode(KEY).split(b"\n")[0]
    return base64.b64encode(comment + b"\n" + line + b"\n").decode()


class GenAppConfig(unittest.TestCase):

    def generate(self, version: str, pubkey: str):
        with tempfile.TemporaryDirectory() as tmp:
            config = json.loads((REPO / "config" / "app.json").read_text())
            config["version"] = version
            (Path(tmp) / "app.json").write_text(json.dumps(config))
            out = Path(tmp) / "app_config_data.cpp"
            done = subprocess.run(
                [sys.executable, GEN, "--config", Path(tmp) / "app.json", "--out", out,
                 "--start-url", "https://www.vantiro.example/operator",
                 "--update-endpoint", "https://updates.vantiro.example/latest.json",
                 "--pubkey", pubkey, "--default-service-host", "www.vantiro.example",
                 "--bare-service-domain", "vantiro.example",
                 "--default-start-url", "https://www.vantiro.example/operator",
                 "--platform", "linux", "--arch", "x86_64", "--update-period-ms", "300000",
                 "--checker", CHECKER],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            return done, out.exists(), sorted(p.name for p in Path(tmp).iterdir())

    def test_the_programs_readers_decide(self):
        raw = base64.b64decode(base64.b64decode(KEY).split(b"\n")[1])
        cases = [
            # version, key, fragment of the error (None: accepted)
            ("0.1.0", KEY, None),
            ("1.2.3-rc.1+build.5", KEY, None),
            ("0.1", KEY, "is not a semantic version"),
            ("01.1.0", KEY, "leading zero"),
            ("0.1.0-", KEY, "is not a semantic version"),
            ("v0.1.0", KEY, "is not a semantic version"),
            ("0.1.0", KEY[:-4], "must be 152 Base64 characters"),
            ("0.1.0", KEY[:-1] + "!", "Invalid encoding in minisign data"),
            ("0.1.0", key_with_line(base64.b64encode(b"Xd" + raw[2:])), "not supported"),
        ]
        for version, pubkey, error in cases:
            with self.subTest(version=version, pubkey=pubkey):
                done, written, left = self.generate(version, pubkey)
                if error is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    self.assertTrue(written)
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(error, done.stderr)
                    self.assertEqual(left, ["app.json"], "a refused build left files behind")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
