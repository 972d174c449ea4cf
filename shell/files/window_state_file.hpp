// The saved size, position and state of each window, and the rule for showing it at start.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vt::shell {

struct WindowStateRecord {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool maximized = false, visible = false, decorated = true, fullscreen = false;
  bool has_position = false;  // x and y were recorded

  friend bool operator==(const WindowStateRecord&, const WindowStateRecord&) = default;
};

// Which parts of a record a restore applies.
struct StateFlags {
  static constexpr unsigned size = 1;
  static constexpr unsigned position = 2;
  static constexpr unsigned maximized = 4;
  static constexpr unsigned visible = 8;
  static constexpr unsigned decorations = 16;
  static constexpr unsigned fullscreen = 32;
  static constexpr unsigned all = 63;
};

// Keyed by window label.
using WindowStates = std::map<std::string, WindowStateRecord>;

// Reads the saved states. Content that is not a JSON object gives no states; an entry with a
// wrongly typed or out-of-range field is skipped; a missing field keeps its default.
WindowStates parse_window_states(std::string_view json);

// The states a file gave, and what was wrong with it: empty when nothing was, otherwise one
// line naming the file and the fault (not readable, not a JSON object, entries skipped).
struct WindowStatesRead {
  WindowStates states;
  std::string problem;
};

// Reads the file; a missing file is no problem and gives no states.
[[nodiscard]] WindowStatesRead read_window_states_file(const std::filesystem::path& path);

// A JSON object of label to record; "x" and "y" only when the record has a position.
std::string serialize_window_states(const WindowStates& states);

// Whether the window is shown after its state is restored: a restore never hides a window,
// and a window with nothing useful recorded is shown.
bool shows_at_restore(const std::optional<WindowStateRecord>& record);

}  // namespace vt::shell
