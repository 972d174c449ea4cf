// How a Windows installer runs: the configured choice between showing progress, staying
// silent and showing its basic interface.
#pragma once

namespace vt::update {

enum class InstallMode { passive, quiet, basic_ui };

}  // namespace vt::update
