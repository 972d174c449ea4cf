#include "shell/gtk/file_chooser.hpp"

#include <cstdio>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/file_choice.hpp"
#include "shell/folder_upload.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/linux/folder_walk.hpp"
#include "shell/page_protocol.hpp"

namespace vt::shell::gtk {

namespace {

constexpr const char* world_name = "vantiro-ops-uploads";
constexpr const char* handler_name = "vtopsUploadField";
constexpr const char* state_key = "vtops-file-chooser";

// Runs in the world of its own, where pages cannot post to the handler. The field is read in
// the capturing phase, before the page's own handlers and before the engine's default action
// asks the window for a chooser; composedPath() reaches into shadow trees.
constexpr const char* field_script_text = R"JS(
document.addEventListener("click", (event) => {
  const field = event.composedPath()[0];
  if (!(field instanceof HTMLInputElement) || field.type !== "file") return;
  window.webkit.messageHandlers[${handler_name}].postMessage(
      {multiple: field.multiple, directory: field.webkitdirectory, accept: field.accept});
}, true);
)JS";

// A request later than this after the click is not that click's: the page prevented the
// chooser, and a later one (opened by script) is for some other field.
constexpr gint64 click_lifetime_us = 2 * G_USEC_PER_SEC;

struct ClickedField {
  bool multiple = false;
  bool directory = false;
  std::string accept;
  gint64 at = 0;  // monotonic time
};

struct ChooserState {
  std::optional<ClickedField> clicked;
};

ChooserState& state_of(WebKitWebView* view) {
  return *static_cast<ChooserState*>(g_object_get_data(G_OBJECT(view), state_key));
}

bool boolean_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
}

std::string string_property(JSCValue* object, const char* name) {
  GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  GCharPtr text(jsc_value_to_string(value.get()));
  return text ? std::string(text.get()) : std::string();
}

void on_field_clicked(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!message || !jsc_value_is_object(message)) return;
  state_of(WEBKIT_WEB_VIEW(data)).clicked =
      ClickedField{boolean_property(message, "multiple"), boolean_property(message, "directory"),
                   string_property(message, "accept"), g_get_monotonic_time()};
}

// The clicked field, if this request is its: asked for soon after the click, with the same
// "multiple". Used once.
std::optional<ClickedField> field_of(ChooserState& state, WebKitFileChooserRequest* request) {
  std::optional<ClickedField> field = std::exchange(state.clicked, std::nullopt);
  if (!field || g_get_monotonic_time() - field->at > click_lifetime_us) return std::nullopt;
  if (field->multiple != (webkit_file_chooser_request_get_select_multiple(request) != FALSE)) {
    return std::nullopt;
  }
  return field;
}

// The field's own accept list; without it, the MIME types the engine passed on.
AcceptedTypes accepted(const std::optional<ClickedField>& field,
                       WebKitFileChooserRequest* request) {
  if (field) return accepted_types(field->accept);
  AcceptedTypes types;
  for (const gchar* const* type = webkit_file_chooser_request_get_mime_types(request);
       type && *type; ++type) {
    const AcceptedTypes one = accepted_types(*type);
    types.mime_types.insert(types.mime_types.end(), one.mime_types.begin(), one.mime_types.end());
  }
  return types;
}

void add_filters(GtkFileChooser* chooser, const AcceptedTypes& types) {
  if (types.empty()) return;
  GtkFileFilter* matching = gtk_file_filter_new();  // floating: the chooser takes it
  gtk_file_filter_set_name(matching, std::string(accepted_filter_name).c_str());
  for (const std::string& type : types.mime_types)
    gtk_file_filter_add_mime_type(matching, type.c_str());
  for (const std::string& extension : types.extensions)
    gtk_file_filter_add_pattern(matching, extension_pattern(extension).c_str());
  GtkFileFilter* everything = gtk_file_filter_new();
  gtk_file_filter_set_name(everything, std::string(all_files_filter_name).c_str());
  gtk_file_filter_add_pattern(everything, "*");
  gtk_file_chooser_add_filter(chooser, matching);
  gtk_file_chooser_add_filter(chooser, everything);
  gtk_file_chooser_set_filter(chooser, matching);
}

// A weak reference: get() gives nullptr once the object is gone.
class WeakObject {
 public:
  explicit WeakObject(gpointer object) { g_weak_ref_init(&ref_, object); }
  ~WeakObject() { g_weak_ref_clear(&ref_); }
  WeakObject(const WeakObject&) = delete;
  WeakObject& operator=(const WeakObject&) = delete;

  template <typename T>
  GObjectPtr<T> get() {
    return GObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_)));
  }

 private:
  GWeakRef ref_;
};

struct PendingChoice {
  GObjectPtr<WebKitFileChooserRequest> request;
  FileChoice choice;
  bool sandboxed;     // the page's process sees none of the user's folders
  WeakObject viewer;  // the view that asked
};

void select_files(WebKitFileChooserRequest* request, const std::vector<std::string>& paths) {
  std::vector<const gchar*> list;
  for (const std::string& path : paths)
    list.push_back(path.c_str());
  list.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, list.data());
}

// Told in the window the user chose from, as a browser does when it will not upload a folder:
// the user waits there for the upload, and a notification may be missed or switched off.
void tell_refusal(WebKitWebView* view, const FolderRefusal& refusal) {
  const std::string text = folder_refusal_text(refusal, upload_folder_limits);
  std::fprintf(stderr, "Vantiro Ops: folder not uploaded: %s\n", text.c_str());
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* dialog = gtk_message_dialog_new(
      gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_WARNING,
      GTK_BUTTONS_NONE, "%s", std::string(folder_refusal_title).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(folder_refusal_title).c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", text.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_CLOSE);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* shown, gint, gpointer) {
                     gtk_widget_destroy(GTK_WIDGET(shown));
                   }),
                   nullptr);
  gtk_widget_show(dialog);
}

// A chosen folder's walk, which runs off the main thread: a large folder would hold the window
// still. The engine's request waits unanswered meanwhile (the page sees its chooser still
// open). Only the walk's answer is touched by the walking thread; the rest belongs to the main
// thread, which frees the job once the walk has answered.
struct FolderWalkJob {
  FolderWalkJob(WebKitWebView* view, GObjectPtr<WebKitFileChooserRequest> asked, std::string path)
      : request(std::move(asked)), viewer(view), folder(std::move(path)) {}

  GObjectPtr<WebKitFileChooserRequest> request;
  WeakObject viewer;
  GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  gulong on_view_destroyed = 0;
  std::string folder;
  std::expected<std::vector<std::string>, FolderRefusal> files;
};

void walk_in_thread(GTask* task, gpointer, gpointer data, GCancellable* cancellable) {
  auto* job = static_cast<FolderWalkJob*>(data);
  job->files = walk_folder(job->folder, upload_folder_limits,
                           [cancellable] { return g_cancellable_is_cancelled(cancellable); });
  g_task_return_boolean(task, TRUE);
}

void on_folder_walked(GObject*, GAsyncResult*, gpointer data) {
  std::unique_ptr<FolderWalkJob> job(static_cast<FolderWalkJob*>(data));
  GObjectPtr<WebKitWebView> view = job->viewer.get<WebKitWebView>();
  if (view) g_signal_handler_disconnect(view.get(), job->on_view_destroyed);
  // The window went away meanwhile: the request goes with the job, which answers it with no
  // file, and nobody is left to tell.
  if (!view || g_cancellable_is_cancelled(job->cancellable.get())) return;
  if (!job->files) {
    webkit_file_chooser_request_cancel(job->request.get());
    tell_refusal(view.get(), job->files.error());
    return;
  }
  // An empty folder is a choice too.
  select_files(job->request.get(), *job->files);
}

void walk_chosen_folder(WebKitWebView* view, GObjectPtr<WebKitFileChooserRequest> request,
                        std::string folder) {
  auto* job = new FolderWalkJob(view, std::move(request), std::move(folder));
  job->on_view_destroyed = g_signal_connect_swapped(
      view, "destroy", G_CALLBACK(g_cancellable_cancel), job->cancellable.get());
  // The job is the callback's, not the task's: the task may be freed last on the walking
  // thread, and the job's engine objects must be let go on the main thread.
  GTask* task = g_task_new(nullptr, job->cancellable.get(), on_folder_walked, job);
  g_task_set_task_data(task, job, nullptr);
  g_task_run_in_thread(task, walk_in_thread);
  g_object_unref(task);
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* n = names; n; n = n->next)
    paths.emplace_back(static_cast<const char*>(n->data));
  g_slist_free_full(names, g_free);
  return paths;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  WebKitFileChooserRequest* request = pending->request.get();
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  GObjectPtr<WebKitWebView> view = pending->viewer.get<WebKitWebView>();
  if (response != GTK_RESPONSE_ACCEPT || paths.empty() || !view) {
    webkit_file_chooser_request_cancel(request);
  } else if (pending->choice == FileChoice::folder && pending->sandboxed) {
    // The engine lists a chosen folder in the page's process; inside the sandbox that process
    // cannot see it, so the window hands over the folder's files instead (the page then gets
    // no paths relative to the folder).
    walk_chosen_folder(view.get(), std::move(pending->request), paths.front());
  } else {
    select_files(request, paths);
  }
  // The dialog's last reference: it goes, and with it this handler and `pending`.
  g_object_unref(dialog);
}

gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
  const std::optional<ClickedField> field = field_of(state_of(view), request);
  const FileChoice choice = field && field->directory ? FileChoice::folder
                            : webkit_file_chooser_request_get_select_multiple(request)
                                ? FileChoice::files
                                : FileChoice::one_file;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      std::string(choice_title(choice)).c_str(),
      gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
      choice == FileChoice::folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                   : GTK_FILE_CHOOSER_ACTION_OPEN,
      std::string(choose_label).c_str(), std::string(cancel_label).c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser, choice == FileChoice::files);
  // Filters would hide folders from a folder chooser.
  if (choice != FileChoice::folder) add_filters(chooser, accepted(field, request));
  // The field's earlier choice, as a starting point.
  if (const gchar* const* earlier = webkit_file_chooser_request_get_selected_files(request);
      earlier && *earlier) {
    gtk_file_chooser_select_filename(chooser, *earlier);
  }
  auto* pending = new PendingChoice{
      GObjectPtr<WebKitFileChooserRequest>(WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request))),
      choice, webkit_web_context_get_sandbox_enabled(webkit_web_view_get_context(view)) != FALSE,
      WeakObject(view)};
  g_signal_connect_data(
      native, "response", G_CALLBACK(on_response), pending,
      +[](gpointer data, GClosure*) { delete static_cast<PendingChoice*>(data); }, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
  return TRUE;
}

}  // namespace

void install_file_chooser(WebKitWebView* view) {
  g_object_set_data_full(
      G_OBJECT(view), state_key, new ChooserState,
      +[](gpointer data) { delete static_cast<ChooserState*>(data); });
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  const std::string field_script =
      fill_script(field_script_text, {{"handler_name", json_string_literal(handler_name)}});
  Handle<WebKitUserScript, webkit_user_script_unref> script(webkit_user_script_new_for_world(
      field_script.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world_name, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
  // Tied to the view: the manager may outlive it.
  g_signal_connect_object(manager,
                          (std::string("script-message-received::") + handler_name).c_str(),
                          G_CALLBACK(on_field_clicked), view, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_in_world(manager, handler_name,
                                                                       world_name);
  g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
}

}  // namespace vt::shell::gtk
