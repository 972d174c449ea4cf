/*
 * Changes the zoom of one web view and keeps the factor on disk under the window's label. The view
 * itself holds the current level; each public step picks a new factor and hands it to set(), which
 * applies it and then saves it. With an empty path, zooming still works but nothing is loaded or
 * saved.
 */
#include "shell/gtk/page_zoom.hpp"

#include <cmath>
#include <cstdio>
#include <utility>

#include "files/atomic_file.hpp"
#include "shell/files/zoom_file.hpp"
#include "shell/zoom_levels.hpp"

namespace vt::shell::gtk {

PageZoom::PageZoom(WebKitWebView* view, const std::filesystem::path& config_dir, std::string label)
    : view_(view),
      file_(config_dir.empty() ? std::filesystem::path() : config_dir / zoom_file_name),
      label_(std::move(label)) {
  if (file_.empty()) return;
  ZoomFactorsRead read = read_zoom_file(file_);
  if (!read.problem.empty()) {
    std::fprintf(stderr, "Vantiro Ops: page zoom ignored: %s\n", read.problem.c_str());
  }
  // Goes straight to the view, because set() would write the factor just read back to the file.
  webkit_web_view_set_zoom_level(view_, saved_zoom(read.factors, label_));
}

void PageZoom::larger() {
  set(larger_zoom(webkit_web_view_get_zoom_level(view_)));
}

void PageZoom::smaller() {
  set(smaller_zoom(webkit_web_view_get_zoom_level(view_)));
}

void PageZoom::reset() {
  set(default_zoom);
}

void PageZoom::set(double factor) {
  // Resetting a view already at default_zoom ends here, without a file write.
  if (std::abs(webkit_web_view_get_zoom_level(view_) - factor) < 1e-9) return;
  webkit_web_view_set_zoom_level(view_, factor);
  save(factor);
}

// The file is read again first: it holds the other windows' factors too.
void PageZoom::save(double factor) {
  if (file_.empty()) return;
  const ZoomFactors factors = with_zoom(read_zoom_file(file_).factors, label_, factor);
  auto written = write_file_atomically(file_, serialize_zoom_factors(factors));
  // The zoom still applies for this run; the file keeps its previous content.
  if (!written && !write_failed_) {
    // Never cleared, so later failures stay quiet even after a successful save.
    write_failed_ = true;
    std::fprintf(stderr, "Vantiro Ops: page zoom not saved: %s\n", written.error().c_str());
  }
}

}  // namespace vt::shell::gtk
