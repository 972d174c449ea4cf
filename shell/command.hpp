// What passes between the page's command calls and the code that answers them.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/json.hpp"
#include "url/url.hpp"

namespace vt::shell {

// The page's arguments: a JSON object, or raw bytes when the page sent a binary payload.
// Kept without key order: only answers need it, and a wide object would be slow to build.
using CommandArgs = std::variant<PlainJson, std::vector<std::uint8_t>>;

// A success value, or an error text for the page (delivered to it as a JSON string).
using CommandResult = std::expected<Json, std::string>;
using Responder = std::function<void(CommandResult)>;

// Where a call comes from: a page of the local asset origin, or a remote page. `url` is the
// address the main frame's committed document was loaded from; `current` is the address the
// document shows at the moment of the call (history.pushState, replaceState and fragment
// changes move it), nullopt when it is not known.
struct PageOrigin {
  bool local = false;
  std::optional<url::Url> url;
  std::optional<url::Url> current;
};

// Receives every call of a window's page: window label, origin, command key, arguments.
using PageCallHandler =
    std::function<void(std::string_view window_label, const PageOrigin& origin,
                       std::string_view key, const CommandArgs& args, Responder respond)>;

}  // namespace vt::shell
