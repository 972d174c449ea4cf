// Vantiro Ops: the Linux desktop build.
#include "src/app/startup.hpp"

int main(int argc, char** argv) {
  return vt::run_program(argc, argv);
}
