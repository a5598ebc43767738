// The cross-reference table: for every object key, where the object is (a file offset or a slot
// in an object stream) or that it is free, with the shadowed declarations of older sections.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "util/boundedint.hpp"
#include "util/key.hpp"

namespace morvane {

struct Free {
  friend bool operator==(const Free&, const Free&) = default;
};

struct InUse {
  friend bool operator==(const InUse&, const InUse&) = default;
};

// The object number of the object stream holding the object (generation 0).
struct Compressed {
  BoundedInt stream;
  friend bool operator==(const Compressed&, const Compressed&) = default;
};

using XrefKind = std::variant<Free, InUse, Compressed>;

// offset: the file offset for InUse, the next free object number for Free, the index inside
// the object stream for Compressed.
struct XrefEntry {
  BoundedInt offset;
  XrefKind kind;
  friend bool operator==(const XrefEntry&, const XrefEntry&) = default;
};

// Object key to a non-empty list of entries: the head is in effect, the rest are shadowed.
// Only object keys are recorded.
//
// Held as two parallel flat vectors (object numbers and entries), sorted by key with each key's
// list kept together in list order, so a section of any size costs a few allocations and not one
// per key. Declarations are appended as they come and put in place, all at once, by the first
// read after them; a file declares its keys in order almost always, and that case is one pass.
class XrefTable {
 public:
  // Records a declaration (see xref::add); a key that is not an object key is the internal
  // failure std::logic_error "Internal error: invalid reference".
  void add(const Key& key, const XrefEntry& entry);

  // Room for n more declarations: only for a count that the data at hand will really give.
  void reserve(size_t n);

  // Entries, shadowed ones included, in key order with each key's list together.
  size_t size() const {
    settle();
    return nums_.size();
  }

  // The key of entry i.
  Key key(size_t i) const {
    settle();
    return Key::object(nums_[i].num, nums_[i].gen);
  }

  // Views valid until the next add.
  std::span<const XrefEntry> entries() const {
    settle();
    return entries_;
  }

  std::span<XrefEntry> entries() {
    settle();
    return entries_;
  }

  // The key's list, empty when absent; valid until the next add.
  std::span<const XrefEntry> list(const Key& key) const;

 private:
  // An object key in 8 bytes: both numbers are bounded integers.
  struct Num {
    int32_t num = 0;
    int32_t gen = 0;
    friend auto operator<=>(const Num&, const Num&) = default;
  };

  void settle() const {
    if (settled_ != nums_.size()) {
      merge_pending();
    }
  }

  void merge_pending() const;

  // [0, settled_) is in place; the rest are declarations in the order they were recorded.
  mutable std::vector<Num> nums_;
  mutable std::vector<XrefEntry> entries_;
  mutable size_t settled_ = 0;
};

namespace xref {

inline XrefTable create() {
  return {};
}

inline XrefEntry make_value(BoundedInt offset, XrefKind kind) {
  return XrefEntry{offset, kind};
}

// The first entry recorded for a key stays in effect; each later one goes right after it, so the
// shadowed entries are in reverse order of recording. Callers record the newest section first.
void add(XrefTable& table, const Key& key, const XrefEntry& entry);

bool mem(const XrefTable& table, const Key& key);

// Room for n more declarations (see XrefTable::reserve).
inline void reserve(XrefTable& table, size_t n) {
  table.reserve(n);
}

// The key's list, or the empty list.
std::vector<XrefEntry> find_list(const XrefTable& table, const Key& key);

// The entry in effect, or PDFError(message, make_ctxt_key(key)).
XrefEntry find(const XrefTable& table, const Key& key, const std::string& message);

// f(key, list) per key in key order; the list is a std::span<const XrefEntry>. f must not add
// to the table.
template <typename F>
void iter(F&& f, const XrefTable& table) {
  const std::span<const XrefEntry> entries = table.entries();
  size_t i = 0;
  while (i < entries.size()) {
    const Key key = table.key(i);
    size_t j = i + 1;
    while (j < entries.size() && table.key(j) == key) {
      ++j;
    }
    f(key, entries.subspan(i, j - i));
    i = j;
  }
}

// f(key, entry) per entry, in key order then list order.
template <typename F>
void iter_all(F&& f, const XrefTable& table) {
  const std::span<const XrefEntry> entries = table.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    f(table.key(i), entries[i]);
  }
}

// f(key, list, accumulator).
template <typename F, typename A>
A fold(F&& f, const XrefTable& table, A init) {
  iter([&](const Key& k, std::span<const XrefEntry> l) { init = f(k, l, std::move(init)); }, table);
  return init;
}

// f(key, entry, shadowed, accumulator); shadowed is false only for the head of a list.
template <typename F, typename A>
A fold_all(F&& f, const XrefTable& table, A init) {
  const std::span<const XrefEntry> entries = table.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const Key key = table.key(i);
    init = f(key, entries[i], i > 0 && table.key(i - 1) == key, std::move(init));
  }
  return init;
}

// Checks the positions found in the file against the declared table; the first mismatch throws
// PDFError positioned at the offset concerned.
void compare(const XrefTable& found, const XrefTable& declared);

// The listing, one line per entry, then the four-line summary.
std::string to_string(const XrefTable& table);
void print(std::FILE* channel, const XrefTable& table);

// In-use entries at offset 0 become free (next free 0), each with a warning on standard error.
void cleanup_zero_offsets(XrefTable& table);

}  // namespace xref

}  // namespace morvane
