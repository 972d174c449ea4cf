/*
 * Turns the values of a page call into C++ values, and a mismatch into a text naming what arrived
 * and what was expected. `CommandArguments::read` drives it key by key: `find` classifies the
 * payload, a decoder converts the value, and `argument_error` wraps the detail with key and
 * command name. The decoders know neither key nor command, so their errors are details only.
 */
#include "src/commands/arguments.hpp"

#include <limits>

namespace vt {
namespace {

// How a mismatching value is named in a detail: its JSON kind and, for scalars, the value.
std::string describe(const PlainJson& value) {
  switch (value.type()) {
    case PlainJson::value_t::null:
      return "null";
    case PlainJson::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case PlainJson::value_t::number_integer:
    case PlainJson::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case PlainJson::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case PlainJson::value_t::string:
      // The `replace` handler matters because the default one throws on bytes that are not UTF-8.
      // The dump brings its own double quotes, so none are added here.
      return "string " + value.dump(-1, ' ', false, PlainJson::error_handler_t::replace);
    case PlainJson::value_t::array:
      return "sequence";
    case PlainJson::value_t::object:
      return "map";
    default:
      return "unsupported value";
  }
}

// A null read as a boolean gives "invalid type: null, expected a boolean".
std::string invalid_type(const PlainJson& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

}  // namespace

std::expected<bool, std::string> decode_boolean(const PlainJson& value) {
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// The JSON reader keeps the written form: "1.0" and "1e2" arrive as floating point and are
// refused like "1.5", although their value is whole.
std::expected<std::uint32_t, std::string> decode_count(const PlainJson& value) {
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  // Unsigned values are tested first because `is_number_integer` is true for them as well, and a
  // value above the signed 64-bit range would come out wrong there. 4294967296 is one over `max`
  // and gives "invalid value: integer `4294967296`, expected u32".
  if (value.is_number_unsigned()) {
    if (value.get<std::uint64_t>() > max) {
      return std::unexpected("invalid value: " + describe(value) + ", expected u32");
    }
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  // Only signed storage gets this far. The test for `n < 0` has to precede the cast, which would
  // turn -1 into 4294967295.
  if (value.is_number_integer()) {
    const std::int64_t n = value.get<std::int64_t>();
    if (n < 0 || n > static_cast<std::int64_t>(max)) {
      return std::unexpected("invalid value: " + describe(value) + ", expected u32");
    }
    return static_cast<std::uint32_t>(n);
  }
  return std::unexpected(invalid_type(value, "u32"));
}

std::expected<std::string, std::string> decode_text(const PlainJson& value) {
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

// A payload that is JSON but not an object (null when the page passed no arguments) holds
// no keys.
CommandArguments::Found CommandArguments::find(std::string_view key,
                                               const PlainJson*& value) const {
  // A payload held as anything but `PlainJson` counts as bytes, and `read_into` then refuses even
  // an optional argument.
  const PlainJson* object = std::get_if<PlainJson>(&args_);
  if (!object) return Found::bytes;
  if (!object->is_object()) return Found::missing;
  auto it = object->find(key);
  if (it == object->end()) return Found::missing;
  // Set for a null too, since `read_into` passes a required null on to the decoder. For `bytes`
  // and `missing` the caller's pointer stays untouched and must not be followed.
  value = &*it;
  return it->is_null() ? Found::null : Found::value;
}

std::string CommandArguments::argument_error(std::string_view key, std::string_view detail) const {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
         "`: " + std::string(detail);
}

std::string CommandArguments::bytes_payload_detail(std::string_view key) const {
  return "command " + std::string(command_) + " expected a value for key " + std::string(key) +
         " but the IPC call used a bytes payload";
}

std::string CommandArguments::missing_key_detail(std::string_view key) const {
  return "command " + std::string(command_) + " missing required key " + std::string(key);
}

}  // namespace vt
