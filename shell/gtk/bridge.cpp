#include "shell/gtk/bridge.hpp"

#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/handle.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/page_protocol.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* handler_name = "vtops";
constexpr const char* world_name = "vantiro-ops-bridge";

// Isolated world, top frame: relays calls to the handler and its answers back. Each call
// goes on as it came, with the address the document shows at that moment, read in this
// world, where the page's scripts cannot change what `location` reports; its id is read only
// for a refusal, whose answer the relay writes.
constexpr const char* relay_script = R"JS((() => {
  const handler = window.webkit.messageHandlers.vtops;
  const answer = (text) =>
    document.dispatchEvent(new CustomEvent("__vt_ops_ipc_answer", { detail: text }));
  const refuse = (text, err) => {
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    // The shell refuses a call without a numeric id; the page's own calls always have one.
    if (typeof id !== "number") return;
    answer(JSON.stringify({ id, ok: false, error: String((err && err.message) || err) }));
  };
  document.addEventListener("__vt_ops_ipc_call", (e) => {
    const text = e.detail;
    if (typeof text !== "string") return;
    handler.postMessage({ call: text, at: location.href }).then(answer, (err) => refuse(text, err));
  });
})();)JS";

struct BridgeState {
  std::string label;
  OriginSource origin_of;
  const PageCallHandler* handler;
};

// The WebKit side of one answer: the pending reply and the script context it returns into.
PageAnswer::Sender reply_sender(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto held = share<WebKitScriptMessageReply, webkit_script_message_reply_ref,
                    webkit_script_message_reply_unref>(reply);
  auto in = share<JSCContext, g_object_ref, g_object_unref>(context);
  return [held, in](const std::string& text) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(in.get(), text.c_str()));
    webkit_script_message_reply_return_value(held.get(), value.get());
  };
}

// A string property of the relay's message object, or nullopt.
std::optional<std::string> text_property(JSCValue* message, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(message, name));
  if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
  return std::string(GCharPtr(jsc_value_to_string(value.get())).get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  const std::string malformed(malformed_call_text);
  auto text = jsc_value_is_object(value) ? text_property(value, "call") : std::nullopt;
  auto at = jsc_value_is_object(value) ? text_property(value, "at") : std::nullopt;
  if (!text || !at) {
    webkit_script_message_reply_return_error_message(reply, malformed.c_str());
    return TRUE;
  }
  // The text is checked for size and depth before anything else reads it.
  auto call = parse_page_call(*text);
  if (!call) {
    webkit_script_message_reply_return_error_message(reply, call.error().c_str());
    return TRUE;
  }
  auto answer = std::make_shared<PageAnswer>(std::move(call->id),
                                             reply_sender(reply, jsc_value_get_context(value)));
  (*state->handler)(state->label, state->origin_of(*at), call->command, call->args,
                    page_responder(std::move(answer), run_on_main));
  return TRUE;
}

}  // namespace

void add_top_frame_script(WebKitUserContentManager* manager, const char* source,
                          const char* world) {
  Handle<WebKitUserScript, webkit_user_script_unref> script(
      world
          ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                             nullptr, nullptr)
          : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
}

void install_bridge(WebKitUserContentManager* manager, std::string label, OriginSource origin_of,
                    const PageCallHandler* handler) {
  add_top_frame_script(manager, std::string(page_script).c_str(), nullptr);
  add_top_frame_script(manager, relay_script, world_name);

  auto* state = new BridgeState{std::move(label), std::move(origin_of), handler};
  g_signal_connect_data(
      manager, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
      G_CALLBACK(on_message), state,
      [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         world_name);
}

}  // namespace vt::shell::gtk
