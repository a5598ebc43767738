/*
 * Fills an in-memory document, cleans it up and writes it out as a PDF file. Objects and trailers
 * enter through the add functions, and finalize_trailers then settles which trailer is the main
 * one. The cleanup steps work on that state: references to missing objects become null, references
 * are simplified, and sanitize_nums copies what the main trailer reaches under new consecutive
 * numbers. print_pdf walks the objects in map order through PdfOutput, whose running byte position
 * supplies the offsets of the cross-reference table. The steps build on each other, since the
 * table is right only for the numbering that sanitize_nums produces.
 */
#include "data/document.hpp"

#include <algorithm>
#include <cinttypes>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "data/traversal.hpp"
#include "util/errors.hpp"

namespace morvane::document {

namespace {

Directobject int_object(int64_t v) {
  return Directobject{Int{BoundedInt::of_int64(v)}};
}

}  // namespace

Document create() {
  return Document{};
}

void add(Document& doc, const Key& k, Indirectobject o) {
  try_add(doc, k, o);
}

// The key is tested before o is moved from, which is what leaves the caller's object intact when
// the key is a duplicate.
const Indirectobject* try_add(Document& doc, const Key& k, Indirectobject& o) {
  if (doc.objects.contains(k)) {
    errors::write_stderr("Several declarations of object " + key::to_string(k) +
                         " in xref table\n");
    return nullptr;
  }
  return &doc.objects.try_emplace(k, with_budget(doc, std::move(o))).first->second;
}

// A stream that already has a budget keeps it, even when that is another document's; direct
// objects pass through unchanged.
Indirectobject with_budget(const Document& doc, Indirectobject o) {
  if (Pdfstream* s = o.stream(); s != nullptr && !pdfstream::has_budget(*s)) {
    *s = pdfstream::with_budget(std::move(*s), doc.budget);
  }
  return o;
}

// Inserting at the front keeps the newest trailer first, so main_trailer answers the latest one
// added until finalize_trailers runs.
void add_trailer(Document& doc, Dictionary d) {
  doc.trailers.insert(doc.trailers.begin(), std::move(d));
}

// Call once, after the last add_trailer: a second call would restore the newest-first order and
// change the main trailer.
void finalize_trailers(Document& doc) {
  std::reverse(doc.trailers.begin(), doc.trailers.end());
}

const Dictionary& main_trailer(const Document& doc) {
  if (doc.trailers.empty()) {
    throw UnexpectedError("No trailer found in document");
  }
  return doc.trailers.front();
}

void add_objstm(Document& doc, const Key& k) {
  doc.stms.try_emplace(k, SpecialStream::ObjStm);
}

void add_xrefstm(Document& doc, const Key& k) {
  doc.stms.try_emplace(k, SpecialStream::XrefStm);
}

BoundedInt max_objnum(const Document& doc) {
  int64_t m = 0;
  for (const auto& [k, o] : doc.objects) {
    // Keys of other kinds, such as the trailer's, are passed over so that their num cannot affect
    // the maximum.
    if (k.is_object()) {
      m = std::max<int64_t>(m, k.num);
    }
  }
  return BoundedInt::of_int64(m);
}

std::pair<Indirectobject, Ctxt> remove_ref(const Document& doc, const Directobject& o,
                                           const Ctxt& ctxt) {
  if (const Reference* r = o.as<Reference>()) {
    const auto it = doc.objects.find(r->key);
    if (it == doc.objects.end()) {
      // The caller's context stays, as there is no target whose key could be named.
      return {indirectobject::make_direct(Directobject{Null{}}), ctxt};
    }
    return {it->second, errors::make_ctxt_key(r->key)};
  }
  return {indirectobject::make_direct(o), ctxt};
}

Mapkey<std::vector<Entry>> find_ref(const Key& target, const Document& doc) {
  return find([&](const Indirectobject& o) { return indirectobject::find_ref(target, o); },
              [&](const Dictionary& d) { return directobject::find_ref_dict(target, d); }, doc);
}

Mapkey<std::vector<Entry>> find_name(std::string_view name, const Document& doc) {
  return find([&](const Indirectobject& o) { return indirectobject::find_name(name, o); },
              [&](const Dictionary& d) { return directobject::find_name_dict(name, d); }, doc);
}

void undef_refs_to_null(Document& doc) {
  // Rewriting the objects never adds or removes a key, so this test gives the same answers
  // throughout both loops below.
  const auto defined = [&doc](const Key& k) { return doc.objects.contains(k); };
  directobject::UndefinedRefs undefined;
  for (Dictionary& t : doc.trailers) {
    t = directobject::undef_refs_to_null_dict(defined, undefined,
                                              errors::make_ctxt_key(Key::trailer()), t);
  }
  for (auto& [k, o] : doc.objects) {
    o = indirectobject::undef_refs_to_null(defined, undefined, errors::make_ctxt_key(k), o);
  }
  for (const auto& [k, ctxt] : undefined) {
    errors::warning("Reference to unknown object : " + key::to_string(k), ctxt);
  }
}

Setkey check_refs(const Objects& objects, const Mapkey<Entry>& references, const Ctxt& ctxt) {
  Setkey keys;
  for (const auto& [k, path] : references) {
    if (!objects.contains(k)) {
      throw PDFError("Reference to unknown object : " + key::to_string(k),
                     errors::ctxt_append_entry(ctxt, path));
    }
    // References come in key order, so the end is the right hint for each insertion.
    keys.insert(keys.end(), k);
  }
  return keys;
}

// Worklist search: pending holds keys found but not yet scanned, visited those already taken up.
// With 1 -> 2 -> 1, scanning 2 finds 1 in visited and the loop ends. k serves only as error
// context and is in the result only if something refers to it.
Setkey ref_closure(const Document& doc, const Indirectobject& o, const Key& k) {
  Setkey visited;
  Setkey pending = check_refs(doc.objects, indirectobject::refs(o), errors::make_ctxt_key(k));
  while (!pending.empty()) {
    const Key next = *pending.begin();
    pending.erase(pending.begin());
    // Marked before its references are read, so an object that refers to itself is not queued
    // again.
    visited.insert(next);
    // The lookup cannot fail: check_refs has thrown already for a key without an object.
    const Setkey found = check_refs(doc.objects, indirectobject::refs(doc.objects.at(next)),
                                    errors::make_ctxt_key(next));
    for (const Key& f : found) {
      if (!visited.contains(f)) {
        pending.insert(f);
      }
    }
  }
  return visited;
}

std::string print(const Document& doc) {
  std::string out;
  for (const Dictionary& t : doc.trailers) {
    out += "trailer\n";
    out += directobject::dict_to_string(t);
    out += "\n\n";
  }
  for (const auto& [k, o] : doc.objects) {
    out += "obj(" + std::to_string(k.num) + ", " + std::to_string(k.gen) + ")\n";
    out += indirectobject::to_string(o);
    out += "\n\n";
  }
  return out;
}

namespace {

// Pieces are gathered up to this size before the sink sees them; a stream content at least this
// large goes to the sink as it is.
constexpr size_t kChunk = size_t{1} << 20;

}  // namespace

// The sink is held by reference and must outlive this object. The extra quarter (1,048,576 +
// 262,144 bytes) lets a buffer just short of a chunk take a further piece of up to 256 KiB without
// reallocating.
PdfOutput::PdfOutput(const Sink& sink) : sink_(sink) {
  buf_.reserve(kChunk + kChunk / 4);
}

void PdfOutput::end_piece() {
  if (buf_.size() >= kChunk) {
    flush();
  }
}

void PdfOutput::flush() {
  if (!buf_.empty()) {
    sink_(buf_);
    // What leaves buf_ is added to flushed_, so position() is the same before and after a flush.
    flushed_ += buf_.size();
    buf_.clear();
  }
}

void PdfOutput::content(std::string_view bytes) {
  if (bytes.size() >= kChunk) {
    // The gathered bytes precede this content in the file, so they must reach the sink first.
    flush();
    sink_(bytes);
    flushed_ += bytes.size();
  } else {
    buf_ += bytes;
  }
}

void PdfOutput::object(const Key& k, const Indirectobject& o) {
  buf_ += std::to_string(k.num);
  buf_ += ' ';
  buf_ += std::to_string(k.gen);
  buf_ += " obj";
  if (indirectobject::need_space_before(o)) {
    buf_ += ' ';
  }
  if (const Pdfstream* s = o.stream()) {
    // As pdfstream::to_pdf_buf: dictionary, "stream", LF, the stored bytes, LF, "endstream".
    directobject::dict_to_pdf_buf(buf_, s->dictionary());
    buf_ += "stream\n";
    content(s->encoded());
    buf_ += "\nendstream";
  } else {
    indirectobject::to_pdf_buf(buf_, o);
  }
  if (indirectobject::need_space_after(o)) {
    buf_ += ' ';
  }
  buf_ += "endobj\n";
  end_piece();
}

// xref_offset must be the position taken before the "xref" keyword was appended, not the current
// one.
void PdfOutput::end(uint64_t xref_offset) {
  buf_ += "startxref\n" + std::to_string(xref_offset) + "\n%%EOF";
  flush();
}

// Table entries carry no object number: the first offset is read as object 1, the next as object
// 2, all of generation 0. The keys must therefore run 1 to n without gaps, as sanitize_nums leaves
// them.
void print_pdf(const Sink& sink, const Document& doc) {
  // Fetched first, so that a document without a trailer throws before the sink has received
  // anything.
  const Dictionary& trailer = main_trailer(doc);
  PdfOutput out(sink);
  out.append(kPdfHeader);
  std::vector<uint64_t> offsets;
  offsets.reserve(doc.objects.size());
  for (const auto& [k, o] : doc.objects) {
    offsets.push_back(out.position());
    out.object(k, o);
  }
  const uint64_t xref = out.position();
  // One more than the objects, for the free entry of object 0 that heads the table.
  out.append("xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n");
  char line[32];
  for (const uint64_t off : offsets) {
    // Entries have a fixed width of 20 bytes, line feed included. The first object follows the
    // 15-byte header, so its entry is "0000000015 00000 n ". Even a 20-digit offset needs only 31
    // bytes with the terminator.
    std::snprintf(line, sizeof line, "%010" PRIu64 " 00000 n \n", off);
    out.append(line);
    out.end_piece();
  }
  out.append("trailer\n");
  directobject::dict_to_pdf_buf(out.buffer(), trailer);
  out.append("\n");
  out.end(xref);
}

std::string print_pdf(const Document& doc) {
  std::string out;
  print_pdf([&out](std::string_view bytes) { out += bytes; }, doc);
  return out;
}

Dictionary simplify_info_dict(const Dictionary& d) {
  return directobject::dict_simplify({"Title", "Author", "Subject", "Keywords", "Creator",
                                      "Producer", "CreationDate", "ModDate", "Trapped"},
                                     d);
}

// Returns the new trailer, but an Info dictionary held by reference is rewritten inside doc, under
// its own key.
Dictionary simplify_trailer(Document& doc, bool simplify_info) {
  const Ctxt trailer_ctxt = errors::make_ctxt_key(Key::trailer());
  Dictionary t = indirectobject::simplify_refs_dict(doc.objects, trailer_ctxt, main_trailer(doc));
  t = directobject::dict_simplify({"Size", "Root", "Info", "ID"}, t);
  if (!simplify_info) {
    return t;
  }
  const Directobject& info = directobject::dict_find(t, "Info");
  // A dictionary never stores Null, so Null means that there is no Info entry.
  if (info.is<Null>()) {
    return t;
  }
  if (const Dictionary* d = info.as<Dictionary>()) {
    // info and d point into t, so the simplified copy has to be complete before dict_set changes
    // t; the argument order of evaluation ensures it.
    directobject::dict_set(t, "Info", Directobject{simplify_info_dict(*d)});
  } else if (const Reference* r = info.as<Reference>()) {
    const Key k = r->key;
    const Ctxt ctxt = errors::make_ctxt_key(k);
    const char* message = "Expected a dictionary for object /Info";
    // Tested here so that a dangling Info is reported as a PDFError with its context, not as the
    // std::out_of_range of at.
    if (!doc.objects.contains(k)) {
      throw PDFError(message, ctxt);
    }
    const Directobject& direct = indirectobject::get_direct(message, ctxt, doc.objects.at(k));
    const Dictionary& dict = directobject::get_dict_ref(message, ctxt, direct);
    set(doc, k, indirectobject::make_direct(Directobject{simplify_info_dict(dict)}));
  } else {
    throw PDFError("Expected dictionary or reference",
                   errors::ctxt_append_name(trailer_ctxt, "Info"));
  }
  return t;
}

Document simplify_refs(Document& doc, bool simplify_info) {
  // Must come before the loop: it may replace the Info object in doc, and the loop copies the
  // objects as they then are.
  Dictionary t = simplify_trailer(doc, simplify_info);
  Document out;
  for (const auto& [k, o] : doc.objects) {
    out.objects.emplace(k, indirectobject::simplify_refs(doc.objects, errors::make_ctxt_key(k), o));
  }
  out.trailers.push_back(std::move(t));
  out.crypto = doc.crypto;
  return out;
}

Dictionary sanitize_trailer(const Mapkey<Key>& mapping, const Dictionary& trailer) {
  Dictionary t = directobject::relink_dict(mapping, errors::make_ctxt_key(Key::trailer()), trailer);
  // Size is the highest object number plus one: three objects numbered 1 to 3 give 4.
  directobject::dict_set(t, "Size", int_object(static_cast<int64_t>(mapping.size()) + 1));
  return t;
}

// Objects that the main trailer does not reach are dropped. A reachable reference to a missing
// object makes ref_closure throw, so undef_refs_to_null belongs before this.
Document sanitize_nums(const Document& doc) {
  const Dictionary& trailer = main_trailer(doc);
  const Setkey reachable =
      ref_closure(doc, indirectobject::make_direct(Directobject{trailer}), Key::trailer());
  // Numbers follow the order of the old keys: 3, 7 and 12 become 1, 2 and 3. The mapping is
  // completed before any object is relinked, because an object may refer to one that comes later.
  Mapkey<Key> mapping;
  int64_t next = 1;
  for (const Key& k : reachable) {
    mapping.emplace(k, Key::object(next++, 0));
  }
  Document out;
  for (const Key& k : reachable) {
    out.objects.emplace(mapping.at(k), indirectobject::relink(mapping, errors::make_ctxt_key(k),
                                                              doc.objects.at(k)));
  }
  out.trailers.push_back(sanitize_trailer(mapping, trailer));
  out.crypto = doc.crypto;
  return out;
}

}  // namespace morvane::document
