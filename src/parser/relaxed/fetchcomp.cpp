#include "parser/relaxed/fetchcomp.hpp"

#include <algorithm>
#include <numeric>
#include <optional>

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
    const auto at = static_cast<size_t>(index.value());
    // The table usually gives the right index: then no search.
    if (index.value() < 0 || at >= content.keys.size() || content.keys[at] != key) {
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
  const XrefEntry e = xref::find(
      fc.table, key, "Object contains compressed objects but is not referenced in xref table");
  const Ctxt ctxt = errors::make_ctxt_key(key);
  if (!std::holds_alternative<InUse>(e.kind)) {
    throw PDFError("Object stream must not be free or compressed", ctxt);
  }
  const Indirectobject& o = fetch::fetchdecodestream(key, e.offset, fc, false);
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
  content.keys.reserve(pairs.size());
  for (const auto& [num, off] : pairs) {
    content.keys.push_back(key::make_0(num));
  }
  // The first object that repeats a key before it.
  std::optional<size_t> repeated;
  const auto not_increasing = [](const Key& a, const Key& b) { return b <= a; };
  if (std::adjacent_find(content.keys.begin(), content.keys.end(), not_increasing) !=
      content.keys.end()) {
    content.by_key.resize(content.keys.size());
    std::iota(content.by_key.begin(), content.by_key.end(), 0);
    std::sort(content.by_key.begin(), content.by_key.end(), [&](uint32_t a, uint32_t b) {
      return content.keys[a] != content.keys[b] ? content.keys[a] < content.keys[b] : a < b;
    });
    for (size_t i = 1; i < content.by_key.size(); ++i) {
      const uint32_t later = content.by_key[i];
      if (content.keys[later] == content.keys[content.by_key[i - 1]] &&
          (!repeated || later < *repeated)) {
        repeated = later;
      }
    }
  }
  content.values.reserve(pairs.size());
  Buildroom room;
  for (size_t j = 0; j < pairs.size(); ++j) {
    const Key kj = content.keys[j];
    const BoundedInt start = first + pairs[j].second;
    const BoundedInt end =
        j + 1 < pairs.size() ? first + pairs[j + 1].second : BoundedInt::of_int64(length);
    const Ctxt cj = errors::make_ctxt(kj, errors::make_pos_stream(key, start));
    if (repeated == j) {
      throw PDFError("Object appears several times in object stream", cj);
    }
    const std::string_view text = bytes.substr(static_cast<size_t>(start.value()),
                                               static_cast<size_t>((end - start).value()));
    print::debug(
        [&] { return "In " + key::to_string(key) + " : parsing object " + key::to_string(kj); });
    print::debug(
        [&] { return "Content of object " + key::to_string(kj) + " : " + std::string(text); });
    content.values.push_back(parser::one_object(text, start, cj, &room));
  }
  content.left = content.values.size();
  print::debug([&] { return "Parsed object stream " + key::to_string(key); });
  document::add_objstm(document, key);
  return content;
}

}  // namespace morvane::fetchcomp
