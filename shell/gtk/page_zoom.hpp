// The page zoom of one window's view, in the browsers' steps, kept across runs in the window's
// zoom file (see shell/files/zoom_file.hpp).
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace vt::shell::gtk {

class PageZoom {
 public:
  // Applies the factor saved for the window `label` in the zoom file of `config_dir` to the
  // view, before its first load. An unreadable file is named on stderr and counts as none; an
  // empty folder keeps nothing.
  PageZoom(WebKitWebView* view, const std::filesystem::path& config_dir, std::string label);
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;

  void larger();
  void smaller();
  void reset();

 private:
  void set(double factor);
  void save(double factor);

  WebKitWebView* view_;
  std::filesystem::path file_;
  std::string label_;
  bool write_failed_ = false;  // said once on stderr
};

}  // namespace vt::shell::gtk
