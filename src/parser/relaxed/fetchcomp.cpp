#include "parser/relaxed/fetchcomp.hpp"

#include <optional>
#include <utility>

#include "data/dictops.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/objstmahead.hpp"
#include "stream/budget.hpp"
#include "util/errors.hpp"

namespace morvane::fetchcomp {

const Indirectobject& fetchcompressed(const Key& key, BoundedInt stream, BoundedInt index,
                                      FetchContext& fc) {
  const Key stream_key = key::make_0(stream);
  const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_objstm(stream_key, index));
  // The object stream was decrypted as a whole when it was fetched.
  return fetchcommon::traverse_object(key, false, ctxt, fc, [&] {
    // The key is already in progress here. If object 12 lives in stream 10 and stream 10 has a
    // Length of 12 0 R, loading the stream asks for 12 again and fails as circular.
    ParsedObjstm& content = fetchobjstm(stream_key, fc);
    const auto at = static_cast<size_t>(index.value());
    // The table usually gives the right index: then no search.
    if (index.value() < 0 || at >= content.keys.size() || content.keys[at] != key) {
      // The search only chooses the message: a key present at another index is still refused, not
      // fetched from there.
      if (!content.find(key)) {
        throw PDFError("Object not found in object stream", ctxt);
      }
      throw PDFError("Compressed object index does not match object stream", ctxt);
    }
    // traverse_object runs this once per key at most, so the value can leave the cache.
    return Indirectobject{content.take(at)};
  });
}

ParsedObjstm& fetchobjstm(const Key& key, FetchContext& fc) {
  if (const auto it = fc.objstm_cache.find(key); it != fc.objstm_cache.end()) {
    return it->second;
  }
  std::optional<ParsedAhead> ahead;
  if (fc.ahead != nullptr) {
    ahead = fc.ahead->take(key);
  }
  const XrefEntry e = xref::find(
      fc.table, key, "Object contains compressed objects but is not referenced in xref table");
  const Ctxt ctxt = errors::make_ctxt_key(key);
  if (!std::holds_alternative<InUse>(e.kind)) {
    throw PDFError("Object stream must not be free or compressed", ctxt);
  }
  const Indirectobject& o =
      fetch::fetchdecodestream(key, e.offset, fc, false, ahead ? &*ahead : nullptr);
  const Pdfstream* s = o.stream();
  if (s == nullptr) {
    throw PDFError("Object stream must be a stream", ctxt);
  }
  const Dictionary& d = s->dictionary();
  const BoundedInt first = directobject::get_nonnegative_int(
      std::nullopt, "Expected non-negative integer", errors::ctxt_append_name(ctxt, "First"),
      directobject::dict_find(d, "First"));
  const BoundedInt n = directobject::get_positive_int(std::nullopt, "Expected positive integer",
                                                      errors::ctxt_append_name(ctxt, "N"),
                                                      directobject::dict_find(d, "N"));
  if (!s->is_decoded()) {
    throw PDFError("Error decoding object stream", ctxt);
  }
  // Its decoded bytes stay held (and counted against the limit of decoded bytes held at once).
  // The objects parsed ahead are those of the same bytes, N and First: they are counted and
  // recorded as the parse would.
  if (ahead && ahead->n == n && ahead->first == first &&
      (ahead->adopted || s->decoded() == ahead->inflated)) {
    budget::charge_entries(*fc.document.budget, n.value(), ctxt);
    document::add_objstm(fc.document, key);
    return fc.objstm_cache.emplace(key, std::move(ahead->content)).first->second;
  }
  ParsedObjstm content = parseobjstm(key, s->decoded(), n, first, fc.document);
  return fc.objstm_cache.emplace(key, std::move(content)).first->second;
}

ParsedObjstm parseobjstm(const Key& key, std::string_view bytes, BoundedInt n, BoundedInt first,
                         Document& document) {
  ParsedObjstm content = objstmparse::parse(key, bytes, n, first, [&] {
    budget::charge_entries(*document.budget, n.value(), errors::make_ctxt_key(key));
  });
  document::add_objstm(document, key);
  return content;
}

}  // namespace morvane::fetchcomp
