// What the backend's windows use besides the web engine: the program's facilities for the
// features every browser window has (downloads, links opened outside) and where a window keeps
// files of its own.
#pragma once

#include <filesystem>

#include "shell/facilities/notifier.hpp"
#include "shell/facilities/opener.hpp"
#include "shell/gtk/activation.hpp"

namespace vt::shell::gtk {

class HiddenCosts;

struct WindowServices {
  Notifier* notifier = nullptr;            // nullptr: no notifications
  SystemOpener* opener = nullptr;          // nullptr: nothing is opened outside
  std::filesystem::path config_dir;        // the program's configuration folder
  bool developer_tools = false;            // development builds only: the engine's inspector
  ActivationTokens* activation = nullptr;  // the token a window is brought forward with
  HiddenCosts* hidden_costs = nullptr;     // told when the program minimises a window
};

}  // namespace vt::shell::gtk
