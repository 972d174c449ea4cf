// JSON reading without exceptions, with optional duplicate-key detection.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vt {

// Insertion-ordered, so answers serialise their members in the order they were set.
using Json = nlohmann::ordered_json;

// What kind of value v is, in the words configuration and manifest errors use: "null",
// "boolean", "number", "string", "sequence", "map".
std::string_view json_kind(const Json& v);

// Parses one JSON text. The error names the position and what was wrong.
[[nodiscard]] std::expected<Json, std::string> parse_json(std::string_view text);

// As parse_json, but a name that occurs twice in one object is an error
// ("duplicate field `name`"): formats where a repeated field would be ambiguous.
[[nodiscard]] std::expected<Json, std::string> parse_json_no_duplicates(std::string_view text);

}  // namespace vt
