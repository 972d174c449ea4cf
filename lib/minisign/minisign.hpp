// minisign public keys and signatures as the updater receives them (Base64 of the whole files),
// their verification, and the release version a signature vouches for.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vt::minisign {

struct PublicKey {
  std::array<std::uint8_t, 2> algorithm;  // "Ed" (or "ED")
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 32> key;  // Ed25519 public key
};

struct Signature {
  std::array<std::uint8_t, 2> algorithm;  // "Ed": over the data, "ED": over its BLAKE2b-512
  std::array<std::uint8_t, 8> key_id;
  std::array<std::uint8_t, 64> signature;
  std::string trusted_comment;  // without the "trusted comment: " prefix and the line end
  std::array<std::uint8_t, 64> global_signature;  // over `signature` + `trusted_comment`
};

// `setting` is the Base64 text of a whole minisign public-key file.
std::expected<PublicKey, std::string> read_public_key(std::string_view setting);

// `field` is the Base64 text of a whole minisign signature file.
std::expected<Signature, std::string> read_signature(std::string_view field);

// Key id, signature over data (or its BLAKE2b-512 for "ED"), then the global signature.
// `data` is hashed in place: it may be a whole update package.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& sig,
                                        std::span<const std::uint8_t> data);

// The value of the first tab-separated field of the trusted comment that begins with
// "version:" (text after the colon), or nullopt.
std::optional<std::string> signed_version(std::string_view trusted_comment);

// Fails when the signed version differs from the announced one, or when there is none and
// `require_signed_version` is set.
std::expected<void, std::string> check_signed_version(const Signature& sig,
                                                      std::string_view announced_version,
                                                      bool require_signed_version);

// Everything above in order: key, signature, verify, signed version.
std::expected<void, std::string> verify_package(std::string_view pubkey_setting,
                                                std::string_view signature_field,
                                                std::span<const std::uint8_t> package,
                                                std::string_view announced_version,
                                                bool require_signed_version);

}  // namespace vt::minisign
