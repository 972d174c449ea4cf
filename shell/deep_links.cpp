/*
 * Filters command lines down to one accepted link, which start_links returns for the program's own
 * arguments and handle_args passes to the listeners for a later launch.
 */
#include "shell/deep_links.hpp"

#include <algorithm>

#include "support/json.hpp"
#include "url/url.hpp"

namespace vt::shell {

std::optional<std::string> accepted_link(std::span<const std::string> args,
                                         std::span<const std::string> schemes) {
  if (args.size() != 2) return std::nullopt;
  auto url = url::Url::parse(args[1]);
  if (!url || std::ranges::find(schemes, url->scheme()) == schemes.end()) return std::nullopt;
  return std::string(url->href());
}

std::vector<std::string> LaunchLinks::start_links() const {
  if (auto link = accepted_link(own_args_, schemes_)) return {*link};
  return {};
}

void LaunchLinks::handle_args(std::span<const std::string> args) {
  auto link = accepted_link(args, schemes_);
  if (!link) return;
  // Listeners get a JSON array of one string, serialised once for them all; the link is not
  // stored, so a listener added later does not get it.
  const std::string payload = Json::array({*link}).dump();
  for (auto& listener : listeners_)
    listener(payload);
}

void LaunchLinks::on_open_url(std::function<void(const std::string& payload)> listener) {
  listeners_.push_back(std::move(listener));
}

}  // namespace vt::shell
