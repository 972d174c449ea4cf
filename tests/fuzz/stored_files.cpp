// The files the program reads back at start: the settings file through the store facility
// (then changed and saved, as the close action is), and the window-state file, fitted to a
// monitor layout and written again. Whatever the file holds, nothing crashes, the saved
// settings read back, and a window never ends up larger than or outside its work area.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/atomic_file.hpp"
#include "shell/files/json_file_store.hpp"
#include "shell/files/window_placement.hpp"
#include "shell/files/window_state_file.hpp"
#include "src/settings/close_action.hpp"
#include "tests/fuzz/fuzz_input.hpp"

namespace {

namespace fs = std::filesystem;

// One folder for the run, in memory where the system has it: every input is a file.
const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "vt-fuzz-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) abort();
    return fs::path(pattern);
  }();
  return made;
}

void put(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void settings(std::string_view bytes) {
  put(folder() / vt::settings_file, bytes);
  vt::shell::JsonFileStoreFacility stores(folder(), [](const std::string&) {});
  const bool quit = vt::close_action_is_quit(stores);
  vt::write_close_action(stores, !quit);
  vt::shell::JsonFileStoreFacility next_run(folder(), [](const std::string&) {});
  if (vt::close_action_is_quit(next_run) == quit) __builtin_trap();
}

void window_states(std::string_view bytes) {
  const fs::path file = folder() / ".window-state.json";
  put(file, bytes);
  const vt::shell::WindowStatesRead read = vt::shell::read_window_states_file(file);
  // States and a problem together only when some entries were skipped.
  if (!read.states.empty() && !read.problem.empty() &&
      read.problem.find("skipped") == std::string::npos) {
    __builtin_trap();
  }
  if (vt::shell::parse_window_states(vt::shell::serialize_window_states(read.states)) !=
      read.states) {
    __builtin_trap();
  }
  static const vt::shell::WorkArea areas[] = {{0, 28, 1920, 1052}, {1920, -200, 1280, 1024}};
  for (const auto& [label, saved] : read.states) {
    const vt::shell::WindowStateRecord r = vt::shell::fit_to_work_areas(saved, areas, 1440, 900);
    const int width = r.width > 0 ? r.width : 1440, height = r.height > 0 ? r.height : 900;
    bool inside = false;
    for (const auto& a : areas) {
      const bool fits = width <= a.width && height <= a.height;
      const bool placed =
          !r.has_position ||
          (r.x >= a.x && r.y >= a.y && std::int64_t{r.x} + width <= std::int64_t{a.x} + a.width &&
           std::int64_t{r.y} + height <= std::int64_t{a.y} + a.height);
      inside = inside || (fits && placed);
    }
    if (!inside) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vt::fuzz::text_of(data, size);
  settings(text);
  window_states(text);
  return 0;
}
