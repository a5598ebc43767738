// The contents of one object stream: its objects parsed out of its decoded bytes, by index,
// without touching a document (the full read uses it from several threads).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/directobject.hpp"
#include "util/boundedint.hpp"
#include "util/key.hpp"

namespace morvane {

// The objects of one object stream by index (keys of generation 0), parsed at once. Each value
// leaves for the document when its object is fetched (at most once); once all have left, nothing
// is kept but the fact.
struct ParsedObjstm {
  std::vector<Key> keys;
  std::vector<Directobject> values;
  // The indexes in key order when the keys are not increasing; empty otherwise.
  std::vector<uint32_t> by_key;
  // Values not taken yet.
  size_t left = 0;

  // The index of a key still listed.
  std::optional<size_t> find(const Key& k) const;
  // Moves the value at index out; the last one leaves the record empty.
  Directobject take(size_t index);
};

// An object stream read ahead of the full read that needs it (see ObjstmAhead): what inflating
// its stored bytes gave, and its objects parsed from that with its N and First. The read takes
// them only where its own reading would give the same: the same stored bytes, the same decoded
// bytes, N and First.
struct ParsedAhead {
  // The stored bytes that were inflated: a view of the input file.
  std::string_view stored;
  std::string inflated;
  BoundedInt n;
  BoundedInt first;
  ParsedObjstm content;
  // Set once the stream's record took `inflated` as its decoded content.
  bool adopted = false;
};

namespace objstmparse {

// Parses the decoded bytes of object stream `key`, holding n objects whose data starts at first.
// `counted(n)` runs once the header is read and found to list n objects, before the rest is
// checked (the document's budget counts them there). Failures: the PDFErrors of a malformed
// stream, and those of its objects.
ParsedObjstm parse(const Key& key, std::string_view bytes, BoundedInt n, BoundedInt first,
                   const std::function<void()>& counted);

}  // namespace objstmparse

}  // namespace morvane
