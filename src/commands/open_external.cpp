/*
 * Hands an address to the desktop's opener once it has parsed and its scheme is on a short list;
 * the first check that fails gives the command's error.
 */
#include "src/commands/open_external.hpp"

#include "shell/mail_address.hpp"

namespace vt {
namespace {

bool is_openable_scheme(std::string_view scheme) {
  return scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

shell::CommandResult desktop_open_external(shell::App& app, std::string_view url) {
  auto parsed = url::Url::parse(url);
  if (!parsed) return std::unexpected(std::string("invalid_url"));
  if (!is_openable_scheme(parsed->scheme())) {
    return std::unexpected(std::string("scheme_not_allowed"));
  }
  // The opener gets text serialised from the parsed address, not the caller's own text.
  app.opener().open_url(shell::without_mail_attachments(*parsed).href());
  return Json(nullptr);
}

}  // namespace vt
