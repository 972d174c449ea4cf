// Queues work for the GLib main loop of the main thread.
#pragma once

#include <functional>

namespace vt::shell::gtk {

// Safe to call from any thread; `fn` runs on the main thread's default main context.
void post_to_main(std::function<void()> fn);

// Runs `fn` at once when called on the main thread, and posts it there otherwise.
void run_on_main(std::function<void()> fn);

}  // namespace vt::shell::gtk
