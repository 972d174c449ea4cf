// Reading a command's arguments from the page's argument object, key by key, with the
// argument errors the page receives.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "shell/command.hpp"

namespace vt {

// Decoders for the argument types. The error is the detail of the argument error: what the
// value was and what was expected.
std::expected<bool, std::string> decode_boolean(const PlainJson& value);
// A JSON integer from 0 to 4294967295 written without fraction or exponent.
std::expected<std::uint32_t, std::string> decode_count(const PlainJson& value);
std::expected<std::string, std::string> decode_text(const PlainJson& value);

class CommandArguments {
 public:
  CommandArguments(std::string_view command, const shell::CommandArgs& args)
      : command_(command), args_(args) {}

  // Reads `keys` in order as bool, std::uint32_t (count), std::string (text), or
  // std::optional of one of them (null and a missing key both give nullopt). The first
  // argument that fails gives the error; later keys are not looked at.
  template <typename... T>
  std::expected<std::tuple<T...>, std::string> read(
      const std::array<std::string_view, sizeof...(T)>& keys) const {
    std::tuple<T...> values;
    std::string error;
    std::size_t i = 0;
    const bool ok = std::apply(
        [&](auto&... value) { return (read_into(keys[i++], value, error) && ...); }, values);
    if (!ok) return std::unexpected(std::move(error));
    return values;
  }

 private:
  template <typename T>
  struct is_optional : std::false_type {};
  template <typename T>
  struct is_optional<std::optional<T>> : std::true_type {};

  enum class Found { bytes, missing, null, value };
  Found find(std::string_view key, const PlainJson*& value) const;
  // "invalid args `key` for command `command`: detail"
  std::string argument_error(std::string_view key, std::string_view detail) const;
  std::string bytes_payload_detail(std::string_view key) const;
  std::string missing_key_detail(std::string_view key) const;

  template <typename T>
  bool read_into(std::string_view key, T& out, std::string& error) const {
    const PlainJson* value = nullptr;
    const Found found = find(key, value);
    if (found == Found::bytes) {
      error = argument_error(key, bytes_payload_detail(key));
      return false;
    }
    if constexpr (is_optional<T>::value) {
      if (found != Found::value) {
        out.reset();
        return true;
      }
      return decode_into<typename T::value_type>(key, *value, out, error);
    } else {
      if (found == Found::missing) {
        error = argument_error(key, missing_key_detail(key));
        return false;
      }
      // A null value goes to the decoder, which names it in the detail.
      return decode_into<T>(key, *value, out, error);
    }
  }

  template <typename V, typename Out>
  bool decode_into(std::string_view key, const PlainJson& value, Out& out,
                   std::string& error) const {
    std::expected<V, std::string> decoded;
    if constexpr (std::is_same_v<V, bool>) {
      decoded = decode_boolean(value);
    } else if constexpr (std::is_same_v<V, std::uint32_t>) {
      decoded = decode_count(value);
    } else {
      static_assert(std::is_same_v<V, std::string>, "no decoder for this argument type");
      decoded = decode_text(value);
    }
    if (!decoded) {
      error = argument_error(key, decoded.error());
      return false;
    }
    out = std::move(*decoded);
    return true;
  }

  std::string_view command_;
  const shell::CommandArgs& args_;
};

}  // namespace vt
