/*
 * Stores the bytes in place or in a heap block, by length.
 */
#include "util/shortstring.hpp"

namespace morvane {

// Releases no block already held, so only constructors may call it.
void ShortString::init(std::string_view s) {
  if (s.size() <= kInPlace) {
    std::memcpy(bytes_, s.data(), s.size());
    bytes_[kTag] = static_cast<char>(s.size());
    return;
  }
  const size_t size = s.size();
  char* block = new char[sizeof size + size];
  std::memcpy(block, &size, sizeof size);
  std::memcpy(block + sizeof size, s.data(), size);
  std::memcpy(bytes_, &block, sizeof block);
  bytes_[kTag] = kHeap;
}

}  // namespace morvane
