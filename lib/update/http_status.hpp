// HTTP status texts and the fixed error texts of an update check.
#pragma once

#include <string>
#include <string_view>

namespace vt::update {

inline constexpr std::string_view no_valid_release_error =
    "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view no_endpoints_error = "Updater does not have any endpoints set.";

// The reason phrase of the IANA HTTP status code registry (RFC 9110 wording), "" for a code
// it does not list.
std::string_view reason_phrase(int status);

// "Download request failed with status: 404 Not Found"; only the code when it has no phrase.
std::string download_status_error(int status);

}  // namespace vt::update
