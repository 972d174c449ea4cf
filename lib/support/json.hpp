// JSON reading without exceptions, with optional duplicate-key detection.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vt {

// Insertion-ordered, so answers serialise their members in the order they were set.
using Json = nlohmann::ordered_json;

// Without key order, for what comes in from a page: a key is found or added by a tree lookup,
// where the ordered type scans every key before it (a wide object would take quadratic time).
using PlainJson = nlohmann::json;

// How deep arrays and objects may nest in a parsed text. Copying and writing a value recurse
// once per level, so a deeper document could exhaust the stack later, far from the parse.
// None of the formats read here needs more than a handful of levels.
inline constexpr std::size_t default_max_json_depth = 256;

// What kind of value v is, in the words configuration and manifest errors use: "null",
// "boolean", "number", "string", "sequence", "map".
std::string_view json_kind(const Json& v);

// Parses one JSON text. The error names the position and what was wrong; a text nested
// deeper than `max_depth` arrays and objects is refused ("nested deeper than N levels").
[[nodiscard]] std::expected<Json, std::string> parse_json(
    std::string_view text, std::size_t max_depth = default_max_json_depth);

// As parse_json, but a name that occurs twice in one object is an error
// ("duplicate field `name`"): formats where a repeated field would be ambiguous.
[[nodiscard]] std::expected<Json, std::string> parse_json_no_duplicates(
    std::string_view text, std::size_t max_depth = default_max_json_depth);

// As parse_json, into the type without key order; a repeated key keeps its last value.
[[nodiscard]] std::expected<PlainJson, std::string> parse_plain_json(
    std::string_view text, std::size_t max_depth = default_max_json_depth);

// The error text of a document nested deeper than `max_depth`.
[[nodiscard]] std::string too_deep_text(std::size_t max_depth);

}  // namespace vt
