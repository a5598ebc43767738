// The fetch context shared by the object fetchers (document, decryption, file bytes, table,
// traversal states, object-stream cache, byte ranges), the guarded fetch with cycle detection,
// and the reading of stream data with its closing keywords.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/document.hpp"
#include "data/xref.hpp"
#include "parser/objectgrammar.hpp"
#include "parser/relaxed/objstmparse.hpp"
#include "util/intervals.hpp"

namespace morvane {

class ObjstmAhead;

// Unseen: no fetch of the key began (never answered by get).
enum class FetchState : uint8_t { Unseen, InProgress, Done };

// The fetch state of every key met: a byte per number for the objects of generation 0 a full
// read reserves room for (a million of them in a large document), a map for the other keys. A
// state stays where it is while others are added.
class FetchStates {
 public:
  // Room by number for the objects numbered below n; only before any state is recorded.
  void reserve(size_t n) {
    if (by_num_.empty() && others_.empty()) {
      by_num_.assign(n, FetchState::Unseen);
    }
  }

  // The state of a key whose fetch began, else nullptr.
  const FetchState* get(const Key& k) const {
    const FetchState* s = nullptr;
    if (in_table(k)) {
      s = &by_num_[static_cast<size_t>(k.num)];
    } else if (const auto it = others_.find(k); it != others_.end()) {
      s = &it->second;
    }
    return s != nullptr && *s != FetchState::Unseen ? s : nullptr;
  }

  // The place of a key's state, Unseen until it is set.
  FetchState& operator[](const Key& k) {
    return in_table(k) ? by_num_[static_cast<size_t>(k.num)] : others_[k];
  }

 private:
  bool in_table(const Key& k) const {
    return k.is_object() && k.gen == 0 && k.num >= 0 && static_cast<size_t>(k.num) < by_num_.size();
  }

  std::vector<FetchState> by_num_;
  std::map<Key, FetchState> others_;
};

struct FetchContext {
  using State = FetchState;

  Document& document;
  std::string_view input;
  BoundedInt length;
  const XrefTable& table;
  Intervals<Key>& intervals;
  FetchStates traversal;
  Mapkey<ParsedObjstm> objstm_cache;
  // Keeps the input alive while streams of the document view their bytes in it; without it,
  // stream bytes are copied out.
  std::shared_ptr<const void> input_owner;
  // Fetches under way inside one another (a Length that refers to an object that is read at once).
  int depth = 0;
  // Object streams read ahead by other threads, during a full read.
  ObjstmAhead* ahead = nullptr;
  // Where the objects read gather their arrays and dictionaries, reused from one to the next.
  Buildroom room;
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

// The first half of traverse_object: the stored object of a key already done (its state then
// stays null); "Circular definition detected" (ctxt) for a key in progress; otherwise the key is
// marked in progress and its state answered.
const Indirectobject* begin_object(const Key& key, const Ctxt& ctxt, FetchContext& fc,
                                   FetchContext::State*& state);
// The second half: decrypts o when asked (and not exempt), stores it, marks the key done.
const Indirectobject& end_object(const Key& key, bool decrypt, FetchContext& fc,
                                 FetchContext::State& state, Indirectobject o);

// Returns the stored object of a key already done; fails with "Circular definition detected"
// (ctxt) for a key in progress; otherwise runs the reader, decrypts the result when asked (and
// not exempt), stores it in the document and returns it. The reference stays valid while the
// document and the context live (a later document::set may change the object it shows).
template <typename Reader>
const Indirectobject& traverse_object(const Key& key, bool decrypt, const Ctxt& ctxt,
                                      FetchContext& fc, Reader&& reader) {
  FetchContext::State* state = nullptr;
  if (const Indirectobject* done = begin_object(key, ctxt, fc, state)) {
    return *done;
  }
  Indirectobject o = [&] {
    try {
      return reader();
    } catch (...) {
      --fc.depth;
      throw;
    }
  }();
  --fc.depth;
  return end_object(key, decrypt, fc, *state, std::move(o));
}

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
