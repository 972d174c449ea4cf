/*
 * Reads the deep-link and updater settings out of the parsed plug-in section. Each reader starts
 * from the defaults, overwrites the fields it finds and passes values through a Reader, which
 * checks their JSON type and keeps the first error. That error is tested once, after the reading,
 * so a half-filled record is not returned. Keys that are not asked for are ignored.
 * read_plugin_settings runs both readers and then the transport check, and its caller gets both
 * records or one error.
 */
#include "shell/context/plugin_settings.hpp"

#include <optional>
#include <string_view>

namespace vt {

namespace {

// Walks one section, remembering the first error with the path where it happened.
class Reader {
 public:
  std::optional<std::string> error;

  // Returns false in every case, so a check can record its error and return in one expression.
  // Later calls leave the first error alone, since it names the place where reading went wrong.
  bool fail(std::string what, std::string_view at) {
    if (!error)
      error = at.empty() ? std::move(what) : std::move(what) + " at `" + std::string(at) + "`";
    return false;
  }
  bool expect(const Json& v, bool ok, std::string_view expected, std::string_view at) {
    if (ok) return true;
    return fail(
        "invalid type: " + std::string(json_kind(v)) + ", expected " + std::string(expected), at);
  }
  bool string_at(const Json& v, std::string_view at, std::string& out) {
    if (!expect(v, v.is_string(), "a string", at)) return false;
    out = v.get<std::string>();
    return true;
  }
  bool strings_at(const Json& v, std::string_view at, std::vector<std::string>& out) {
    if (!expect(v, v.is_array(), "a sequence", at)) return false;
    for (size_t i = 0; i < v.size(); ++i) {
      std::string s;
      // The path names the element: a number as the second scheme is reported at
      // `desktop.schemes[1]`. Elements before it are already in `out`, so a caller must discard
      // the list on false.
      if (!string_at(v[i], std::string(at) + "[" + std::to_string(i) + "]", s)) return false;
      out.push_back(std::move(s));
    }
    return true;
  }
  bool bool_at(const Json& obj, std::string_view key, bool& out) {
    auto it = obj.find(key);
    // A missing key is fine and leaves the default; an explicit null counts as present and fails
    // as not a boolean.
    if (it == obj.end()) return true;
    if (!expect(*it, it->is_boolean(), "a boolean", key)) return false;
    out = it->get<bool>();
    return true;
  }
};

std::string section_error(std::string_view name, const std::string& detail) {
  return "plugins." + std::string(name) + ": " + detail;
}

}  // namespace

std::expected<DeepLinkSettings, std::string> read_deep_link_settings(const Json& plugins) {
  constexpr std::string_view name = "deep-link";
  DeepLinkSettings s;
  auto it = plugins.find(name);
  if (it == plugins.end()) return s;
  Reader r;
  const Json& section = *it;
  if (r.expect(section, section.is_object(), "a map", "")) {
    auto desktop = section.find("desktop");
    // A failed check skips the inner reads and stays in r.error, which is why the results of these
    // calls need no handling here.
    if (desktop != section.end() && r.expect(*desktop, desktop->is_object(), "a map", "desktop")) {
      auto schemes = desktop->find("schemes");
      if (schemes != desktop->end()) r.strings_at(*schemes, "desktop.schemes", s.schemes);
    }
  }
  if (r.error) return std::unexpected(section_error(name, *r.error));
  return s;
}

std::expected<UpdaterSettings, std::string> read_updater_settings(const Json& plugins) {
  constexpr std::string_view name = "updater";
  UpdaterSettings s;
  auto it = plugins.find(name);
  if (it == plugins.end()) return s;
  Reader r;
  const Json& section = *it;
  // A lambda, so that each early return still reaches the error test after it.
  [&] {
    if (!r.expect(section, section.is_object(), "a map", "")) return;
    if (auto e = section.find("endpoints"); e != section.end()) {
      std::vector<std::string> texts;
      // All entries are read as strings first, so a number in endpoints[1] is reported ahead of a
      // bad URL in endpoints[0].
      if (!r.strings_at(*e, "endpoints", texts)) return;
      for (size_t i = 0; i < texts.size(); ++i) {
        auto u = url::Url::parse(texts[i]);
        if (!u) {
          r.fail("invalid URL `" + texts[i] + "`: " + std::string(url::to_string(u.error())),
                 "endpoints[" + std::to_string(i) + "]");
          return;
        }
        s.endpoints.push_back(std::move(*u));
      }
    }
    auto key = section.find("pubkey");
    // Required as soon as the section exists, even when it lists no endpoints.
    if (key == section.end()) {
      r.fail("missing field `pubkey`", "");
      return;
    }
    if (!r.string_at(*key, "pubkey", s.pubkey)) return;
    if (auto w = section.find("windows"); w != section.end()) {
      if (!r.expect(*w, w->is_object(), "a map", "windows")) return;
      if (auto m = w->find("installMode"); m != w->end()) {
        std::string mode;
        if (!r.string_at(*m, "windows.installMode", mode)) return;
        // Compared exactly, case included: "BasicUi" is refused. Without the key the mode stays
        // passive.
        if (mode == "passive") {
          s.install_mode = InstallMode::passive;
        } else if (mode == "quiet") {
          s.install_mode = InstallMode::quiet;
        } else if (mode == "basicUi") {
          s.install_mode = InstallMode::basic_ui;
        } else {
          r.fail("unknown variant `" + mode + "`, expected one of `passive`, `basicUi`, `quiet`",
                 "windows.installMode");
          return;
        }
      }
      if (auto a = w->find("installerArgs"); a != w->end()) {
        if (!r.strings_at(*a, "windows.installerArgs", s.installer_args)) return;
      }
    }
    // The chain stops at the first flag of a wrong type; its value is dropped because r.error
    // already holds the outcome.
    r.bool_at(section, "dangerousInsecureTransportProtocol",
              s.dangerous_insecure_transport_protocol) &&
        r.bool_at(section, "dangerousAcceptInvalidCerts", s.dangerous_accept_invalid_certs) &&
        r.bool_at(section, "dangerousAcceptInvalidHostnames",
                  s.dangerous_accept_invalid_hostnames) &&
        r.bool_at(section, "requireSignedVersion", s.require_signed_version) &&
        r.bool_at(section, "allowDowngrades", s.allow_downgrades);
  }();
  if (r.error) return std::unexpected(section_error(name, *r.error));
  return s;
}

std::expected<void, std::string> check_updater_settings(const UpdaterSettings& settings) {
  // With the flag set no scheme is looked at; an empty endpoint list passes either way.
  if (settings.dangerous_insecure_transport_protocol) return {};
  for (const auto& e : settings.endpoints) {
    if (e.scheme() != "https") {
      return std::unexpected(
          std::string("The configured updater endpoint must use a secure protocol like `https`."));
    }
  }
  return {};
}

std::expected<PluginSettings, std::string> read_plugin_settings(const Json& plugins) {
  auto deep_link = read_deep_link_settings(plugins);
  if (!deep_link) return std::unexpected(deep_link.error());
  auto updater = read_updater_settings(plugins);
  if (!updater) return std::unexpected(updater.error());
  if (auto secure = check_updater_settings(*updater); !secure) {
    return std::unexpected(secure.error());
  }
  return PluginSettings{std::move(*deep_link), std::move(*updater)};
}

}  // namespace vt
