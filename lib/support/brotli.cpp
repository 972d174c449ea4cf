/*
 * Decompresses a whole in-memory Brotli stream by running the streaming decoder over a fixed chunk
 * and appending each chunk to a growing string.
 */
#include "support/brotli.hpp"

#include <brotli/decode.h>

#include <memory>

namespace vt {

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::string out;
  size_t avail_in = compressed.size();
  const std::uint8_t* next_in = compressed.data();
  std::uint8_t chunk[16384];
  for (;;) {
    size_t avail_out = sizeof chunk;
    std::uint8_t* next_out = chunk;
    // The decoder advances next_in and lowers avail_in itself, so both live outside the loop,
    // while the output window is reset on each round.
    const BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in,
                                                                &avail_out, &next_out, nullptr);
    // What was written is the chunk size less the room left: with 384 bytes left of 16384, 16000
    // are appended.
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - avail_out);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // Trailing bytes after the stream mean the table entry is corrupt.
      if (avail_in != 0) return std::nullopt;
      return out;
    }
    if (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt;  // error, or input ended early
  }
}

}  // namespace vt
