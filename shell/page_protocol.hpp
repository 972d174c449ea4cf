// The page's side of the command bridge, the same on every platform: the script that
// defines window.__VT_OPS_IPC__.invoke, the call message it sends, and the one answer each
// call gets. A backend carries the texts between the page and route_page_call.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "shell/command.hpp"

namespace vt::shell {

// The document events between the page's script and a backend's relay.
inline constexpr std::string_view call_event = "__vt_ops_ipc_call";
inline constexpr std::string_view answer_event = "__vt_ops_ipc_answer";

// Main world, top frame: defines `invoke`. A call leaves as the text of
// {"id", "command", "args"} (or "bytes", an array of octets, for a binary payload) in a
// call_event document event; its answer, {"id", "ok", "value" | "error"}, comes back in an
// answer_event.
[[nodiscard]] std::string page_script();

// `source` with each "${name}" replaced by its value: scripts take the protocol's names and
// limits from the constants here, so the two ends cannot drift apart. A value goes in as it
// is: quote text with json_string_literal.
[[nodiscard]] std::string fill_script(
    std::string_view source,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values);

// `text` as a JSON (and so JavaScript) string literal, ASCII only.
[[nodiscard]] std::string json_string_literal(std::string_view text);

// Limits on a call message, checked before anything of it is used. A call message is
// small: a command name and a few scalar arguments. The size is checked before parsing;
// the depth counts every array and object, the message itself included.
inline constexpr std::size_t max_call_bytes = std::size_t{1} << 20;
inline constexpr std::size_t max_call_depth = 32;
inline constexpr std::size_t max_command_bytes = 64;

// The error text of every call message that does not have the shape above: no numeric
// "id", no "command" string of at most max_command_bytes, or not JSON at all.
inline constexpr std::string_view malformed_call_text = "malformed call";
// The texts of calls refused for their size or depth, made from the limits above.
[[nodiscard]] std::string call_too_large_text();
[[nodiscard]] std::string call_too_deep_text();

struct PageCall {
  Json id;  // a JSON number, echoed in the answer
  std::string command;
  CommandArgs args;  // {} when the page sent none
};

// Reads one call message; fails with one of the texts above. Nothing of a refused message is
// kept, and the arguments of an accepted one are moved out of the parsed message, not copied.
[[nodiscard]] std::expected<PageCall, std::string> parse_page_call(std::string_view text);

// The answer message for the call `id`. Text that is not UTF-8 is replaced, not refused.
[[nodiscard]] std::string answer_text(const Json& id, const CommandResult& result);

// Answers one call exactly once: later answers are dropped, and a call nobody answered is
// answered "no answer" when the last reference goes, so the page's promise always settles.
class PageAnswer {
 public:
  using Sender = std::function<void(const std::string& text)>;

  PageAnswer(Json id, Sender send) : id_(std::move(id)), send_(std::move(send)) {}
  ~PageAnswer();
  PageAnswer(const PageAnswer&) = delete;
  PageAnswer& operator=(const PageAnswer&) = delete;

  void send(const CommandResult& result);

 private:
  Json id_;
  Sender send_;
  bool done_ = false;
};

// Runs a function on the main thread: at once when called there, posted otherwise.
using MainRunner = std::function<void(std::function<void()>)>;

// The responder handed to the code that takes the call: it may answer from any thread; the
// answer goes out on the main thread through `run_on_main`.
[[nodiscard]] Responder page_responder(std::shared_ptr<PageAnswer> answer, MainRunner run_on_main);

}  // namespace vt::shell
