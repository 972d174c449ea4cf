/*
 * Checks the built-in application configuration and the context that is built from it. The first
 * tests compare the values of app_config() directly; the last one passes the configuration, the
 * embedded assets and the icon to build_app_context and reads the plugin settings back through
 * their parsers. Values that depend on the build variant are compared with the release constants,
 * the others with literals, so a changed setting has to be changed here as well.
 */
#include "shell/context/app_config.hpp"

#include <gtest/gtest.h>

#include "shell/context/app_context.hpp"
#include "shell/context/plugin_settings.hpp"
#include "tests/unit/release_variant.hpp"

namespace vt {
namespace {

TEST(AppConfig, IdentityPackageAndVersionResource) {
  const AppConfig& c = app_config();
  EXPECT_EQ(c.product_name, "Vantiro Ops");
  EXPECT_EQ(c.version, "0.1.0");
  EXPECT_EQ(c.identifier, "com.morlund.vantiro.ops");
  EXPECT_EQ(c.package.name, "Vantiro Ops");
  EXPECT_EQ(c.package.version, "0.1.0");
  EXPECT_EQ(c.package.description, "Vantiro Ops Desktop");
  EXPECT_EQ(c.package.package_name, "vantiro-ops");
  ASSERT_EQ(c.package.authors.size(), 1u);
  EXPECT_EQ(c.version_resource.fixed_version, "0.1.0.0");
  EXPECT_EQ(c.version_resource.file_version, "0.1.0");
  EXPECT_EQ(c.version_resource.product_version, "0.1.0");
  EXPECT_EQ(c.version_resource.file_description, "Vantiro Ops");
  EXPECT_EQ(c.version_resource.product_name, "Vantiro Ops");
  EXPECT_EQ(c.version_resource.company_name, "morlund");
  EXPECT_EQ(c.version_resource.language, 0u);
  EXPECT_EQ(c.version_resource.code_page, 1200u);
}

TEST(AppConfig, BuildApplicationAndBundleSections) {
  const AppConfig& c = app_config();
  EXPECT_EQ(c.frontend_dist, "../offline");
  EXPECT_FALSE(c.dev_url);
  EXPECT_TRUE(c.windows.empty());
  EXPECT_FALSE(c.has_tray_icon);
  EXPECT_FALSE(c.security.csp);
  EXPECT_FALSE(c.security.freeze_prototype);
  EXPECT_FALSE(c.security.asset_protocol);
  // Copied into a vector of views so that the list can be compared in one expectation, which
  // covers its order and length too.
  const std::vector<std::string_view> icons(c.bundle_icons.begin(), c.bundle_icons.end());
  EXPECT_EQ(icons, (std::vector<std::string_view>{"icons/32x32.png", "icons/128x128.png",
                                                  "icons/128x128@2x.png", "icons/icon.icns",
                                                  "icons/icon.ico"}));
}

// The start page and its default are expected to be equal, so a release build does not carry an
// overridden address.
TEST(AppConfig, ReleaseVariantValuesFollowFromItsStartPage) {
  const BuildVariant& v = app_config().variant;
  EXPECT_EQ(v.start_url, release::start_url);
  EXPECT_EQ(v.default_start_url, release::start_url);
  EXPECT_EQ(v.default_service_host, release::service_host);
  EXPECT_EQ(v.bare_service_domain, release::bare_service_domain);
  EXPECT_EQ(v.platform, release::platform);
  EXPECT_EQ(v.arch, release::arch);
  EXPECT_EQ(v.channel, "download");
  EXPECT_EQ(v.installer_kind, "unknown");
  // In milliseconds: 300000 is five minutes.
  EXPECT_EQ(v.update_check_period_ms, 300000u);
  EXPECT_TRUE(v.dev_ca_pem.empty());
}

TEST(AppConfig, PluginSectionHoldsExactlyDeepLinkAndUpdater) {
  // The platform reads the icon; the context asks it once, with the embedded PNG.
  std::size_t decoded_bytes = 0;
  // Stands in for the platform's image reader. It notes how many bytes it was given and returns an
  // image of the requested size without pixels, which is enough for the context to be built.
  const IconDecoder decoder = [&](std::span<const std::uint8_t> png, int size) {
    decoded_bytes = png.size();
    return std::optional<RgbaImage>(RgbaImage{size, size, {}});
  };
  auto ctx = build_app_context({app_config(), embedded_assets(), embedded_icon_png(), 0, decoder});
  ASSERT_TRUE(ctx) << ctx.error();
  // The byte count matches the embedded file, so the PNG reached the decoder whole.
  EXPECT_EQ(decoded_bytes, embedded_icon_png().size());
  std::vector<std::string> names;
  // Collects the section names so that an additional plugin fails the test as well as a missing
  // one.
  for (const auto& [name, _] : ctx->plugins.items())
    names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"deep-link", "updater"}));

  auto links = read_deep_link_settings(ctx->plugins);
  ASSERT_TRUE(links) << links.error();
  EXPECT_EQ(links->schemes, std::vector<std::string>{"vantiro-ops"});

  auto updater = read_updater_settings(ctx->plugins);
  ASSERT_TRUE(updater) << updater.error();
  ASSERT_EQ(updater->endpoints.size(), 1u);
  EXPECT_EQ(updater->endpoints[0].href(), release::update_endpoint);
  EXPECT_EQ(updater->pubkey.size(), 152u);
  // Together with the empty argument list and the five switches below, this pins the updater's
  // defaults: none of the relaxations is turned on, and downgrades stay disallowed.
  EXPECT_EQ(updater->install_mode, InstallMode::passive);
  EXPECT_TRUE(updater->installer_args.empty());
  EXPECT_FALSE(updater->dangerous_insecure_transport_protocol);
  EXPECT_FALSE(updater->dangerous_accept_invalid_certs);
  EXPECT_FALSE(updater->dangerous_accept_invalid_hostnames);
  EXPECT_FALSE(updater->require_signed_version);
  EXPECT_FALSE(updater->allow_downgrades);
  // The settings are also run through the updater's own check, so the values must be acceptable in
  // combination and not just one by one.
  EXPECT_TRUE(check_updater_settings(*updater));

  // The version compared against is the three-part one, not the version resource's.
  EXPECT_EQ(semver::to_string(ctx->version), "0.1.0");
  // Present because the decoder returned an image; the context does not reject it for having no
  // pixels.
  EXPECT_TRUE(ctx->window_icon);
  EXPECT_EQ(ctx->assets.entries().size(), 1u);
}

}  // namespace
}  // namespace vt
