/*
 * Keeps each store as a JSON object in memory, read once from its file and written back only by
 * save(). open() checks the name, looks for a store already loaded, and otherwise loads the file
 * and keeps the result, so later calls for that name share one object and see each other's
 * changes. A load problem goes to the reporter and does not make open() fail.
 */
#include "shell/files/json_file_store.hpp"

#include <cstdio>
#include <utility>

#include "files/atomic_file.hpp"
#include "shell/files/json_object_store.hpp"

namespace vt::shell {
namespace {

class JsonFileStore : public JsonObjectStore {
 public:
  JsonFileStore(std::filesystem::path path, Json values)
      : JsonObjectStore(std::move(values)), path_(std::move(path)) {}

  std::expected<void, std::string> save() override {
    std::string text;
    try {
      // dump() is where the JSON library checks strings for UTF-8, so a bad value passes set() and
      // shows up only here, before the file is touched.
      text = values().dump(2);
    } catch (const Json::exception&) {
      // Only a string that is not UTF-8 stops the dump; keep the file as it was.
      return std::unexpected("cannot save " + path_.string() + ": a value is not valid UTF-8");
    }
    text += '\n';
    return write_file_atomically(path_, text);
  }

 private:
  std::filesystem::path path_;
};

// Whatever cannot be read as a JSON object starts empty, and says why; the file is only
// read here.
Json load_object(const std::filesystem::path& path, std::string& problem) {
  auto bytes = read_file(path);
  if (!bytes) {
    problem = bytes.error();
    return Json::object();
  }
  // Read without an error but with no content to give: the file is missing, which is normal on a
  // first start, so problem stays empty.
  if (!*bytes) return Json::object();
  auto parsed = parse_json(**bytes);
  if (!parsed) {
    problem = path.string() + ": not JSON (" + parsed.error() + ")";
    return Json::object();
  }
  if (!parsed->is_object()) {
    problem = path.string() + ": not a JSON object";
    return Json::object();
  }
  return *std::move(parsed);
}

void report_on_stderr(const std::string& line) {
  std::fprintf(stderr, "Vantiro Ops: settings ignored: %s\n", line.c_str());
}

// Any ".." is refused, even inside a name such as "a..b". A NUL is refused because system calls
// would end the path there.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && !name.contains('/') && !name.contains('\0') &&
         !name.contains("..");
}

}  // namespace

JsonFileStoreFacility::JsonFileStoreFacility(std::filesystem::path config_folder,
                                             ProblemReporter report)
    : folder_(std::move(config_folder)),
      report_(report ? std::move(report) : ProblemReporter(report_on_stderr)) {}

std::expected<Store*, std::string> JsonFileStoreFacility::open(std::string_view file_name) {
  if (!is_plain_file_name(file_name)) {
    return std::unexpected("cannot open store `" + std::string(file_name) +
                           "`: the name must be a plain file name without \"/\" or \"..\"");
  }
  auto it = stores_.find(file_name);
  if (it == stores_.end()) {
    std::filesystem::path path = folder_ / file_name;
    std::string problem;
    Json values = load_object(path, problem);
    if (!problem.empty()) report_(problem);
    auto store = std::make_unique<JsonFileStore>(std::move(path), std::move(values));
    // Stored even when the load had a problem, so the next open() neither reads nor reports again,
    // and a later save() replaces the unusable file.
    it = stores_.emplace(std::string(file_name), std::move(store)).first;
  }
  return it->second.get();
}

}  // namespace vt::shell
