#include "shell/window_rules.hpp"

#include "shell/local_origin.hpp"

namespace vt::shell {

namespace {

bool allowed(const NavigationHandler& allows, const url::Url& url) {
  return !allows || allows(url);
}

}  // namespace

bool is_web_scheme(const url::Url& url) {
  return url.scheme() == "https" || url.scheme() == "http";
}

bool asks_for_new_window(const LinkClick& click, const url::Url& url) {
  if (click.button != 1) return false;
  const std::string_view scheme = url.scheme();
  if (!is_web_scheme(url) && scheme != "mailto" && scheme != "tel") return false;
  return click.ctrl_or_shift && !click.alt_super_or_meta;
}

NavigationStep decide_navigation(const std::optional<url::Url>& url,
                                 const std::optional<LinkClick>& click,
                                 const NavigationHandler& allows) {
  if (!url || (click && asks_for_new_window(*click, *url))) return NavigationStep::refuse;
  if (is_web_scheme(*url)) return NavigationStep::at_response;
  return allowed(allows, *url) ? NavigationStep::allow : NavigationStep::refuse;
}

bool leaves_window(const std::optional<url::Url>& url, const NavigationHandler& allows) {
  return url && is_web_scheme(*url) && !allowed(allows, *url);
}

FailedLoad after_failed_load(const std::optional<url::Url>& url, bool stopped, bool no_network,
                             const NavigationHandler& allows) {
  if (stopped) return FailedLoad::settled;
  if (!url || !is_web_scheme(*url)) return FailedLoad::engine_page;
  // An outside address that cannot even be reached still goes to the system opener.
  if (!allowed(allows, *url)) return FailedLoad::settled;
  return no_network ? FailedLoad::offline_page : FailedLoad::engine_page;
}

PageOrigin committed_origin(const std::optional<url::Url>& committed) {
  if (!committed) return {};
  return {committed->scheme() == local_asset_scheme && committed->hostname() == local_asset_host,
          committed};
}

// https://www.rfc-editor.org/rfc/rfc6266#section-4.1: disposition-type *( ";" parameter ),
// the type matched without regard to case; blanks around it are optional whitespace.
bool would_save_response(bool can_show, std::optional<std::string_view> content_disposition) {
  if (!can_show) return true;
  if (!content_disposition) return false;
  std::string_view type = content_disposition->substr(0, content_disposition->find(';'));
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!type.empty() && blank(type.front()))
    type.remove_prefix(1);
  while (!type.empty() && blank(type.back()))
    type.remove_suffix(1);
  // A header with no type states nothing: the response is shown as it would be without it.
  if (type.empty()) return false;
  constexpr std::string_view in_place = "inline";
  if (type.size() != in_place.size()) return true;
  for (std::size_t i = 0; i < type.size(); ++i) {
    const char c =
        type[i] >= 'A' && type[i] <= 'Z' ? static_cast<char>(type[i] - 'A' + 'a') : type[i];
    if (c != in_place[i]) return true;
  }
  return false;
}

}  // namespace vt::shell
