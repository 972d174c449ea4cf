// application/x-www-form-urlencoded parsing and serialisation (WHATWG URL Standard).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::url {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits at "&", skips empty pieces, splits at the first "=", reads "+" as a space,
// percent-decodes, and replaces bytes that are not UTF-8 with U+FFFD.
FormPairs parse_form(std::string_view input);

// Serialises with the form-urlencoded percent-encode set, " " as "+".
std::string serialize_form(const FormPairs& pairs);

// The value of the first pair named `name`, if any.
std::optional<std::string> form_get(const FormPairs& pairs, std::string_view name);

}  // namespace vt::url
