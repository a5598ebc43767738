// An immutable byte string in 16 bytes: up to 15 bytes held in place, longer ones on the heap.
// Dictionary keys are names of a few letters, and a document holds millions of them; a
// std::string takes 32 bytes for each.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace morvane {

class ShortString {
 public:
  static constexpr size_t kInPlace = 15;

  ShortString() = default;

  ShortString(std::string_view s) { init(s); }  // NOLINT(google-explicit-constructor)

  ShortString(const std::string& s) : ShortString(std::string_view(s)) {}  // NOLINT

  ShortString(const char* s) : ShortString(std::string_view(s)) {}  // NOLINT

  ShortString(const ShortString& other) { init(other.view()); }

  ShortString& operator=(const ShortString& other) {
    if (this != &other) {
      ShortString copy(other);
      swap(copy);
    }
    return *this;
  }

  ShortString(ShortString&& other) noexcept {
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    other.bytes_[kTag] = 0;
  }

  ShortString& operator=(ShortString&& other) noexcept {
    if (this != &other) {
      ShortString moved(std::move(other));
      swap(moved);
    }
    return *this;
  }

  ~ShortString() {
    if (on_heap()) {
      delete[] heap_block();
    }
  }

  void swap(ShortString& other) noexcept {
    char tmp[sizeof bytes_];
    std::memcpy(tmp, bytes_, sizeof bytes_);
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    std::memcpy(other.bytes_, tmp, sizeof bytes_);
  }

  std::string_view view() const {
    if (on_heap()) {
      const char* block = heap_block();
      size_t size = 0;
      std::memcpy(&size, block, sizeof size);
      return {block + sizeof size, size};
    }
    return {bytes_, static_cast<size_t>(bytes_[kTag])};
  }

  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)

  std::string str() const { return std::string(view()); }

  size_t size() const { return view().size(); }

  bool empty() const { return view().empty(); }

  const char* data() const { return view().data(); }

  friend bool operator==(const ShortString& a, const ShortString& b) {
    return a.view() == b.view();
  }

  friend std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
    return a.view() <=> b.view();
  }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

  friend std::strong_ordering operator<=>(const ShortString& a, std::string_view b) {
    return a.view() <=> b;
  }

  friend bool operator==(const ShortString& a, const char* b) { return a.view() == b; }

  friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == b; }

  friend std::strong_ordering operator<=>(const ShortString& a, const std::string& b) {
    return a.view() <=> std::string_view(b);
  }

  friend std::string operator+(const std::string& a, const ShortString& b) {
    return a + std::string(b.view());
  }

  friend std::string operator+(const ShortString& a, const std::string& b) {
    return std::string(a.view()) + b;
  }

  friend std::ostream& operator<<(std::ostream& out, const ShortString& s) {
    return out << s.view();
  }

 private:
  // The last byte: the size when held in place, kHeap when bytes_ starts with a pointer to a
  // block of the size (size_t) followed by the bytes.
  static constexpr size_t kTag = 15;
  static constexpr char kHeap = static_cast<char>(0x80);

  bool on_heap() const { return bytes_[kTag] == kHeap; }

  char* heap_block() const {
    char* block = nullptr;
    std::memcpy(&block, bytes_, sizeof block);
    return block;
  }

  void init(std::string_view s);

  char bytes_[16] = {};
};

}  // namespace morvane

template <>
struct std::hash<morvane::ShortString> {
  size_t operator()(const morvane::ShortString& s) const noexcept {
    return std::hash<std::string_view>{}(s.view());
  }
};
