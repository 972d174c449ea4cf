// Where the offline page lives and how it is told what to return to. The same page, told so,
// is the stopped page: the window shows it instead of reloading a page that keeps crashing
// its process (CrashBudget), and it returns only when the user asks.
#pragma once

#include <string_view>

#include "url/url.hpp"

namespace vt::shell {

// The offline page on the local origin with "to" set to `return_to` (form-encoded).
url::Url offline_page_url(std::string_view return_to);

// The stopped page: the offline page with "why" set to "stopped".
url::Url stopped_page_url(std::string_view return_to);

}  // namespace vt::shell
