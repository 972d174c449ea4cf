// Key-value stores: one JSON object per file in the application's config folder.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.hpp"

namespace vt::shell {

class Store {
 public:
  virtual ~Store() = default;
  [[nodiscard]] virtual std::optional<Json> get(std::string_view key) const = 0;
  virtual void set(std::string_view key, Json value) = 0;
  // Writes the whole object to the file, atomically; the file keeps its old content on error.
  virtual std::expected<void, std::string> save() = 0;
};

class StoreFacility {
 public:
  virtual ~StoreFacility() = default;
  // The one store of `file_name` for this process, loaded from its file on first use.
  [[nodiscard]] virtual std::expected<Store*, std::string> open(std::string_view file_name) = 0;
};

}  // namespace vt::shell
