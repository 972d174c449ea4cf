#include "shell/updater/update_client.hpp"

#include <optional>

#include "minisign/minisign.hpp"
#include "update/endpoint.hpp"
#include "update/http_status.hpp"
#include "url/url.hpp"

namespace vt::shell {

namespace {

class HttpUpdater : public Updater {
 public:
  explicit HttpUpdater(const UpdaterConfig& config) : config_(config) {}

  std::expected<std::optional<update::UpdateDescriptor>, std::string> check() override;
  std::expected<ByteBuffer, std::string> download(const update::UpdateDescriptor& update) override;
  std::expected<void, std::string> install(const update::UpdateDescriptor& update,
                                           std::span<const std::uint8_t> package) override;

 private:
  HttpRequest request(std::string address, std::string accept) const {
    HttpRequest r;
    r.url = std::move(address);
    r.accept = std::move(accept);
    r.user_agent = update::user_agent(config_.product_token, semver::to_string(config_.current));
    r.cancelled = config_.cancelled;
    r.proxy_for = config_.proxy_for;
    return r;
  }
  HttpRequest manifest_request(std::string address) const {
    HttpRequest r = request(std::move(address), "application/json");
    r.max_body = config_.limits.max_manifest_bytes;
    r.deadline = config_.limits.manifest_deadline;
    return r;
  }
  HttpRequest package_request(std::string address) const {
    HttpRequest r = request(std::move(address), "application/octet-stream");
    r.max_body = config_.limits.max_package_bytes;
    r.floor = config_.limits.package_floor;
    return r;
  }
  std::expected<void, std::string> verify(const update::UpdateDescriptor& update,
                                          std::span<const std::uint8_t> package) const {
    return minisign::verify_package(config_.settings.pubkey, update.signature, package,
                                    update.version, config_.settings.require_signed_version);
  }

  const UpdaterConfig& config_;
};

std::expected<std::optional<update::UpdateDescriptor>, std::string> HttpUpdater::check() {
  const std::string current = semver::to_string(config_.current);
  std::optional<update::Manifest> manifest;
  std::optional<std::string> attempt_error;

  // Endpoints in their configured order, until one yields a manifest or says "no update".
  for (const url::Url& endpoint : config_.settings.endpoints) {
    // 1. Placeholders, then the address must still parse.
    const std::string filled = update::fill_endpoint(endpoint.href(), current, config_.target,
                                                     config_.arch, config_.installer_kind);
    auto address = url::Url::parse(filled);
    if (!address) return std::unexpected(std::string(url::to_string(address.error())));

    // 2. A transport or TLS failure, or a deadline that passed, ends this endpoint's attempt.
    auto response = http_get(manifest_request(std::string(address->href())), config_.trust);
    if (!response) {
      attempt_error = response.error();
      continue;
    }
    // 3. No content: nothing new, at once.
    if (response->status == 204) return std::nullopt;
    // 4. Other non-2xx answers give no manifest and record nothing.
    if (response->status < 200 || response->status > 299) continue;
    // 5. A body that is no JSON ends the check; one that is no manifest ends the attempt.
    const auto& body = response->body;
    auto read = update::read_manifest(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!read) {
      if (read.error().kind == update::ManifestFailure::not_json) {
        return std::unexpected(read.error().text);
      }
      attempt_error = read.error().text;
      continue;
    }
    manifest = std::move(*read);
    break;
  }
  // 6. No manifest anywhere.
  if (!manifest) {
    return std::unexpected(attempt_error.value_or(std::string(update::no_valid_release_error)));
  }

  // 7. Only a greater version is an update (any other one when downgrades are allowed).
  auto announced = semver::parse(semver::strip_v(manifest->version));
  if (!announced) return std::unexpected(announced.error());
  if (!update::is_update(*announced, config_.current, config_.settings.allow_downgrades)) {
    return std::nullopt;
  }

  // 8. This platform's entry, by the installer kind's keys in order.
  const auto keys = update::platform_keys(config_.target, config_.arch, config_.installer_kind);
  auto chosen = update::choose_entry(*manifest, keys);
  if (!chosen) return std::unexpected(chosen.error());
  return std::optional<update::UpdateDescriptor>(std::move(*chosen));
}

std::expected<ByteBuffer, std::string> HttpUpdater::download(
    const update::UpdateDescriptor& update) {
  auto response = http_get(package_request(update.url), config_.trust);
  if (!response) return std::unexpected(response.error());
  if (response->status < 200 || response->status > 299) {
    return std::unexpected(update::download_status_error(static_cast<int>(response->status)));
  }
  if (auto ok = verify(update, response->body.bytes()); !ok) return std::unexpected(ok.error());
  return std::move(response->body);
}

std::expected<void, std::string> HttpUpdater::install(const update::UpdateDescriptor& update,
                                                      std::span<const std::uint8_t> package) {
  // The package waited in memory since its download; check it again before it runs.
  if (auto ok = verify(update, package); !ok) return std::unexpected(ok.error());
  auto form = update::package_form(package);
  if (!form || !update::accepted_on(*form, config_.target)) {
    return std::unexpected(std::string("invalid updater binary format"));
  }
  if (!config_.install_package) {
    return std::unexpected(std::string("this build cannot install updates"));
  }
  return config_.install_package(package, *form, update);
}

}  // namespace

std::expected<std::unique_ptr<Updater>, std::string> HttpUpdaterFacility::build() {
  if (config_.settings.endpoints.empty()) {
    return std::unexpected(std::string(update::no_endpoints_error));
  }
  if (auto secure = check_updater_settings(config_.settings); !secure) {
    return std::unexpected(secure.error());
  }
  return std::make_unique<HttpUpdater>(config_);
}

}  // namespace vt::shell
