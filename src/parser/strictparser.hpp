// The strict whole-file grammar: accepts only a file written in one pass (header, body, one xref
// section with one subsection from object 0, trailer, startxref, %%EOF) and builds its document,
// plus the checks made once the grammar has accepted the file.
#pragma once

#include <string_view>
#include <utility>

#include "data/document.hpp"
#include "data/xref.hpp"
#include "parser/objectgrammar.hpp"
#include "parser/strictlexer.hpp"
#include "util/boundedint.hpp"
#include "util/errors.hpp"

namespace morvane {

// What the grammar builds from a strict file.
struct StrictFile {
  // The header is %PDF-1.<minor>.
  int minor = 0;
  // Every indirect object (streams hold the raw bytes up to "endstream" until check_objects) and
  // the trailer as the only trailer.
  Document document;
  // Where the objects really are: object 0 generation 65535 free at 0, then each object in use
  // at the offset of its object number (a key defined twice has both offsets).
  XrefTable positions;
  // The xref section as written: entry i under object number i.
  XrefTable declared;
  // Offset of the "xref" keyword (the value startxref had to give).
  BoundedInt xref_offset;
};

// The grammar over a strict lexer, meant to run inside wrap::wrap_strictparser. Failures: those of
// Objectgrammar, and PDFError (with the context of the check) for the checks made while reading:
// "Missmatch between number of entries and xref section header" and "Xref does not start at
// object 0" (at "trailer", context: trailer at the xref keyword), "Startxref does not match real
// position" (at %%EOF, context: trailer), then the failures of xref::compare(positions,
// declared).
class Strictparser : private Objectgrammar<lexercore::kStrict> {
 public:
  explicit Strictparser(Strictlexer& lexer, Ctxt ctxt = {})
      : Objectgrammar(lexer, std::move(ctxt)) {}

  // The whole file, up to and including %%EOF.
  StrictFile file();

 private:
  Token expect_uint();
  void eol();
  void indirectobj(StrictFile& out, const Token& num);
  void xref_section(StrictFile& out);
  void trailer_part(StrictFile& out);

  // From the xref section, checked on "trailer".
  BoundedInt first_object_;
  BoundedInt count_;
  int64_t entries_ = 0;
};

namespace strictparser {

// The strict parse of a whole file, as File.parse_strict runs it:
//
//   StrictFile f = strictparser::parse_file(bytes);   // grammar, through the syntax wrapper
//   stats: version 1.<f.minor>, zero incremental updates
//   strictparser::check_objects(f.document);           // generation numbers, streams
//   return std::move(f.document);
//
// `file` is every byte of the file (offset 0 first); every failure is a PDFError whose position
// is a file offset.
StrictFile parse_file(std::string_view file);

// The checks after the grammar, in this order. In key order, each key must be an object key
// ("Key.Object expected") of generation 0 ("Object has a non-zero generation number"), context
// naming the object. Then, in key order, each stream: its Length (followed through the document
// when it is a reference) must be a non-negative integer ("Expected non-negative integer", context
// naming the object and /Length); it must match the L raw bytes (N = L, or N = L - 1 before a final
// LF or CR, or N = L - 2 before a final CR LF), else "Length (L) of stream does not match reported
// length (N)"; the raw bytes must not contain "endstream", "endobj" or "trailer" (searched in
// this order: "Stream contains unallowed keyword \"endobj\""), context naming the object.
// Each checked stream then keeps its first N bytes only: the end of line before "endstream" is
// not data, exactly as when the object is read by its Length in relaxed mode.
void check_objects(Document& doc);

}  // namespace strictparser

}  // namespace morvane
