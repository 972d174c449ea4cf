// The request an update check sends: the endpoint with its placeholders filled, and the
// User-Agent header.
#pragma once

#include <string>
#include <string_view>

namespace vt::update {

// Replaces, each over the whole text and in this order, the percent-encoded placeholders
// ("%7B%7Bcurrent_version%7D%7D", target, arch, bundle_type) and then the plain ones
// ("{{current_version}}", ...). The current version is percent-encoded first (controls,
// DEL, "+" and non-ASCII bytes), so that "+build" survives a query string.
std::string fill_endpoint(std::string_view url_text, std::string_view current_version,
                          std::string_view target, std::string_view arch,
                          std::string_view bundle_type);

// "<product_token>/<version>", e.g. "vantiro-ops-updater/0.1.0".
std::string user_agent(std::string_view product_token, std::string_view version);

}  // namespace vt::update
