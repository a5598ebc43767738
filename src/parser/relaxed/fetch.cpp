/*
 * Turns a key into its stored object, and a value into one whose references to direct objects are
 * resolved. dereference_key looks the key up in the cross-reference table and goes on either to a
 * read at a file offset or to an object stream; both routes pass through traverse_object, which
 * stores the result in the document. Reading a stream resolves entries of its dictionary first, so
 * these functions call one another recursively: fc.traversal stops loops and fc.depth bounds the
 * nesting.
 */
#include "parser/relaxed/fetch.hpp"

#include "data/dictops.hpp"
#include "parser/relaxed/fetchcomp.hpp"
#include "parser/relaxed/parser.hpp"

namespace morvane::fetch {

namespace {

Interval range(BoundedInt first, BoundedInt last) {
  return Interval{first, last};
}

// Runs as the reader inside traverse_object, with key already marked in progress, so a stream
// whose Length refers to the stream itself fails as circular.
Indirectobject read_object(const Key& key, BoundedInt offset, const Ctxt& ctxt, FetchContext& fc) {
  if (offset >= fc.length || offset.value() < 0) {
    throw PDFError("Object position is out of bounds", ctxt);
  }
  parser::Indirect read = parser::indirectobj(fc.input.substr(static_cast<size_t>(offset.value())),
                                              offset, ctxt, &fc.room);
  if (read.key != key) {
    throw PDFError("Object definition does not match xref table", ctxt);
  }
  if (Directobject* d = std::get_if<Directobject>(&read.value)) {
    // read.end is one past the object, while the recorded range includes its last byte: offset 100
    // and end 150 give 100 to 149.
    fc.intervals.add(range(offset, read.end - BoundedInt::of_int(1)), key);
    return indirectobject::make_direct(std::move(*d));
  }
  parser::StreamStart& start = std::get<parser::StreamStart>(read.value);
  Dictionary d = std::move(start.dictionary);
  // parsestream needs Length as a number, not as a reference. Entries other than these three keep
  // their references.
  for (const char* entry : {"Length", "Filter", "DecodeParms"}) {
    const Directobject& v = directobject::dict_find(d, entry);
    if (!v.is<Null>()) {
      directobject::dict_set(d, entry, dereference_rec(v, fc));
    }
  }
  const BoundedInt length = directobject::get_nonnegative_int(
      std::nullopt, "Expected non-negative integer", errors::ctxt_append_name(ctxt, "Length"),
      directobject::dict_find(d, "Length"));
  auto [stream, last] = fetchcommon::parsestream(key, start.data, length, fc.input, fc.length,
                                                 std::move(d), fc.input_owner);
  // last is already the last byte of the object, so nothing is subtracted here.
  fc.intervals.add(range(offset, last), key);
  return indirectobject::make_stream(std::move(stream));
}

}  // namespace

const Indirectobject& fetchobject(const Key& key, BoundedInt offset, FetchContext& fc) {
  const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_file(offset));
  return fetchcommon::traverse_object(key, true, ctxt, fc,
                                      [&] { return read_object(key, offset, ctxt, fc); });
}

const Indirectobject& dereference_key(const Key& key, FetchContext& fc) {
  const XrefEntry e = xref::find(fc.table, key, "Reference to undeclared object");
  if (std::holds_alternative<Free>(e.kind)) {
    throw PDFError("Reference to free object", errors::make_ctxt_key(key));
  }
  if (const Compressed* c = std::get_if<Compressed>(&e.kind)) {
    // For a compressed entry e.offset is the index within the object stream, not a position in the
    // file.
    return fetchcomp::fetchcompressed(key, c->stream, e.offset, fc);
  }
  return fetchobject(key, e.offset, fc);
}

Directobject dereference_rec(const Directobject& value, FetchContext& fc) {
  if (const Array* a = value.as<Array>()) {
    Array out;
    for (const Directobject& item : a->items) {
      out.items.push_back(dereference_rec(item, fc));
    }
    return Directobject{std::move(out)};
  }
  if (const Dictionary* d = value.as<Dictionary>()) {
    return Directobject{directobject::dict_map(
        [&fc](const Directobject& v) { return dereference_rec(v, fc); }, *d)};
  }
  // Example: object 5 is [6 0 R] and object 6 is [5 0 R]. Resolving 5 marks it in progress, then
  // 6; the second visit to 5 fails in begin_object instead of recursing without end.
  if (const Reference* r = value.as<Reference>()) {
    const Key key = r->key;
    // Stored objects stay where they are; a key in progress is not replaced meanwhile.
    const Directobject* direct = dereference_key(key, fc).direct();
    if (direct == nullptr) {
      return value;
    }
    // While its value is resolved the key counts as in progress, so a loop of references
    // between direct objects is caught.
    fc.traversal[key] = FetchContext::State::InProgress;
    // dereference_key has given back its own level by now, so the nesting of resolved values is
    // counted here, against the same limit.
    if (fc.depth >= fetchcommon::kMaxFetchDepth) {
      throw PDFError("Objects refer to one another too deeply", errors::make_ctxt_key(key));
    }
    ++fc.depth;
    Directobject resolved = [&] {
      try {
        return dereference_rec(*direct, fc);
      } catch (...) {
        --fc.depth;
        throw;
      }
    }();
    --fc.depth;
    // Without this, a later reference to the same key would be refused as circular even where
    // there is no loop.
    fc.traversal[key] = FetchContext::State::Done;
    return resolved;
  }
  return value;
}

namespace {

// Decodes the record, from what was read ahead when that is the same.
bool decode(Pdfstream& s, const Ctxt& ctxt, bool relax, ParsedAhead* ahead) {
  // Address and size are compared, not contents: only a record that still views the same bytes of
  // the input matches. One whose bytes were copied out takes the ordinary decoding.
  if (ahead != nullptr && s.encoded().data() == ahead->stored.data() &&
      s.encoded().size() == ahead->stored.size() &&
      pdfstream::decode_inflated(s, ahead->inflated)) {
    // Lets fetchobjstm use the objects parsed ahead without comparing the decoded bytes.
    ahead->adopted = true;
    return true;
  }
  return pdfstream::decode(s, ctxt, relax);
}

}  // namespace

const Indirectobject& fetchdecodestream(const Key& key, BoundedInt offset, FetchContext& fc,
                                        bool relax, ParsedAhead* ahead) {
  const Indirectobject& o = fetchobject(key, offset, fc);
  const Pdfstream* s = o.stream();
  if (s == nullptr || s->is_decoded()) {
    return o;
  }
  const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_file(offset));
  const auto held = fc.document.objects.find(key);
  if (held != fc.document.objects.end() && &held->second == &o) {
    // The document's own record, decoded where it is: a failed decoding leaves it as it was.
    decode(*held->second.stream(), ctxt, relax, ahead);
    return o;
  }
  // A stray copy replaces the document's object once decoded.
  Indirectobject copy = o;
  // After a failed decoding the caller gets the object undecoded and has to check is_decoded(), as
  // fetchobjstm does.
  if (!decode(*copy.stream(), ctxt, relax, ahead)) {
    return o;
  }
  document::set(fc.document, key, std::move(copy));
  return fc.document.objects.at(key);
}

}  // namespace morvane::fetch
