/*
 * Turns the tokens of a content stream into typed Command values by reading them from the end
 * towards the start. An operator follows its operands, so here it is met first and tells command()
 * which operands to take from in front of it; no stack of pending operands is needed. The readers
 * share one source_, and each must consume exactly its own tokens, since one() expects the next
 * token to end a command. Operand lists gathered on the way are reversed back into stream order.
 * Malformed input leaves by exception, without a partial result.
 */
#include "contentstream/contentparser.hpp"

#include <algorithm>
#include <string>

#include "data/dictops.hpp"
#include "params/params.hpp"
#include "parser/wrap.hpp"

namespace morvane {

namespace {

using contentlexer::Kind;
using contentlexer::Token;

constexpr std::string_view kTooDeep = "Nesting of arrays and dictionaries is too deep";

bool is_scalar(const Token& t) {
  switch (t.kind) {
    case Kind::Integer:
    case Kind::Real:
    case Kind::String:
    case Kind::Name:
    case Kind::Bool:
    case Kind::Null:
      return true;
    default:
      return false;
  }
}

// The last token of a content object, met first when reading backwards.
bool ends_object(const Token& t) {
  return is_scalar(t) || t.kind == Kind::ArrayClose;
}

// Copies the text into owned strings, because a Directobject owns its bytes while a token only
// views them. Null takes the default branch and yields a Directobject as default-constructed. The
// caller must have checked is_scalar() first, or a bracket or operator would come out the same
// way.
Directobject scalar(const Token& t) {
  Directobject o;
  switch (t.kind) {
    case Kind::Integer:
      o.value.emplace<Int>(Int{t.value});
      break;
    case Kind::Real:
      o.value.emplace<Real>(Real{std::string(t.text)});
      break;
    case Kind::String:
      o.value.emplace<String>(String{std::string(t.text)});
      break;
    case Kind::Name:
      o.value.emplace<Name>(Name{std::string(t.text)});
      break;
    case Kind::Bool:
      o.value.emplace<Bool>(Bool{t.flag});
      break;
    default:
      break;
  }
  return o;
}

}  // namespace

// Functions with a result end in this call instead of a return, so it must never come back
// normally. The exception is given no message or offset here, unlike the nesting error in
// object().
void Contentparser::fail() const {
  throw SyntaxFailure();
}

std::vector<Command> Contentparser::content() {
  std::vector<Command> out;
  // Every command takes at least one token.
  out.reserve(source_.remaining() / 3 + 1);
  // one() takes at least the operator, so the loop ends. Surplus operands are caught on the
  // following round: in "1 2 w", w takes 2, then one() meets 1, which is not an operator, and
  // fails.
  while (source_.remaining() > 0) {
    out.push_back(one());
  }
  return out;
}

Command Contentparser::one() {
  const Token& t = next();
  if (t.kind == Kind::InlineImage) {
    return inline_image(t);
  }
  // A valid BI is consumed by inline_image(), whose data token lies after it in the stream and is
  // therefore read earlier. A BI met here has no image data behind it.
  if (t.kind != Kind::Operator || t.keyword == Keyword::BI) {
    fail();
  }
  return command(t);
}

Contentnumber Contentparser::number() {
  const Token& t = next();
  if (t.kind == Kind::Integer) {
    return {t.value};
  }
  // A real stays a view of its digits, so the result must not outlive the content.
  if (t.kind == Kind::Real) {
    return {t.text};
  }
  fail();
}

// Operands come right to left: y before x.
Point Contentparser::point() {
  Point p;
  p.y = number();
  p.x = number();
  return p;
}

// The statement order is the parsing order: the last number written is f, so it has to be read
// first.
Matrix Contentparser::matrix() {
  Matrix m;
  m.f = number();
  m.e = number();
  m.d = number();
  m.c = number();
  m.b = number();
  m.a = number();
  return m;
}

// Fills from the last index down. For "1 2 3 4 5 6 c", out[2] becomes (5, 6), then out[1] (3, 4)
// and out[0] (1, 2). Testing i before decrementing it lets the unsigned index stop at 0 without
// wrapping.
template <size_t N>
std::array<Point, N> Contentparser::points() {
  std::array<Point, N> out;
  for (size_t i = N; i-- > 0;) {
    out[i] = point();
  }
  return out;
}

template <size_t N>
std::array<Contentnumber, N> Contentparser::numbers() {
  std::array<Contentnumber, N> out;
  for (size_t i = N; i-- > 0;) {
    out[i] = number();
  }
  return out;
}

std::string_view Contentparser::name() {
  const Token& t = next();
  if (t.kind != Kind::Name) {
    fail();
  }
  return t.text;
}

std::string_view Contentparser::string() {
  const Token& t = next();
  if (t.kind != Kind::String) {
    fail();
  }
  return t.text;
}

// number "d" after "[" numbers "]".
command::d Contentparser::dash() {
  command::d out;
  out.phase = number();
  if (next().kind != Kind::ArrayClose) {
    fail();
  }
  // For "[3 5] 0 d" the phase 0 and the "]" are already gone; this collects 5, then 3, and stops
  // at "[". An empty array gives an empty dash list.
  for (;;) {
    const Token& t = next();
    if (t.kind == Kind::ArrayOpen) {
      break;
    }
    if (t.kind == Kind::Integer) {
      out.dash.push_back({t.value});
    } else if (t.kind == Kind::Real) {
      out.dash.push_back({t.text});
    } else {
      fail();
    }
  }
  std::reverse(out.dash.begin(), out.dash.end());
  return out;
}

command::TJ Contentparser::text_array() {
  command::TJ out;
  if (next().kind != Kind::ArrayClose) {
    fail();
  }
  for (;;) {
    const Token& t = next();
    if (t.kind == Kind::ArrayOpen) {
      break;
    }
    if (t.kind == Kind::String) {
      out.elements.emplace_back(t.text);
    } else if (t.kind == Kind::Integer) {
      out.elements.emplace_back(Contentnumber{t.value});
    } else if (t.kind == Kind::Real) {
      out.elements.emplace_back(Contentnumber{t.text});
    } else {
      fail();
    }
  }
  std::reverse(out.elements.begin(), out.elements.end());
  return out;
}

// Every content object up to the previous operator, inline image or start of the stream.
std::vector<Directobject> Contentparser::objects() {
  std::vector<Directobject> out;
  // Peeks before taking, because the token that ends the operands belongs to the previous command
  // and must stay in the source for one(). No operands at all gives an empty list, not a failure.
  while (ends_object(source_.peek())) {
    out.push_back(object(next(), 0));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

// Arrays are read from "]" back to "[" on an explicit stack of open arrays, so no nesting depth
// reaches the call stack; `depth` is the nesting of the object itself (1 inside a dictionary).
Directobject Contentparser::object(const Token& last, int depth) {
  if (is_scalar(last)) {
    return scalar(last);
  }
  if (last.kind != Kind::ArrayClose) {
    fail();
  }
  const auto too_deep = [this](const Token& t) {
    throw PDFError(
        std::string(kTooDeep),
        errors::ctxt_add_offset(ctxt_, BoundedInt::of_int64(static_cast<int64_t>(t.offset))));
  };
  // The limit counts the enclosing dictionary too. Were kMaxDepth 3, three nested arrays would
  // pass at depth 0 but only two at depth 1; the next "]" throws with its own offset.
  if (depth >= kMaxDepth) {
    too_deep(last);
  }
  // Items of each open array, innermost last, each in reverse stream order until closed.
  std::vector<std::vector<Directobject>> open(1);
  // For "[1 [2 3]]" the outer "]" came in as `last`. The inner "]" opens a second list, which
  // collects 3 and 2; its "[" reverses them and adds [2 3] to the outer list. Then 1 is added, and
  // the outer "[" empties the stack and returns the result. Tokens other than scalars and array
  // brackets fail, dictionary brackets included.
  for (;;) {
    const Token& t = next();
    if (is_scalar(t)) {
      open.back().push_back(scalar(t));
    } else if (t.kind == Kind::ArrayClose) {
      if (depth + static_cast<int>(open.size()) >= kMaxDepth) {
        too_deep(t);
      }
      open.emplace_back();
    } else if (t.kind == Kind::ArrayOpen) {
      Directobject done;
      Array& a = done.value.emplace<Array>();
      a.items = std::move(open.back());
      open.pop_back();
      std::reverse(a.items.begin(), a.items.end());
      if (open.empty()) {
        return done;
      }
      open.back().push_back(std::move(done));
    } else {
      fail();
    }
  }
}

// Read backwards, so the entry that dict_add reports as repeated is the one written first, and
// when repetitions are allowed the value written first is the one kept.
template <typename Stop>
Dictionary Contentparser::entries(Stop&& stop) {
  Dictionary out;
  for (;;) {
    const Token& t = next();
    // Tested before a value is read, so the opening token is consumed here and an empty dictionary
    // is accepted.
    if (stop(t)) {
      return out;
    }
    // The value precedes its key in this direction. In "<< /A >>", A is taken as the value, and
    // the "<<" found in place of a key fails.
    Directobject value = object(t, 1);
    const Token& key = next();
    if (key.kind != Kind::Name) {
      fail();
    }
    directobject::dict_add(global.allow_dict_duplicates, out, std::string(key.text),
                           std::move(value));
  }
}

// DP and BDC: the tag, then a property-list name or an inline dictionary.
template <typename Dict, typename Name>
Command Contentparser::marked() {
  // The token just before the operator decides the form: a name for "/T /P BDC", a ">>" for "/T <<
  // ... >> BDC". In this function Name is the template parameter, not the object type used in
  // scalar().
  const Token& t = next();
  if (t.kind == Kind::Name) {
    Name out;
    out.properties = t.text;
    out.tag = name();
    return out;
  }
  if (t.kind == Kind::DictClose) {
    Dict out;
    out.properties = entries([](const Token& u) { return u.kind == Kind::DictOpen; });
    out.tag = name();
    return out;
  }
  fail();
}

// The view of the data is saved before entries() reads on, so nothing depends on how long the
// token behind the reference lasts. The entries run back to the BI operator, which is consumed as
// their stop.
Command Contentparser::inline_image(const Token& data) {
  command::BI out;
  out.data = data.text;
  out.dictionary =
      entries([](const Token& u) { return u.kind == Kind::Operator && u.keyword == Keyword::BI; });
  return out;
}

// The operator itself is already consumed; each case takes only the operands in front of it. Where
// operands differ in kind, they are read in separate statements, last one first, so reordering
// those statements breaks parsing.
Command Contentparser::command(const Token& op) {
  namespace c = command;
  switch (op.keyword) {
    case Keyword::q:
      return c::q{};
    case Keyword::Q:
      return c::Q{};
    case Keyword::h:
      return c::h{};
    case Keyword::S:
      return c::S{};
    case Keyword::s:
      return c::s{};
    case Keyword::f:
      return c::f{};
    case Keyword::F:
      return c::F{};
    case Keyword::f_star:
      return c::f_star{};
    case Keyword::B:
      return c::B{};
    case Keyword::B_star:
      return c::B_star{};
    case Keyword::b:
      return c::b{};
    case Keyword::b_star:
      return c::b_star{};
    case Keyword::n:
      return c::n{};
    case Keyword::W:
      return c::W{};
    case Keyword::W_star:
      return c::W_star{};
    case Keyword::BT:
      return c::BT{};
    case Keyword::ET:
      return c::ET{};
    case Keyword::T_star:
      return c::T_star{};
    case Keyword::EMC:
      return c::EMC{};
    case Keyword::BX:
      return c::BX{};
    case Keyword::EX:
      return c::EX{};
    case Keyword::cm:
      return c::cm{matrix()};
    case Keyword::w:
      return c::w{number()};
    case Keyword::J:
      return c::J{number()};
    case Keyword::j:
      return c::j{number()};
    case Keyword::M:
      return c::M{number()};
    case Keyword::d:
      return dash();
    case Keyword::m:
      return c::m{points<1>()};
    case Keyword::l:
      return c::l{points<1>()};
    case Keyword::c:
      return c::c{points<3>()};
    case Keyword::v:
      return c::v{points<2>()};
    case Keyword::y:
      return c::y{points<2>()};
    case Keyword::re:
      return c::re{points<2>()};
    case Keyword::ri:
      return c::ri{name()};
    case Keyword::i:
      return c::i{number()};
    case Keyword::gs:
      return c::gs{name()};
    case Keyword::Tc:
      return c::Tc{number()};
    case Keyword::Tw:
      return c::Tw{number()};
    case Keyword::Tz:
      return c::Tz{number()};
    case Keyword::TL:
      return c::TL{number()};
    case Keyword::Tf: {
      c::Tf out;
      out.size = number();
      out.font = name();
      return out;
    }
    case Keyword::Tr:
      return c::Tr{number()};
    case Keyword::Ts:
      return c::Ts{number()};
    case Keyword::Td:
      return c::Td{points<1>()};
    case Keyword::TD:
      return c::TD{points<1>()};
    case Keyword::Tm:
      return c::Tm{matrix()};
    case Keyword::Tj:
      return c::Tj{string()};
    case Keyword::quote:
      return c::quote{string()};
    case Keyword::dquote: {
      // For "1 2 (x)" before the operator, text is x, char_spacing 2 and word_spacing 1.
      c::dquote out;
      out.text = string();
      out.char_spacing = number();
      out.word_spacing = number();
      return out;
    }
    case Keyword::TJ:
      return text_array();
    case Keyword::d0:
      return c::d0{points<1>()};
    case Keyword::d1:
      return c::d1{points<3>()};
    case Keyword::CS:
      return c::CS{name()};
    case Keyword::cs:
      return c::cs{name()};
    case Keyword::SC:
      return c::SC{objects()};
    case Keyword::SCN:
      return c::SCN{objects()};
    case Keyword::sc:
      return c::sc{objects()};
    case Keyword::scn:
      return c::scn{objects()};
    case Keyword::G:
      return c::G{number()};
    case Keyword::g:
      return c::g{number()};
    case Keyword::RG:
      return c::RG{numbers<3>()};
    case Keyword::rg:
      return c::rg{numbers<3>()};
    case Keyword::K:
      return c::K{numbers<4>()};
    case Keyword::k:
      return c::k{numbers<4>()};
    case Keyword::sh:
      return c::sh{name()};
    case Keyword::BI:
      break;
    case Keyword::Do:
      return c::Do{name()};
    case Keyword::MP:
      return c::MP{name()};
    case Keyword::DP:
      return marked<c::DP_dict, c::DP_name>();
    case Keyword::BMC:
      return c::BMC{name()};
    case Keyword::BDC:
      return marked<c::BDC_dict, c::BDC_name>();
  }
  fail();
}

}  // namespace morvane
