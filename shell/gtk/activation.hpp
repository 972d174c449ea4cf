// Activation tokens: the right to take the focus that a launcher, a notification server or a
// tray host hands the program with one user action (xdg-activation on Wayland, where a window
// that asks for the focus without one only gets marked as wanting attention; the
// startup-notification id on X11). A token is good for bringing a window forward while that
// action is handled, and only once.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace vt::shell::gtk {

class ActivationTokens {
 public:
  // While a Scope lives, the token it was given (if any) is the one to present a window with.
  class Scope {
   public:
    Scope(ActivationTokens& tokens, std::optional<std::string> token) : tokens_(tokens) {
      tokens_.token_ = token.value_or(std::string());
    }
    ~Scope() { tokens_.token_.clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ActivationTokens& tokens_;
  };

  // The token of the action being handled, taken: the compositor accepts it once.
  [[nodiscard]] std::optional<std::string> take() {
    if (token_.empty()) return std::nullopt;
    std::string token = std::move(token_);
    token_.clear();
    return token;
  }

 private:
  std::string token_;  // empty: none (a token is never empty)
};

// The token a second launch passed on in its platform data: "activation-token", else the
// startup-notification id "desktop-startup-id". Nothing for an empty value.
[[nodiscard]] std::optional<std::string> token_from_platform_data(GVariant* platform_data);

// Shows the window and asks for the focus with the token: on Wayland through xdg-activation,
// on X11 as the startup id with its timestamp. Without a token the request goes out all the
// same; the compositor decides.
void present_window(GtkWindow* window, std::optional<std::string> token);

}  // namespace vt::shell::gtk
