/*
 * Shows a notification with shortened texts and, once it is shown, stores its address, time and
 * window state in the `ProgramRecord` under its lock. The page is answered from the notifier's
 * callback, with the error or with null after the record is written. Clicks take a separate path:
 * the activation handler shows the main window and does not touch the record.
 */
#include "src/commands/notify.hpp"

#include "src/commands/code_points.hpp"
#include "src/navigation/policy.hpp"
#include "src/state/program_record.hpp"
#include "src/window/show_main_window.hpp"

namespace vt {
namespace {

// An address that is absent, does not parse or lies outside the service gives nullopt rather than
// an error, so the page still gets its success answer.
std::optional<url::Url> kept_target(const std::optional<std::string>& text,
                                    std::string_view service_host) {
  if (!text) return std::nullopt;
  auto parsed = url::Url::parse(*text);
  if (!parsed) return std::nullopt;
  // Only the service's own pages: a local page, data: or about: address is no place a
  // notification may send the window.
  if (!is_in_app_address(*parsed, service_host)) return std::nullopt;
  return std::move(*parsed);
}

// Visibility is asked only of a focused window; an unanswered question counts as no.
bool main_window_in_front(shell::App& app) {
  shell::Window* window = app.windows().get(main_window_label);
  if (!window) return false;
  auto focused = window->is_focused();
  if (!focused || !*focused) return false;
  auto visible = window->is_visible();
  return visible && *visible;
}

}  // namespace

void desktop_notify(shell::App& app, std::string_view title, std::string_view body,
                    const std::optional<std::string>& url,
                    std::chrono::steady_clock::time_point now, shell::Responder respond) {
  // The callback may run after this function has returned, so it owns copies of `url` and `now`
  // and the responder itself. `app` is held by reference and must outlive it.
  app.notifier().show(
      cut_to_code_points(title, notification_title_limit),
      cut_to_code_points(body, notification_body_limit),
      [&app, url, now, respond = std::move(respond)](std::expected<void, std::string> shown) {
        if (!shown) return respond(std::unexpected(std::move(shown.error())));
        ProgramRecord* program = app.state().get<ProgramRecord>();
        const std::string_view service_host =
            program ? program->base_url.hostname() : std::string_view();
        std::optional<url::Url> target = kept_target(url, service_host);
        const bool in_front = main_window_in_front(app);
        if (program) {
          std::lock_guard lock(program->notification_lock);
          // An empty target is stored as well, so the address of an earlier notification does not
          // survive a later one without an address.
          program->notification = {std::move(target), now, in_front};
        }
        respond(Json(nullptr));
      });
}

void attach_notification_activation(shell::App& app) {
  app.notifier().on_activated([&app] { show_main_window(app); });
}

}  // namespace vt
