/*
 * Splits a relay's message into its token, address and calls, and builds the texts that go back.
 * The parsed parts are views, so the message text must outlive them. Answers that are ready travel
 * together through relay_reply; one that comes later goes out alone through late_answer_script.
 */
#include "shell/relay_batch.hpp"

#include <algorithm>

#include "shell/command.hpp"
#include "shell/page_protocol.hpp"

namespace vt::shell {

namespace {

bool is_token(std::string_view s) {
  return s.size() == relay_token_length && std::ranges::all_of(s, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace

std::expected<RelayMessage, std::string> parse_relay_message(std::string_view text) {
  const auto malformed = std::unexpected(std::string(malformed_call_text));
  RelayMessage out;
  std::size_t line = 0;
  while (true) {
    const std::size_t end = text.find('\n');
    // On the last line `end` is npos and substr takes all that is left, so a trailing line break
    // adds one more, empty call.
    const std::string_view part = text.substr(0, end);
    if (line == 0) {
      out.token = part;
    } else if (line == 1) {
      out.at = part;
    } else {
      out.calls.push_back(part);
    }
    ++line;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  // A message of two lines has no calls and is refused; the call texts themselves are not examined
  // here.
  if (!is_token(out.token) || out.calls.empty()) return malformed;
  return out;
}

std::string refusal_line(std::string_view why) {
  std::string line(1, refusal_mark);
  line += why;
  return line;
}

std::string relay_reply(const std::vector<std::string>& lines) {
  std::size_t size = lines.size();
  for (const auto& l : lines)
    size += l.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::string late_answer_script(std::string_view token, std::string_view answer) {
  return std::string(late_answer_function) + "(" + json_string_literal(token) + "," +
         json_string_literal(answer) + ")";
}

}  // namespace vt::shell
