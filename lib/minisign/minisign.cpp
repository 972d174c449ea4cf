#include "minisign/minisign.hpp"

#include <algorithm>
#include <vector>

#include <sodium.h>

#include "semver/semver.hpp"
#include "support/base64.hpp"

namespace vt::minisign {

namespace {

constexpr std::string_view invalid_encoding = "Invalid encoding in minisign data";
constexpr std::string_view unsupported_algorithm =
    "This signature algorithm is not supported by this implementation";
constexpr std::string_view field_not_base64 =
    "The signature is not valid Base64. It must be the Base64 text of the signature file made by "
    "the packaging step.";
constexpr std::string_view different_key =
    "The signature was created with a different key than the one provided";
constexpr std::string_view verification_failed = "The signature verification failed";

constexpr std::string_view trusted_comment_prefix = "trusted comment: ";
constexpr std::string_view version_prefix = "version:";

constexpr std::size_t key_line_size = 2 + 8 + 32;
constexpr std::size_t signature_line_size = 2 + 8 + 64;
constexpr std::size_t hash_size = 64;  // BLAKE2b-512
static_assert(hash_size <= crypto_generichash_BYTES_MAX);
static_assert(crypto_sign_BYTES == 64 && crypto_sign_PUBLICKEYBYTES == 32);

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Lines end with "\n"; a final line end starts no further line, and a trailing "\r" is dropped
// so that files that went through a Windows editor still read.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

template <std::size_t N>
void copy_to(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& bytes,
             std::size_t offset) {
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
}

bool ready() {
  // Picks libsodium's implementations once; thread-safe as a function-local static.
  static const bool initialised = sodium_init() >= 0;
  return initialised;
}

// libsodium wants a real pointer even for an empty input; an empty span may hold none.
const std::uint8_t* bytes_of(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t nothing = 0;
  return data.empty() ? &nothing : data.data();
}

bool ed25519_ok(std::span<const std::uint8_t, 64> signature, std::span<const std::uint8_t> message,
                const std::array<std::uint8_t, 32>& key) {
  return crypto_sign_verify_detached(signature.data(), bytes_of(message), message.size(),
                                     key.data()) == 0;
}

// "Ed" and "ED" are the only Ed25519 variants minisign writes.
bool supported(std::span<const std::uint8_t> algorithm) {
  return algorithm[0] == 'E' && (algorithm[1] == 'd' || algorithm[1] == 'D');
}

// Equal as semantic versions once leading "v"s are gone; texts that are not semantic versions
// must match exactly.
bool same_version(std::string_view signed_text, std::string_view announced_text) {
  const std::string a = semver::strip_v(signed_text);
  const std::string b = semver::strip_v(announced_text);
  const auto va = semver::parse(a);
  const auto vb = semver::parse(b);
  if (va && vb) return *va == *vb;
  return a == b;
}

}  // namespace

std::expected<PublicKey, std::string> read_public_key(std::string_view setting) {
  // 1. The setting is Base64 of the key file: a comment line, then Base64 of
  //    algorithm (2) + key id (8) + Ed25519 public key (32).
  const auto file = base64_decode(setting);
  if (!file) return fail(invalid_encoding);
  const auto lines = split_lines(as_text(*file));
  if (lines.size() != 2) return fail(invalid_encoding);
  const auto raw = base64_decode(lines[1]);
  if (!raw || raw->size() != key_line_size) return fail(invalid_encoding);
  if (!supported(*raw)) return fail(unsupported_algorithm);
  PublicKey key;
  copy_to(key.algorithm, *raw, 0);
  copy_to(key.key_id, *raw, 2);
  copy_to(key.key, *raw, 10);
  return key;
}

std::expected<Signature, std::string> read_signature(std::string_view field) {
  // 2. The field is Base64 of the signature file, four lines:
  //    1 free comment, 2 Base64 of algorithm (2) + key id (8) + signature (64),
  //    3 "trusted comment: " + text, 4 Base64 of the global signature (64).
  const auto file = base64_decode(field);
  if (!file) return fail(field_not_base64);
  const auto lines = split_lines(as_text(*file));
  if (lines.size() != 4) return fail(invalid_encoding);
  const auto raw = base64_decode(lines[1]);
  if (!raw || raw->size() != signature_line_size) return fail(invalid_encoding);
  if (!lines[2].starts_with(trusted_comment_prefix)) return fail(invalid_encoding);
  const auto global = base64_decode(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return fail(invalid_encoding);
  if (!supported(*raw)) return fail(unsupported_algorithm);
  Signature sig;
  copy_to(sig.algorithm, *raw, 0);
  copy_to(sig.key_id, *raw, 2);
  copy_to(sig.signature, *raw, 10);
  sig.trusted_comment = lines[2].substr(trusted_comment_prefix.size());
  copy_to(sig.global_signature, *global, 0);
  return sig;
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig,
                                        std::span<const std::uint8_t> data) {
  // 3. The key id tells a wrong key apart from a bad signature.
  if (key.key_id != sig.key_id) return fail(different_key);
  // A library that cannot start must not let anything pass.
  if (!ready()) return fail(verification_failed);

  // 4. The signature covers the data itself ("Ed") or its BLAKE2b-512 ("ED"); the hash reads
  //    the data in place, which matters for packages of a hundred megabytes.
  bool data_ok = false;
  if (sig.algorithm[0] == 'E' && sig.algorithm[1] == 'D') {
    std::array<std::uint8_t, hash_size> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes_of(data), data.size(), nullptr, 0);
    data_ok = ed25519_ok(sig.signature, hash, key.key);
  } else if (sig.algorithm[0] == 'E' && sig.algorithm[1] == 'd') {
    data_ok = ed25519_ok(sig.signature, data, key.key);
  } else {
    // Only reachable with a Signature not made by read_signature.
    return fail(unsupported_algorithm);
  }
  if (!data_ok) return fail(verification_failed);

  // The global signature binds the trusted comment (and so the signed version) to the signature.
  std::vector<std::uint8_t> global_message(sig.signature.begin(), sig.signature.end());
  global_message.insert(global_message.end(), sig.trusted_comment.begin(),
                        sig.trusted_comment.end());
  if (!ed25519_ok(sig.global_signature, global_message, key.key)) {
    return fail(verification_failed);
  }
  return {};
}

std::optional<std::string> signed_version(std::string_view trusted_comment) {
  // 5. Tab-separated fields; only one that starts with "version:" counts, the first one wins.
  for (std::size_t start = 0;;) {
    const auto end = trusted_comment.find('\t', start);
    const auto field = trusted_comment.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (field.starts_with(version_prefix)) return std::string(field.substr(version_prefix.size()));
    if (end == std::string_view::npos) return std::nullopt;
    start = end + 1;
  }
}

std::expected<void, std::string> check_signed_version(const Signature& sig,
                                                      std::string_view announced_version,
                                                      bool require_signed_version) {
  const auto version = signed_version(sig.trusted_comment);
  if (!version) {
    if (!require_signed_version) return {};
    return fail(
        "The update signature does not specify the version it was signed for, which "
        "`requireSignedVersion` requires. Re-sign and re-publish this release, or disable "
        "`requireSignedVersion`.");
  }
  if (same_version(*version, announced_version)) return {};
  // The texts as written, so the message matches what the publisher and the endpoint said.
  return std::unexpected("The update was signed for version " + *version +
                         " but the update endpoint announced version " +
                         std::string(announced_version) +
                         ". The endpoint response may have been tampered with to force "
                         "installing a different release.");
}

std::expected<void, std::string> verify_package(std::string_view pubkey_setting,
                                                std::string_view signature_field,
                                                std::span<const std::uint8_t> package,
                                                std::string_view announced_version,
                                                bool require_signed_version) {
  auto key = read_public_key(pubkey_setting);
  if (!key) return std::unexpected(std::move(key.error()));
  auto sig = read_signature(signature_field);
  if (!sig) return std::unexpected(std::move(sig.error()));
  if (auto ok = verify(*key, *sig, package); !ok) return ok;
  return check_signed_version(*sig, announced_version, require_signed_version);
}

}  // namespace vt::minisign
