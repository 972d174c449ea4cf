// Brotli (RFC 7932) decompression of whole buffers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vt {

// The decompressed bytes, or nullopt when the input is not one complete Brotli stream.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> compressed);

}  // namespace vt
