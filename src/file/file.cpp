/*
 * Turns the bytes of a PDF file into a Document, by a strict or a tolerant path that parse_input
 * selects before it replaces undefined references and decodes streams. The tolerant path checks
 * the header, finds startxref from the end of the file, reads the cross-reference sections and
 * trailers, sets up decryption, and then loads the objects. An XrefResult carries the table, the
 * byte intervals and the document between those steps. Extracting one object or the trailers stops
 * after the table and skips the full load.
 */
#include "file/file.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "crypto/crypto.hpp"
#include "crypto/cryptoparse.hpp"
#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/relaxed/extractobjects.hpp"
#include "parser/relaxed/extractxref.hpp"
#include "parser/relaxed/fetch.hpp"
#include "parser/relaxed/fetchcomp.hpp"
#include "parser/relaxed/xrefparser.hpp"
#include "parser/strictparser.hpp"
#include "stats/holes.hpp"
#include "util/algo.hpp"

namespace morvane::file {

namespace {

using directobject::dict_find;

BoundedInt length_of(std::string_view input) {
  return BoundedInt::of_int64(static_cast<int64_t>(input.size()));
}

// The pages of a mapped file are given back once the objects read since the last time span this
// many bytes, and at most every so many objects: each release costs a walk over the mapping.
constexpr int64_t kBytesBetweenReleases = int64_t{4} << 20;
constexpr size_t kObjectsBetweenReleases = 64;

Ctxt at_file(int64_t offset) {
  return errors::make_ctxt_pos(errors::make_pos_file(BoundedInt::of_int64(offset)));
}

// Whether a later step reads the decoded content again once decoding has checked the filters.
// Types are not inferred yet, so the stream dictionary decides: image XObjects (Subtype Image,
// the bulk of most files' decoded bytes) are read by no check, by no listing, and by cleanup only
// through decode or reencode, which make the bytes again. Content streams, forms, fonts, object
// and cross-reference streams and every stream the dictionary does not mark keep theirs.
bool read_again(const Pdfstream& s) {
  // A Subtype that is missing or not a name gives null, and the stream then keeps its decoded
  // bytes.
  const Name* subtype = dict_find(s.dictionary(), "Subtype").as<Name>();
  return subtype == nullptr || subtype->name != "Image";
}

}  // namespace

std::pair<int, int> check_version(std::string_view input, Intervals<Key>& intervals) {
  Xreflexer lexer(input);
  const auto version = xrefparser::version(lexer, at_file(0));
  // Interval ends are inclusive, hence the minus one: a lexer stopped at position 9 has used bytes
  // 0 to 8.
  intervals.add(
      Interval{BoundedInt(), BoundedInt::of_int64(static_cast<int64_t>(lexer.buf().pos) - 1)},
      Key::version());
  return version;
}

void check_header(std::string_view input, Stats& stats, Intervals<Key>& intervals) {
  const auto [major, minor] = check_version(input, intervals);
  stats.version = Version1{minor};
  print::verbose([major = major, minor = minor] {
    return "File version is : " + std::to_string(major) + "." + std::to_string(minor);
  });
}

// The fallback of parse_until_xref when the version cannot be read: the first four bytes are
// enough, and the version is recorded as unknown.
void check_signature(std::string_view input, Stats& stats) {
  if (input.size() < 4 || !input.starts_with("%PDF")) {
    throw PDFError("Invalid PDF signature", at_file(0));
  }
  stats.version = VersionUnknown{};
}

// Scans back from p, exclusive, and returns where the line ending at p starts and where the line
// break before it starts; the second value is the p for the next step up. A \r\n pair is one
// break: for "ab\r\ncd" and p = 6 the result is {4, 2}. The first line of the input gives {0, 0}.
std::pair<int64_t, int64_t> line_before(std::string_view input, int64_t p) {
  for (int64_t i = p - 1; i >= 0; --i) {
    const char c = input[static_cast<size_t>(i)];
    if (c == '\n' || c == '\r') {
      if (c == '\n' && i > 0 && input[static_cast<size_t>(i - 1)] == '\r') {
        return {i + 1, i - 1};
      }
      return {i + 1, i};
    }
  }
  return {0, 0};
}

// Walks the lines from the end upwards, with stage as what is expected next: 3 the end-of-file
// marker, 2 the line above it, 1 the line above that, 0 done. A line for which eofmarker is false
// is skipped. Stage reaches 0 only once the value is read, so a walk that ends early returns
// false.
std::pair<bool, BoundedInt> find_xref(std::string_view input, Intervals<Key>& intervals) {
  int stage = 3;
  BoundedInt value;
  const auto length = static_cast<int64_t>(input.size());
  errors::print([&] {
    int64_t p = length;
    for (;;) {
      const auto [s, b] = line_before(input, p);
      // line_before moves strictly back except at p = 0, so this holds only when the input is used
      // up.
      if (b >= p) {
        return;
      }
      // The lexer gets everything from s to the end of the input, not just this line, and the base
      // s makes its positions file offsets.
      Xreflexer lexer(input.substr(static_cast<size_t>(s)), BoundedInt::of_int64(s));
      const Ctxt ctxt = at_file(s);
      if (stage == 3) {
        // The text after p holds only line breaks, so an empty line (s == p) cannot change the
        // answer: skipping its parse keeps a long run of blank lines at the end linear.
        if (s != p && xrefparser::eofmarker(lexer, ctxt)) {
          stage = 2;
        }
      } else if (stage == 2) {
        xrefparser::startxref2(lexer, ctxt);
        stage = 1;
      } else {
        value = xrefparser::startxref(lexer, ctxt);
        intervals.add(Interval{BoundedInt::of_int64(s), BoundedInt::of_int64(length - 1)},
                      Key::trailer());
        stage = 0;
        return;
      }
      p = b;
    }
  });
  return {stage == 0, value};
}

XrefResult parse_until_xref(const InputFile& file, Stats& stats) {
  const std::string_view input = file.bytes();
  XrefResult r{length_of(input), {}, xref::create(), document::create()};
  print::verbose([&] {
    return "File has length : " + r.length.to_string() + " [0x" + algo::hex(r.length.value()) + "]";
  });
  if (!global.allow_invalid_version) {
    check_header(input, stats, r.intervals);
  } else {
    // check_version records its interval only after a successful parse, so a header accepted
    // through its signature alone leaves none.
    try {
      check_header(input, stats, r.intervals);
    } catch (const LexingError&) {
      check_signature(input, stats);
      errors::write_stderr("Warning : Invalid PDF version\n");
    } catch (const PDFError&) {
      check_signature(input, stats);
      errors::write_stderr("Warning : Invalid PDF version\n");
    }
  }
  const auto [found, startxref] = find_xref(input, r.intervals);
  if (!found) {
    throw PDFError("No startxref found");
  }
  print::verbose([&startxref = startxref] {
    return "startxref : " + startxref.to_string() + " [0x" + algo::hex(startxref.value()) + "]";
  });
  XrefReader reader{input, r.length, r.table, Intset(), Intset(), r.intervals, r.document, stats};
  auto [ctxt, trailer] = extractxref::parsexref(reader, startxref);
  // Appended in the order read, which is the final order (last update first).
  r.document.trailers.push_back(trailer);
  extractxref::parsetrailer(reader, startxref, ctxt, trailer);
  // Must come before the decryption setup, which looks /Encrypt up in this table: an entry at
  // offset 0 is then reported as free instead of being fetched from the start of the file.
  if (global.zero_offset_as_free) {
    xref::cleanup_zero_offsets(r.table);
  }
  if (!global.ignore_crypt) {
    parse_crypto_params(r, input, trailer, stats);
  }
  return r;
}

std::pair<Dictionary, Ctxt> fetch_encrypt_dict(std::string_view input, BoundedInt length,
                                               const XrefTable& table,
                                               const Directobject& encrypt) {
  if (const Dictionary* d = encrypt.as<Dictionary>()) {
    return {*d, errors::make_ctxt_name(Key::trailer(), "Encrypt")};
  }
  const Reference* ref = encrypt.as<Reference>();
  if (ref == nullptr) {
    throw PDFError("Expected dictionary or reference",
                   errors::make_ctxt_name(Key::trailer(), "Encrypt"));
  }
  const Key key = ref->key;
  const XrefEntry e = xref::find(table, key, "/Encrypt object not found in xref table");
  const Ctxt ctxt = errors::make_ctxt_key(key);
  if (std::holds_alternative<Free>(e.kind)) {
    throw PDFError("/Encrypt object is free", ctxt);
  }
  // A throwaway document and interval set keep this early fetch, made before any decryption
  // context exists, out of the result.
  Document scratch = document::create();
  Intervals<Key> intervals;
  FetchContext fc = fetchcommon::make_context(input, length, table, intervals, scratch);
  const Indirectobject o =
      std::holds_alternative<InUse>(e.kind)
          ? fetch::fetchobject(key, e.offset, fc)
          : fetchcomp::fetchcompressed(key, std::get<Compressed>(e.kind).stream, e.offset, fc);
  const char* message = "/Encrypt shall be a dictionary";
  const Directobject& d = indirectobject::get_direct(message, ctxt, o);
  return {directobject::get_dict(std::nullopt, message, ctxt, d), ctxt};
}

void parse_crypto_params(XrefResult& r, std::string_view input, const Dictionary& trailer,
                         Stats& stats) {
  const Directobject& encrypt = dict_find(trailer, "Encrypt");
  if (encrypt.is<Null>()) {
    return;
  }
  const Ctxt trailer_ctxt = errors::make_ctxt_key(Key::trailer());
  if (!global.decrypt) {
    throw PDFError("Encrypted document", trailer_ctxt);
  }
  stats.encrypted = true;
  print::debug("File is encrypted");
  const Directobject& id = dict_find(trailer, "ID");
  // No default and a length of 2: a missing or short ID throws, so ids[0] below exists. Only that
  // first string enters the parameters.
  const std::vector<std::string> ids = directobject::get_array_of(
      [](std::string_view m, const Ctxt& c, const Directobject& o) {
        return directobject::get_string(std::nullopt, m, c, o);
      },
      std::nullopt, "Expected array of two strings", errors::ctxt_append_name(trailer_ctxt, "ID"),
      id, false, 2);
  print::debug([&] { return "/ID array is: " + directobject::to_string(id); });
  auto [dict, ctxt] = fetch_encrypt_dict(input, r.length, r.table, encrypt);
  print::debug([&dict = dict] {
    return "\u2215Encrypt dictionary is: " + directobject::dict_to_string(dict);
  });
  CryptParams params = cryptoparse::parse_encrypt_dict(ids[0], dict, ctxt);
  // In PDF the strings of the encryption dictionary are not encrypted themselves, so the crypto
  // setup is told which object holds it. An inline dictionary has no key to give.
  std::optional<Key> encrypt_key;
  if (const Reference* ref = encrypt.as<Reference>()) {
    encrypt_key = ref->key;
  }
  CryptoResult result = crypto::make_crypto(std::move(params), global.user_password,
                                            global.owner_password, encrypt_key);
  stats.user_password_valid = result.user_valid;
  stats.owner_password_valid = result.owner_valid;
  r.document.crypto = std::make_shared<const CryptoContext>(std::move(result.context));
}

Document parse_strict(const InputFile& input, Stats& stats) {
  StrictFile f = strictparser::parse_file(input.bytes());
  stats.version = Version1{f.minor};
  stats.updates = 0;
  strictparser::check_objects(f.document);
  return std::move(f.document);
}

Document parse_nonstrict(const InputFile& input, Stats& stats) {
  XrefResult r = parse_until_xref(input, stats);
  print::verbose("Xref table(s) extracted successfully");
  if (global.dump_xref) {
    dump_xref(r.table, *global.dump_xref);
  }
  // Shadowed entries are visited too, so an object stream used only by an older section still sets
  // the flag. Object 0 is left out because PDF keeps it as the permanently free head of the free
  // list.
  xref::iter_all(
      [&stats](const Key& k, const XrefEntry& e) {
        if (std::holds_alternative<Compressed>(e.kind)) {
          stats.has_object_streams = true;
        } else if (std::holds_alternative<Free>(e.kind) && k.is_object() && k.num != 0) {
          stats.has_free_objects = true;
        }
      },
      r.table);
  // The pages of a mapped file stay mapped once read: given back now and then, they do not add up
  // to the whole file (streams keep viewing their bytes, which come back when touched).
  size_t read = 0;
  int64_t low = std::numeric_limits<int64_t>::max();
  int64_t high = 0;
  // The owner is passed along because streams go on viewing the bytes after parse_file has dropped
  // its InputFile.
  extractobjects::parseobjects(
      input.bytes(), r.length, r.table, r.intervals, r.document, input.owner(),
      [&](int64_t offset) {
        low = std::min(low, offset);
        high = std::max(high, offset);
        // Both conditions must hold: 64 objects at offsets from 1,000,000 to 6,000,000 span
        // 5,000,000 bytes, above the limit of 4,194,304, so the pages go; 64 objects packed
        // closely release nothing yet.
        if (++read >= kObjectsBetweenReleases && high - low >= kBytesBetweenReleases) {
          input.release(input.bytes());
          read = 0;
          low = std::numeric_limits<int64_t>::max();
          high = 0;
        }
      });
  input.release(input.bytes());
  print::verbose("Objects extracted successfully");
  // Both dumps come before the overlap check, so they can show the intervals of a file that it
  // rejects.
  if (global.dump_loc) {
    holes::dump_intervals(r.intervals, *global.dump_loc, input.bytes());
  }
  if (global.dump_holes) {
    holes::dump_holes(r.intervals, *global.dump_holes, input.bytes());
  }
  if (!global.allow_overlaps) {
    if (const auto o = r.intervals.check_overlaps()) {
      throw PDFError("The following objects overlap : " + key::to_string(o->first_value) +
                     " at [0x" + algo::hex(o->first.start.value()) + ", 0x" +
                     algo::hex(o->first.end.value()) + "] and " + key::to_string(o->second_value) +
                     " at [0x" + algo::hex(o->second.start.value()) + ", 0x" +
                     algo::hex(o->second.end.value()) + "]");
    }
  }
  print::verbose("Closing source file !");
  return std::move(r.document);
}

Document parse_file(const std::string& file_name, Stats& stats) {
  return parse_input(openfile::in_bin(file_name), stats);
}

Document parse_input(const InputFile& input, Stats& stats) {
  Document doc = global.strict ? parse_strict(input, stats) : parse_nonstrict(input, stats);
  if (global.undefined_ref_as_null) {
    print::verbose("Replacing undefined references by null object");
    document::undef_refs_to_null(doc);
  }
  if (global.decode_streams) {
    print::verbose("Decoding streams");
    for (auto& [k, o] : doc.objects) {
      // An image only has its decoding checked, without keeping the decoded bytes. Everything else
      // goes through objdecodestream and keeps them.
      if (Pdfstream* s = o.stream(); s != nullptr && !read_again(*s)) {
        pdfstream::check_decoding(*s, errors::make_ctxt_key(k), global.relax_streams);
      } else {
        o = objdecodestream(k, std::move(o));
      }
      // Looked up again because o may have been replaced above. Decoding has touched the encoded
      // pages, so they are given back stream by stream.
      if (const Pdfstream* s = o.stream()) {
        input.release(s->encoded());
      }
    }
  }
  return doc;
}

Indirectobject objdecodestream(const Key& key, Indirectobject o) {
  if (Pdfstream* s = o.stream()) {
    pdfstream::decode(*s, errors::make_ctxt_key(key), global.relax_streams);
  }
  return o;
}

Indirectobject objreencodestream(const std::string& filter, const Key& key, Indirectobject o) {
  if (Pdfstream* s = o.stream()) {
    auto [encoded, ok] =
        pdfstream::reencode(*s, errors::make_ctxt_key(key), global.relax_streams, filter);
    // When reencode reports failure the object is returned with its stream as it was, so the
    // caller still has something to write.
    if (ok) {
      return indirectobject::make_stream(std::move(encoded));
    }
  }
  return o;
}

Indirectobject extract_object(const InputFile& input, const Key& key) {
  Stats stats = stats::create();
  XrefResult r = parse_until_xref(input, stats);
  return extract_object_from(input, r, key);
}

Indirectobject extract_object_from(const InputFile& input, XrefResult& r, const Key& key) {
  const XrefEntry e = xref::find(r.table, key, "Object not found in xref table");
  FetchContext fc = fetchcommon::make_context(input.bytes(), r.length, r.table, r.intervals,
                                              r.document, input.owner());
  if (std::holds_alternative<Free>(e.kind)) {
    throw PDFError("Object is free", errors::make_ctxt_key(key));
  }
  Indirectobject o =
      std::holds_alternative<InUse>(e.kind)
          ? fetch::fetchobject(key, e.offset, fc)
          : fetchcomp::fetchcompressed(key, std::get<Compressed>(e.kind).stream, e.offset, fc);
  // Images are decoded in full here too: the read_again shortcut applies only in parse_input.
  if (global.decode_streams) {
    return objdecodestream(key, std::move(o));
  }
  return o;
}

// Goes through the decryption setup as well, so an encrypted file throws here when decryption is
// off, unless ignore_crypt is set. The trailers come newest first.
std::vector<Dictionary> extract_trailers(const InputFile& input) {
  Stats stats = stats::create();
  XrefResult r = parse_until_xref(input, stats);
  return std::move(r.document.trailers);
}

void write_file(const std::string& file_name, std::string_view bytes) {
  openfile::write_file(file_name, bytes);
}

void dump_xref(const XrefTable& table, const std::string& file_name) {
  write_file(file_name, xref::to_string(table));
}

void dump_objects(const Document& doc, const std::string& file_name) {
  write_file(file_name, document::print(doc));
}

}  // namespace morvane::file
