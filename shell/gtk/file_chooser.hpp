// Upload fields (<input type=file>): the desktop's own file chooser (GtkFileChooserNative,
// a portal where the desktop has one) for one file, several, or a folder, filtered by the
// field's "accept" list (file_choice.hpp).
//
// The engine's own chooser falls short in two ways: its request says nothing of a folder
// field ("webkitdirectory"), so the user cannot pick a folder, and its filter keeps only the
// MIME types of the accept list and drops the file name endings (".csv"). A script in a world
// of its own, in every frame, tells the window about the upload field the user clicked just
// before the engine asks for a chooser.
#pragma once

#include <webkit2/webkit2.h>

namespace vt::shell::gtk {

// Answers `view`'s file chooser requests for as long as the view lives. Call before the view
// loads its first page: the field script is added to the view's content manager.
void install_file_chooser(WebKitWebView* view);

}  // namespace vt::shell::gtk
