// The in-memory document: every indirect object by key, the trailers, the special streams and
// the decryption context; the document-wide cleanup operations and the PDF writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/indirectobject.hpp"
#include "stream/budget.hpp"
#include "util/mapkey.hpp"
#include "util/setkey.hpp"

namespace morvane {

struct CryptoContext;

enum class SpecialStream { ObjStm, XrefStm };

struct Document {
  Objects objects;
  // Newest first until finalize_trailers, then in order of addition; the first is the main one.
  std::vector<Dictionary> trailers;
  Mapkey<SpecialStream> stms;
  std::shared_ptr<const CryptoContext> crypto;
  // Counts the decoded bytes of the document's streams held at once (every stream stored here
  // shares it).
  std::shared_ptr<DecodeBudget> budget = std::make_shared<DecodeBudget>();
};

namespace document {

Document create();

inline bool mem_obj(const Document& doc, const Key& k) {
  return doc.objects.contains(k);
}

// The caller checks mem_obj first (std::out_of_range otherwise).
inline const Indirectobject& find_obj(const Document& doc, const Key& k) {
  return doc.objects.at(k);
}

// A key already present keeps its object, with "Several declarations of object %s in xref table".
void add(Document& doc, const Key& k, Indirectobject o);
// As add, answering the stored object; for a key already present, null, and o is left as it was.
const Indirectobject* try_add(Document& doc, const Key& k, Indirectobject& o);

// A stream stored in the document decodes against the document's budget.
Indirectobject with_budget(const Document& doc, Indirectobject o);

inline void set(Document& doc, const Key& k, Indirectobject o) {
  doc.objects[k] = with_budget(doc, std::move(o));
}

void add_trailer(Document& doc, Dictionary d);
void finalize_trailers(Document& doc);
// UnexpectedError "No trailer found in document" when there is none.
const Dictionary& main_trailer(const Document& doc);

// The first kind recorded for a key stays.
void add_objstm(Document& doc, const Key& k);
void add_xrefstm(Document& doc, const Key& k);

// Largest object number, 0 when empty.
BoundedInt max_objnum(const Document& doc);

// One level of reference resolved: the target and its key's context, Null when it is missing,
// and any other value as itself with ctxt.
std::pair<Indirectobject, Ctxt> remove_ref(const Document& doc, const Directobject& o,
                                           const Ctxt& ctxt);

// Paths found by f_object in every object and, under Trailer, by f_dict in the main trailer.
template <typename FO, typename FD>
Mapkey<std::vector<Entry>> find(FO&& f_object, FD&& f_dict, const Document& doc) {
  Mapkey<std::vector<Entry>> out;
  if (!doc.trailers.empty()) {
    std::vector<Entry> t = f_dict(doc.trailers.front());
    if (!t.empty()) {
      out.emplace(Key::trailer(), std::move(t));
    }
  }
  for (const auto& [k, o] : doc.objects) {
    std::vector<Entry> paths = f_object(o);
    if (!paths.empty()) {
      out.emplace(k, std::move(paths));
    }
  }
  return out;
}

Mapkey<std::vector<Entry>> find_ref(const Key& target, const Document& doc);
Mapkey<std::vector<Entry>> find_name(std::string_view name, const Document& doc);

// Replaces every reference to a missing object by null, then warns once per replacement.
void undef_refs_to_null(Document& doc);

// The referenced keys; the first missing one (in key order) is a PDFError with its path.
Setkey check_refs(const Objects& objects, const Mapkey<Entry>& references, const Ctxt& ctxt);
// Every key reachable from o (whose own key is k) through references.
Setkey ref_closure(const Document& doc, const Indirectobject& o, const Key& k);

// The object dump of --dump.
std::string print(const Document& doc);
// Receives the bytes of a file in order; a failure to store them is thrown by the sink.
using Sink = std::function<void(std::string_view)>;

// The bytes of a PDF file on their way to a sink: small pieces are gathered into chunks of about
// a megabyte, a stream content that large goes to the sink in place, without a copy. The PDF
// writers share it.
class PdfOutput {
 public:
  explicit PdfOutput(const Sink& sink);

  // Bytes written so far: the offset of the next byte.
  uint64_t position() const { return flushed_ + buf_.size(); }

  // Appends a small piece (it reaches the sink with the next chunk).
  void append(std::string_view bytes) { buf_ += bytes; }

  // The buffer itself, for the printers that append to a string.
  std::string& buffer() { return buf_; }

  // Hands the gathered bytes to the sink once they fill a chunk.
  void end_piece();
  // Hands everything gathered to the sink.
  void flush();

  // "n g obj", the object's PDF form, "endobj" and a line feed.
  void object(const Key& k, const Indirectobject& o);
  // "startxref", the offset given and "%%EOF" with no line feed after it; then flushes.
  void end(uint64_t xref_offset);

 private:
  // A stream content, in place when it fills a chunk by itself.
  void content(std::string_view bytes);

  const Sink& sink_;
  std::string buf_;
  uint64_t flushed_ = 0;
};

// The 15-byte header that both writers start with: version 1.7, then a comment of four bytes
// above 127.
inline constexpr std::string_view kPdfHeader{"%PDF-1.7\n%\x80\x80\x80\x80\n", 15};

// A new linear PDF file with a fresh cross-reference section, handed to the sink object by
// object (large stream contents in place, without a copy), so that writing needs little memory
// beyond the document.
void print_pdf(const Sink& sink, const Document& doc);
// The same file as one string.
std::string print_pdf(const Document& doc);

Dictionary simplify_info_dict(const Dictionary& d);
Dictionary simplify_trailer(Document& doc, bool simplify_info);
Document simplify_refs(Document& doc, bool simplify_info);
Dictionary sanitize_trailer(const Mapkey<Key>& mapping, const Dictionary& trailer);
Document sanitize_nums(const Document& doc);

}  // namespace document

}  // namespace morvane
