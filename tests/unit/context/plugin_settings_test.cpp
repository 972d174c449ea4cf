/*
 * Checks how the updater and deep-link sections of the plugin configuration become settings, and
 * how a wrong shape is reported. Reading and judging are two steps: read_updater_settings takes an
 * endpoint with any valid URL, and check_updater_settings then decides whether its transport is
 * acceptable. Both readers get the object that holds all plugin sections and pick out their own.
 */
#include "shell/context/plugin_settings.hpp"

#include <gtest/gtest.h>

namespace vt {
namespace {

// Text that does not parse fails the test but still gives an empty object, so the caller goes on
// as if no section were there.
Json plugins(std::string_view text) {
  auto j = parse_json(text);
  EXPECT_TRUE(j) << text;
  return j ? *j : Json::object();
}

// A section that is absent is no error, although an updater section that is present must have its
// `pubkey`, as the shape cases below show.
TEST(PluginSettings, MissingSectionsGiveDefaults) {
  auto links = read_deep_link_settings(Json::object());
  ASSERT_TRUE(links);
  EXPECT_TRUE(links->schemes.empty());
  auto updater = read_updater_settings(Json::object());
  ASSERT_TRUE(updater);
  EXPECT_TRUE(updater->endpoints.empty());
  EXPECT_EQ(updater->install_mode, InstallMode::passive);
}

// The unknown key `somethingElse` must not cause an error, and the braces of `{{target}}` must not
// make the second endpoint an invalid URL.
TEST(PluginSettings, UpdaterReadsEveryKey) {
  auto s = read_updater_settings(plugins(R"({"updater":{
    "endpoints":["https://u.example/latest.json","https://v.example/{{target}}"],
    "pubkey":"KEY","windows":{"installMode":"basicUi","installerArgs":["/D=x"]},
    "dangerousInsecureTransportProtocol":true,"dangerousAcceptInvalidCerts":true,
    "dangerousAcceptInvalidHostnames":true,"requireSignedVersion":true,"allowDowngrades":true,
    "somethingElse":1}})"));
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ(s->endpoints.size(), 2u);
  EXPECT_EQ(s->pubkey, "KEY");
  EXPECT_EQ(s->install_mode, InstallMode::basic_ui);
  EXPECT_EQ(s->installer_args, std::vector<std::string>{"/D=x"});
  EXPECT_TRUE(s->dangerous_insecure_transport_protocol && s->dangerous_accept_invalid_certs &&
              s->dangerous_accept_invalid_hostnames && s->require_signed_version &&
              s->allow_downgrades);
}

// The part after "at" is the path of the key within its section. List positions count from 0, so
// the 5 in second place is `endpoints[1]`. When the section itself has the wrong type there is no
// path to give.
TEST(PluginSettings, ShapeErrorsNameTheSectionAndWhatIsWrong) {
  const struct {
    std::string_view json, error;
  } cases[] = {
      {R"({"updater":[]})", "plugins.updater: invalid type: sequence, expected a map"},
      {R"({"updater":{"endpoints":[]}})", "plugins.updater: missing field `pubkey`"},
      {R"({"updater":{"pubkey":1}})",
       "plugins.updater: invalid type: number, expected a string at `pubkey`"},
      {R"({"updater":{"pubkey":"k","endpoints":"https://x"}})",
       "plugins.updater: invalid type: string, expected a sequence at `endpoints`"},
      {R"({"updater":{"pubkey":"k","endpoints":["https://x",5]}})",
       "plugins.updater: invalid type: number, expected a string at `endpoints[1]`"},
      {R"({"updater":{"pubkey":"k","endpoints":["not a url"]}})",
       "plugins.updater: invalid URL `not a url`: invalid scheme at `endpoints[0]`"},
      {R"({"updater":{"pubkey":"k","windows":{"installMode":"silent"}}})",
       "plugins.updater: unknown variant `silent`, expected one of `passive`, `basicUi`, "
       "`quiet` at `windows.installMode`"},
      {R"({"updater":{"pubkey":"k","allowDowngrades":"yes"}})",
       "plugins.updater: invalid type: string, expected a boolean at `allowDowngrades`"},
      {R"({"deep-link":{"desktop":{"schemes":"vantiro-ops"}}})",
       "plugins.deep-link: invalid type: string, expected a sequence at `desktop.schemes`"},
      {R"({"deep-link":{"desktop":[]}})",
       "plugins.deep-link: invalid type: sequence, expected a map at `desktop`"},
  };
  for (const auto& c : cases) {
    const Json p = plugins(c.json);
    auto u = read_updater_settings(p);
    auto d = read_deep_link_settings(p);
    // Each case fills one section only. The other reader then succeeds with its defaults, and the
    // error picked here is the one under test.
    const std::string error = !u ? u.error() : !d ? d.error() : "no error";
    EXPECT_EQ(error, c.error) << c.json;
  }
}

// One `http` entry is enough to refuse the settings, even next to an `https` one. The `ftp`
// address is a valid URL, so reading accepts it and only the check turns it down.
TEST(PluginSettings, EndpointsMustBeHttpsUnlessInsecureTransportIsAllowed) {
  const std::string insecure =
      "The configured updater endpoint must use a secure protocol like `https`.";
  auto s = read_updater_settings(
      plugins(R"({"updater":{"pubkey":"k","endpoints":["https://a/x","http://b/y"]}})"));
  ASSERT_TRUE(s);
  EXPECT_EQ(check_updater_settings(*s).error(), insecure);

  // The same settings pass once the flag is set; nothing has to be read again.
  s->dangerous_insecure_transport_protocol = true;
  EXPECT_TRUE(check_updater_settings(*s));

  auto ftp =
      read_updater_settings(plugins(R"({"updater":{"pubkey":"k","endpoints":["ftp://a/"]}})"));
  ASSERT_TRUE(ftp);
  EXPECT_EQ(check_updater_settings(*ftp).error(), insecure);
}

}  // namespace
}  // namespace vt
