#include "shell/gtk/bridge.hpp"

#include <memory>
#include <string>

#include "shell/gtk/main_thread.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* handler_name = "vtops";
constexpr const char* world_name = "vantiro-ops-bridge";

// Main world, top frame: the page's `invoke`.
constexpr const char* page_script = R"JS((() => {
  const pending = new Map();
  let next = 0;
  document.addEventListener("__vt_ops_ipc_answer", (e) => {
    let m;
    try { m = JSON.parse(e.detail); } catch (_) { return; }
    const p = m && pending.get(m.id);
    if (!p) return;
    pending.delete(m.id);
    if (m.ok) p.resolve(m.value); else p.reject(m.error);
  });
  const invoke = (command, args) => new Promise((resolve, reject) => {
    const id = ++next;
    const call = { id, command: String(command) };
    if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
      const view = args instanceof ArrayBuffer ? new Uint8Array(args)
          : new Uint8Array(args.buffer, args.byteOffset, args.byteLength);
      call.bytes = Array.from(view);
    } else {
      call.args = args === undefined ? {} : args;
    }
    let text;
    try { text = JSON.stringify(call); } catch (err) { reject(String(err)); return; }
    pending.set(id, { resolve, reject });
    document.dispatchEvent(new CustomEvent("__vt_ops_ipc_call", { detail: text }));
  });
  Object.defineProperty(window, "__VT_OPS_IPC__", {
    value: Object.freeze({ invoke }), writable: false, configurable: false, enumerable: false,
  });
})();)JS";

// Isolated world, top frame: relays calls to the handler and its answers back.
constexpr const char* relay_script = R"JS((() => {
  const handler = window.webkit.messageHandlers.vtops;
  const answer = (text) =>
    document.dispatchEvent(new CustomEvent("__vt_ops_ipc_answer", { detail: text }));
  document.addEventListener("__vt_ops_ipc_call", (e) => {
    const text = e.detail;
    if (typeof text !== "string") return;
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    handler.postMessage(text).then(answer, (err) =>
      answer(JSON.stringify({ id, ok: false, error: String((err && err.message) || err) })));
  });
})();)JS";

struct BridgeState {
  std::string label;
  OriginSource origin_of;
  const PageCallHandler* handler;
};

// Holds the pending reply; answers exactly once, on the main thread, and answers with an
// error if the code that took the call never does, so the page's promise always settles.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* context, Json id)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        id_(std::move(id)) {}
  ~Reply() {
    if (!done_) send(std::unexpected(std::string("no answer")));
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;

  void send(const CommandResult& result) {
    if (done_) return;
    done_ = true;
    Json answer;
    answer["id"] = id_;
    answer["ok"] = result.has_value();
    if (result) {
      answer["value"] = *result;
    } else {
      answer["error"] = result.error();
    }
    const std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_string(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  Json id_;
  bool done_ = false;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(value);
  auto call = parse_json(raw);
  g_free(raw);
  if (!call || !call->is_object() || !call->contains("id") || !(*call)["command"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "malformed call");
    return TRUE;
  }

  CommandArgs args = Json::object();
  if (auto bytes = call->find("bytes"); bytes != call->end() && bytes->is_array()) {
    std::vector<std::uint8_t> payload;
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255) {
        webkit_script_message_reply_return_error_message(reply, "malformed call");
        return TRUE;
      }
      payload.push_back(static_cast<std::uint8_t>(b.get<std::uint64_t>()));
    }
    args = std::move(payload);
  } else if (auto a = call->find("args"); a != call->end()) {
    args = *a;
  }

  auto pending = std::make_shared<Reply>(reply, jsc_value_get_context(value), (*call)["id"]);
  Responder respond = [pending](CommandResult result) {
    if (g_main_context_is_owner(g_main_context_default())) {
      pending->send(result);
    } else {
      post_to_main([pending, result = std::move(result)] { pending->send(result); });
    }
  };
  const std::string key = (*call)["command"].get<std::string>();
  (*state->handler)(state->label, state->origin_of(), key, args, std::move(respond));
  return TRUE;
}

}  // namespace

void install_bridge(WebKitUserContentManager* manager, std::string label, OriginSource origin_of,
                    const PageCallHandler* handler) {
  WebKitUserScript* page =
      webkit_user_script_new(page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, page);
  webkit_user_script_unref(page);
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_name, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);

  auto* state = new BridgeState{std::move(label), std::move(origin_of), handler};
  g_signal_connect_data(
      manager, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
      G_CALLBACK(on_message), state,
      [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         world_name);
}

}  // namespace vt::shell::gtk
