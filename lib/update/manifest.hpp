// The release manifest an update endpoint answers with: reading it, choosing the package
// for this build from it, and deciding whether it announces an update.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "semver/semver.hpp"

namespace vt::update {

struct PlatformEntry {
  std::string url = {};  // serialised absolute URL
  std::string signature = {};
};

struct Manifest {
  std::string version = {};  // as written, leading "v"s included
  std::optional<std::string> notes = {};
  std::optional<std::string> pub_date = {};  // RFC 3339, as written
  // In the order the manifest lists them.
  std::optional<std::vector<std::pair<std::string, PlatformEntry>>> platforms = {};
  // Read only without "platforms"; beside it they are ignored and stay empty.
  std::optional<std::string> url = {};  // serialised absolute URL
  std::optional<std::string> signature = {};
};

// What the rest of the updater needs of one release for one platform.
struct UpdateDescriptor {
  std::string version;  // leading "v"s removed
  std::string notes;    // empty when the manifest has none
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

enum class ManifestFailure {
  not_json,  // the body is no JSON at all: the whole check ends
  invalid,   // JSON of the wrong shape: only this endpoint's attempt ends
};

struct ManifestError {
  ManifestFailure kind;
  std::string text;
};

// Reads a manifest body. "version" (or "name", but not both) is required; optional fields
// given as null count as absent; unknown fields are ignored, and so are the top-level "url"
// and "signature" when "platforms" is given; a field name repeated in any object is refused.
std::expected<Manifest, ManifestError> read_manifest(std::string_view body);

// The platform keys a build looks for, most specific first: "<os>-<arch>-<kind>" then
// "<os>-<arch>"; an unknown (or empty) installer kind gives only "<os>-<arch>".
std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       std::string_view installer_kind);

// The release for the first of the keys the manifest's "platforms" lists, or, when the
// manifest has no "platforms", its top-level "url" and "signature".
std::expected<UpdateDescriptor, std::string> choose_entry(const Manifest& m,
                                                          std::span<const std::string> keys);

// True when announced is greater than current in semantic-version order (build metadata
// included); with allow_downgrades any different version counts.
bool is_update(const semver::Version& announced, const semver::Version& current,
               bool allow_downgrades);

}  // namespace vt::update
