#include "shell/mail_address.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "url/form_urlencoded.hpp"

namespace vt::shell {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::ranges::equal(a, b, {}, lower, lower);
}

// Whether one "name=value" piece of the query names an attachment. Mail programs decode the
// name before they look at it, so "%61ttach" is "attach" to them as well.
bool names_attachment(std::string_view piece) {
  const url::FormPairs pairs = url::parse_form(piece.substr(0, piece.find('=')));
  if (pairs.size() != 1) return false;
  const std::string& name = pairs.front().first;
  return equals_ignoring_ascii_case(name, "attach") ||
         equals_ignoring_ascii_case(name, "attachment");
}

}  // namespace

url::Url without_mail_attachments(const url::Url& address) {
  if (address.scheme() != "mailto" || !address.has_query()) return address;
  const std::string_view href = address.href();
  const std::string_view query = address.query();
  std::string kept;
  bool dropped = false;
  bool first = true;
  for (std::string_view rest = query;;) {
    const std::size_t amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (names_attachment(piece)) {
      dropped = true;
    } else {
      if (!first) kept += '&';
      kept += piece;
      first = false;
    }
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  if (!dropped) return address;

  // The query is a view into the serialisation: what stands before its "?" and after it (a
  // fragment) is taken as it is.
  const std::size_t query_begin = static_cast<std::size_t>(query.data() - href.data());
  std::string rebuilt(href.substr(0, query_begin - 1));
  if (!kept.empty()) rebuilt.append("?").append(kept);
  rebuilt += href.substr(query_begin + query.size());
  // A mailto: address has an opaque path, and such an address always parses; were it
  // otherwise, the bare scheme goes out rather than the attachment.
  auto cleaned = url::Url::parse(rebuilt);
  return cleaned ? std::move(*cleaned) : *url::Url::parse("mailto:");
}

}  // namespace vt::shell
