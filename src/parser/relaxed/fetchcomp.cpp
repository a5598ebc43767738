#include "parser/relaxed/fetchcomp.hpp"

#include "data/dictops.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/parser.hpp"
#include "stream/budget.hpp"
#include "util/errors.hpp"

namespace morvane::fetchcomp {

const Indirectobject& fetchcompressed(const Key& key, BoundedInt stream, BoundedInt index,
                                      FetchContext& fc) {
  const Key stream_key = key::make_0(stream);
  const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_objstm(stream_key, index));
  // The object stream was decrypted as a whole when it was fetched.
  return fetchcommon::traverse_object(key, false, ctxt, fc, [&] {
    ParsedObjstm& content = fetchobjstm(stream_key, fc);
    const auto it = content.find(key);
    if (it == content.end()) {
      throw PDFError("Object not found in object stream", ctxt);
    }
    if (it->second.second != index.value()) {
      throw PDFError("Compressed object index does not match object stream", ctxt);
    }
    // traverse_object runs this once per key at most, so the value can leave the cache.
    Indirectobject o = indirectobject::make_direct(std::move(it->second.first));
    content.erase(it);
    return o;
  });
}

ParsedObjstm& fetchobjstm(const Key& key, FetchContext& fc) {
  if (const auto it = fc.objstm_cache.find(key); it != fc.objstm_cache.end()) {
    return it->second;
  }
  const XrefEntry e = xref::find(
      fc.table, key, "Object contains compressed objects but is not referenced in xref table");
  const Ctxt ctxt = errors::make_ctxt_key(key);
  if (!std::holds_alternative<InUse>(e.kind)) {
    throw PDFError("Object stream must not be free or compressed", ctxt);
  }
  Indirectobject o = fetch::fetchdecodestream(key, e.offset, fc, false);
  Pdfstream* s = o.stream();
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
  if (!pdfstream::decode(*s, errors::make_ctxt(key, errors::make_pos_file(e.offset)), true)) {
    throw PDFError("Error decoding object stream", ctxt);
  }
  ParsedObjstm content = parseobjstm(key, s->decoded(), n, first, fc.document);
  return fc.objstm_cache.emplace(key, std::move(content)).first->second;
}

ParsedObjstm parseobjstm(const Key& key, std::string_view bytes, BoundedInt n, BoundedInt first,
                         Document& document) {
  print::debug([&] { return "Parse object stream " + key::to_string(key); });
  const Ctxt ctxt = errors::make_ctxt_key(key);
  const auto length = static_cast<int64_t>(bytes.size());
  if (first.value() >= length) {
    throw PDFError("First entry is beyond size of object stream", ctxt);
  }
  parser::Intpairs pairs;
  try {
    pairs = parser::intpair_list(bytes.substr(0, static_cast<size_t>(first.value())), BoundedInt(),
                                 errors::make_ctxt_pos(errors::make_pos_stream(key, BoundedInt())));
  } catch (const Error&) {
    throw PDFError("Parsing error in object stream", ctxt);
  }
  if (global.debug) {
    for (const auto& [num, off] : pairs) {
      errors::write_stderr("In " + key::to_string(key) + " : object " + num.to_string() + " at " +
                           off.to_string() + "\n");
    }
  }
  if (static_cast<int64_t>(pairs.size()) != n.value()) {
    throw PDFError("Number of entries does not match /N in object stream", ctxt);
  }
  budget::charge_entries(*document.budget, n.value(), ctxt);
  if (pairs.front().second.value() != 0) {
    throw PDFError("First offset must be zero in object stream", ctxt);
  }
  if ((first + pairs.back().second).value() >= length) {
    throw PDFError("Last entry offset is beyond object stream size", ctxt);
  }
  for (size_t j = 1; j < pairs.size(); ++j) {
    if (pairs[j].second <= pairs[j - 1].second) {
      throw PDFError("Offsets are not in increasing order in object stream", ctxt);
    }
  }
  ParsedObjstm content;
  for (size_t j = 0; j < pairs.size(); ++j) {
    const Key kj = key::make_0(pairs[j].first);
    const BoundedInt start = first + pairs[j].second;
    const BoundedInt end =
        j + 1 < pairs.size() ? first + pairs[j + 1].second : BoundedInt::of_int64(length);
    const Ctxt cj = errors::make_ctxt(kj, errors::make_pos_stream(key, start));
    if (content.contains(kj)) {
      throw PDFError("Object appears several times in object stream", cj);
    }
    const std::string_view text = bytes.substr(static_cast<size_t>(start.value()),
                                               static_cast<size_t>((end - start).value()));
    print::debug(
        [&] { return "In " + key::to_string(key) + " : parsing object " + key::to_string(kj); });
    print::debug(
        [&] { return "Content of object " + key::to_string(kj) + " : " + std::string(text); });
    content.emplace(kj, std::pair{parser::one_object(text, start, cj), static_cast<int64_t>(j)});
  }
  print::debug([&] { return "Parsed object stream " + key::to_string(key); });
  document::add_objstm(document, key);
  return content;
}

}  // namespace morvane::fetchcomp
