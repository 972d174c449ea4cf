// Where the offline page lives and how it is told what to return to.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace vt::shell {

// The offline page on the local origin with "to" set to `return_to` (form-encoded).
url::Url offline_page_url(std::string_view return_to);

}  // namespace vt::shell
