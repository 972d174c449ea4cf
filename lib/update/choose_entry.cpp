/*
 * Picks the download URL and signature for one build out of a manifest that has been read. The
 * caller makes a list of platform keys, most specific first, and the choice walks that list
 * against the manifest's platforms. The top-level URL and signature serve only a manifest that has
 * no platforms at all.
 */
#include <algorithm>

#include "update/manifest.hpp"

namespace vt::update {

std::vector<std::string> platform_keys(std::string_view os, std::string_view arch,
                                       std::string_view installer_kind) {
  // For "linux", "x86_64" and "deb" the result is "linux-x86_64-deb", then "linux-x86_64".
  std::string base = std::string(os) + "-" + std::string(arch);
  if (installer_kind.empty() || installer_kind == "unknown") return {std::move(base)};
  std::string specific = base + "-" + std::string(installer_kind);
  return {std::move(specific), std::move(base)};
}

namespace {

std::string quoted_list(std::span<const std::string> keys) {
  std::string out = "[";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + keys[i] + "\"";
  }
  return out + "]";
}

}  // namespace

std::expected<UpdateDescriptor, std::string> choose_entry(const Manifest& m,
                                                          std::span<const std::string> keys) {
  // The fields common to both kinds of manifest are filled first; the URL and signature follow
  // once an entry is found.
  UpdateDescriptor d{.version = semver::strip_v(m.version),
                     .notes = m.notes.value_or(""),
                     .pub_date = m.pub_date,
                     .url = {},
                     .signature = {}};
  if (m.platforms) {
    // The outer loop runs over the keys, so their order decides the match, not the order in which
    // the manifest lists its platforms.
    for (const auto& key : keys) {
      const auto found =
          std::ranges::find(*m.platforms, key, &std::pair<std::string, PlatformEntry>::first);
      if (found != m.platforms->end()) {
        d.url = found->second.url;
        d.signature = found->second.signature;
        return d;
      }
    }
    // Reached also when the platforms list is present but empty; there is no falling back to the
    // top-level fields.
    return std::unexpected("None of the fallback platforms `" + quoted_list(keys) +
                           "` were found in the response `platforms` object");
  }
  if (!m.url)
    return std::unexpected(std::string("the `url` field was not set on the updater response"));
  if (!m.signature) {
    return std::unexpected(
        std::string("the `signature` field was not set on the updater response"));
  }
  d.url = *m.url;
  d.signature = *m.signature;
  return d;
}

}  // namespace vt::update
