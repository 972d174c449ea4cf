/*
 * Carries the window's hidden state to the process's allocator setting: each page created gets a
 * message handler, and all these handlers share one AllocatorPace, so a message to one page acts
 * on the whole process.
 */
#include "shell/webext/pace.hpp"

#include <string_view>

#include "shell/linux/allocator_pace.hpp"
#include "shell/webext/messages.hpp"

namespace vt::shell::webext {

namespace {

gboolean on_message(WebKitWebPage*, WebKitUserMessage* message, gpointer data) {
  // FALSE leaves messages of other names to further handlers.
  if (webkit_user_message_get_name(message) != hidden_message) return FALSE;
  GVariant* hidden = webkit_user_message_get_parameters(message);
  if (hidden && g_variant_is_of_type(hidden, G_VARIANT_TYPE_BOOLEAN))
    static_cast<AllocatorPace*>(data)->relax(g_variant_get_boolean(hidden) != FALSE);
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), data);
}

}  // namespace

void install_pace(WebKitWebExtension* extension) {
  // One setting per process, living as long as it.
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), new AllocatorPace());
}

}  // namespace vt::shell::webext
