#include "shell/window_rules.hpp"

#include "shell/local_origin.hpp"

namespace vt::shell {

namespace {

// Without a handler every address stays in the window.
NavigationDecision decision(const NavigationHandler& decide, const url::Url& url) {
  return decide ? decide(url) : NavigationDecision::allow;
}

}  // namespace

bool is_web_scheme(const url::Url& url) {
  return url.scheme() == "https" || url.scheme() == "http";
}

bool is_mail_or_phone(const url::Url& url) {
  const std::string_view scheme = url.scheme();
  return scheme == "mailto" || scheme == "tel" || scheme == "sms";
}

bool asks_for_new_window(const LinkClick& click, const url::Url& url) {
  if (click.button != 1) return false;
  const std::string_view scheme = url.scheme();
  if (!is_web_scheme(url) && scheme != "mailto" && scheme != "tel") return false;
  return click.ctrl_or_shift && !click.alt_super_or_meta;
}

NavigationStep decide_navigation(const std::optional<url::Url>& url,
                                 const std::optional<LinkClick>& click,
                                 const NavigationHandler& decide) {
  if (!url || (click && asks_for_new_window(*click, *url))) return NavigationStep::refuse;
  if (is_web_scheme(*url)) return NavigationStep::at_response;
  if (is_mail_or_phone(*url) && !(click && click->by_user)) {
    return NavigationStep::main_frame_only;
  }
  switch (decision(decide, *url)) {
    case NavigationDecision::allow:
      return NavigationStep::allow;
    case NavigationDecision::open_external:
      return NavigationStep::hand_out;
    case NavigationDecision::deny:
      break;
  }
  return NavigationStep::refuse;
}

bool may_enter_local_origin(const url::Url& target, const std::optional<url::Url>& program_load,
                            const std::optional<url::Url>& committed, const url::Url& service) {
  if (target.scheme() != local_asset_scheme) return true;
  if (program_load && program_load->href() == target.href()) return true;
  if (!committed) return false;
  if (is_local_page(*committed)) return committed->href() == target.href();
  return is_local_page(target) && is_web_scheme(*committed) &&
         committed->origin() == service.origin();
}

NavigationDecision main_frame_decision(const std::optional<url::Url>& url,
                                       const NavigationHandler& decide) {
  if (!url || !is_web_scheme(*url)) return NavigationDecision::allow;
  return decision(decide, *url);
}

FailedLoad after_failed_load(const std::optional<url::Url>& url, LoadFailure failure,
                             const NavigationHandler& decide) {
  if (failure == LoadFailure::cancelled) return FailedLoad::settled;
  if (url && is_mail_or_phone(*url)) {
    // The page stays; the address goes out when the handler says so.
    return decision(decide, *url) == NavigationDecision::open_external ? FailedLoad::hand_out
                                                                       : FailedLoad::settled;
  }
  if (failure == LoadFailure::refused) return FailedLoad::settled;
  if (!url || !is_web_scheme(*url)) return FailedLoad::engine_page;
  switch (decision(decide, *url)) {
    case NavigationDecision::open_external:
      // An outside address that cannot even be reached still goes to the system opener.
      return FailedLoad::hand_out;
    case NavigationDecision::deny:
      return FailedLoad::settled;
    case NavigationDecision::allow:
      break;
  }
  return failure == LoadFailure::no_network ? FailedLoad::offline_page : FailedLoad::engine_page;
}

bool is_local_page(const url::Url& url) {
  return url.scheme() == local_asset_scheme && url.hostname() == local_asset_host;
}

PageOrigin page_origin(const std::optional<url::Url>& committed,
                       const std::optional<url::Url>& current) {
  if (!committed) return {};
  return {is_local_page(*committed) && current && is_local_page(*current), committed, current};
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

bool is_service_document(const std::optional<url::Url>& committed, const url::Url& service) {
  return committed && is_web_scheme(*committed) && committed->origin() == service.origin();
}

bool may_download(const std::optional<url::Url>& committed, const url::Url& service,
                  const DownloadRequest& request) {
  if (!is_service_document(committed, service)) return false;
  const std::string origin = service.origin();
  const url::Url& address = request.address;
  // A data: address names no maker: it is the page's own only while no other origin's frame
  // could have made it. blob: addresses carry the origin that made them.
  const auto made_by_page = [&] {
    if (address.scheme() == "data") return !request.foreign_frames;
    if (address.scheme() == "blob") return address.origin() == origin;
    return false;
  };
  switch (request.start) {
    case DownloadStart::main_frame_response:
      if (is_web_scheme(address)) {
        // Any frame may send the main frame to a service address; only the service's own
        // pages, the user and the program may have it saved. Without fetch metadata (an
        // address the engine does not count as trustworthy) the page's frames decide.
        if (address.origin() != origin) return false;
        if (!request.fetch_site) return !request.foreign_frames;
        return *request.fetch_site == "same-origin" || *request.fetch_site == "none";
      }
      return made_by_page();
    case DownloadStart::frame_response:
      // A service address alone is not enough: a foreign frame may navigate itself there.
      return address.origin() == origin && request.fetch_site == "same-origin";
    case DownloadStart::direct:
      // The engine honours "download" on http(s) links of the linking document's own origin
      // only.
      if (is_web_scheme(address)) return address.origin() == origin;
      return made_by_page();
  }
  return false;
}

}  // namespace vt::shell
