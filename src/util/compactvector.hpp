// A vector in 16 bytes (pointer, 32-bit size and capacity) for the element lists of values that a
// document holds by the million, where std::vector's 24 bytes would make every value larger.
// Only the operations its users need; elements must move without throwing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace morvane {

template <typename T>
class CompactVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CompactVector() = default;

  CompactVector(const CompactVector& other) {
    reserve(other.size_);
    for (const T& x : other) {
      emplace_back(x);
    }
  }

  CompactVector& operator=(const CompactVector& other) {
    if (this != &other) {
      CompactVector copy(other);
      swap(copy);
    }
    return *this;
  }

  CompactVector(CompactVector&& other) noexcept { swap(other); }

  CompactVector& operator=(CompactVector&& other) noexcept {
    if (this != &other) {
      CompactVector moved(std::move(other));
      swap(moved);
    }
    return *this;
  }

  ~CompactVector() { release(); }

  void swap(CompactVector& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  size_t size() const { return size_; }

  size_t capacity() const { return capacity_; }

  bool empty() const { return size_ == 0; }

  T& operator[](size_t i) { return data_[i]; }

  const T& operator[](size_t i) const { return data_[i]; }

  T* begin() { return data_; }

  T* end() { return data_ + size_; }

  const T* begin() const { return data_; }

  const T* end() const { return data_ + size_; }

  void reserve(size_t n) {
    if (n > capacity_) {
      reallocate(n);
    }
  }

  template <typename... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) {
      // Built before the move, so the arguments may refer to elements of this vector.
      T value(std::forward<Args>(args)...);
      reallocate(capacity_ == 0 ? 1 : size_t{capacity_} * 2);
      T& stored = *std::construct_at(data_ + size_, std::move(value));
      ++size_;
      return stored;
    }
    // Counted once built: a constructor that throws leaves the vector as it was.
    T& stored = *std::construct_at(data_ + size_, std::forward<Args>(args)...);
    ++size_;
    return stored;
  }

  // Removes the element at i, keeping the order of the others.
  void erase_at(size_t i) {
    std::move(data_ + i + 1, data_ + size_, data_ + i);
    std::destroy_at(data_ + --size_);
  }

  template <typename Pred>
  void erase_if(Pred pred) {
    T* kept = std::remove_if(begin(), end(), pred);
    const auto removed = static_cast<size_t>(end() - kept);
    std::destroy(kept, end());
    size_ -= static_cast<uint32_t>(removed);
  }

  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }

  void shrink_to_fit() {
    if (size_ == 0) {
      release();
    } else if (size_ < capacity_) {
      reallocate(size_);
    }
  }

 private:
  void reallocate(size_t n) {
    // Checked here, not on the class: T may still be incomplete where the vector is declared.
    static_assert(std::is_nothrow_move_constructible_v<T>);
    if (n > UINT32_MAX) {
      throw std::length_error("CompactVector too long");
    }
    std::allocator<T> alloc;
    T* fresh = alloc.allocate(n);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    if (data_ != nullptr) {
      alloc.deallocate(data_, capacity_);
    }
    data_ = fresh;
    capacity_ = static_cast<uint32_t>(n);
  }

  void release() {
    clear();
    if (data_ != nullptr) {
      std::allocator<T>().deallocate(data_, capacity_);
    }
    data_ = nullptr;
    capacity_ = 0;
  }

  T* data_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace morvane
