// What a mail address says to the user's mail program. A mailto: address carries header
// fields as query parameters, and some mail programs read "attach" or "attachment" as a local
// file to attach: a link could make the user send their own files without seeing it.
#pragma once

#include "url/url.hpp"

namespace vt::shell {

// `address` without its "attach" and "attachment" parameters when it is a mailto: address.
// A parameter's name is read as a form field's name (percent-encoding and "+" decoded) and
// compared without regard to ASCII case. Every other parameter stays as it was, in its
// place; a query left empty goes. Any other address is returned as it is.
[[nodiscard]] url::Url without_mail_attachments(const url::Url& address);

}  // namespace vt::shell
