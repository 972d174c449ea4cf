// Ownership of the C resources of the GLib stack in C++ scopes (the shell's one handle
// template), and one way to turn a GError into the error value every facility answers with.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/handle.hpp"

namespace vt::shell::gtk {

using shell::Handle;
using shell::Releaser;
using shell::share;

template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;
using GErrorPtr = Handle<GError, g_error_free>;
using GCharPtr = Handle<gchar, g_free>;
using GStrvPtr = Handle<gchar*, g_strfreev>;
using GBytesPtr = Handle<GBytes, g_bytes_unref>;
using GVariantPtr = Handle<GVariant, g_variant_unref>;
using GHashTablePtr = Handle<GHashTable, g_hash_table_unref>;
using GMainContextPtr = Handle<GMainContext, g_main_context_unref>;
using GDBusNodeInfoPtr = Handle<GDBusNodeInfo, g_dbus_node_info_unref>;

// Lists that own their elements.
inline void free_string_list(GList* list) {
  g_list_free_full(list, g_free);
}
inline void free_object_list(GList* list) {
  g_list_free_full(list, g_object_unref);
}
using GStringListPtr = Handle<GList, free_string_list>;
using GObjectListPtr = Handle<GList, free_object_list>;

// The error's message behind `prefix`, or `fallback` when a call failed without one. Takes
// the error over.
inline std::unexpected<std::string> error_value(GError* raw, std::string_view fallback,
                                                std::string_view prefix = {}) {
  GErrorPtr error(raw);
  return std::unexpected(std::string(prefix) +
                         (error ? std::string(error->message) : std::string(fallback)));
}

}  // namespace vt::shell::gtk
