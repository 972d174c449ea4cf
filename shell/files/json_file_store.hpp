// Key-value stores kept as one JSON object per file in the application's config folder.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/facilities/store.hpp"

namespace vt::shell {

// Only the main thread opens stores and uses them, so nothing here takes a lock.
class JsonFileStoreFacility : public StoreFacility {
 public:
  // `config_folder` need not exist yet; the first save creates it.
  explicit JsonFileStoreFacility(std::filesystem::path config_folder);

  // Loads the file on first use. A missing, unreadable or malformed file, or one that holds
  // no JSON object, gives an empty store and stays as it is until the store is saved.
  // Refuses names that could reach outside the folder.
  std::expected<Store*, std::string> open(std::string_view file_name) override;

 private:
  std::filesystem::path folder_;
  // Stores live as long as the facility, so the pointers handed out stay valid.
  std::map<std::string, std::unique_ptr<Store>, std::less<>> stores_;
};

}  // namespace vt::shell
