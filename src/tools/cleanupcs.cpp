#include "tools/cleanupcs.hpp"

#include <map>
#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "graph/tree.hpp"
#include "params/print.hpp"
#include "stream/budget.hpp"
#include "stream/zlib.hpp"
#include "util/errors.hpp"

namespace morvane::cleanupcs {

namespace {

using directobject::dict_find;

}  // namespace

void cleanup(Document& doc) {
  const Dictionary& trailer = document::main_trailer(doc);
  const Reference* root = dict_find(trailer, "Root").as<Reference>();
  if (root == nullptr) {
    throw PDFError("Catalog is mandatory and shall be indirect",
                   errors::make_ctxt_name(Key::trailer(), "Root"));
  }
  const Key catalog = root->key;
  // An object the document does not hold is null, and no dictionary.
  const auto it = doc.objects.find(catalog);
  const Directobject* direct = it != doc.objects.end() ? it->second.direct() : nullptr;
  const Dictionary* catalog_dict = direct != nullptr ? direct->as<Dictionary>() : nullptr;
  if (catalog_dict == nullptr) {
    throw PDFError("Catalog shall be a dictionary", errors::make_ctxt_key(catalog));
  }
  BoundedInt next = document::max_objnum(doc) + BoundedInt::of_int64(1);
  const Reference* pages = dict_find(*catalog_dict, "Pages").as<Reference>();
  if (pages == nullptr) {
    throw PDFError("Page root is mandatory and shall be indirect",
                   errors::make_ctxt_name(catalog, "Pages"));
  }
  const Key page_root = pages->key;
  print::debug("Traversing page tree...");
  tree::traverse([&doc, &next](const Dictionary& node, const Key& key,
                               const Key& /*parent*/) { cleanup_pagenode(doc, next, node, key); },
                 "Kids", doc, page_root);
  print::debug("Page tree OK");
}

void cleanup_pagenode(Document& doc, BoundedInt& next, const Dictionary& node, const Key& key) {
  const Ctxt ctxt = errors::make_ctxt_key(key);
  errors::catch_([&ctxt] { errors::warning("Could not cleanup content stream(s) for page", ctxt); },
                 [&] { cleanup_pagenode_impl(doc, next, node, key, ctxt); });
}

void cleanup_pagenode_impl(Document& doc, BoundedInt& next, const Dictionary& node, const Key& key,
                           const Ctxt& ctxt) {
  const std::string type =
      directobject::get_name(std::nullopt, "Type shall be a name",
                             errors::ctxt_append_name(ctxt, "Type"), dict_find(node, "Type"));
  if (type == "Pages") {
    return;
  }
  if (type == "Page") {
    cleanup_page(doc, next, node, key);
    return;
  }
  throw PDFError("Unexpected /Type in page tree", ctxt);
}

// Whether the stream's only filter is FlateDecode, without decoding parameters.
bool plain_flate(const Pdfstream& s) {
  const Directobject filter = dict_find(s.dictionary(), "Filter");
  const Directobject params = dict_find(s.dictionary(), "DecodeParms");
  if (!params.is<Null>()) {
    return false;
  }
  const auto flate = [](const Directobject& o) {
    const Name* n = o.as<Name>();
    return n != nullptr && n->name == "FlateDecode";
  };
  const Array* a = filter.as<Array>();
  return flate(filter) || (a != nullptr && a->items.size() == 1 && flate(a->items.front()));
}

void cleanup_page(Document& doc, BoundedInt& next, const Dictionary& page, const Key& key) {
  const Ctxt contents_ctxt = errors::make_ctxt_name(key, "Contents");
  Directobject contents = dict_find(page, "Contents");
  // A reference to an array object stands for that array.
  {
    auto [resolved, resolved_ctxt] = document::remove_ref(doc, contents, contents_ctxt);
    if (const Directobject* d = resolved.direct(); d != nullptr && d->is<Array>()) {
      contents = *d;
    }
  }
  const std::vector<Key> streams = directobject::get_array_of(
      directobject::elem::kReference, std::nullopt, "Expected reference or array of references",
      contents_ctxt, contents, /*accept_one=*/true);
  // Every stream is found and decoded before anything changes. Each is decoded through a copy
  // of its record, so that the document keeps no decoded content it no longer needs, and once
  // per page however often the page names it. The merged content goes straight to the encoder.
  std::map<Key, Pdfstream> decoded;
  zlib::Encoder merged;
  std::size_t merged_size = 0;
  std::string encoded;
  // The lone stream whose stored bytes are kept: the new record shares them.
  const Pdfstream* kept = nullptr;
  for (size_t i = 0; i < streams.size(); ++i) {
    const Ctxt ctxt = errors::make_ctxt_key(streams[i]);
    const auto it = doc.objects.find(streams[i]);
    const Pdfstream* s = it != doc.objects.end() ? it->second.stream() : nullptr;
    if (s == nullptr) {
      throw PDFError("Content stream shall be a stream", ctxt);
    }
    if (streams.size() == 1 && plain_flate(*s)) {
      // A lone stream that is Flate-encoded already, without parameters, keeps its encoded bytes
      // (shared, not copied): compressing its content again costs far more than reading it.
      // Whether it decodes is checked without holding the content.
      Pdfstream checked = *s;
      if (!pdfstream::check_decoding(checked, ctxt, false)) {
        throw UnexpectedError("Stream was not decoded after a call to function decode");
      }
      kept = s;
      break;
    }
    const auto copy = decoded.try_emplace(streams[i], *s).first;
    const std::string_view content = pdfstream::get_decoded(copy->second, ctxt);
    if (streams.size() == 1) {
      // Any other lone stream is encoded from its decoded content, without a merged copy.
      encoded = pdfstream::encode_filter(content, errors::ctxt_none, "FlateDecode");
      break;
    }
    // The merged content counts as held beside the decoded streams: it is what the page's new
    // stream holds, however often the page names the same stream.
    if (content.size() + 1 > budget::room(*doc.budget, merged_size)) {
      budget::exceeded(errors::make_ctxt_key(key));
    }
    if (i > 0) {
      merged.add("\n");
      ++merged_size;
    }
    merged.add(content);
    merged_size += content.size();
  }
  if (streams.size() != 1) {
    encoded = std::move(merged).finish();
  }
  // The record of make_contents (Length and Filter), keeping only the encoded form: that is
  // what is written, and re-encoding decodes it again.
  const size_t length = kept != nullptr ? kept->encoded().size() : encoded.size();
  Dictionary d;
  directobject::dict_set(d, "Length",
                         Directobject{Int{BoundedInt::of_int64(static_cast<int64_t>(length))}});
  directobject::dict_set(d, "Filter", Directobject{Name{"FlateDecode"}});
  Pdfstream stream = kept != nullptr ? pdfstream::set_dict(*kept, std::move(d))
                                     : Pdfstream(std::move(d), std::move(encoded));
  const Key new_key = key::make_0(next);
  next = next + BoundedInt::of_int64(1);
  document::add(doc, new_key, indirectobject::make_stream(std::move(stream)));
  Dictionary changed = page;
  directobject::dict_set(changed, "Contents", Directobject{Reference{new_key}});
  document::set(doc, key, indirectobject::make_direct(Directobject{std::move(changed)}));
}

}  // namespace morvane::cleanupcs
