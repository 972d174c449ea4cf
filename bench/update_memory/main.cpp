// Peak memory of one update check with its download: how much the process's peak resident
// size grows while the updater fetches and verifies a package, against the package's size.
//
//   update_memory <endpoint URL> <CA file for localhost> <public-key setting> <package bytes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "semver/semver.hpp"
#include "shell/updater/update_client.hpp"

namespace {

// VmHWM belongs to this program's own address space; getrusage's maximum would also count
// the parent's memory at fork time.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> value;
      return value;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s ENDPOINT CA_FILE PUBKEY PACKAGE_BYTES\n", argv[0]);
    return 2;
  }
  std::ifstream ca_file(argv[2]);
  const std::string ca((std::istreambuf_iterator<char>(ca_file)), std::istreambuf_iterator<char>());
  const double package_bytes = std::stod(argv[4]);

  vt::shell::UpdaterConfig config;
  auto endpoint = vt::url::Url::parse(argv[1]);
  if (!endpoint) return 2;
  config.settings.endpoints.push_back(*endpoint);
  config.settings.pubkey = argv[3];
  config.current = vt::semver::parse("0.1.0").value();
  config.product_token = "vantiro-ops-updater";
  config.target = "linux";
  config.arch = "x86_64";
  config.installer_kind = "unknown";
  config.trust.dev_ca_pem = ca;
  config.trust.dev_host = std::string(endpoint->hostname());
  config.trust.dev_port = endpoint->port_number().value_or(443);
  vt::shell::HttpUpdaterFacility facility(std::move(config));

  const long before = peak_rss_kib();
  auto updater = facility.build();
  if (!updater) return std::fprintf(stderr, "%s\n", updater.error().c_str()), 1;
  auto found = (*updater)->check();
  if (!found || !*found) return std::fprintf(stderr, "no update found\n"), 1;
  auto package = (*updater)->download(**found);
  if (!package) return std::fprintf(stderr, "%s\n", package.error().c_str()), 1;
  const long after = peak_rss_kib();

  const double raise = (after - before) * 1024.0;
  std::printf(
      "{\"package_bytes\": %.0f, \"downloaded_bytes\": %zu, \"peak_rss_before_kib\": %ld, "
      "\"peak_rss_raise_bytes\": %.0f, "
      "\"ratio\": %.3f, \"goal\": 1.2}\n",
      package_bytes, package->size(), before, raise, raise / package_bytes);
  return 0;
}
