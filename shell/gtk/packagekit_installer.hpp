// Installs a downloaded Debian package through PackageKit on the system bus.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace vt::shell::gtk {

// Writes `package` into a new private temporary folder (folder 0700, file 0600, written and
// fsynced, named `file_name`, e.g. "vantiro-ops_0.2.0.deb"), asks PackageKit on the system bus
// to install it and waits until the transaction finishes. Every call to the daemon has a bounded
// time to be answered (a hung daemon is an error); the transaction itself takes as long as the
// install does. GIO honours DBUS_SYSTEM_BUS_ADDRESS,
// which tests point at a private bus.
//
// Blocks the calling thread and is safe from any thread, the GTK main thread included: the wait
// runs a private GMainContext, so the default main loop is not re-entered. The folder and file
// are removed afterwards, whatever the outcome. Errors are texts the page can show.
std::expected<void, std::string> install_with_packagekit(std::span<const std::uint8_t> package,
                                                         std::string_view file_name);

}  // namespace vt::shell::gtk
