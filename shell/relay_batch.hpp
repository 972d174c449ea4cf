// Several page calls in one message between a backend's relay and the shell: one message per
// turn of the page's event loop instead of one per call, and one reply carrying every answer
// that is ready when the shell has taken the message's calls in.
//
// Message: "<token>\n<address>\n<call>[\n<call>…]". The token (relay_token_length lowercase
// hex digits) names the calling document; the address is where that document was when it
// made the calls; each call is a call text as the page script writes it (JSON.stringify
// writes no line break, and the relay turns one put there by hand into a space).
// Reply: one line per call, in order: its answer text; empty when the answer comes later, on
// its own, to the document the token names; or refusal_mark and the refusal, which the relay
// answers with the id it finds in the call text.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/page_protocol.hpp"

namespace vt::shell {

inline constexpr char refusal_mark = '!';
inline constexpr std::size_t relay_token_length = 32;
// The relay's function, in its own world, that takes a later answer.
inline constexpr std::string_view late_answer_function = "__vt_ops_late";
// The longest message the shell reads, in UTF-16 code units (what the page's engine counts):
// the relay cuts a message once it holds max_call_bytes of calls, so a whole one holds less
// than two calls' worth, and the address leaves room to spare. Checked before the message is
// converted, so an oversized one costs the shell nothing.
inline constexpr std::size_t max_relay_message_units = 3 * max_call_bytes;

struct RelayMessage {
  std::string_view token;
  std::string_view at;
  std::vector<std::string_view> calls;  // at least one
};

// Views into `text`; fails with the "malformed call" text.
[[nodiscard]] std::expected<RelayMessage, std::string> parse_relay_message(std::string_view text);

// The reply's line for a refused call.
[[nodiscard]] std::string refusal_line(std::string_view why);

// The reply: the lines joined, one per call.
[[nodiscard]] std::string relay_reply(const std::vector<std::string>& lines);

// The script, run in the relay's world, that gives a later answer to the document `token`
// names and to no other. Both go in as JSON string literals, ASCII only.
[[nodiscard]] std::string late_answer_script(std::string_view token, std::string_view answer);

}  // namespace vt::shell
