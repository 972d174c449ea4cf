#include "shell/files/zoom_file.hpp"

#include <cmath>
#include <utility>

#include "files/atomic_file.hpp"
#include "shell/zoom_levels.hpp"
#include "support/json.hpp"

namespace vt::shell {

namespace {

// A factor as it goes into the file: two decimals, as the steps have, so the file reads
// {"main": 1.1} and not the nearest binary fraction's long tail.
double rounded(double factor) {
  return std::round(factor * 100.0) / 100.0;
}

bool is_default(double factor) {
  return std::abs(factor - default_zoom) < 0.005;
}

// The factors of a parsed text, or the fault that kept the whole text out.
ZoomFactorsRead read_zoom_factors(std::string_view json) {
  ZoomFactorsRead read;
  auto parsed = parse_json(json);
  if (!parsed) {
    read.problem = "not JSON (" + parsed.error() + ")";
    return read;
  }
  if (!parsed->is_object()) {
    read.problem = "not a JSON object";
    return read;
  }
  for (const auto& [label, value] : parsed->items()) {
    if (!value.is_number()) continue;
    const double factor = value.get<double>();
    if (zoom_in_range(factor) && !is_default(factor)) read.factors[label] = factor;
  }
  return read;
}

}  // namespace

ZoomFactors parse_zoom_factors(std::string_view json) {
  return read_zoom_factors(json).factors;
}

ZoomFactorsRead read_zoom_file(const std::filesystem::path& path) {
  auto bytes = read_file(path);
  if (!bytes) return {{}, bytes.error()};
  if (!*bytes) return {};
  ZoomFactorsRead read = read_zoom_factors(**bytes);
  if (!read.problem.empty()) read.problem = path.string() + ": " + read.problem;
  return read;
}

double saved_zoom(const ZoomFactors& factors, std::string_view label) {
  auto it = factors.find(std::string(label));
  return it == factors.end() ? default_zoom : it->second;
}

ZoomFactors with_zoom(ZoomFactors factors, const std::string& label, double factor) {
  if (is_default(factor) || !zoom_in_range(factor)) {
    factors.erase(label);
  } else {
    factors[label] = rounded(factor);
  }
  return factors;
}

std::string serialize_zoom_factors(const ZoomFactors& factors) {
  Json out = Json::object();
  for (const auto& [label, factor] : factors)
    out[label] = rounded(factor);
  // Labels come from the program; replacing a stray invalid byte beats failing the save.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vt::shell
