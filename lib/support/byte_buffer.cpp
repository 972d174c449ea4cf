/*
 * Owns one malloc-family block, with size_ bytes filled out of capacity_. Appending grows the
 * block through reserve, and moving hands it over and leaves the source empty and reusable. Every
 * path keeps size_ at or below capacity_, which the subtraction in append relies on.
 */
#include "support/byte_buffer.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace vt {

ByteBuffer::~ByteBuffer() {
  std::free(data_);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

bool ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  // The result goes to a separate pointer because a failed realloc leaves the old block allocated,
  // and data_ must still own it.
  auto* grown = static_cast<std::uint8_t*>(std::realloc(data_, capacity));
  if (!grown) return false;
  data_ = grown;
  capacity_ = capacity;
  return true;
}

bool ByteBuffer::append(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > capacity_ - size_) {
    const std::size_t needed = size_ + bytes.size();
    if (needed < size_) return false;  // overflow
    // With capacity 100 and full, adding 10 bytes grows to 150, while adding 80 grows to the 180
    // needed.
    std::size_t next = capacity_ + capacity_ / 2;
    if (next < needed) next = needed;
    if (!reserve(next)) return false;
  }
  std::memcpy(data_ + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
  return true;
}

void ByteBuffer::shrink_to_fit() {
  if (size_ == capacity_) return;
  // Handled apart because what realloc does with size zero varies between C libraries.
  if (size_ == 0) {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    return;
  }
  // If realloc fails, the larger block simply stays in use.
  if (auto* fitted = static_cast<std::uint8_t*>(std::realloc(data_, size_))) {
    data_ = fitted;
    capacity_ = size_;
  }
}

}  // namespace vt
