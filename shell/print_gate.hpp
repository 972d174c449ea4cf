// When a page may open the print dialog. The user's own print key always may; a page's
// print() only from the service's own documents, only while the window is shown, and not again
// after the user dismissed its dialog until the user has done something in the window since:
// a page that calls print() in a loop must not trap the user in the dialog.
#pragma once

#include <cstdint>
#include <optional>

namespace vt::shell {

class PrintGate {
 public:
  // `own_document`: the main frame shows the service's own page (a frame of another origin
  // is stopped in the page's process before it gets here); `shown`: the window is on screen,
  // not hidden or minimised; `inputs`: how many presses of keys and buttons the window has had.
  [[nodiscard]] bool page_may_print(bool own_document, bool shown, std::uint64_t inputs) const;
  // The dialog closed; `printed`: the user printed rather than dismissed it.
  void dialog_closed(bool printed, std::uint64_t inputs);

 private:
  std::optional<std::uint64_t> dismissed_at_;  // the input count when a dialog was dismissed
};

}  // namespace vt::shell
