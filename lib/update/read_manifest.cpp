/*
 * Turns the body of an update response into a checked manifest. The text is parsed twice, first
 * for syntax and then for repeated fields, after which small readers each take one field of the
 * document. A reader returns an empty result on success or an error text, and the first error ends
 * the reading. The public function adds the kind of failure, which tells a body that does not
 * parse from one with the wrong content.
 */
#include "support/json.hpp"
#include "update/manifest.hpp"
#include "update/rfc3339.hpp"
#include "url/url.hpp"

namespace vt::update {

namespace {

using Result = std::expected<void, std::string>;

// A version given as 5 yields "invalid type: number, expected a string at `version`". An empty
// location, used for the document itself, leaves out the "at" part.
Result invalid_type(const Json& v, std::string_view expected, std::string_view at) {
  std::string text =
      "invalid type: " + std::string(json_kind(v)) + ", expected " + std::string(expected);
  if (!at.empty()) text += " at `" + std::string(at) + "`";
  return std::unexpected(std::move(text));
}

Result invalid_value(std::string_view at, std::string_view why) {
  return std::unexpected("invalid value for `" + std::string(at) + "`: " + std::string(why));
}

Result read_string(const Json& v, std::string_view at, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string", at);
  out = v.get<std::string>();
  return {};
}

// An optional field: absent or null leaves out empty.
Result read_optional_string(const Json& obj, std::string_view key, std::string_view at,
                            std::optional<std::string>& out) {
  const auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  // Read into a local first, so that out stays empty when the value has the wrong type.
  std::string s;
  if (auto r = read_string(*it, at, s); !r) return r;
  out = std::move(s);
  return {};
}

// Keeps the serialisation, so that later steps work with the URL as it will be fetched.
Result read_url(const Json& v, std::string_view at, std::string& out) {
  std::string text;
  if (auto r = read_string(v, at, text); !r) return r;
  const auto parsed = url::Url::parse(text);
  if (!parsed) {
    return invalid_value(at, "`" + text + "` is not an absolute URL (" +
                                 std::string(url::to_string(parsed.error())) + ")");
  }
  // The parser's serialised form is stored, which may differ from the text in the manifest.
  out = std::string(parsed->href());
  return {};
}

Result read_version(const Json& doc, Manifest& m) {
  const auto version = doc.find("version");
  const auto name = doc.find("name");
  // Both names fill the same field, so having both is refused, even if one of them is null.
  if (version != doc.end() && name != doc.end()) {
    return std::unexpected(std::string("duplicate field `version`"));
  }
  const auto it = version != doc.end() ? version : name;
  // Only absence counts as missing. A null version is found here and then fails as a wrong type in
  // read_string.
  if (it == doc.end()) return std::unexpected(std::string("missing field `version`"));
  const std::string_view at = version != doc.end() ? "version" : "name";
  if (auto r = read_string(*it, at, m.version); !r) return r;
  // The parsed version is used only as a check, and m.version keeps its text: "v1.2.0" is checked
  // as "1.2.0" but stored with the "v". choose_entry strips it again when it builds the
  // descriptor.
  if (auto v = semver::parse(semver::strip_v(m.version)); !v) {
    return invalid_value(at, "`" + m.version + "` is not a semantic version: " + v.error());
  }
  return {};
}

Result read_pub_date(const Json& doc, Manifest& m) {
  if (auto r = read_optional_string(doc, "pub_date", "pub_date", m.pub_date); !r) return r;
  if (!m.pub_date) return {};
  // The date too is only checked; the manifest keeps the text as written.
  if (auto d = parse_rfc3339(*m.pub_date); !d) return invalid_value("pub_date", d.error());
  return {};
}

// Both fields are required here, and null fails as a wrong type. The location is extended for
// nested errors, giving paths such as "platforms.linux-x86_64.url".
Result read_platform(const Json& v, const std::string& at, PlatformEntry& out) {
  if (!v.is_object()) return invalid_type(v, "a map", at);
  const auto url = v.find("url");
  if (url == v.end()) return std::unexpected(std::string("missing field `url`"));
  if (auto r = read_url(*url, at + ".url", out.url); !r) return r;
  const auto signature = v.find("signature");
  if (signature == v.end()) return std::unexpected(std::string("missing field `signature`"));
  return read_string(*signature, at + ".signature", out.signature);
}

Result read_platforms(const Json& doc, Manifest& m) {
  const auto it = doc.find("platforms");
  if (it == doc.end() || it->is_null()) return {};
  if (!it->is_object()) return invalid_type(*it, "a map", "platforms");
  // The list is created before the loop, so an empty object gives a present but empty list. That
  // differs from an absent one: the top-level fields are then skipped, and choose_entry reports
  // that no platform matched.
  auto& list = m.platforms.emplace();
  for (const auto& [key, value] : it->items()) {
    PlatformEntry entry;
    // One bad entry refuses the whole manifest, even if it is for a platform this build does not
    // use.
    if (auto r = read_platform(value, "platforms." + key, entry); !r) return r;
    list.emplace_back(key, std::move(entry));
  }
  return {};
}

// Absent or null leaves the URL unset without an error; choose_entry reports it if it turns out to
// be needed.
Result read_top_level_url(const Json& doc, Manifest& m) {
  const auto it = doc.find("url");
  if (it == doc.end() || it->is_null()) return {};
  std::string url;
  if (auto r = read_url(*it, "url", url); !r) return r;
  m.url = std::move(url);
  return {};
}

Result read_fields(const Json& doc, Manifest& m) {
  if (!doc.is_object()) return invalid_type(doc, "a map", "");
  // The platforms must be read before the top-level URL and signature, because their presence
  // decides whether those two are looked at.
  if (auto r = read_version(doc, m); !r) return r;
  if (auto r = read_optional_string(doc, "notes", "notes", m.notes); !r) return r;
  if (auto r = read_pub_date(doc, m); !r) return r;
  if (auto r = read_platforms(doc, m); !r) return r;
  // Beside "platforms" the top-level package fields are not used, so whatever they hold
  // cannot make the manifest unusable.
  if (m.platforms) return {};
  if (auto r = read_top_level_url(doc, m); !r) return r;
  return read_optional_string(doc, "signature", "signature", m.signature);
}

}  // namespace

std::expected<Manifest, ManifestError> read_manifest(std::string_view body) {
  // Syntax first, so that a body that is not JSON is told apart from a repeated field.
  if (auto syntax = parse_json(body); !syntax) {
    return std::unexpected(ManifestError{ManifestFailure::not_json, syntax.error()});
  }
  // The same text has just passed the syntax and depth checks, so what this second parse can still
  // refuse is a repeated field.
  auto doc = parse_json_no_duplicates(body);
  if (!doc) return std::unexpected(ManifestError{ManifestFailure::invalid, doc.error()});
  Manifest m;
  if (auto r = read_fields(*doc, m); !r) {
    return std::unexpected(ManifestError{ManifestFailure::invalid, r.error()});
  }
  return m;
}

}  // namespace vt::update
