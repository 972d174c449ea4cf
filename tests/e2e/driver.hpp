// The end-to-end driver module's parts (GTK_MODULES, see page_driver.cpp): each *_driver.cpp
// adds the D-Bus objects it offers with one `add_driver` at load time; the module registers
// them all on the session bus once GTK has loaded it.
#pragma once

#include <gtk/gtk.h>

namespace vtops_e2e {

using DriverInit = void (*)(GDBusConnection* bus);

// Returns true, so a part can add itself from a static initializer.
bool add_driver(DriverInit init);

// Registers one object from its introspection XML (a single interface); logs a failure.
void register_object(GDBusConnection* bus, const char* path, const char* xml,
                     const GDBusInterfaceVTable* vtable);

}  // namespace vtops_e2e
