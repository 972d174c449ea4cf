// The updater facility over real TLS against a scripted local update host, driven through the
// program's check and install operations: what each kind of answer leaves in the update
// state, which requests reach the host, and that no answer can hold a check for good.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/updater/update_client.hpp"
#include "src/updater/update_check.hpp"
#include "src/updater/update_commands.hpp"
#include "support/base64.hpp"
#include "tests/fakes/fake_desktop.hpp"
#include "tests/fakes/fake_package_installer.hpp"
#include "tests/unit/minisign/minisign_files.hpp"
#include "tests/unit/updater/update_host.hpp"

namespace vt {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Matcher;
using ::testing::StartsWith;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// One host, one signing key and two signed packages for every case of a test.
struct Shared {
  testing::UpdateHost host;
  std::string ca_pem;
  std::string pubkey;                        // the public-key setting
  Bytes deb;                                 // a Debian package as far as its form goes
  Bytes exe;                                 // a Windows executable
  std::string deb_signature, exe_signature;  // as a manifest carries them (Base64)
};

Bytes with_filler(std::string_view head, std::size_t size) {
  Bytes bytes(head.begin(), head.end());
  for (std::size_t i = bytes.size(); i < size; ++i)
    bytes.push_back(static_cast<std::uint8_t>(i * 131));
  return bytes;
}

std::expected<std::unique_ptr<Shared>, std::string> make_shared_parts() {
  std::string why;
  auto host = testing::UpdateHost::start(why);
  if (!host) return std::unexpected(why);
  auto shared = std::make_unique<Shared>(Shared{std::move(*host), {}, {}, {}, {}, {}, {}});
  shared->ca_pem = minisign::testing::read_whole(VTOPS_TEST_CERTS "/ca.pem");
  minisign::testing::MinisignTool tool(shared->host.folder());
  auto key = tool.generate("main");
  if (!key) return std::unexpected(key.error());
  shared->pubkey = key->setting;
  shared->deb = with_filler("!<arch>\ndebian-binary   ", 4096);
  shared->exe = with_filler("MZ", 4096);
  for (auto [bytes, signature] : {std::pair{&shared->deb, &shared->deb_signature},
                                  std::pair{&shared->exe, &shared->exe_signature}}) {
    auto text = tool.sign(*key, *bytes, "timestamp:1767000000\tversion:0.2.0", false);
    if (!text) return std::unexpected(text.error());
    *signature = base64_encode(*text);
  }
  shared->host.put("good.deb", shared->deb);
  shared->host.put("good.exe", shared->exe);
  return shared;
}

// A query value with everything but unreserved characters percent-encoded.
std::string query_value(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The peak size of this process's address space: what memory reserved but not yet touched
// costs, which the resident size does not show.
std::size_t peak_address_space_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string key; status >> key;) {
    if (key == "VmPeak:") {
      std::size_t kib = 0;
      status >> kib;
      return kib * 1024;
    }
  }
  return 0;
}

struct Case {
  std::string name;  // also the first segment of the case's paths on the host
  std::vector<std::string> endpoints;
  std::function<void(shell::UpdaterConfig&)> adjust = {};
  std::optional<std::string> ready = {};           // "readyVersion" after the check
  std::optional<Matcher<std::string>> error = {};  // "lastError"; nullopt: null
  // How many requests whose log line begins with the text arrived during the case.
  std::vector<std::pair<std::string, int>> requests = {};
  // Then installs the ready update: "" when that succeeds, else the error text.
  std::optional<std::string> install = {};
  std::optional<std::string> https_proxy_environment = {};
  std::optional<std::size_t> max_address_space_growth = {};
};

class UpdateClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Proxies are each case's own choice, not the machine's.
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      ::unsetenv(name);
    auto made = make_shared_parts();
    if (made) {
      shared_ = made->release();
    } else {
      setup_error_ = new std::string(made.error());
    }
  }
  static void TearDownTestSuite() {
    delete shared_;
    shared_ = nullptr;
    delete setup_error_;
    setup_error_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(shared_, nullptr) << "the update host could not be set up: " << *setup_error_;
  }

  const testing::UpdateHost& host() const { return shared_->host; }

  // "<name>.json" holding `manifest`; the endpoint that serves it.
  std::string publish(const std::string& name, const Json& manifest) const {
    host().put(name + ".json", manifest.dump());
    return host().https("/" + name + "/latest.json?file=" + name + ".json");
  }
  // A manifest announcing `version` with the package at "/<name>/package<query>".
  std::string announce(const std::string& name, std::string_view version,
                       std::string_view package_query, bool exe = false) const {
    return publish(name, {{"version", version},
                          {"url", package_url(name, package_query)},
                          {"signature", exe ? shared_->exe_signature : shared_->deb_signature}});
  }
  std::string package_url(const std::string& name, std::string_view query) const {
    return host().https("/" + name + "/package" + std::string(query));
  }
  std::string signature() const { return shared_->deb_signature; }

  shell::UpdaterConfig config_for(const Case& c, fakes::FakePackageInstaller& installer) const {
    shell::UpdaterConfig config;
    for (const auto& e : c.endpoints)
      config.settings.endpoints.push_back(*url::Url::parse(e));
    config.settings.pubkey = shared_->pubkey;
    config.current = semver::parse("0.1.0").value();
    config.product_token = "vantiro-ops-updater";
    config.target = "linux";
    config.arch = "x86_64";
    config.installer_kind = "unknown";
    config.trust.dev_ca_pem = shared_->ca_pem;
    config.trust.dev_host = "localhost";
    config.trust.dev_port = host().https_port();
    config.install_package = installer.function();
    if (c.adjust) c.adjust(config);
    return config;
  }

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    fakes::FakePackageInstaller installer;
    shell::HttpUpdaterFacility facility(config_for(c, installer));
    fakes::FakeDesktop desktop(app_config(), &facility);
    desktop.app.state().manage(std::make_shared<UpdaterState>());

    std::vector<int> before;
    for (const auto& [prefix, count] : c.requests)
      before.push_back(host().requests(prefix));
    if (c.https_proxy_environment) ::setenv("https_proxy", c.https_proxy_environment->c_str(), 1);
    const std::size_t peak_before = peak_address_space_bytes();

    run_update_check(desktop.app);

    const std::size_t peak_after = peak_address_space_bytes();
    ::unsetenv("https_proxy");
    const Json view = update_state_view(desktop.app);
    EXPECT_FALSE(view["checking"].get<bool>());
    EXPECT_FALSE(view["lastCheckMs"].is_null());
    if (c.error) {
      ASSERT_TRUE(view["lastError"].is_string()) << view.dump();
      EXPECT_THAT(view["lastError"].get<std::string>(), *c.error);
    } else {
      EXPECT_TRUE(view["lastError"].is_null()) << view.dump();
    }
    EXPECT_EQ(view["readyVersion"], c.ready ? Json(*c.ready) : Json(nullptr));
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      EXPECT_EQ(host().requests(c.requests[i].first) - before[i], c.requests[i].second)
          << c.requests[i].first << "\n"
          << host().log();
    }
    if (c.max_address_space_growth) {
      EXPECT_LT(peak_after - peak_before, *c.max_address_space_growth);
    }
    if (c.install) {
      auto installed = install_ready_update(desktop.app);
      if (c.install->empty()) {
        ASSERT_TRUE(installed) << installed.error();
        ASSERT_EQ(installer.installed.size(), 1u);
        EXPECT_EQ(installer.installed[0], shared_->deb);
      } else {
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), *c.install);
        EXPECT_TRUE(installer.installed.empty());
      }
    }
  }

  static Shared* shared_;
  static std::string* setup_error_;
};

Shared* UpdateClientTest::shared_ = nullptr;
std::string* UpdateClientTest::setup_error_ = nullptr;

// What an error of the transfer itself reads like: the address, then libcurl's reason.
Matcher<std::string> transfer_error(const std::string& address, std::string_view reason) {
  return AllOf(StartsWith("error sending request for url (" + address + "): "),
               HasSubstr(std::string(reason)));
}

TEST_F(UpdateClientTest, ManifestAnswersAndPackages) {
  const std::string good = announce("good", "0.2.0", "?file=good.deb");
  const std::string redirect_target = host().http("/to-http/plain?file=good.json");
  const std::vector<Case> cases = {
      {.name = "ready",
       .endpoints = {announce("ready", "0.2.0", "?file=good.deb")},
       .ready = "0.2.0",
       .requests = {{"https GET /ready/package", 1}},
       .install = ""},
      {.name = "not-2xx",
       .endpoints = {host().https("/not-2xx/latest.json?status=404&body=gone")},
       .error = "Could not fetch a valid release JSON from the remote"},
      // A body that is no JSON ends the whole check: the next endpoint is not asked.
      {.name = "not-json",
       .endpoints = {host().https("/not-json/latest.json?body=%3Chtml%3E"), good},
       .error = HasSubstr("parse error"),
       .requests = {{"https GET /good/", 0}}},
      // A manifest of the wrong shape ends only this endpoint's attempt.
      {.name = "invalid-then-good",
       .endpoints = {publish("invalid-then-good", {{"notes", "x"}}), good},
       .ready = "0.2.0",
       .requests = {{"https GET /good/latest.json", 1}}},
      {.name = "invalid",
       .endpoints = {publish("invalid", {{"version", "0.2.0"}, {"url", "app.deb"}})},
       .error = "invalid value for `url`: `app.deb` is not an absolute URL (invalid scheme)"},
      {.name = "same-version",
       .endpoints = {announce("same-version", "0.1.0", "?file=good.deb")},
       .requests = {{"https GET /same-version/package", 0}}},
      {.name = "older-version",
       .endpoints = {announce("older-version", "v0.0.9", "?file=good.deb")},
       .requests = {{"https GET /older-version/package", 0}}},
      {.name = "no-platform",
       .endpoints = {publish("no-platform",
                             {{"version", "0.2.0"},
                              {"platforms",
                               {{"windows-x86_64",
                                 {{"url", package_url("no-platform", "?file=good.deb")},
                                  {"signature", signature()}}}}}})},
       .adjust = [](auto& config) { config.installer_kind = "deb"; },
       .error = "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` "
                "were found in the response `platforms` object",
       .requests = {{"https GET /no-platform/package", 0}}},
      // Beside "platforms" the top-level fields are not used, whatever they hold.
      {.name = "platforms",
       .endpoints = {publish("platforms", {{"version", "0.2.0"},
                                           {"url", "not a URL"},
                                           {"signature", 5},
                                           {"platforms",
                                            {{"linux-x86_64",
                                              {{"url", package_url("platforms", "?file=good.deb")},
                                               {"signature", signature()}}}}}})},
       .ready = "0.2.0",
       .requests = {{"https GET /platforms/package", 1}}},
      {.name = "not-deb",
       .endpoints = {announce("not-deb", "0.2.0", "?file=good.exe", true)},
       .ready = "0.2.0",
       .install = "invalid updater binary format"},
      // A relative Location is resolved against the address asked.
      {.name = "to-https",
       .endpoints = {host().https("/to-https/latest.json?status=302&location=" +
                                  query_value("../good/latest.json?file=good.json"))},
       .ready = "0.2.0",
       .requests = {{"https GET /good/latest.json", 1}}},
      // A redirect may not leave TLS: the plain listener never hears of it.
      {.name = "to-http",
       .endpoints = {host().https("/to-http/latest.json?status=302&location=" +
                                  query_value(redirect_target))},
       .error = transfer_error(redirect_target, "\"http\""),
       .requests = {{"http GET /to-http/", 0}}},
  };
  for (const Case& c : cases)
    run(c);
}

TEST_F(UpdateClientTest, BodyCapsAndDeadlines) {
  constexpr std::size_t one_mib = 1u << 20;
  const auto small_caps = [](shell::UpdaterConfig& config) {
    config.limits.max_manifest_bytes = one_mib;
    config.limits.max_package_bytes = one_mib;
  };
  const std::string lying_package =
      package_url("claims-a-gigabyte", "?length=1000000000&send=65536");
  const std::string slow_manifest = host().https("/slow-manifest/latest.json?trickle=10");
  const std::string slow_package = package_url("slow-package", "?trickle=10");
  const std::vector<Case> cases = {
      // Of a failed answer only the status counts, however much body follows it.
      {.name = "endless-404-package",
       .endpoints = {announce("endless-404-package", "0.2.0", "?status=404&endless=1")},
       .adjust = small_caps,
       .error = "Download request failed with status: 404 Not Found"},
      {.name = "endless-503-manifest",
       .endpoints = {host().https("/endless-503-manifest/latest.json?status=503&endless=1")},
       .adjust = small_caps,
       .error = "Could not fetch a valid release JSON from the remote"},
      // A redirect is followed without reading all of what comes with it.
      {.name = "endless-redirect",
       .endpoints = {host().https(
           "/endless-redirect/latest.json?status=302&endless=1&location=" +
           query_value(announce("endless-redirect", "0.2.0", "?file=good.deb")))},
       .ready = "0.2.0"},
      {.name = "package-too-large",
       .endpoints = {announce("package-too-large", "0.2.0", "?send=2097152")},
       .adjust = small_caps,
       .error = "the response body is larger than 1048576 bytes"},
      {.name = "package-announced-too-large",
       .endpoints = {announce("package-announced-too-large", "0.2.0", "?length=2097152")},
       .adjust = small_caps,
       .error = "the response body is larger than 1048576 bytes"},
      // A claimed length within the cap reserves nothing like it before the bytes come.
      {.name = "claims-a-gigabyte",
       .endpoints = {publish(
           "claims-a-gigabyte",
           {{"version", "0.2.0"}, {"url", lying_package}, {"signature", signature()}})},
       .error = transfer_error(lying_package, "bytes remaining"),
       .max_address_space_growth = 256 * one_mib},
      // A host that sends a little now and then ends the check instead of holding it.
      {.name = "slow-manifest",
       .endpoints = {slow_manifest},
       .adjust = [](auto& config) { config.limits.manifest_deadline = 1500ms; },
       .error = transfer_error(slow_manifest, "timed out")},
      {.name = "slow-package",
       .endpoints = {announce("slow-package", "0.2.0", "?trickle=10")},
       .adjust =
           [](auto& config) {
             config.limits.package_floor = {1024, 1s};
           },
       .error = transfer_error(slow_package, "too slow")},
  };
  for (const Case& c : cases)
    run(c);
}

TEST_F(UpdateClientTest, TheDesktopsProxyCarriesTheRequests) {
  const std::string proxy = "127.0.0.1:" + std::to_string(host().proxy_port());
  const std::string target = "localhost:" + std::to_string(host().https_port());
  const auto proxy_answer = [](std::string answer) {
    return [answer](shell::UpdaterConfig& config) {
      config.proxy_for = [answer](std::string_view) { return answer; };
    };
  };
  const auto endpoint = [this](const std::string& name) {
    return host().https("/" + name + "/latest.json?status=204");
  };
  const std::vector<Case> cases = {
      {.name = "http-proxy",
       .endpoints = {endpoint("http-proxy")},
       .adjust = proxy_answer("http://" + proxy),
       .error = transfer_error(endpoint("http-proxy"), "403"),
       .requests = {{"proxy CONNECT " + target, 1}, {"https GET /http-proxy/", 0}}},
      // The desktop's SOCKS proxies are handed the host by name.
      {.name = "socks-proxy",
       .endpoints = {endpoint("socks-proxy")},
       .adjust = proxy_answer("socks5://" + proxy),
       .error = transfer_error(endpoint("socks-proxy"), "SOCKS5"),
       .requests = {{"proxy SOCKS5 " + target, 1}, {"https GET /socks-proxy/", 0}}},
      // Without an answer of the desktop libcurl follows the environment; "direct://" wins
      // over it.
      {.name = "environment",
       .endpoints = {endpoint("environment")},
       .error = transfer_error(endpoint("environment"), "403"),
       .requests = {{"proxy CONNECT " + target, 1}},
       .https_proxy_environment = "http://" + proxy},
      {.name = "direct",
       .endpoints = {endpoint("direct")},
       .adjust = proxy_answer("direct://"),
       .requests = {{"proxy ", 0}, {"https GET /direct/", 1}},
       .https_proxy_environment = "http://" + proxy},
  };
  for (const Case& c : cases)
    run(c);
}

}  // namespace
}  // namespace vt
