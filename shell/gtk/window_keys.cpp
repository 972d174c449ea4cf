#include "shell/gtk/window_keys.hpp"

#include <algorithm>
#include <deque>
#include <utility>

#include "shell/gtk/handle.hpp"
#include "shell/gtk/page_print.hpp"
#include "shell/gtk/page_zoom.hpp"

namespace vt::shell::gtk {

namespace {

// Held with any of these, a key belongs to the desktop (Super+Left tiles the window) or to
// the page. Super is Mod4 in X keymaps.
constexpr guint foreign_modifiers = GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK | GDK_MOD4_MASK;

// The mouse's side buttons, thumb back and forward.
constexpr guint back_button = 8;
constexpr guint forward_button = 9;

// A layout without Latin letters (Cyrillic, Greek) gives keyvals of its own for the keys of
// Ctrl+R, F and P; as in browsers, the key then counts as what the first layout has there.
guint latin_keyval(const GdkEventKey* event) {
  if (gdk_keyval_to_unicode(event->keyval) < 0x80 || event->group == 0) return event->keyval;
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  guint keyval = 0;
  if (!gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                           static_cast<GdkModifierType>(event->state), 0, &keyval,
                                           nullptr, nullptr, nullptr)) {
    return event->keyval;
  }
  return keyval;
}

class WindowKeys {
 public:
  WindowKeys(WebKitWebView* view, FindBar* find_bar, const std::filesystem::path& config_dir,
             std::string label)
      : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
        find_bar_(find_bar),
        zoom_(view, config_dir, std::move(label)) {}
  ~WindowKeys() { g_signal_handlers_disconnect_by_data(view_.get(), this); }
  WindowKeys(const WindowKeys&) = delete;
  WindowKeys& operator=(const WindowKeys&) = delete;

  static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* self = static_cast<WindowKeys*>(data);
    if (self->handed_back(event)) {
      GtkWidget* view = GTK_WIDGET(self->view_.get());
      if (gtk_widget_has_focus(view)) return FALSE;  // GTK takes it through the view itself
      gtk_widget_event(view, reinterpret_cast<GdkEvent*>(event));
      return TRUE;
    }
    auto key = window_key(latin_keyval(event), event->state);
    if (!key) {
      self->remember_for_view(event);
      return FALSE;
    }
    self->act(*key);
    return TRUE;
  }

  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    if (event->button != back_button && event->button != forward_button) return FALSE;
    if ((event->state & foreign_modifiers) != 0) return FALSE;
    // A quick second press also comes as a double-click event: one move per press.
    if (event->type == GDK_BUTTON_PRESS) {
      static_cast<WindowKeys*>(data)->act(event->button == back_button ? WindowKey::back
                                                                       : WindowKey::forward);
    }
    return TRUE;
  }

  // Ctrl with the wheel: up zooms in, down out; a touchpad's small steps add up to whole ones.
  static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    auto* self = static_cast<WindowKeys*>(data);
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if ((modifiers & GDK_CONTROL_MASK) == 0 || (modifiers & GDK_MOD1_MASK) != 0 ||
        (event->state & foreign_modifiers) != 0) {
      return FALSE;
    }
    switch (event->direction) {
      case GDK_SCROLL_UP:
        self->zoom_.larger();
        return TRUE;
      case GDK_SCROLL_DOWN:
        self->zoom_.smaller();
        return TRUE;
      case GDK_SCROLL_SMOOTH:
        if (event->delta_y == 0) return FALSE;
        self->wheel_ -= event->delta_y;
        for (; self->wheel_ >= 1; self->wheel_ -= 1)
          self->zoom_.larger();
        for (; self->wheel_ <= -1; self->wheel_ += 1)
          self->zoom_.smaller();
        return TRUE;
      default:
        return FALSE;
    }
  }

 private:
  // History moves and reloads are ordinary navigations of the engine: the window's
  // navigation policy and the web process's guard judge them as any other.
  void act(WindowKey key) {
    WebKitWebView* view = view_.get();
    switch (key) {
      case WindowKey::zoom_in:
        zoom_.larger();
        break;
      case WindowKey::zoom_out:
        zoom_.smaller();
        break;
      case WindowKey::zoom_reset:
        zoom_.reset();
        break;
      case WindowKey::reload:
        webkit_web_view_reload(view);
        break;
      case WindowKey::reload_bypassing_cache:
        webkit_web_view_reload_bypass_cache(view);
        break;
      case WindowKey::back:
        if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
        break;
      case WindowKey::forward:
        if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
        break;
      case WindowKey::find:
        if (find_bar_) find_bar_->open();
        break;
      case WindowKey::print:
        print_page(view);
        break;
    }
  }

  // The engine hands a key press the page did not use back to GTK, to pass up to the window,
  // and until that copy has come back through the view it passes the view's next key press up
  // instead of to the page. A copy that comes back after Ctrl+F has moved the keyboard to the
  // find field (the Ctrl) would go to the field, and the page would lose the next key typed
  // into it. So the presses the view gets are remembered, and a copy that finds the keyboard
  // elsewhere is delivered through the view.
  void remember_for_view(const GdkEventKey* event) {
    if (!gtk_widget_has_focus(GTK_WIDGET(view_.get()))) return;
    if (sent_to_view_.size() == remembered_presses) sent_to_view_.pop_front();
    sent_to_view_.push_back({event->time, event->hardware_keycode, event->state});
  }

  // Whether the press is the engine's copy of one the view had; it is forgotten then.
  bool handed_back(const GdkEventKey* event) {
    const SentKey sent{event->time, event->hardware_keycode, event->state};
    auto it = std::find(sent_to_view_.begin(), sent_to_view_.end(), sent);
    if (it == sent_to_view_.end()) return false;
    sent_to_view_.erase(it);
    return true;
  }

  // The copy is the press itself; a typed "+" and Ctrl+plus on the same key can share a
  // millisecond, so the modifiers held tell them apart.
  struct SentKey {
    guint32 time;
    guint16 keycode;
    guint state;
    bool operator==(const SentKey&) const = default;
  };
  // Presses the page uses are not handed back; only the latest few can still come.
  static constexpr std::size_t remembered_presses = 16;

  GObjectPtr<WebKitWebView> view_;  // held, so the handlers on it can be taken off here
  FindBar* find_bar_;
  PageZoom zoom_;
  double wheel_ = 0;  // smooth scrolling's part of a zoom step, up positive
  std::deque<SentKey> sent_to_view_;
};

}  // namespace

std::optional<WindowKey> window_key(guint keyval, guint state) {
  if ((state & foreign_modifiers) != 0) return std::nullopt;
  const bool ctrl = (state & GDK_CONTROL_MASK) != 0;
  const bool shift = (state & GDK_SHIFT_MASK) != 0;
  const bool alt = (state & GDK_MOD1_MASK) != 0;
  const guint key = gdk_keyval_to_lower(keyval);
  if (ctrl && !alt) {
    switch (key) {
      // Shift is allowed: "+" is Shift+= on many layouts.
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add:
        return WindowKey::zoom_in;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract:
        return WindowKey::zoom_out;
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        return WindowKey::zoom_reset;
      case GDK_KEY_F5:
        return WindowKey::reload_bypassing_cache;
      case GDK_KEY_r:
        return shift ? WindowKey::reload_bypassing_cache : WindowKey::reload;
      case GDK_KEY_f:
        if (!shift) return WindowKey::find;
        break;
      case GDK_KEY_p:
        if (!shift) return WindowKey::print;
        break;
      default:
        break;
    }
    return std::nullopt;
  }
  if (alt && !ctrl && !shift) {
    if (key == GDK_KEY_Left || key == GDK_KEY_KP_Left) return WindowKey::back;
    if (key == GDK_KEY_Right || key == GDK_KEY_KP_Right) return WindowKey::forward;
    return std::nullopt;
  }
  if (!ctrl && !alt && !shift) {
    if (key == GDK_KEY_F5) return WindowKey::reload;
    if (key == GDK_KEY_Back) return WindowKey::back;
    if (key == GDK_KEY_Forward) return WindowKey::forward;
  }
  return std::nullopt;
}

void install_window_keys(GtkWindow* window, WebKitWebView* view, FindBar* find_bar,
                         const std::filesystem::path& config_dir, std::string label) {
  auto* keys = new WindowKeys(view, find_bar, config_dir, std::move(label));
  // The window runs this handler before it hands the key to the focused widget, the page.
  g_signal_connect_data(
      window, "key-press-event", G_CALLBACK(WindowKeys::on_key), keys,
      [](gpointer p, GClosure*) { delete static_cast<WindowKeys*>(p); }, GConnectFlags{});
  // The view takes every mouse event for the page; these run before its own handlers.
  g_signal_connect(view, "button-press-event", G_CALLBACK(WindowKeys::on_button), keys);
  g_signal_connect(view, "scroll-event", G_CALLBACK(WindowKeys::on_scroll), keys);
}

}  // namespace vt::shell::gtk
