/*
 * Parses a complete file from header to end marker and checks that its parts agree. file()
 * collects the objects and notes where each one starts, xref_section() collects what the table
 * declares, and trailer_part() compares the two, so they must run in that order. The StrictFile is
 * filled along the way, while the entry count and header numbers are kept in the parser between
 * steps. check_objects() is a separate pass over a document's objects: it checks keys and stream
 * lengths and cuts the surplus line break from stream data.
 */
#include "parser/strictparser.hpp"

#include <string>

#include "data/dictops.hpp"
#include "parser/wrap.hpp"

namespace morvane {

Strictparser::Token Strictparser::expect_uint() {
  Token t = next();
  // The same test is used by file() to decide whether a token can open an object.
  if (!is_key_number(t.kind)) {
    syntax_error(t);
  }
  return t;
}

// LF, CR, or CR LF.
void Strictparser::eol() {
  const Token t = next();
  if (t.kind == Kind::CR) {
    // peek() leaves the token waiting in ahead_. Resetting it consumes the LF of a CR LF pair; any
    // other token stays there for the next read.
    if (peek().kind == Kind::LF) {
      ahead_.reset();
    }
  } else if (t.kind != Kind::LF) {
    syntax_error(t);
  }
}

// uint ws uint ws obj ws, then a dictionary ws stream ws endobj, or a value ws endobj.
void Strictparser::indirectobj(StrictFile& out, const Token& num) {
  ws();
  const Token gen = expect_uint();
  ws();
  expect(Kind::OBJ);
  ws();
  Token first = next();
  const Key key = key::make_gen(num.value, gen.value);
  Indirectobject object;
  if (first.kind == Kind::LDICT) {
    Dictionary d = dictionary(first, 0);
    ws();
    // The lexer has put the data and "endstream" into this one token, so after it only whitespace
    // and "endobj" remain. The bytes kept here may still end with the line break before
    // "endstream".
    if (peek().kind == Kind::STREAM) {
      Token stream = next();
      object.value = pdfstream::make_encoded(std::move(d), std::move(stream.text));
      ws();
    } else {
      object.value = Directobject{std::move(d)};
    }
  } else {
    object.value = value(std::move(first), 0);
  }
  expect(Kind::ENDOBJ);
  document::add(out.document, key, std::move(object));
  // Records the offset of the object number, where the object really begins, for the later
  // comparison with the table.
  xref::add(out.positions, key, xref::make_value(num.offset, InUse{}));
}

// "xref" with its end of line, one subsection header "first count", then 20-byte entries.
void Strictparser::xref_section(StrictFile& out) {
  out.xref_offset = expect(Kind::XREF).offset;
  first_object_ = expect_uint().value;
  expect(Kind::SPACE);
  count_ = expect_uint().value;
  eol();
  // The table ends at the first token that is not a 10-digit number, not after count_ entries;
  // trailer_part() compares the two counts.
  while (peek().kind == Kind::UINT10) {
    const Token offset = next();
    expect(Kind::SPACE);
    const Token gen = expect(Kind::UINT5);
    expect(Kind::SPACE);
    const Token type = expect(Kind::ENTRYTYPE);
    const Token t = next();
    // The end of an entry is always two bytes: a space with CR or LF, or CR LF. This keeps each
    // entry at 20 bytes.
    if (t.kind == Kind::SPACE) {
      const Token end = next();
      if (end.kind != Kind::CR && end.kind != Kind::LF) {
        syntax_error(end);
      }
    } else if (t.kind == Kind::CR) {
      expect(Kind::LF);
    } else {
      syntax_error(t);
    }
    // The running count serves as the object number, which holds only if the section starts at
    // object 0. That is checked afterwards, in trailer_part().
    const Key key = key::make_gen(BoundedInt::of_int64(entries_), gen.value);
    xref::add(out.declared, key,
              xref::make_value(offset.value, type.flag ? XrefKind{InUse{}} : XrefKind{Free{}}));
    ++entries_;
  }
}

// trailer ws dictionary eol startxref eol uint eol %%EOF.
void Strictparser::trailer_part(StrictFile& out) {
  expect(Kind::TRAILER);
  const Ctxt at_xref = errors::make_ctxt(Key::trailer(), errors::make_pos_file(out.xref_offset));
  // Both checks on the section header come before the dictionary is read, so a table that does not
  // match is reported ahead of any error in the trailer.
  if (entries_ != count_.value()) {
    throw PDFError("Missmatch between number of entries and xref section header", at_xref);
  }
  if (first_object_.value() != 0) {
    throw PDFError("Xref does not start at object 0", at_xref);
  }
  ws();
  Dictionary trailer = dictionary(expect(Kind::LDICT), 0);
  eol();
  expect(Kind::STARTXREF);
  eol();
  const BoundedInt startxref = expect_uint().value;
  eol();
  expect(Kind::EOFMARKER);
  // The number must be the offset at which the "xref" keyword was found, not merely lead to a
  // readable table.
  if (startxref != out.xref_offset) {
    throw PDFError("Startxref does not match real position", errors::make_ctxt_key(Key::trailer()));
  }
  // Can run only now, when the body and the table have both been read completely. Entries of the
  // table cannot be compared one by one as they are read without losing sight of objects it leaves
  // out.
  xref::compare(out.positions, out.declared);
  document::add_trailer(out.document, std::move(trailer));
}

StrictFile Strictparser::file() {
  StrictFile out;
  out.minor = expect(Kind::VERSION).value.to_int();
  // The binary comment line is optional; if it is absent, the token looked at stays waiting for
  // ws().
  if (peek().kind == Kind::NOTASCII) {
    ahead_.reset();
  }
  ws();
  out.document = document::create();
  // The table starts with a free entry for object 0, which no object in the body stands for.
  // Adding it here gives that entry its counterpart in the comparison.
  xref::add(out.positions, Key::object(0, 65535), xref::make_value(BoundedInt{}, XrefKind{Free{}}));
  for (;;) {
    Token t = next();
    if (t.kind == Kind::XREF) {
      // Put back as the waiting token, so that xref_section() can read it and take its offset.
      ahead_ = std::move(t);
      break;
    }
    if (!is_key_number(t.kind)) {
      syntax_error(t);
    }
    indirectobj(out, t);
    ws();
  }
  xref_section(out);
  trailer_part(out);
  return out;
}

namespace strictparser {

StrictFile parse_file(std::string_view file) {
  Strictlexer lexer(file);
  // The context starts at position 0, matching the lexer's default base, so error positions are
  // offsets in the file.
  const Ctxt ctxt = errors::make_ctxt_pos(errors::make_pos_file(BoundedInt{}));
  return wrap::wrap_strictparser([&](Strictlexer& l) { return Strictparser(l, ctxt).file(); },
                                 lexer, ctxt);
}

namespace {

// Whether the stream's L raw bytes hold n data bytes followed by nothing or by one end of line.
bool length_matches(std::string_view raw, int64_t n) {
  // Signed, so that l - 1 and l - 2 go below zero for very short data instead of wrapping, and no
  // non-negative n can equal them. For "AB" CR LF, l is 4 and n may be 4, 3 or 2: with 3 the
  // surplus is the LF, with 2 it is CR LF. 1 is refused.
  const auto l = static_cast<int64_t>(raw.size());
  const auto at = [&](int64_t i) { return raw[static_cast<size_t>(i)]; };
  if (n == l) {
    return true;
  }
  if (n == l - 1) {
    return at(n) == '\n' || at(n) == '\r';
  }
  if (n == l - 2) {
    return at(n) == '\r' && at(n + 1) == '\n';
  }
  return false;
}

BoundedInt stream_length(const Document& doc, const Key& key, const Pdfstream& s) {
  constexpr std::string_view kMessage = "Expected non-negative integer";
  const Ctxt ctxt = errors::make_ctxt_name(key, "Length");
  const Directobject& length = directobject::dict_find(s.dictionary(), "Length");
  // Length may be given as a reference to another object, so it is resolved through the document
  // before the integer is read. Errors on the way name the stream's key and "Length".
  const Indirectobject target = document::remove_ref(doc, length, ctxt).first;
  return indirectobject::get_direct_of(
      kMessage, ctxt,
      [](std::string_view m, const Ctxt& c, const Directobject& o) {
        return directobject::get_nonnegative_int(std::nullopt, m, c, o);
      },
      target);
}

}  // namespace

void check_objects(Document& doc) {
  // A pass of its own, so that every key has been checked before the first Length is resolved.
  for (const auto& [key, object] : doc.objects) {
    if (!key.is_object()) {
      throw PDFError("Key.Object expected", errors::make_ctxt_key(key));
    }
    if (key.gen != 0) {
      throw PDFError("Object has a non-zero generation number", errors::make_ctxt_key(key));
    }
  }
  for (auto& [key, object] : doc.objects) {
    Pdfstream* s = object.stream();
    if (s == nullptr) {
      continue;
    }
    const int64_t n = stream_length(doc, key, *s).value();
    const std::string_view raw = s->encoded();
    if (!length_matches(raw, n)) {
      throw PDFError("Length (" + std::to_string(raw.size()) +
                         ") of stream does not match reported length (" + std::to_string(n) + ")",
                     errors::make_ctxt_name(key, "Length"));
    }
    // Searches the raw bytes, including a line break that is about to be cut off. Data that
    // contains one of these words by chance, compressed or not, is refused too.
    for (const std::string_view keyword : {"endstream", "endobj", "trailer"}) {
      if (raw.find(keyword) != std::string_view::npos) {
        throw PDFError("Stream contains unallowed keyword \"" + std::string(keyword) + "\"",
                       errors::make_ctxt_key(key));
      }
    }
    // Reached with n smaller than the size only when the surplus is a line break. The first n
    // bytes are copied into a new string before the assignment replaces the stream that raw was
    // taken from, and the new stream is given the document's budget.
    if (static_cast<size_t>(n) != raw.size()) {
      *s = pdfstream::with_budget(
          pdfstream::make_encoded(s->dictionary(),
                                  std::string(raw.substr(0, static_cast<size_t>(n)))),
          doc.budget);
    }
  }
}

}  // namespace strictparser

}  // namespace morvane
