/*
 * Holds the two halves of a guarded fetch, and the reading of stream data once its length is
 * known. begin_object answers a finished key from the document or marks a new one in progress;
 * traverse_object then runs the reader, and end_object decrypts, stores and marks the key done.
 * The states, the depth counter and the stray copies they share live in the FetchContext.
 */
#include "parser/relaxed/fetchcommon.hpp"

#include <algorithm>

#include "crypto/crypto.hpp"
#include "data/dictops.hpp"
#include "data/traversal.hpp"
#include "params/print.hpp"
#include "parser/common.hpp"
#include "parser/relaxed/parser.hpp"

namespace morvane {

namespace fetchcommon {

FetchContext make_context(std::string_view input, BoundedInt length, const XrefTable& table,
                          Intervals<Key>& intervals, Document& document,
                          std::shared_ptr<const void> input_owner) {
  // The values go by position, so they must follow the order of the fields in FetchContext.
  return FetchContext{document, input,   length, table, intervals, {}, {}, std::move(input_owner),
                      0,        nullptr, {},     {}};
}

const Indirectobject* begin_object(const Key& key, const Ctxt& ctxt, FetchContext& fc,
                                   FetchContext::State*& state) {
  if (const FetchContext::State* found = fc.traversal.get(key)) {
    if (*found == FetchContext::State::InProgress) {
      throw PDFError("Circular definition detected", ctxt);
    }
    // Done is set only after the document holds an object for the key, so at() finds one. For a
    // key that was read as a stray, this answers the document's object, not the stray.
    return &fc.document.objects.at(key);
  }
  // Checked before the key is marked, so a refused key keeps its state. Depths 0 to 255 pass,
  // which allows 256 nested fetches.
  if (fc.depth >= kMaxFetchDepth) {
    throw PDFError("Objects refer to one another too deeply", ctxt);
  }
  // The state stays where it is while other keys are added.
  state = &fc.traversal[key];
  *state = FetchContext::State::InProgress;
  print::debug([&] { return "Begin object " + key::to_string(key); });
  // traverse_object takes this level back, whether the reader returns or throws.
  ++fc.depth;
  return nullptr;
}

const Indirectobject& end_object(const Key& key, bool decrypt, FetchContext& fc,
                                 FetchContext::State& state, Indirectobject o) {
  const CryptoContext* crypto = fc.document.crypto.get();
  // The Type lookup in is_exception is reached only when there is something to decrypt with.
  if (decrypt && crypto != nullptr && !is_exception(key, o, crypto)) {
    o = indirectobject::decrypt(*crypto, key, o);
  }
  // Stored without a copy: a whole read goes through here for every object. A stray copy (for
  // a key already held) decodes against the document's limit too.
  const Indirectobject* stored = document::try_add(fc.document, key, o);
  if (stored == nullptr) {
    // Growing a deque at its end leaves references to its elements valid, so strays answered
    // earlier are not disturbed.
    stored = &fc.strays.emplace_back(document::with_budget(fc.document, std::move(o)));
  }
  state = FetchContext::State::Done;
  print::debug([&] { return "End object " + key::to_string(key); });
  return *stored;
}

bool is_exception(const Key& key, const Indirectobject& o, const CryptoContext* crypto) {
  const Dictionary* d = indirectobject::get_dict(o);
  // An object without a dictionary cannot be exempt.
  if (d == nullptr) {
    return false;
  }
  const std::string type =
      directobject::get_name(std::string(), "Expected name", errors::make_ctxt_name(key, "Type"),
                             directobject::dict_find(*d, "Type"));
  if (type == "XRef") {
    return true;
  }
  return type == "Metadata" && crypto != nullptr && !crypto->params.encrypt_metadata;
}

std::pair<Pdfstream, BoundedInt> parsestream(const Key& key, BoundedInt data, BoundedInt length,
                                             std::string_view input, BoundedInt file_length,
                                             Dictionary dictionary,
                                             const std::shared_ptr<const void>& input_owner) {
  const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_file(data));
  const BoundedInt end = data + length;
  // Equality fails too, since the closing keywords must follow the data: in a file of 1000 bytes,
  // data at 900 with length 100 ends at 1000 and is refused.
  if (end >= file_length) {
    throw PDFError("Stream size is out of bounds", errors::ctxt_append_name(ctxt, "Length"));
  }
  const std::string_view bytes = common::input_substr(input, data, length);
  const auto after = static_cast<size_t>(end.value());
  const BoundedInt closing =
      parser::endstream(input.substr(after), end, errors::ctxt_add_offset(ctxt, length));
  // A view is possible only if the stream can share ownership of the input; otherwise it needs its
  // own copy, which may outlive the input.
  Pdfstream stream = input_owner
                         ? Pdfstream(std::move(dictionary), bytes, input_owner)
                         : pdfstream::make_encoded(std::move(dictionary), std::string(bytes));
  // closing is one past "endobj", and callers record ranges that include the last byte.
  return {std::move(stream), closing - BoundedInt::of_int(1)};
}

}  // namespace fetchcommon

}  // namespace morvane
