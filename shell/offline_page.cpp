#include "shell/offline_page.hpp"

#include <string>

#include "shell/local_origin.hpp"
#include "url/form_urlencoded.hpp"

namespace vt::shell {

url::Url offline_page_url(std::string_view return_to) {
  const std::string text = std::string(local_asset_scheme) + "://" + std::string(local_asset_host) +
                           "/?" + url::serialize_form({{"to", std::string(return_to)}});
  // Built from constants and a form-encoded value, so it always parses.
  return *url::Url::parse(text);
}

}  // namespace vt::shell
