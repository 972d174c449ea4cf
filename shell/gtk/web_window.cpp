/*
 * Wraps one WebKitWebView in a GTK window and decides what that view may load, download, print or
 * hand to the system's opener. GTK and WebKit signals arrive in static handlers that get the
 * window object as their data. They update shared state, above all `committed_`, the address of
 * the document on show, against which downloads, printing and page origins are judged. A commit
 * drops what belonged to the previous document. Loads started by the program go through load(),
 * which records the address for the policy handler. Once the GTK window is destroyed the object
 * lives on with null pointers, and methods such as show() answer with an error.
 */
#include "shell/gtk/web_window.hpp"

#include <libsoup/soup.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "shell/gtk/bridge.hpp"
#include "shell/gtk/context_menu.hpp"
#include "shell/gtk/file_chooser.hpp"
#include "shell/gtk/find_bar.hpp"
#include "shell/gtk/handle.hpp"
#include "shell/gtk/hidden_costs.hpp"
#include "shell/gtk/launcher_entry.hpp"
#include "shell/gtk/page_print.hpp"
#include "shell/gtk/window_keys.hpp"
#include "shell/mail_address.hpp"
#include "shell/offline_page.hpp"
#include "shell/webext/messages.hpp"
#include "shell/window_rules.hpp"

namespace vt::shell::gtk {

namespace {

// A download the page started itself.
DownloadRequest direct_download(url::Url address) {
  // There is no request header to quote here, so `fetch_site` stays empty; `foreign_frames` is
  // filled in by may_download_now().
  return DownloadRequest{.start = DownloadStart::direct,
                         .address = std::move(address),
                         .fetch_site = std::nullopt,
                         .foreign_frames = false};
}

std::expected<void, std::string> gone() {
  return std::unexpected(std::string("window is gone"));
}

// An address WebKit reports, or nullopt when it does not parse.
std::optional<url::Url> parse_uri(const char* uri) {
  // A null address counts as one that does not parse; on_load_changed relies on this when the view
  // has no main resource.
  if (!uri) return std::nullopt;
  auto url = url::Url::parse(uri);
  if (!url) return std::nullopt;
  return std::move(*url);
}

// The Ctrl/Shift state of a link click, in the terms of the window rules.
std::optional<LinkClick> link_click(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    // Form submissions, reloads and moves through the history have navigation types of their own
    // and give nullopt.
    return std::nullopt;
  }
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  // The modifiers are folded into two flags: Ctrl or Shift sets the first, Alt, Super or Meta the
  // second. A Ctrl+Alt click with the left button gives button 1 and both flags true.
  return LinkClick{webkit_navigation_action_get_mouse_button(action),
                   (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0,
                   (modifiers & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0,
                   webkit_navigation_action_is_user_gesture(action) != FALSE};
}

// Where the view's window is found again (a download names only the view).
constexpr const char* view_window_key = "vtops-web-window";

// The result points into the request's header table, so it must not be kept longer than the
// request. A null request, a missing table and a missing header all give nullopt.
std::optional<std::string_view> request_header(WebKitURIRequest* request, const char* name) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// A response that did not come over HTTP has no header table and gives nullopt, just like one
// without the header. The result borrows its text from the response.
std::optional<std::string_view> content_disposition(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* value =
      headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  if (!value) return std::nullopt;
  return std::string_view(value);
}

// A failed main-frame load in the terms of the window rules. The engine reports a mail or
// phone address it was let go on as a policy error ("cannot show").
LoadFailure load_failure(const GError* error) {
  if (!error) return LoadFailure::other;
  // Tested before the domains below: both cancel codes lie in domains that otherwise count as
  // no_network, so an aborted load would be taken for an outage.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    return LoadFailure::cancelled;
  }
  if (error->domain == WEBKIT_POLICY_ERROR) return LoadFailure::refused;
  // Whole domains count, whatever the code: G_IO_ERROR_CONNECTION_REFUSED and
  // G_RESOLVER_ERROR_NOT_FOUND both end here.
  if (error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR ||
      error->domain == G_RESOLVER_ERROR) {
    return LoadFailure::no_network;
  }
  return LoadFailure::other;
}

}  // namespace

// The label and the navigation handler are moved out of `options`, so the body must use the
// members for these two; the remaining options are still intact there.
WebWindow::WebWindow(GtkApplication* app, WebKitWebContext* context, WindowOptions options,
                     const PageCallHandler* calls, const WindowServices& services)
    : label_(std::move(options.label)),
      navigation_handler_(std::move(options.navigation_handler)),
      offline_fallback_(options.offline_fallback),
      services_(services),
      first_page_(options.url) {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // The view takes its own reference to the content manager.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                       "user-content-manager", content.get(), nullptr));
  if (calls)
    install_bridge(
        view_, label_,
        [this](std::string_view current) -> const PageOrigin& { return origin(current); }, calls);
  // The scripts have to be in the content manager before navigate() below, or the first document
  // could start without them.
  for (const auto& source : options.init_scripts)
    add_top_frame_script(content.get(), source.c_str());
  // "Save image as" goes through the window's download rule.
  install_context_menu(view_, services_,
                       ImageSaving{[this](std::string_view image) { return may_save_image(image); },
                                   [this](std::string_view image) { save_image(image); }});
  install_file_chooser(view_);

  window_ = GTK_WINDOW(gtk_application_window_new(app));
  gtk_window_set_title(window_, options.title.c_str());
  gtk_window_set_default_size(window_, options.width, options.height);
  // One positive limit is enough to set the hint: a min_width of 800 with a min_height of 0 passes
  // 800 by 0, which adds no limit to the height.
  if (options.min_width > 0 || options.min_height > 0) {
    GdkGeometry limits{};
    limits.min_width = options.min_width;
    limits.min_height = options.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &limits, GDK_HINT_MIN_SIZE);
  }
  // A borrowed pointer, read back by of(). The destructor and on_destroy both clear it, so that a
  // view which outlives this object does not lead to it.
  g_object_set_data(G_OBJECT(view_), view_window_key, this);
  // The find bar, hidden until asked for, above the page.
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  FindBar* find_bar = FindBar::add(GTK_BOX(column), view_);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  // Showing the widgets one by one, not with gtk_widget_show_all, leaves the find bar hidden. The
  // window itself stays hidden until show(), while the page already loads.
  gtk_widget_show(column);
  gtk_widget_show(GTK_WIDGET(view_));
  // The hooks copy `self_`, a shared cell with the window's address, instead of capturing `this`,
  // because they may be called after the window is gone. The destructor and on_destroy set the
  // cell to null; from then on printing is denied and a closing dialog is ignored.
  install_page_printing(view_,
                        PrintHooks{[self = self_] { return *self && (*self)->page_may_print(); },
                                   [self = self_](bool printed) {
                                     if (*self) (*self)->print_dialog_closed(printed);
                                   }});
  install_window_keys(window_, view_, find_bar, services_.config_dir, label_);

  // Each connection passes `this` as its data, because the destructor disconnects by that value. A
  // handler connected with other data would stay attached.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "user-message-received", G_CALLBACK(on_user_message), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // Before the page and the window's keys see them: what counts is that the user did something.
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_input), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_input), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  // Comes after the connections above, since the first page's policy decision and commit already
  // pass through those handlers.
  navigate(options.url);
}

// Runs with the GTK window still alive, or after on_destroy has cleared `window_`; only in the
// first case is there something left to tear down.
WebWindow::~WebWindow() {
  *self_ = nullptr;
  cancel_reload();
  if (window_) {
    g_object_set_data(G_OBJECT(view_), view_window_key, nullptr);
    // Disconnecting comes before gtk_widget_destroy, which would otherwise call on_destroy and
    // send a destroyed event from an object that is already being destructed.
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

// Gives null for a null view, for a view that belongs to no WebWindow and for one whose window has
// gone.
WebWindow* WebWindow::of(WebKitWebView* view) {
  return view ? static_cast<WebWindow*>(g_object_get_data(G_OBJECT(view), view_window_key))
              : nullptr;
}

// Callers stop the load themselves; this only passes the address on, and does nothing when the
// window has no opener service.
void WebWindow::hand_out(const url::Url& url) {
  // Some mail programs attach local files named by a mailto: address's own parameters.
  if (services_.opener) services_.opener->open_url(without_mail_attachments(url).href());
}

// Takes the request by value so that `foreign_frames` can be set here: the false that callers
// write is a placeholder, and the window's flag for the current document decides.
bool WebWindow::may_download_now(DownloadRequest request) const {
  request.foreign_frames = foreign_frames_;
  return may_download(committed_, first_page_, request);
}

// A pass links two separate moments: the decision about a response or an image, and the later
// admits_download() for the same address.
void WebWindow::let_download_through(std::string_view uri) {
  download_passes_.give(uri, DownloadPasses::Clock::now());
}

// False until the web-process extension has sent its ready message. `told_unguarded_` limits the
// note to one per window, however often this is asked.
bool WebWindow::guarded() {
  if (!guarded_ && !told_unguarded_) {
    told_unguarded_ = true;
    std::fprintf(stderr,
                 "Vantiro Ops: the web-process extension did not load: pages and downloads are "
                 "refused\n");
  }
  return guarded_;
}

// A pass from let_download_through() admits the address without judging it again. Without one the
// download is judged as started by the page itself, and an address that does not parse is refused.
bool WebWindow::admits_download(std::string_view uri) {
  if (!guarded()) return false;
  if (download_passes_.take(uri, DownloadPasses::Clock::now())) return true;
  auto address = url::Url::parse(uri);
  return address && may_download_now(direct_download(std::move(*address)));
}

bool WebWindow::may_save_image(std::string_view image) const {
  auto address = url::Url::parse(image);
  return address && may_download_now(direct_download(std::move(*address)));
}

void WebWindow::save_image(std::string_view image) {
  // Judged again: the page may have moved on since the menu opened.
  if (!view_ || !may_save_image(image)) return;
  // The pass must exist before the download starts, and under the same text, because
  // admits_download() looks it up by address.
  let_download_through(image);
  const std::string address(image);
  // The call returns a reference that is ours to release, which the smart pointer does at the end
  // of the scope.
  GObjectPtr<WebKitDownload> started(webkit_web_view_download_uri(view_, address.c_str()));
}

bool WebWindow::page_may_print() const {
  if (!window_) return false;
  const bool own = is_service_document(committed_, first_page_);
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  // Being mapped is not enough, as GTK can still report a minimised window as mapped; so the
  // iconified state is asked too. The surface is null until the window is realised, and that
  // counts as not shown.
  const bool shown = gtk_widget_get_mapped(GTK_WIDGET(window_)) && surface &&
                     !(gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
  return print_gate_.page_may_print(own, shown, inputs_);
}

// Hands over the input count at closing time, which the gate can compare with the count
// page_may_print() passes later.
void WebWindow::print_dialog_closed(bool printed) {
  print_gate_.dialog_closed(printed, inputs_);
}

// Only counts. FALSE lets the event travel on to the page and the window's shortcuts.
gboolean WebWindow::on_input(GtkWidget*, GdkEvent*, gpointer data) {
  ++static_cast<WebWindow*>(data)->inputs_;
  return FALSE;
}

// Remembers the origin of one address, so repeated calls from the same page parse nothing. The
// origin also depends on `committed_`, which is why on_load_changed must drop the cache: the same
// address can have another origin after a commit. The returned reference lasts until the next
// commit or a call with a different address.
const PageOrigin& WebWindow::origin(std::string_view current) {
  if (!last_origin_ || last_origin_->first != current) {
    auto at = url::Url::parse(current);
    last_origin_.emplace(
        std::string(current),
        page_origin(committed_, at ? std::optional<url::Url>(std::move(*at)) : std::nullopt));
  }
  return last_origin_->second;
}

std::expected<void, std::string> WebWindow::show() {
  if (!window_) return gone();
  if (stopped_at_) {
    // A copy is needed: navigate() resets `stopped_at_` before it loads the address it was given
    // by reference.
    const url::Url again = *stopped_at_;
    navigate(again);
  }
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> WebWindow::hide() {
  if (!window_) return gone();
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> WebWindow::minimize() {
  if (!window_) return gone();
  gtk_window_iconify(window_);
  if (services_.hidden_costs) services_.hidden_costs->minimised_by_program(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> WebWindow::unminimize() {
  if (!window_) return gone();
  gtk_window_deiconify(window_);
  return {};
}

std::expected<void, std::string> WebWindow::set_focus() {
  if (!window_) return gone();
  // Uses up the pending activation token, if there is one: a Wayland compositor may refuse focus
  // to a window that asks without it.
  present_window(window_, services_.activation ? services_.activation->take() : std::nullopt);
  return {};
}

std::expected<bool, std::string> WebWindow::is_focused() const {
  // gone() returns an expected without a value, so methods that return one build the same error
  // themselves.
  if (!window_) return std::unexpected(std::string("window is gone"));
  return gtk_window_is_active(window_) != FALSE;
}

// Reports GTK's visible flag, which hide() clears but minimising does not: a minimised window
// still counts as visible.
std::expected<bool, std::string> WebWindow::is_visible() const {
  if (!window_) return std::unexpected(std::string("window is gone"));
  return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

std::expected<std::string, std::string> WebWindow::title() const {
  if (!window_) return std::unexpected(std::string("window is gone"));
  const gchar* t = gtk_window_get_title(window_);
  return std::string(t ? t : "");
}

// The size is in GTK's logical pixels: at a scale factor of 2, 800 by 600 here covers 1600 by 1200
// device pixels.
std::expected<std::pair<int, int>, std::string> WebWindow::inner_size() const {
  if (!window_) return std::unexpected(std::string("window is gone"));
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  return std::pair{width, height};
}

// A new target ends the handling of earlier crashes: a timer left running would reload the view in
// the middle of it, and the old return address no longer applies. Code that must keep this state
// calls load() instead.
std::expected<void, std::string> WebWindow::navigate(const url::Url& url) {
  if (!window_) return gone();
  cancel_reload();
  crash_budget_.retried(CrashBudget::Clock::now());
  stopped_at_.reset();
  load(url);
  return {};
}

void WebWindow::load(const url::Url& url) {
  // Recorded before WebKit is called, because on_decide_policy compares the coming navigation with
  // it when judging local addresses.
  program_load_ = url;
  const std::string target(url.href());
  webkit_web_view_load_uri(view_, target.c_str());
}

// Zero stands for no timer. The timer's data is this object, so the destructor and on_destroy must
// both come through here.
void WebWindow::cancel_reload() {
  if (reload_timer_) g_source_remove(reload_timer_);
  reload_timer_ = 0;
}

void WebWindow::stop_page() {
  // The page's own script follows "to" only to the service's origin; anything else starts
  // over. The stopped page itself ending keeps its return address.
  if (auto shown = parse_uri(webkit_web_view_get_uri(view_)); shown && is_web_scheme(*shown)) {
    stopped_at_ = std::move(*shown);
  } else if (!stopped_at_) {
    // No web address is on show and none is kept from an earlier stop, so the way back leads to
    // the window's first page.
    stopped_at_ = first_page_;
  }
  // Uses load(), as navigate() would reset the return address just set and tell the crash budget
  // of a retry nobody made.
  load(stopped_page_url(stopped_at_->href()));
}

void WebWindow::restart_page() {
  if (!view_) return;
  // A crash reload still waiting would load the page a second time.
  cancel_reload();
  // Its process is ended by the API, which the window's crash handling lets be.
  webkit_web_view_terminate_web_process(view_);
  webkit_web_view_reload(view_);
}

std::expected<void, std::string> WebWindow::set_badge(std::optional<std::uint32_t> count) {
  if (!window_) return gone();
  // The count goes to the launcher entry of the application, not to this window alone.
  return set_launcher_count(G_APPLICATION(gtk_window_get_application(window_)), count);
}

void WebWindow::on_event(std::function<void(WindowEvent&)> handler) {
  handlers_.push_back(std::move(handler));
}

// The handlers run in the order they were added and share one event object, so what one of them
// sets, such as `prevent_close`, is seen by the next and by the caller. A handler must not add
// another while the loop runs.
void WebWindow::emit(WindowEvent& event) {
  for (auto& h : handlers_)
    h(event);
}

// WebKit's navigation decision does not say which frame navigates: see decide_navigation.
gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      auto url =
          parse_uri(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
      // Comes before the general rules, so that no answer of the navigation handler can let a
      // local address past this check.
      if (url &&
          !may_enter_local_origin(*url, self->program_load_, self->committed_, self->first_page_)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      switch (decide_navigation(url, link_click(action), self->navigation_handler_)) {
        case NavigationStep::at_response:
          // FALSE leaves WebKit to its default, which goes on with the load. The response decision
          // below can tell the main frame from the others and settles it there.
          return FALSE;
        case NavigationStep::main_frame_only:
          webkit_policy_decision_use(decision);
          return TRUE;
        case NavigationStep::allow:
          webkit_policy_decision_use(decision);
          return TRUE;
        case NavigationStep::hand_out:
          // decide_navigation must choose hand_out only for an address that parsed, since `url` is
          // dereferenced here.
          self->hand_out(*url);
          webkit_policy_decision_ignore(decision);
          return TRUE;
        case NavigationStep::refuse:
          webkit_policy_decision_ignore(decision);
          return TRUE;
      }
      return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // The program opens no second window.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
      // The engine's own answer to these would be a download, in any frame: only the
      // service's own documents may have one.
      if (would_save_response(
              webkit_response_policy_decision_is_mime_type_supported(response_decision),
              content_disposition(response))) {
        const bool main_frame =
            webkit_response_policy_decision_is_main_frame_main_resource(response_decision);
        WebKitURIRequest* request = webkit_response_policy_decision_get_request(response_decision);
        auto address = parse_uri(webkit_uri_response_get_uri(response));
        // The guard is a condition of its own: until the extension has reported, a response that
        // would be saved is ignored, however its address is judged.
        if (address && self->guarded() &&
            self->may_download_now(
                DownloadRequest{.start = main_frame ? DownloadStart::main_frame_response
                                                    : DownloadStart::frame_response,
                                .address = *address,
                                .fetch_site = request_header(request, "Sec-Fetch-Site"),
                                .foreign_frames = false})) {
          // The download names the request's address, which a redirect makes differ.
          if (const char* asked = request ? webkit_uri_request_get_uri(request) : nullptr) {
            self->let_download_through(asked);
          }
          // If a request for /get is redirected to /file.pdf, both addresses now hold a pass, and
          // the download is found under either.
          self->let_download_through(address->href());
          webkit_policy_decision_download(decision);
        } else {
          webkit_policy_decision_ignore(decision);
        }
        return TRUE;
      }
      auto url = parse_uri(webkit_uri_response_get_uri(response));
      // Frames are finished in this branch; the guard check and the navigation handler further
      // down concern the main document only.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) {
        // The offline page is the main window's own: no frame shows it.
        if (url && is_local_page(*url)) {
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        return FALSE;
      }
      // Without the extension nothing judged this page's requests before they left.
      if (url && is_web_scheme(*url) && !self->guarded()) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // Settles the main-frame navigations that were left open as at_response. The address is that
      // of the response, so a redirect is judged by where it ended.
      if (const NavigationDecision decided = main_frame_decision(url, self->navigation_handler_);
          decided != NavigationDecision::allow) {
        if (decided == NavigationDecision::open_external) self->hand_out(*url);
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// The view's URI names a pending load the program asked for (a link, a notification target)
// even while another document commits; the main resource is the document that committed.
// It is read here only: after a navigation stopped before its request, it names the refused
// address until the next commit.
void WebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // Only a commit replaces the document; the start, a redirect and the end of a load leave the
  // state below as it is.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  self->committed_ = parse_uri(resource ? webkit_web_resource_get_uri(resource) : nullptr);
  // The network process answered this load, so it runs now.
  self->network_watch_.arm();
  // Away from the stopped page (its button, the user's reload key): the user tries again.
  if (self->stopped_at_ && self->committed_ && !is_local_page(*self->committed_)) {
    // The stopped page's own commit is kept out by is_local_page, so its return address survives
    // until the user really leaves it.
    self->crash_budget_.retried(CrashBudget::Clock::now());
    self->stopped_at_.reset();
  }
  // These three describe the document just replaced. Kept, they would give the new page an origin
  // worked out from the old address, a flag for frames it does not have, or a pass for a download
  // it never asked for.
  self->last_origin_.reset();
  self->foreign_frames_ = false;
  self->download_passes_.clear();
}

gboolean WebWindow::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                   GError* error, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  auto url = parse_uri(failing_uri);
  // TRUE tells WebKit that the failure is dealt with, so it shows no error page of its own; FALSE
  // leaves that page to the engine.
  switch (after_failed_load(url, load_failure(error), self->navigation_handler_)) {
    case FailedLoad::settled:
      return TRUE;
    case FailedLoad::hand_out:
      self->hand_out(*url);
      return TRUE;
    case FailedLoad::engine_page:
      return FALSE;
    case FailedLoad::offline_page:
      if (!self->offline_fallback_) return FALSE;
      // The failed address travels inside the offline page's address. load() records that page as
      // the program's own and leaves the crash state alone.
      self->load(offline_page_url(url->href()));
      return TRUE;
  }
  return FALSE;
}

// An outside address whose certificate the app cannot check is still the user's to open in
// their browser; only addresses that stay in the window are held to the app's TLS checks.
gboolean WebWindow::on_tls_errors(WebKitWebView*, gchar* failing_uri, GTlsCertificate*,
                                  GTlsCertificateFlags, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const auto url = parse_uri(failing_uri);
  const NavigationDecision decided = main_frame_decision(url, self->navigation_handler_);
  if (decided == NavigationDecision::open_external) self->hand_out(*url);
  // FALSE leaves an address that belongs in this window to WebKit's own error handling; TRUE ends
  // the matter for one that was handed out or refused.
  return decided == NavigationDecision::allow ? FALSE : TRUE;
}

// The web process stopped a main-frame navigation before its request left, because the
// address belongs to the system opener. The window's own policy decides again and opens it.
gboolean WebWindow::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  if (webext::guard_ready_message == webkit_user_message_get_name(message)) {
    static_cast<WebWindow*>(data)->guarded_ = true;
    return TRUE;
  }
  if (webext::foreign_frame_message == webkit_user_message_get_name(message)) {
    // Holds for the current document: may_download_now() reads it, and the next commit clears it.
    static_cast<WebWindow*>(data)->foreign_frames_ = true;
    return TRUE;
  }
  if (webext::open_external_message != webkit_user_message_get_name(message)) return FALSE;
  // From here on the message counts as ours: it is answered with TRUE even when its parameter is
  // missing or not a string, but then nothing is opened.
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) return TRUE;
  auto* self = static_cast<WebWindow*>(data);
  if (auto url = parse_uri(g_variant_get_string(parameters, nullptr));
      url && self->navigation_handler_ &&
      self->navigation_handler_(*url) == NavigationDecision::open_external) {
    self->hand_out(*url);
  }
  return TRUE;
}

void WebWindow::on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // restart_page() ends the process on purpose and reloads by itself; counted as a crash, that
  // would use up the budget and load the page twice.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // Only one timer id is kept, so a reload still waiting from an earlier crash has to go before a
  // new one is set.
  self->cancel_reload();
  const auto now = CrashBudget::Clock::now();
  const CrashBudget::Step step = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                     ? self->crash_budget_.exceeded_memory(now)
                                     : self->crash_budget_.crashed(now);
  // A crashed or killed page process leaves a blank view.
  if (step.stop) {
    self->stop_page();
  } else if (step.delay.count() == 0) {
    webkit_web_view_reload(view);
  } else {
    // g_timeout_add counts in milliseconds: a delay of 2 seconds becomes 2000.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(step.delay);
    self->reload_timer_ = g_timeout_add(static_cast<guint>(wait.count()), on_reload_timer, self);
  }
}

gboolean WebWindow::on_reload_timer(gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  // The source ends with this call, so its id must be forgotten, or cancel_reload() would later
  // try to remove a source that no longer exists.
  self->reload_timer_ = 0;
  if (self->view_) webkit_web_view_reload(self->view_);
  return G_SOURCE_REMOVE;
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  WindowEvent event{WindowEvent::Kind::close_requested};
  self->emit(event);
  // TRUE keeps the window open; FALSE lets GTK destroy it, which leads to on_destroy.
  return event.prevent_close ? TRUE : FALSE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event{WindowEvent::Kind::focused};
  static_cast<WebWindow*>(data)->emit(event);
  // GTK's own focus handling still has to run, so the event is passed on.
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event{WindowEvent::Kind::unfocused};
  static_cast<WebWindow*>(data)->emit(event);
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  const GdkEventConfigure& c = event->configure;
  // One configure event may carry a move, a resize, both or neither.
  if (c.x != self->last_x_ || c.y != self->last_y_) {
    WindowEvent moved{WindowEvent::Kind::moved};
    self->emit(moved);
  }
  if (c.width != self->last_width_ || c.height != self->last_height_) {
    WindowEvent resized{WindowEvent::Kind::resized};
    self->emit(resized);
  }
  // The next event is compared with these values: after position 10, 10 and size 800 by 600, an
  // event with 10, 10 and 900 by 600 reports only a resize.
  self->last_x_ = c.x;
  self->last_y_ = c.y;
  self->last_width_ = c.width;
  self->last_height_ = c.height;
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<WebWindow*>(data);
  *self->self_ = nullptr;
  self->cancel_reload();
  if (self->view_) g_object_set_data(G_OBJECT(self->view_), view_window_key, nullptr);
  WindowEvent event{WindowEvent::Kind::destroyed};
  // Sent while `window_` and `view_` are still set; afterwards the methods answer that the window
  // is gone. A handler must not delete this object, because the lines below still write to it.
  self->emit(event);
  self->window_ = nullptr;
  self->view_ = nullptr;
}

}  // namespace vt::shell::gtk
