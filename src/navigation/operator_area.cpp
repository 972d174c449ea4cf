/*
 * Expresses the operator area in two forms, a test on a path and a list of URL patterns. Both
 * build on operator_prefixes and operator_path, but what may follow "/operator" is written out in
 * each, so a change to that rule has to be made in both.
 */
#include "src/navigation/operator_area.hpp"

namespace vt {

namespace {

bool is_operator_page(std::string_view rest) {
  if (!rest.starts_with(operator_path)) return false;
  const std::string_view tail = rest.substr(operator_path.size());
  // "/operators" is turned down here, because its tail begins with "s".
  return tail.empty() || tail.front() == '/' || tail.front() == '?';
}

}  // namespace

bool is_operator_path(std::string_view path) {
  for (std::string_view prefix : operator_prefixes) {
    if (prefix.empty()) {
      if (is_operator_page(path)) return true;
    } else if (path.starts_with(prefix) && path.substr(prefix.size()).starts_with('/')) {
      if (is_operator_page(path.substr(prefix.size()))) return true;
    }
  }
  return false;
}

std::vector<std::string> operator_path_patterns() {
  std::vector<std::string> out;
  for (std::string_view prefix : operator_prefixes) {
    const std::string page = std::string(prefix) + std::string(operator_path);
    out.push_back(page);
    out.push_back(page + "?*");
    out.push_back(page + "/*");
  }
  return out;
}

}  // namespace vt
