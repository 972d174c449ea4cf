// The bridge baseline: one web view whose page calls a reply handler registered in the
// page's own (default) world, answered at once with a fixed small JSON text. No isolated
// world, no relay, no permission check, no command: what WebKitGTK itself costs per round
// trip, for bench/bridge/run to hold the client's bridge against.
//   bare_reply URL [CA_PEM]
// With CA_PEM, a server certificate that chains to that CA is trusted for the host that
// presented it.
#include "bench/common/bare_view.hpp"

namespace {

constexpr const char* handler_name = "vtbench";  // the page looks for this handler
// About the size of the client's desktop_info answer.
constexpr const char* answer =
    R"({"id":0,"ok":true,"value":{"version":"0.1.0","platform":"linux","arch":"x86_64",)"
    R"("channel":"download","closeAction":"tray","autostart":false}})";

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::vtbench", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler_name,
                                                                         nullptr);
  return bench::run_bare_view(argc, argv, content);
}
