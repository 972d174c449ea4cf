// The Debian package's variant must say how it was installed: the updater asks for the
// "-deb" entry first only then. Reads it from the data library the packaged program links.
#include <iostream>

#include "shell/context/app_config.hpp"

int main() {
  const auto kind = vt::app_config().variant.installer_kind;
  if (kind == "deb") return 0;
  std::cerr << "installer kind of the packaged variant is \"" << kind << "\", not \"deb\"\n";
  return 1;
}
