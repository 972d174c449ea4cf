// The page zoom of each window across runs (".zoom.json": a JSON object of window label to
// factor, such as {"main": 1.1}). A window without a usable entry shows its pages at 100 %.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace vt::shell {

// The file's name in the program's configuration folder.
inline constexpr std::string_view zoom_file_name = ".zoom.json";

// Keyed by window label; only factors other than the default are kept.
using ZoomFactors = std::map<std::string, double>;

// The factors of a file's text: entries that are not numbers within the zoom steps' range are
// left out. Content that is not a JSON object gives none.
[[nodiscard]] ZoomFactors parse_zoom_factors(std::string_view json);

// What a file gave, and why it gave nothing: empty when it could be read (or did not exist),
// otherwise one line naming the file and the fault (not readable, not a JSON object).
struct ZoomFactorsRead {
  ZoomFactors factors;
  std::string problem;
};

[[nodiscard]] ZoomFactorsRead read_zoom_file(const std::filesystem::path& path);

// The factor saved for a window, or the default.
[[nodiscard]] double saved_zoom(const ZoomFactors& factors, std::string_view label);

// `factors` with the window's factor replaced; the default, or a factor outside the steps'
// range, removes the entry.
[[nodiscard]] ZoomFactors with_zoom(ZoomFactors factors, const std::string& label, double factor);

std::string serialize_zoom_factors(const ZoomFactors& factors);

}  // namespace vt::shell
