// Checks the values a build compiles in with the readers the program itself uses, so that a
// value the program would refuse at run time stops the build instead (tools/gen-app-config
// runs it). Prints the reason and exits with 1 on the first value that fails.
//
//   vt-config-check --version <text> --pubkey <Base64 of a minisign public-key file>
#include <cstdio>
#include <string>
#include <string_view>

#include "minisign/minisign.hpp"
#include "semver/semver.hpp"

namespace {

// The configuration's form of the updater key: Base64 of the key file with its usual comment.
constexpr std::size_t pubkey_chars = 152;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--version" ||
      std::string_view(argv[3]) != "--pubkey") {
    return fail("usage: vt-config-check --version <text> --pubkey <base64>");
  }
  const std::string_view version = argv[2];
  const std::string_view pubkey = argv[4];
  if (auto parsed = vt::semver::parse(version); !parsed) {
    return fail("version '" + std::string(version) +
                "' is not a semantic version: " + parsed.error());
  }
  if (pubkey.size() != pubkey_chars) {
    return fail("updater public key must be " + std::to_string(pubkey_chars) +
                " Base64 characters, got " + std::to_string(pubkey.size()));
  }
  if (auto key = vt::minisign::read_public_key(pubkey); !key) {
    return fail("updater public key is not a minisign Ed25519 public-key file: " + key.error());
  }
  return 0;
}
