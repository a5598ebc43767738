// The cross-reference table: for every object key, where the object is (a file offset or a slot
// in an object stream) or that it is free, with the shadowed declarations of older sections.
#pragma once

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "util/boundedint.hpp"
#include "util/key.hpp"
#include "util/mapkey.hpp"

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
struct XrefTable {
  Mapkey<std::vector<XrefEntry>> map;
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

// The key's list, or the empty list.
std::vector<XrefEntry> find_list(const XrefTable& table, const Key& key);

// The entry in effect, or PDFError(message, make_ctxt_key(key)).
XrefEntry find(const XrefTable& table, const Key& key, const std::string& message);

// f(key, list) per key in key order.
template <typename F>
void iter(F&& f, const XrefTable& table) {
  for (const auto& [k, l] : table.map) {
    f(k, l);
  }
}

// f(key, entry) per entry, in key order then list order.
template <typename F>
void iter_all(F&& f, const XrefTable& table) {
  for (const auto& [k, l] : table.map) {
    for (const XrefEntry& e : l) {
      f(k, e);
    }
  }
}

// f(key, list, accumulator).
template <typename F, typename A>
A fold(F&& f, const XrefTable& table, A init) {
  for (const auto& [k, l] : table.map) {
    init = f(k, l, std::move(init));
  }
  return init;
}

// f(key, entry, shadowed, accumulator); shadowed is false only for the head of a list.
template <typename F, typename A>
A fold_all(F&& f, const XrefTable& table, A init) {
  for (const auto& [k, l] : table.map) {
    bool shadowed = false;
    for (const XrefEntry& e : l) {
      init = f(k, e, shadowed, std::move(init));
      shadowed = true;
    }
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
