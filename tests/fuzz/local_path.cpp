// Requests on the local origin against the embedded offline page: any path gets an asset
// of the table (the index at worst), never anything else.
#include <cstdint>

#include "shell/context/assets.hpp"
#include "tests/fuzz/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const vt::AssetTable table = vt::embedded_assets();
  auto served = vt::serve_local_path(table, vt::fuzz::text_of(data, size));
  if (!served || !table.find(served->key)) __builtin_trap();
  return 0;
}
