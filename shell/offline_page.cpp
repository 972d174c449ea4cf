/*
 * Builds the addresses of the offline and stopped pages, which differ only in the extra
 * why=stopped pair.
 */
#include "shell/offline_page.hpp"

#include <string>

#include "shell/local_origin.hpp"
#include "url/form_urlencoded.hpp"

namespace vt::shell {

namespace {

// Form-encoding keeps each value in its own pair: a return_to of "a&b=c" becomes to=a%26b%3Dc, not
// a second parameter.
url::Url local_page_url(const url::FormPairs& query) {
  const std::string text = std::string(local_asset_scheme) + "://" + std::string(local_asset_host) +
                           "/?" + url::serialize_form(query);
  // Built from constants and form-encoded values, so it always parses.
  return *url::Url::parse(text);
}

}  // namespace

url::Url offline_page_url(std::string_view return_to) {
  return local_page_url({{"to", std::string(return_to)}});
}

url::Url stopped_page_url(std::string_view return_to) {
  return local_page_url({{"to", std::string(return_to)}, {"why", "stopped"}});
}

}  // namespace vt::shell
