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
  // Told, in one line naming the file, why a file's content was not used.
  using ProblemReporter = std::function<void(const std::string& line)>;

  // `config_folder` need not exist yet; the first save creates it. Without a reporter,
  // problems go to the standard error stream.
  explicit JsonFileStoreFacility(std::filesystem::path config_folder, ProblemReporter report = {});

  // Loads the file on first use. A missing, unreadable or malformed file, or one that holds
  // no JSON object, gives an empty store and stays as it is until the store is saved; all
  // but a missing one are reported, once, since each file is loaded once.
  // Refuses names that could reach outside the folder.
  std::expected<Store*, std::string> open(std::string_view file_name) override;

 private:
  std::filesystem::path folder_;
  ProblemReporter report_;
  // Stores live as long as the facility, so the pointers handed out stay valid.
  std::map<std::string, std::unique_ptr<Store>, std::less<>> stores_;
};

}  // namespace vt::shell
