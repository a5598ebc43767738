// A map from object keys to values for collections of a million entries (the document's objects):
// the interface and the key order of std::map, without a node per entry.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "util/key.hpp"

namespace morvane {

// Entries live in chunks that never move, so a reference to a value stays valid until its entry
// is erased, whatever is added. Nearly every document numbers its objects densely from 0: such a
// key is found through a table indexed by its number, which also gives the key order without any
// sorting. The other keys (the trailer and version keys, negative or far-off numbers, a second
// generation of a number) sit in an ordered index beside it, so no choice of keys costs more than
// a logarithmic search. The table never holds more than two slots per entry plus a constant, or
// the room reserved.
//
// Iteration merges the table and the index in key order. Unlike std::map, adding a key may
// invalidate iterators (the index beside the table is folded into it now and then); references to
// values stay valid until their entry is erased.
template <typename V>
class KeyStore {
  struct Cursor;

 public:
  using key_type = Key;
  using mapped_type = V;
  using value_type = std::pair<const Key, V>;
  using size_type = size_t;

  template <bool Const>
  class Iterator;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  KeyStore() = default;

  KeyStore(std::initializer_list<value_type> entries) {
    for (const value_type& e : entries) {
      try_emplace(e.first, e.second);
    }
  }

  KeyStore(const KeyStore& other) {
    for (const auto& [k, v] : other) {
      try_emplace(k, v);
    }
  }

  KeyStore(KeyStore&& other) noexcept { swap(other); }

  KeyStore& operator=(const KeyStore& other) {
    if (this != &other) {
      KeyStore copy(other);
      swap(copy);
    }
    return *this;
  }

  KeyStore& operator=(KeyStore&& other) noexcept {
    if (this != &other) {
      KeyStore moved(std::move(other));
      swap(moved);
    }
    return *this;
  }

  ~KeyStore() { destroy(); }

  void swap(KeyStore& other) noexcept {
    std::swap(chunks_, other.chunks_);
    std::swap(slots_, other.slots_);
    std::swap(size_, other.size_);
    std::swap(by_num_, other.by_num_);
    std::swap(others_, other.others_);
    std::swap(others_after_rebuild_, other.others_after_rebuild_);
  }

  size_t size() const { return size_; }

  bool empty() const { return size_ == 0; }

  iterator begin() { return iterator(this, first()); }

  iterator end() { return iterator(this, Cursor{}); }

  const_iterator begin() const { return const_iterator(this, first()); }

  const_iterator end() const { return const_iterator(this, Cursor{}); }

  iterator find(const Key& k) { return iterator(this, cursor_at(k)); }

  const_iterator find(const Key& k) const { return const_iterator(this, cursor_at(k)); }

  bool contains(const Key& k) const { return slot_of(k) != kNone; }

  // The value of the key, nullptr when absent: a lookup without the cursor of an iterator.
  V* get(const Key& k) {
    const uint32_t s = slot_of(k);
    return s == kNone ? nullptr : &entry(s).second;
  }

  const V* get(const Key& k) const { return const_cast<KeyStore&>(*this).get(k); }

  // Room in the table for the numbers below n, n being a count of entries to come (the objects a
  // cross-reference table declares): keys numbered so are then found by number in whatever order
  // they are added, instead of waiting beside the table for it to grow past them.
  void reserve(size_t n) {
    if (n > by_num_.size()) {
      by_num_.resize(n);
    }
  }

  size_t count(const Key& k) const { return contains(k) ? 1 : 0; }

  // std::out_of_range when absent, with the message std::map gives, so that a program fault
  // reads as it did.
  V& at(const Key& k) {
    const uint32_t s = slot_of(k);
    if (s == kNone) {
      throw std::out_of_range("map::at");
    }
    return entry(s).second;
  }

  const V& at(const Key& k) const { return const_cast<KeyStore&>(*this).at(k); }

  V& operator[](const Key& k) { return try_emplace(k).first->second; }

  // As std::map::try_emplace: a present key keeps its value and the arguments are not used.
  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const Key& k, Args&&... args) {
    if (const uint32_t s = slot_of(k); s != kNone) {
      return {iterator(this, cursor_at(k)), false};
    }
    const uint32_t s = new_slot(k, std::forward<Args>(args)...);
    index(k, s);
    ++size_;
    return {iterator(this, cursor_at(k)), true};
  }

  // As try_emplace (a present key keeps its value).
  template <typename... Args>
  std::pair<iterator, bool> emplace(const Key& k, Args&&... args) {
    return try_emplace(k, std::forward<Args>(args)...);
  }

  // Erases the key; its value is destroyed at once, its slot stays unused.
  size_t erase(const Key& k) {
    const uint32_t s = slot_of(k);
    if (s == kNone) {
      return 0;
    }
    if (in_table(k) && by_num_[static_cast<size_t>(k.num)].slot == s + 1) {
      by_num_[static_cast<size_t>(k.num)] = NumSlot{};
    } else {
      others_.erase(k);
    }
    entry(s).second = V{};
    --size_;
    return 1;
  }

  void clear() {
    KeyStore empty;
    swap(empty);
  }

  // Same keys in the same order with equal values.
  friend bool operator==(const KeyStore& a, const KeyStore& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The first chunk holds kFirstChunk entries, each next one twice as many as the one before.
  static constexpr size_t kFirstChunk = 16;
  // The table by number may hold up to kSlotsPerEntry slots per entry plus kFreeSlots.
  static constexpr size_t kSlotsPerEntry = 2;
  static constexpr size_t kFreeSlots = 1024;

  // A key of the table: its generation and 1 + its slot (0 for none).
  struct NumSlot {
    int32_t gen = 0;
    uint32_t slot = 0;
  };

  // Raw room for an entry, constructed in place.
  struct alignas(value_type) Room {
    std::byte bytes[sizeof(value_type)];
  };

  // A position of the merged walk: the next table number to look at, the next index entry, and
  // the entry at the position (null past the end). `from_table` says which source gave it.
  struct Cursor {
    const value_type* at = nullptr;
    size_t num = 0;
    typename std::map<Key, uint32_t>::const_iterator other{};
    bool from_table = false;
  };

  static size_t chunk_of(uint32_t s) {
    return static_cast<size_t>(std::bit_width(s / kFirstChunk + 1)) - 1;
  }

  static size_t chunk_start(size_t c) { return kFirstChunk * ((size_t{1} << c) - 1); }

  value_type& entry(uint32_t s) const {
    const size_t c = chunk_of(s);
    Room& room = chunks_[c][s - chunk_start(c)];
    return *std::launder(reinterpret_cast<value_type*>(room.bytes));
  }

  template <typename... Args>
  uint32_t new_slot(const Key& k, Args&&... args) {
    if (slots_ == kNone) {
      throw std::length_error("Too many keys");
    }
    const uint32_t s = slots_;
    const size_t c = chunk_of(s);
    if (c == chunks_.size()) {
      // Not value-initialized: the pages of a large chunk are only touched as entries fill it.
      chunks_.push_back(std::unique_ptr<Room[]>(new Room[kFirstChunk << c]));
    }
    Room& room = chunks_[c][s - chunk_start(c)];
    new (room.bytes) value_type(std::piecewise_construct, std::forward_as_tuple(k),
                                std::forward_as_tuple(std::forward<Args>(args)...));
    ++slots_;
    return s;
  }

  void destroy() {
    for (uint32_t s = 0; s < slots_; ++s) {
      entry(s).~value_type();
    }
    chunks_.clear();
    slots_ = 0;
  }

  bool in_table(const Key& k) const {
    return k.is_object() && k.num >= 0 && static_cast<size_t>(k.num) < by_num_.size();
  }

  uint32_t slot_of(const Key& k) const {
    if (in_table(k)) {
      const NumSlot& n = by_num_[static_cast<size_t>(k.num)];
      if (n.slot != 0 && n.gen == k.gen) {
        return n.slot - 1;
      }
    }
    if (others_.empty()) {
      return kNone;
    }
    const auto it = others_.find(k);
    return it == others_.end() ? kNone : it->second;
  }

  // Records a new key at slot s: in the table when its number fits or may grow it, else beside.
  void index(const Key& k, uint32_t s) {
    if (k.is_object() && k.num >= 0) {
      const auto num = static_cast<size_t>(k.num);
      if (num >= by_num_.size() && num < table_limit()) {
        by_num_.resize(std::min(std::max(num + 1, by_num_.size() * 2), table_limit()));
      }
      if (num < by_num_.size() && by_num_[num].slot == 0) {
        by_num_[num] = NumSlot{k.gen, s + 1};
        return;
      }
    }
    others_.emplace(k, s);
    // Keys that came before the numbers near them (in decreasing order, say) end up beside the
    // table: once they are most of the entries, the table is made again to take them.
    if (others_.size() >= 2 * others_after_rebuild_ + kFreeSlots) {
      rebuild();
    }
  }

  size_t table_limit() const { return kSlotsPerEntry * (size_ + 1) + kFreeSlots; }

  void rebuild() {
    size_t top = by_num_.size();
    for (const auto& [k, s] : others_) {
      if (k.is_object() && k.num >= 0) {
        top = std::max(top, static_cast<size_t>(k.num) + 1);
      }
    }
    by_num_.resize(std::min(top, std::max(by_num_.size(), table_limit())));
    for (auto it = others_.begin(); it != others_.end();) {
      const Key& k = it->first;
      if (in_table(k) && by_num_[static_cast<size_t>(k.num)].slot == 0) {
        by_num_[static_cast<size_t>(k.num)] = NumSlot{k.gen, it->second + 1};
        it = others_.erase(it);
      } else {
        ++it;
      }
    }
    others_after_rebuild_ = others_.size();
  }

  // The key of the table at number num, when there is one.
  const value_type* table_entry(size_t num) const {
    const uint32_t s = by_num_[num].slot;
    return s == 0 ? nullptr : &entry(s - 1);
  }

  // Settles a cursor whose sources are positioned: the smaller of their two keys.
  Cursor settle(size_t num, typename std::map<Key, uint32_t>::const_iterator other) const {
    while (num < by_num_.size() && by_num_[num].slot == 0) {
      ++num;
    }
    Cursor c;
    c.num = num;
    c.other = other;
    const value_type* t = num < by_num_.size() ? table_entry(num) : nullptr;
    const value_type* o = other != others_.end() ? &entry(other->second) : nullptr;
    if (t != nullptr && (o == nullptr || t->first < o->first)) {
      c.at = t;
      c.from_table = true;
    } else {
      c.at = o;
    }
    return c;
  }

  Cursor first() const { return settle(0, others_.begin()); }

  Cursor next(const Cursor& c) const {
    if (c.from_table) {
      return settle(c.num + 1, c.other);
    }
    return settle(c.num, std::next(c.other));
  }

  // The cursor of a present key, else the end.
  Cursor cursor_at(const Key& k) const {
    const uint32_t s = slot_of(k);
    if (s == kNone) {
      return Cursor{};
    }
    Cursor c;
    c.at = &entry(s);
    if (in_table(k) && by_num_[static_cast<size_t>(k.num)].slot == s + 1) {
      c.from_table = true;
      c.num = static_cast<size_t>(k.num);
      c.other = others_.lower_bound(k);
      return c;
    }
    c.other = others_.find(k);
    // The next table key after k: the first number from k's on whose key is greater.
    if (!k.is_object() || k.num < 0) {
      c.num = 0;
    } else {
      c.num = static_cast<size_t>(k.num);
      if (c.num < by_num_.size()) {
        const value_type* t = table_entry(c.num);
        if (t != nullptr && t->first < k) {
          ++c.num;
        }
      }
    }
    return c;
  }

  std::vector<std::unique_ptr<Room[]>> chunks_;
  uint32_t slots_ = 0;
  size_t size_ = 0;
  std::vector<NumSlot> by_num_;
  std::map<Key, uint32_t> others_;
  size_t others_after_rebuild_ = 0;
};

template <typename V>
template <bool Const>
class KeyStore<V>::Iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = typename KeyStore::value_type;
  using difference_type = std::ptrdiff_t;
  using reference = std::conditional_t<Const, const value_type&, value_type&>;
  using pointer = std::conditional_t<Const, const value_type*, value_type*>;
  using Store = std::conditional_t<Const, const KeyStore, KeyStore>;

  Iterator() = default;

  // An iterator converts to a const_iterator.
  template <bool C = Const, typename = std::enable_if_t<C>>
  Iterator(const Iterator<false>& other)  // NOLINT(google-explicit-constructor)
      : store_(other.store_), cursor_(other.cursor_) {}

  reference operator*() const { return *const_cast<pointer>(cursor_.at); }

  pointer operator->() const { return const_cast<pointer>(cursor_.at); }

  Iterator& operator++() {
    cursor_ = store_->next(cursor_);
    return *this;
  }

  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }

  friend bool operator==(const Iterator& a, const Iterator& b) {
    return a.cursor_.at == b.cursor_.at;
  }

 private:
  friend class KeyStore;
  template <bool>
  friend class Iterator;

  Iterator(Store* store, Cursor cursor) : store_(store), cursor_(cursor) {}

  Store* store_ = nullptr;
  Cursor cursor_;
};

}  // namespace morvane
