#include "shell/webext/frame_watch.hpp"

#include <string>

#include "shell/handle.hpp"
#include "shell/webext/messages.hpp"
#include "url/url.hpp"

namespace vt::shell::webext {

namespace {

template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;

// The watch's own script world: the page can neither see nor change what runs there.
WebKitScriptWorld* watch_world() {
  static WebKitScriptWorld* const world = webkit_script_world_new_with_name("vtops-frame-watch");
  return world;
}

WebKitFrame* main_frame_of(WebKitWebPage* page) {
  // Deprecated without a successor; still the web process's one way to the main frame.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

GObjectPtr<JSCValue> evaluate(WebKitFrame* frame, WebKitScriptWorld* world, const char* script) {
  if (!frame) return GObjectPtr<JSCValue>(nullptr);
  GObjectPtr<JSCContext> js(webkit_frame_get_js_context_for_script_world(frame, world));
  if (!js) return GObjectPtr<JSCValue>(nullptr);
  return GObjectPtr<JSCValue>(jsc_context_evaluate(js.get(), script, -1));
}

// The document's own security origin, as the engine serialises it: "null" for an opaque one
// (a sandboxed frame, a data: document), the maker's for about:srcdoc and about:blank.
std::string origin_of(WebKitFrame* frame) {
  GObjectPtr<JSCValue> origin = evaluate(frame, watch_world(), "self.origin");
  if (!origin || !jsc_value_is_string(origin.get())) return "null";
  Handle<char, g_free> text(jsc_value_to_string(origin.get()));
  return text ? text.get() : "null";
}

// A frame of another origin opens no print dialog, by print() or by the editing command; run
// in the frame's own world before any of its scripts, and not to be undone from there.
constexpr const char* no_printing_script = R"JS((() => {
  const none = function print() {};
  for (let o = self; o; o = Object.getPrototypeOf(o)) {
    if (Object.getOwnPropertyDescriptor(o, "print"))
      Object.defineProperty(o, "print", {value: none, writable: false, configurable: false});
  }
  const command = Document.prototype.execCommand;
  Object.defineProperty(Document.prototype, "execCommand", {
    value: function execCommand(name, ...rest) {
      return String(name).toLowerCase() === "print" ? false : command.call(this, name, ...rest);
    },
    writable: false, configurable: false});
})())JS";

// The main frame's document remembers that it held a foreign frame: the engine's
// back/forward cache brings a page back without making its frames again, so the window hears
// of them once more when the page is shown from the cache.
constexpr const char* remember_script = "self.vtopsForeignFrame = true";
constexpr const char* restored_function = "vtopsForeignFrameAgain";
constexpr const char* restore_watch_script = R"JS(
addEventListener("pageshow", (event) => {
  if (event.persisted && self.vtopsForeignFrame) vtopsForeignFrameAgain();
});
)JS";

void send_foreign_frame(WebKitWebPage* page) {
  WebKitUserMessage* message =
      webkit_user_message_new(std::string(foreign_frame_message).c_str(), nullptr);
  webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

void on_restored(gpointer page) {
  send_foreign_frame(WEBKIT_WEB_PAGE(page));
}

void watch_restores(WebKitWebPage* page, WebKitFrame* main) {
  GObjectPtr<JSCContext> js(webkit_frame_get_js_context_for_script_world(main, watch_world()));
  if (!js) return;
  GObjectPtr<JSCValue> function(jsc_value_new_function(
      js.get(), restored_function, G_CALLBACK(on_restored), page, nullptr, G_TYPE_NONE, 0));
  jsc_context_set_value(js.get(), restored_function, function.get());
  GObjectPtr<JSCValue> done(jsc_context_evaluate(js.get(), restore_watch_script, -1));
}

// A frame's window object is made before any of its scripts run, so the window hears of the
// frame before the frame can ask for anything. An opaque origin counts as foreign: nothing
// says who made its document.
void report_foreign_frame(WebKitWebPage* page) {
  GObjectPtr<JSCValue> remembered(evaluate(main_frame_of(page), watch_world(), remember_script));
  send_foreign_frame(page);
}

void on_window_object_cleared(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer) {
  if (webkit_frame_is_main_frame(frame)) {
    watch_restores(page, frame);
    return;
  }
  const std::string origin = origin_of(frame);
  if (origin != "null" && origin == origin_of(main_frame_of(page))) return;
  GObjectPtr<JSCValue> disabled(
      evaluate(frame, webkit_script_world_get_default(), no_printing_script));
  report_foreign_frame(page);
}

}  // namespace

void note_frame_request(WebKitWebPage* page, const char* uri) {
  std::string origin = "null";
  if (uri) {
    if (auto address = url::Url::parse(uri)) origin = address->origin();
  }
  if (origin != "null" && origin == origin_of(main_frame_of(page))) return;
  report_foreign_frame(page);
}

void watch_frames(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), nullptr);
}

}  // namespace vt::shell::webext
