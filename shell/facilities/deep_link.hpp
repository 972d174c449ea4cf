// Links of the program's own scheme: registration with the desktop, the links the program
// was started with, and links that arrive while it runs.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vt::shell {

class DeepLink {
 public:
  virtual ~DeepLink() = default;
  // Makes the desktop hand links of the configured schemes to this program.
  virtual std::expected<void, std::string> register_schemes() = 0;
  // The links on the program's own command line (by the single-argument rule).
  [[nodiscard]] virtual std::vector<std::string> start_links() const = 0;
  // A later launch's arguments: an accepted link becomes the current link and is announced
  // to the listeners at once, as a JSON array of URL strings.
  virtual void handle_args(std::span<const std::string> args) = 0;
  virtual void on_open_url(std::function<void(const std::string& payload)> listener) = 0;
};

// The single-argument rule: the program path and exactly one more argument, which parses as
// a URL whose scheme is one of `schemes`.
[[nodiscard]] std::optional<std::string> accepted_link(std::span<const std::string> args,
                                                       std::span<const std::string> schemes);

}  // namespace vt::shell
