// A growable block of bytes for large downloads: growth goes through realloc, which the C
// library can satisfy by remapping pages instead of copying, so a 100 MB body never needs
// two copies of itself at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vt {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ~ByteBuffer();
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;

  // Makes room for `capacity` bytes in all; false when memory is short (nothing changes then).
  [[nodiscard]] bool reserve(std::size_t capacity);
  // Appends, growing by half again when full; false when memory is short.
  [[nodiscard]] bool append(std::span<const std::uint8_t> bytes);
  // Gives back what was reserved and not filled.
  void shrink_to_fit();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return data_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace vt
