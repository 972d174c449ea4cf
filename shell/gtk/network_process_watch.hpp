// Notices the engine's network process ending. WebKitGTK starts a new one for the next load,
// but a page process that was connected to the old one stays cut off: every request of the
// page fails inside it, and nothing tells the view (WebKitGTK 2.50 has no signal for it).
#pragma once

#include <glib.h>

#include <functional>

namespace vt::shell::gtk {

class NetworkProcessWatch {
 public:
  explicit NetworkProcessWatch(std::function<void()> ended) : ended_(std::move(ended)) {}
  ~NetworkProcessWatch();
  NetworkProcessWatch(const NetworkProcessWatch&) = delete;
  NetworkProcessWatch& operator=(const NetworkProcessWatch&) = delete;

  // Starts watching the network process (a child of this process, started with the first
  // load) unless one is watched already; `ended` runs once when it ends.
  void arm();

 private:
  static gboolean on_ended(gint fd, GIOCondition, gpointer data);
  void disarm();

  std::function<void()> ended_;
  int pidfd_ = -1;
  guint source_ = 0;
};

}  // namespace vt::shell::gtk
