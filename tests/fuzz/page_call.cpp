// One call message as a page (or a web process that is no longer trustworthy) sends it:
// read within the limits, its arguments decoded with each kind of argument type, and the
// answer written back with the call's id.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "shell/page_protocol.hpp"
#include "src/commands/arguments.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = vt::fuzz::text_of(data, size);
  auto call = vt::shell::parse_page_call(text);
  if (!call) {
    // Every refusal is one of the texts the page is told.
    const std::string& e = call.error();
    if (e != vt::shell::malformed_call_text && e != vt::shell::call_too_large_text() &&
        e != vt::shell::call_too_deep_text()) {
      __builtin_trap();
    }
    return 0;
  }
  if (text.size() > vt::shell::max_call_bytes || !call->id.is_number() ||
      call->command.size() > vt::shell::max_command_bytes) {
    __builtin_trap();
  }
  const vt::CommandArguments reader(call->command, call->args);
  auto read = reader.read<std::string, std::uint32_t, bool>({"title", "count", "online"});
  (void)reader.read<std::optional<std::string>, std::optional<std::uint32_t>, std::optional<bool>>(
      {"url", "unread", "autostart"});
  // The answer carries text the page chose (an error naming its command, or a value).
  vt::shell::CommandResult result = std::unexpected("Command " + call->command + " not found");
  if (read) result = vt::Json(std::get<std::string>(*read));
  if (const auto* args = std::get_if<vt::PlainJson>(&call->args)) result = vt::Json(*args);
  const std::string answer = vt::shell::answer_text(call->id, result);
  if (!vt::parse_json(answer)) __builtin_trap();
  return 0;
}
