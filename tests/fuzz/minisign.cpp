// minisign key and signature files, and a package check against one fixed key. The first
// byte picks: 0 key file, 1 signature file (each Base64-encoded here, so that mutations
// reach the file format), 2 the raw text to both readers (the Base64 layer), 3 a signature
// file, a NUL byte and the package, checked against the key below; a package other than the
// one the seeds sign must never verify.
#include <cstdint>
#include <span>
#include <string>

#include "minisign/minisign.hpp"
#include "support/base64.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

// A key pair made for these seeds with minisign -G; its secret half is not kept.
constexpr std::string_view fixed_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQ0M0NTc3Qjk0RDU4MzIyNwpSV1FuTWxoTnVYZEZ6"
    "S2g0MWYrNVd3YTRsOTRCT0E3dmZpS0sza29xazV3V1NaV1FjNWFaazB2SAo=";

// The one package the seeds sign with that key: anything else that verifies is a forgery the
// reader let through.
constexpr std::string_view signed_package = "package bytes\n";

void check_signature(const vt::minisign::Signature& sig) {
  (void)vt::minisign::signed_version(sig.trusted_comment);
  (void)vt::minisign::check_signed_version(sig, "1.0.0", true);
  (void)vt::minisign::check_signed_version(sig, "1.0.0", false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t pick = data[0] % 4;
  const std::string_view rest = vt::fuzz::text_of(data + 1, size - 1);
  if (pick == 0) {
    (void)vt::minisign::read_public_key(vt::base64_encode(rest));
  } else if (pick == 1) {
    if (auto sig = vt::minisign::read_signature(vt::base64_encode(rest))) check_signature(*sig);
  } else if (pick == 2) {
    (void)vt::minisign::read_public_key(rest);
    if (auto sig = vt::minisign::read_signature(rest)) check_signature(*sig);
  } else {
    const auto [sig_file, package] = vt::fuzz::split(rest, '\0');
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(package.data()),
                                              package.size());
    const auto verified =
        vt::minisign::verify_package(fixed_key, vt::base64_encode(sig_file), bytes, "1.0.0", true);
    if (verified && package != signed_package) __builtin_trap();
  }
  return 0;
}
