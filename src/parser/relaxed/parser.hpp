// The relaxed object grammar: one object at a time wherever it sits (an indirect object at its
// xref offset, the end of a stream, a trailer dictionary, object-stream contents, gaps).
#pragma once

#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "data/directobject.hpp"
#include "parser/objectgrammar.hpp"
#include "parser/relaxed/lexer.hpp"
#include "util/boundedint.hpp"
#include "util/errors.hpp"
#include "util/key.hpp"

namespace morvane {

namespace parser {

// A stream object up to its data: the grammar never reads the data, whose size only Length knows.
struct StreamStart {
  Dictionary dictionary;
  // First data byte, just after the end of line that follows "stream".
  BoundedInt data;
  friend bool operator==(const StreamStart&, const StreamStart&) = default;
};

struct Indirect {
  Key key;
  std::variant<Directobject, StreamStart> value;
  // Just after the last byte read: after "endobj", or the data offset of a stream.
  BoundedInt end;
  friend bool operator==(const Indirect&, const Indirect&) = default;
};

using Intpairs = std::vector<std::pair<BoundedInt, BoundedInt>>;

}  // namespace parser

// The grammar entries over a relaxed lexer. Whitespace, comments and lone CRs never matter;
// nothing is read past the last token of an entry, so whatever follows (an "xref" keyword, stream
// data) is left alone. Offsets are in the lexer's coordinates (its base plus the index). Failures
// are those of Objectgrammar, meant to be converted by wrap::wrap_parser.
class Parser : private Objectgrammar<lexercore::kRelaxed> {
 public:
  explicit Parser(Lexer& lexer, Ctxt ctxt = {}, Buildroom* room = nullptr)
      : Objectgrammar(lexer, std::move(ctxt), room) {}

  // INT INT "obj" then a direct object and "endobj", or a dictionary and "stream".
  parser::Indirect indirectobj();
  // One direct object, then the end of the input.
  Directobject one_object();
  // "endstream" (with or without one end of line before it), then "endobj". Returns the offset
  // just after "endobj".
  BoundedInt endstream();
  // A dictionary (what follows "trailer"), and the offset just after its ">>".
  std::pair<Dictionary, BoundedInt> trailerdict();
  // Pairs of integers up to the end of the input: (object number, offset) of an object stream.
  parser::Intpairs intpair_list();
  // Nothing but whitespace and comments up to the end of the input.
  void hole();

 private:
  BoundedInt end_offset() const;
};

// The entries run through wrap::wrap_parser on the bytes `in`, whose first byte sits at `base`
// (pass file.substr(offset) and offset to read at any offset of a file). `ctxt` is positioned at
// `base` (PosFile for the file, PosStream for decoded data) and may name the object; failures are
// PDFErrors positioned at the offending lexeme, and results carry offsets in base's coordinates.
namespace parser {

// A room given (see Buildroom) is reused by every object parsed with it.
Indirect indirectobj(std::string_view in, BoundedInt base, const Ctxt& ctxt,
                     Buildroom* room = nullptr);
Directobject one_object(std::string_view in, BoundedInt base, const Ctxt& ctxt,
                        Buildroom* room = nullptr);
BoundedInt endstream(std::string_view in, BoundedInt base, const Ctxt& ctxt);
std::pair<Dictionary, BoundedInt> trailerdict(std::string_view in, BoundedInt base,
                                              const Ctxt& ctxt);
Intpairs intpair_list(std::string_view in, BoundedInt base, const Ctxt& ctxt);
void hole(std::string_view in, BoundedInt base, const Ctxt& ctxt);

}  // namespace parser

}  // namespace morvane
