#include "shell/acl/wildcard_pattern.hpp"

namespace vt::shell {
namespace {

// Characters with a meaning of their own in URL Pattern syntax that these patterns do not use.
constexpr std::string_view unsupported_syntax = ":(){}+?";

}  // namespace

std::expected<WildcardPattern, std::string> WildcardPattern::parse(std::string_view text) {
  WildcardPattern p;
  p.text_ = std::string(text);
  p.pieces_.emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      if (++i == text.size()) return std::unexpected(std::string("trailing escape character"));
      p.pieces_.back() += text[i];
    } else if (c == '*') {
      p.pieces_.emplace_back();
    } else if (unsupported_syntax.find(c) != std::string_view::npos) {
      return std::unexpected("unsupported pattern syntax `" + std::string(1, c) + "`");
    } else {
      p.pieces_.back() += c;
    }
  }
  return p;
}

// Only "*" wildcards: anchoring the first and last pieces and taking every middle piece at
// its leftmost place is enough, since a later place could only leave less room.
bool WildcardPattern::matches(std::string_view text) const {
  if (pieces_.size() == 1) return text == pieces_.front();
  const std::string& first = pieces_.front();
  const std::string& last = pieces_.back();
  if (text.size() < first.size() + last.size()) return false;
  if (!text.starts_with(first) || !text.ends_with(last)) return false;
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  for (std::size_t i = 1; i + 1 < pieces_.size(); ++i) {
    const std::size_t at = middle.find(pieces_[i]);
    if (at == std::string_view::npos) return false;
    middle.remove_prefix(at + pieces_[i].size());
  }
  return true;
}

}  // namespace vt::shell
