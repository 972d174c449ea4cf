// A store whose values are one JSON object in memory; subclasses decide where save() puts it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/facilities/store.hpp"

namespace vt::shell {

class JsonObjectStore : public Store {
 public:
  explicit JsonObjectStore(Json values) : values_(std::move(values)) {}

  std::optional<Json> get(std::string_view key) const override {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
  }

  void set(std::string_view key, Json value) override {
    values_[std::string(key)] = std::move(value);
  }

 protected:
  const Json& values() const { return values_; }

 private:
  Json values_;
};

}  // namespace vt::shell
