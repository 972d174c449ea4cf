#include "shell/gtk/gio_proxy.hpp"

#include "shell/gtk/handle.hpp"

namespace vt::shell::gtk {

std::string desktop_proxy_for(std::string_view url) {
  GProxyResolver* resolver = g_proxy_resolver_get_default();  // owned by GIO
  const std::string address(url);
  GError* raw = nullptr;
  GStrvPtr proxies(g_proxy_resolver_lookup(resolver, address.c_str(), nullptr, &raw));
  GErrorPtr error(raw);
  if (!proxies || !proxies.get()[0]) return {};
  return proxies.get()[0];
}

}  // namespace vt::shell::gtk
