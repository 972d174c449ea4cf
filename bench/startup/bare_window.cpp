// The start-up baseline: one GTK window with one web view loading a URL, and nothing else.
//   bare_window URL [CA_PEM]
#include "bench/common/bare_view.hpp"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  return bench::run_bare_view(argc, argv, nullptr);
}
