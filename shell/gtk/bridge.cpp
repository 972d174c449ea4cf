#include "shell/gtk/bridge.hpp"

#include <memory>
#include <string>
#include <vector>

#include "shell/gtk/handle.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/page_protocol.hpp"
#include "shell/relay_batch.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* handler_name = "vtops";
constexpr const char* world_name = "vantiro-ops-bridge";

// Isolated world, top frame: relays calls to the handler and its answers back. The calls made
// in one turn of the page's event loop go on in one message, with the address the document
// shows at that moment, read in this world, where the page's scripts cannot change what
// `location` reports. A call's id is read here only for a refusal, whose answer the relay
// writes. Answers that come after the reply arrive through __vt_ops_late, and only with this
// document's token: a document that took the view's place gets none of its predecessor's.
// A call over the size limit is refused here, before it is posted: the shell never holds it.
constexpr const char* relay_script_text = R"JS((() => {
  const handler = window.webkit.messageHandlers[${handler_name}];
  const token = Array.from(crypto.getRandomValues(new Uint8Array(16)),
                           (b) => b.toString(16).padStart(2, "0")).join("");
  const answer = (text) =>
    document.dispatchEvent(new CustomEvent(${answer_event}, { detail: text }));
  // The limit counts UTF-8 bytes; a string's length counts UTF-16 units, of which each takes
  // one to three bytes, so only texts in between need encoding to tell.
  const maxBytes = ${max_call_bytes};
  const tooLarge = (text) => text.length > maxBytes ||
      (text.length * 3 > maxBytes && new TextEncoder().encode(text).length > maxBytes);
  const refuse = (text, err) => {
    let id;
    try { id = JSON.parse(text).id; } catch (_) { return; }
    // The shell refuses a call without a numeric id; the page's own calls always have one.
    if (typeof id !== "number") return;
    answer(JSON.stringify({ id, ok: false, error: String((err && err.message) || err) }));
  };
  // A call goes at once while no message waits for its reply; calls made meanwhile wait for
  // the end of the turn and go together.
  let waiting = 0;
  let batch = null;
  const post = (at, texts) => {
    waiting++;
    handler.postMessage(token + "\n" + at + "\n" + texts.join("\n")).then((reply) => {
      waiting--;
      const lines = texts.length === 1 ? [reply] : reply.split("\n");
      for (let i = 0; i < lines.length; i++) {
        if (lines[i].startsWith(${refusal_mark})) refuse(texts[i], lines[i].slice(1));
        else if (lines[i]) answer(lines[i]);
      }
    }, (err) => {
      waiting--;
      texts.forEach((text) => refuse(text, err));
    });
  };
  const flush = () => {
    if (!batch) return;
    const { at, texts } = batch;
    batch = null;
    post(at, texts);
  };
  document.addEventListener(${call_event}, (e) => {
    if (typeof e.detail !== "string") return;
    // JSON.stringify writes no line break; one put in by hand can only stand between tokens.
    const text = e.detail.replaceAll("\n", " ");
    if (tooLarge(text)) return refuse(text, ${too_large});
    const at = location.href;
    if (batch && batch.at !== at) flush();
    if (!batch && waiting === 0) return post(at, [text]);
    if (!batch) {
      batch = { at, texts: [], size: 0 };
      queueMicrotask(flush);
    }
    batch.texts.push(text);
    batch.size += text.length;
    if (batch.size >= maxBytes) flush();
  });
  Object.defineProperty(globalThis, ${late_answer}, {
    value: (t, text) => { if (t === token) answer(text); },
  });
})();)JS";

// The view, for answers that come after the reply; cleared when the view goes.
struct ViewRef {
  GWeakRef ref;
  explicit ViewRef(WebKitWebView* view) { g_weak_ref_init(&ref, view); }
  ~ViewRef() { g_weak_ref_clear(&ref); }
  ViewRef(const ViewRef&) = delete;
  ViewRef& operator=(const ViewRef&) = delete;
};

std::string relay_script() {
  const std::string max_bytes = std::to_string(max_call_bytes);
  return fill_script(relay_script_text,
                     {{"handler_name", json_string_literal(handler_name)},
                      {"answer_event", json_string_literal(answer_event)},
                      {"call_event", json_string_literal(call_event)},
                      {"max_call_bytes", max_bytes},
                      {"refusal_mark", json_string_literal(std::string(1, refusal_mark))},
                      {"too_large", json_string_literal(call_too_large_text())},
                      {"late_answer", json_string_literal(late_answer_function)}});
}

struct BridgeState {
  std::string label;
  OriginSource origin_of;
  const PageCallHandler* handler;
  std::shared_ptr<ViewRef> view;
  // Reads a string's length in the page's engine without converting it (see on_message).
  GObjectPtr<JSCValue> length_of;
  JSCContext* length_context = nullptr;
};

// The length of `value`, a string, in UTF-16 units, asked of the engine that holds it: the
// text itself is converted only once it is known to be within the limit.
std::size_t string_length(BridgeState& state, JSCValue* value) {
  JSCContext* context = jsc_value_get_context(value);
  if (!state.length_of || state.length_context != context) {
    state.length_of.reset(jsc_context_evaluate(context, "(s) => s.length", -1));
    state.length_context = context;
  }
  GObjectPtr<JSCValue> length(
      jsc_value_function_call(state.length_of.get(), JSC_TYPE_VALUE, value, G_TYPE_NONE));
  return length && jsc_value_is_number(length.get())
             ? static_cast<std::size_t>(jsc_value_to_double(length.get()))
             : 0;
}

// The answers of one message's calls: those given while the shell takes the calls in go into
// the reply; later ones, on their own, to the document that sent them.
struct Batch {
  std::vector<std::string> lines;
  bool replied = false;
};

PageAnswer::Sender batch_sender(std::shared_ptr<Batch> batch, std::size_t index,
                                std::shared_ptr<ViewRef> view, std::string token) {
  return [batch = std::move(batch), index, view = std::move(view),
          token = std::move(token)](const std::string& text) {
    if (!batch->replied) {
      batch->lines[index] = text;
      return;
    }
    GObjectPtr<WebKitWebView> target(static_cast<WebKitWebView*>(g_weak_ref_get(&view->ref)));
    if (!target) return;
    const std::string script = late_answer_script(token, text);
    webkit_web_view_evaluate_javascript(target.get(), script.data(),
                                        static_cast<gssize>(script.size()), world_name, nullptr,
                                        nullptr, nullptr, nullptr);
  };
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* state = static_cast<BridgeState*>(data);
  if (jsc_value_is_string(value) && string_length(*state, value) > max_relay_message_units) {
    webkit_script_message_reply_return_error_message(reply, call_too_large_text().c_str());
    return TRUE;
  }
  GCharPtr text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
  auto message =
      text ? parse_relay_message(text.get()) : std::unexpected(std::string(malformed_call_text));
  if (!message) {
    webkit_script_message_reply_return_error_message(reply, message.error().c_str());
    return TRUE;
  }
  const PageOrigin& origin = state->origin_of(message->at);
  auto batch = std::make_shared<Batch>();
  batch->lines.resize(message->calls.size());
  const std::string token(message->token);
  for (std::size_t i = 0; i < message->calls.size(); ++i) {
    // Each text is checked for size and depth before anything else reads it.
    auto call = parse_page_call(message->calls[i]);
    if (!call) {
      batch->lines[i] = refusal_line(call.error());
      continue;
    }
    auto answer = std::make_shared<PageAnswer>(std::move(call->id),
                                               batch_sender(batch, i, state->view, token));
    (*state->handler)(state->label, origin, call->command, call->args,
                      page_responder(std::move(answer), run_on_main));
  }
  batch->replied = true;
  GObjectPtr<JSCValue> answers(
      jsc_value_new_string(jsc_value_get_context(value), relay_reply(batch->lines).c_str()));
  webkit_script_message_reply_return_value(reply, answers.get());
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

void install_bridge(WebKitWebView* view, std::string label, OriginSource origin_of,
                    const PageCallHandler* handler) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  add_top_frame_script(manager, page_script().c_str(), nullptr);
  add_top_frame_script(manager, relay_script().c_str(), world_name);

  auto* state = new BridgeState{std::move(label), std::move(origin_of),
                                handler,          std::make_shared<ViewRef>(view),
                                nullptr,          nullptr};
  g_signal_connect_data(
      manager, (std::string("script-message-with-reply-received::") + handler_name).c_str(),
      G_CALLBACK(on_message), state,
      [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler_name,
                                                                         world_name);
}

}  // namespace vt::shell::gtk
