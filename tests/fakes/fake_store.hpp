// An in-memory StoreFacility for unit tests: `files` stands for the config folder.
#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/files/json_object_store.hpp"

namespace vt::fakes {

class FakeStoreFacility;

class FakeStore : public shell::JsonObjectStore {
 public:
  FakeStore(FakeStoreFacility& owner, std::string file_name, Json values)
      : JsonObjectStore(std::move(values)), owner_(owner), file_name_(std::move(file_name)) {}

  std::expected<void, std::string> save() override;

 private:
  FakeStoreFacility& owner_;
  std::string file_name_;
};

class FakeStoreFacility : public shell::StoreFacility {
 public:
  bool fail_open = false;
  bool fail_save = false;
  // What a save wrote, by file name; a test may seed it before the first open.
  std::map<std::string, Json, std::less<>> files;
  // File names of the saves that succeeded, in order.
  std::vector<std::string> saves;

  std::expected<shell::Store*, std::string> open(std::string_view file_name) override {
    if (fail_open) return std::unexpected("cannot open " + std::string(file_name));
    auto it = stores_.find(file_name);
    if (it == stores_.end()) {
      auto file = files.find(file_name);
      Json values = file != files.end() ? file->second : Json::object();
      auto store = std::make_unique<FakeStore>(*this, std::string(file_name), std::move(values));
      it = stores_.emplace(std::string(file_name), std::move(store)).first;
    }
    return it->second.get();
  }

 private:
  std::map<std::string, std::unique_ptr<FakeStore>, std::less<>> stores_;
};

inline std::expected<void, std::string> FakeStore::save() {
  if (owner_.fail_save) return std::unexpected("cannot save " + file_name_);
  owner_.files[file_name_] = values();
  owner_.saves.push_back(file_name_);
  return {};
}

}  // namespace vt::fakes
