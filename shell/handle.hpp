// Ownership of a platform's C resources in C++ scopes: one handle template for all of them.
// Each backend names its own (shell/gtk/handle.hpp for the GLib stack).
#pragma once

#include <memory>

namespace vt::shell {

// Calls `Release` on a non-null pointer.
template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

// The one owner of a C resource that `Release` frees or unreferences.
template <typename T, auto Release>
using Handle = std::unique_ptr<T, Releaser<Release>>;

// A shared owner for resources that several callbacks hold: takes its own reference.
template <typename T, auto Ref, auto Release>
std::shared_ptr<T> share(T* p) {
  return std::shared_ptr<T>(static_cast<T*>(Ref(p)), Releaser<Release>{});
}

}  // namespace vt::shell
