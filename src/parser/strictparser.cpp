#include "parser/strictparser.hpp"

#include <array>
#include <string>

#include "params/params.hpp"
#include "parser/wrap.hpp"

namespace morvane {

using strictlexer::Kind;
using strictlexer::Token;

namespace {

constexpr std::string_view kTooDeep = "Nesting of arrays and dictionaries is too deep";

bool is_uint(Kind k) {
  return k == Kind::UINT || k == Kind::UINT5 || k == Kind::UINT10;
}

bool is_ws(Kind k) {
  return k == Kind::SPACE || k == Kind::TAB || k == Kind::CR || k == Kind::LF;
}

Directobject scalar(Token& t) {
  switch (t.kind) {
    case Kind::NULL_:
      return Directobject{Null{}};
    case Kind::BOOL:
      return Directobject{Bool{t.flag}};
    case Kind::UINT:
    case Kind::UINT5:
    case Kind::UINT10:
    case Kind::INT:
      return Directobject{Int{t.value}};
    case Kind::REAL:
      return Directobject{Real{std::move(t.text)}};
    case Kind::STRING:
      return Directobject{String{std::move(t.text)}};
    case Kind::NAME:
      return Directobject{Name{std::move(t.text)}};
    default:
      throw SyntaxFailure(t.offset);
  }
}

Directobject reference(const Token& num, const Token& gen) {
  return Directobject{Reference{key::make_gen(num.value, gen.value)}};
}

}  // namespace

Token Strictparser::next() {
  if (ahead_) {
    Token t = std::move(*ahead_);
    ahead_.reset();
    return t;
  }
  return lexer_.token();
}

const Token& Strictparser::peek() {
  if (!ahead_) {
    ahead_ = lexer_.token();
  }
  return *ahead_;
}

Token Strictparser::expect(Kind kind) {
  Token t = next();
  if (t.kind != kind) {
    syntax_error(t);
  }
  return t;
}

Token Strictparser::expect_uint() {
  Token t = next();
  if (!is_uint(t.kind)) {
    syntax_error(t);
  }
  return t;
}

// Any run of spaces, tabs, CRs and LFs, possibly empty.
void Strictparser::ws() {
  while (is_ws(peek().kind)) {
    ahead_.reset();
  }
}

// LF, CR, or CR LF.
void Strictparser::eol() {
  const Token t = next();
  if (t.kind == Kind::CR) {
    if (peek().kind == Kind::LF) {
      ahead_.reset();
    }
  } else if (t.kind != Kind::LF) {
    syntax_error(t);
  }
}

void Strictparser::syntax_error(const Token& t) {
  throw SyntaxFailure(t.offset);
}

void Strictparser::too_deep(const Token& t) const {
  throw PDFError(std::string(kTooDeep),
                 errors::ctxt_add_offset(ctxt_, t.offset - lexer_.buf().base));
}

// A value standing alone (dictionary value, object body): after uint ws uint ws only R may come.
// The whitespace after the value is consumed too.
Directobject Strictparser::value(Token first, int depth) {
  Directobject v;
  switch (first.kind) {
    case Kind::LBRACKET:
      v = array(first, depth);
      break;
    case Kind::LDICT:
      v.value = dictionary(first, depth);
      break;
    case Kind::UINT:
    case Kind::UINT5:
    case Kind::UINT10:
      ws();
      if (is_uint(peek().kind)) {
        const Token gen = next();
        ws();
        expect(Kind::R);
        v = reference(first, gen);
        break;
      }
      return scalar(first);
    default:
      v = scalar(first);
      break;
  }
  ws();
  return v;
}

// In an array a run of integers is a list, except that uint uint R is one reference: up to two
// unsigned integers wait in `pending` until the token after them decides.
Directobject Strictparser::array(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Array out;
  std::array<Token, 2> pending;
  size_t npending = 0;
  const auto flush = [&] {
    for (size_t i = 0; i < npending; ++i) {
      out.items.emplace_back().value.emplace<Int>(Int{pending[i].value});
    }
    npending = 0;
  };
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RBRACKET) {
      flush();
      return Directobject{std::move(out)};
    }
    if (is_uint(t.kind)) {
      if (npending == 2) {
        out.items.emplace_back().value.emplace<Int>(Int{pending[0].value});
        pending[0] = std::move(pending[1]);
        npending = 1;
      }
      pending[npending++] = std::move(t);
      ws();
    } else if (t.kind == Kind::R) {
      if (npending != 2) {
        syntax_error(t);
      }
      out.items.push_back(reference(pending[0], pending[1]));
      npending = 0;
      ws();
    } else {
      flush();
      out.items.push_back(value(std::move(t), depth + 1));
    }
  }
}

Dictionary Strictparser::dictionary(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  Dictionary out;
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RDICT) {
      return out;
    }
    if (t.kind != Kind::NAME) {
      syntax_error(t);
    }
    ws();
    Directobject v = value(next(), depth + 1);
    directobject::dict_add(global.allow_dict_duplicates, out, std::move(t.text), std::move(v));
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
  xref::add(out.positions, key, xref::make_value(num.offset, InUse{}));
}

// "xref" with its end of line, one subsection header "first count", then 20-byte entries.
void Strictparser::xref_section(StrictFile& out) {
  out.xref_offset = expect(Kind::XREF).offset;
  first_object_ = expect_uint().value;
  expect(Kind::SPACE);
  count_ = expect_uint().value;
  eol();
  while (peek().kind == Kind::UINT10) {
    const Token offset = next();
    expect(Kind::SPACE);
    const Token gen = expect(Kind::UINT5);
    expect(Kind::SPACE);
    const Token type = expect(Kind::ENTRYTYPE);
    const Token t = next();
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
  if (startxref != out.xref_offset) {
    throw PDFError("Startxref does not match real position", errors::make_ctxt_key(Key::trailer()));
  }
  xref::compare(out.positions, out.declared);
  document::add_trailer(out.document, std::move(trailer));
}

StrictFile Strictparser::file() {
  StrictFile out;
  out.minor = expect(Kind::VERSION).value.to_int();
  if (peek().kind == Kind::NOTASCII) {
    ahead_.reset();
  }
  ws();
  out.document = document::create();
  xref::add(out.positions, Key::object(0, 65535), xref::make_value(BoundedInt{}, XrefKind{Free{}}));
  for (;;) {
    Token t = next();
    if (t.kind == Kind::XREF) {
      ahead_ = std::move(t);
      break;
    }
    if (!is_uint(t.kind)) {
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
  const Ctxt ctxt = errors::make_ctxt_pos(errors::make_pos_file(BoundedInt{}));
  return wrap::wrap_strictparser([&](Strictlexer& l) { return Strictparser(l, ctxt).file(); },
                                 lexer, ctxt);
}

namespace {

// Whether the stream's L raw bytes hold n data bytes followed by nothing or by one end of line.
bool length_matches(std::string_view raw, int64_t n) {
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
    for (const std::string_view keyword : {"endstream", "endobj", "trailer"}) {
      if (raw.find(keyword) != std::string_view::npos) {
        throw PDFError("Stream contains unallowed keyword \"" + std::string(keyword) + "\"",
                       errors::make_ctxt_key(key));
      }
    }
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
