// Fixed text with "*" wildcards: the form of a URL pattern's path, query and fragment parts.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

class WildcardPattern {
 public:
  // Reads one component in URL Pattern syntax, restricted to what permission patterns use:
  // fixed text, "*" (any run of characters, "/" included) and "\" escaping the next character.
  // Named groups, regular expressions, groups and modifiers are refused rather than being
  // read as fixed text, so a pattern never silently means something else than it says.
  static std::expected<WildcardPattern, std::string> parse(std::string_view text);

  bool matches(std::string_view text) const;

  // The pattern as written.
  std::string_view text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> pieces_;  // fixed text around the wildcards, unescaped
};

}  // namespace vt::shell
