// The fetch context shared by the object fetchers (document, decryption, file bytes, table,
// traversal states, object-stream cache, byte ranges), the guarded fetch with cycle detection,
// and the reading of stream data with its closing keywords.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "data/document.hpp"
#include "data/xref.hpp"
#include "util/intervals.hpp"

namespace morvane {

// Object key (generation 0) to its value and its index inside the object stream.
using ParsedObjstm = Mapkey<std::pair<Directobject, int64_t>>;

struct FetchContext {
  enum class State { InProgress, Done };

  Document& document;
  std::string_view input;
  BoundedInt length;
  const XrefTable& table;
  Intervals<Key>& intervals;
  Mapkey<State> traversal;
  Mapkey<ParsedObjstm> objstm_cache;
  // Keeps the input alive while streams of the document view their bytes in it; without it,
  // stream bytes are copied out.
  std::shared_ptr<const void> input_owner;
  // Fetches under way inside one another (a Length that refers to an object that is read at once).
  int depth = 0;
  // Objects read for a key the document holds already (it keeps its own): they live here so that
  // the reference answered for them stays valid.
  std::deque<Indirectobject> strays;
};

namespace fetchcommon {

// Deepest chain of fetches started inside one another: every level is a separate object that a
// stream dictionary or an object stream asks for, and a hostile file could chain thousands.
inline constexpr int kMaxFetchDepth = 256;

FetchContext make_context(std::string_view input, BoundedInt length, const XrefTable& table,
                          Intervals<Key>& intervals, Document& document,
                          std::shared_ptr<const void> input_owner = nullptr);

// Returns the stored object of a key already done; fails with "Circular definition detected"
// (ctxt) for a key in progress; otherwise runs the reader, decrypts the result when asked (and
// not exempt), stores it in the document and returns it. The reference stays valid while the
// document and the context live (a later document::set may change the object it shows).
const Indirectobject& traverse_object(const Key& key, bool decrypt, const Ctxt& ctxt,
                                      FetchContext& fc,
                                      const std::function<Indirectobject()>& reader);

// Cross-reference streams are never encrypted, nor metadata when the handler says so.
bool is_exception(const Key& key, const Indirectobject& o, const CryptoContext* crypto);

// Reads `length` bytes of data at `data` and the closing "endstream endobj"; returns the stream
// and the offset of the last byte of "endobj". With an owner of the input, the stream views its
// bytes where they are instead of copying them.
std::pair<Pdfstream, BoundedInt> parsestream(
    const Key& key, BoundedInt data, BoundedInt length, std::string_view input,
    BoundedInt file_length, Dictionary dictionary,
    const std::shared_ptr<const void>& input_owner = nullptr);

}  // namespace fetchcommon

}  // namespace morvane
