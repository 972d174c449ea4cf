/*
 * Turns the text of the window-state file into a map of label to record, and back. Reading goes
 * from the path through the JSON parser to a check of each entry; an entry that fails is left out
 * while the others are kept, and the fault travels beside the states as text. The text-only entry
 * point runs the same reader and drops that fault.
 */
#include "shell/files/window_state_file.hpp"

#include <cstdint>
#include <limits>
#include <utility>

#include "files/atomic_file.hpp"
#include "support/json.hpp"

namespace vt::shell {
namespace {

// Sets `out` from `object[key]` when present; false when present with the wrong type.
bool read_int(const Json& object, std::string_view key, int& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  // Unsigned numbers come first because is_number_integer() holds for them too: read as int64,
  // 18446744073709551615 would become -1 and pass the range check below.
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(value);
    return true;
  }
  // A number written with a fraction is a float to the parser, so 800.0 is refused just as "800"
  // is.
  if (!it->is_number_integer()) return false;
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
    return false;
  }
  out = static_cast<int>(value);
  return true;
}

bool read_bool(const Json& object, std::string_view key, bool& out) {
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

std::optional<WindowStateRecord> read_record(const Json& object) {
  if (!object.is_object()) return std::nullopt;
  WindowStateRecord r;
  const bool well_typed =
      read_int(object, "x", r.x) && read_int(object, "y", r.y) &&
      read_int(object, "width", r.width) && read_int(object, "height", r.height) &&
      read_bool(object, "maximized", r.maximized) && read_bool(object, "visible", r.visible) &&
      read_bool(object, "decorated", r.decorated) && read_bool(object, "fullscreen", r.fullscreen);
  // Only sizes must not be negative; x and y may be, as for a monitor left of the primary one.
  if (!well_typed || r.width < 0 || r.height < 0) return std::nullopt;
  r.has_position = object.contains("x") && object.contains("y");
  // One coordinate alone is no position. Zeroing it lets an otherwise default record still equal
  // WindowStateRecord{}, which shows_at_restore() relies on.
  if (!r.has_position) r.x = r.y = 0;
  return r;
}

}  // namespace

namespace {

// The states of a file's text, and the fault that kept anything of it out.
WindowStatesRead read_window_states(std::string_view json) {
  WindowStatesRead read;
  auto parsed = parse_json(json);
  if (!parsed) {
    read.problem = "not JSON (" + parsed.error() + ")";
    return read;
  }
  if (!parsed->is_object()) {
    read.problem = "not a JSON object";
    return read;
  }
  std::string skipped;
  for (const auto& [label, value] : parsed->items()) {
    if (auto record = read_record(value)) {
      read.states.emplace(label, *record);
    } else {
      // Quoted and escaped: the label comes from the file and goes to a terminal.
      if (!skipped.empty()) skipped += ", ";
      skipped += Json(label).dump(-1, ' ', true, Json::error_handler_t::replace);
    }
  }
  if (!skipped.empty()) read.problem = "entries with unusable fields skipped: " + skipped;
  return read;
}

}  // namespace

WindowStates parse_window_states(std::string_view json) {
  return read_window_states(json).states;
}

WindowStatesRead read_window_states_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return {{}, bytes.error()};
  if (!*bytes) return {};
  WindowStatesRead read = read_window_states(**bytes);
  if (!read.problem.empty()) read.problem = path.string() + ": " + read.problem;
  return read;
}

std::string serialize_window_states(const WindowStates& states) {
  // Starts as an object because a default Json is null: no states must give {}, which reads back
  // without a problem.
  Json out = Json::object();
  for (const auto& [label, r] : states) {
    Json entry = Json::object();
    if (r.has_position) {
      entry["x"] = r.x;
      entry["y"] = r.y;
    }
    entry["width"] = r.width;
    entry["height"] = r.height;
    entry["maximized"] = r.maximized;
    entry["visible"] = r.visible;
    entry["decorated"] = r.decorated;
    entry["fullscreen"] = r.fullscreen;
    out[label] = std::move(entry);
  }
  // Labels come from the program; replacing a stray invalid byte beats failing the save.
  return out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool shows_at_restore(const std::optional<WindowStateRecord>& record) {
  // An all-default record has `visible` false but counts as nothing recorded, so it gives true;
  // 800 by 600 with `visible` false gives false.
  return !record || *record == WindowStateRecord{} || record->visible;
}

}  // namespace vt::shell
