// The program's start-up sequence, from the command line to the running event loop.
#pragma once

namespace vt {

// Runs the program; answers the process exit status.
int run_program(int argc, char** argv);

}  // namespace vt
