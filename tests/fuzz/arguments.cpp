// A command's arguments as the page sends them (a JSON text, or bytes when it is not JSON),
// read with each kind of argument type.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/commands/arguments.hpp"
#include "support/json.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vt::shell::CommandArgs args;
  if (auto json = vt::parse_plain_json(vt::fuzz::text_of(data, size))) {
    args = std::move(*json);
  } else {
    args = std::vector<std::uint8_t>(data, data + size);
  }
  const vt::CommandArguments reader("fuzz", args);
  (void)reader.read<std::string, std::uint32_t, bool>({"title", "count", "enabled"});
  (void)reader.read<std::optional<std::string>, std::optional<std::uint32_t>, std::optional<bool>>(
      {"title", "count", "enabled"});
  (void)reader.read<bool, std::string>({"", "\xff"});
  return 0;
}
