/*
 * Builds direct objects by recursive descent: value() hands "[" and "<<" to array() and
 * dictionary(), which call value() again one level deeper for what they contain. Unfinished
 * elements sit on the room's two shared vectors, each container owning only the part above the
 * base its StackTop recorded, so an inner container must finish before the outer one pushes again.
 * Under the strict policy each step also drops the whitespace behind it, so the next read starts
 * at a meaningful token.
 */
#include "parser/objectgrammar.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "data/dictops.hpp"
#include "params/params.hpp"

namespace morvane {

namespace {

using lexercore::Kind;
using lexercore::Token;

// Moves the text out of the token, which is therefore spent afterwards. A token that cannot be a
// value fails at its own offset: in "<< /A >>" the failure is at ">>".
Directobject scalar(Token& t) {
  switch (t.kind) {
    case Kind::NULL_:
      return Directobject{Null{}};
    case Kind::BOOL:
      return Directobject{Bool{t.flag}};
    case Kind::INT:
    case Kind::UINT:
    case Kind::UINT5:
    case Kind::UINT10:
      return Directobject{Int{t.value}};
    case Kind::REAL:
      return Directobject{Real{std::move(t.text)}};
    case Kind::STRING:
    case Kind::HEXSTRING:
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

template <const lexercore::Policy& P>
void Objectgrammar<P>::too_deep(const Token& t) const {
  // Token offsets already include the lexer's base, and so does the context; subtracting it avoids
  // counting it twice. With base 1000 and "[" at index 20, the context moves by 20, not 1020.
  throw PDFError("Nesting of arrays and dictionaries is too deep",
                 errors::ctxt_add_offset(ctxt_, t.offset - lexer_.buf().base));
}

template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::value(Token first, int depth) {
  if constexpr (P.spaces_are_tokens) {
    Directobject v = bare_value(first, depth);
    ws();
    return v;
  } else {
    return bare_value(first, depth);
  }
}

template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::bare_value(Token& first, int depth) {
  switch (first.kind) {
    case Kind::LBRACKET:
      return array(first, depth);
    case Kind::LDICT:
      return Directobject{dictionary(first, depth)};
    default:
      break;
  }
  if (!is_key_number(first.kind)) {
    return scalar(first);
  }
  ws();
  // Only peeked, so a token that is not a number stays for the caller: in "/A 5 /B" the name is
  // read next as a key.
  if (!is_key_number(peek().kind)) {
    return scalar(first);
  }
  // From here a lone integer is no longer possible: "/A 5 0 >>" fails at ">>".
  const Token gen = next();
  ws();
  expect(Kind::R);
  return reference(first, gen);
}

namespace {

// Gives the stack back as it was when a value began taking its top, whether the value completes
// or its parse fails.
template <typename T>
class StackTop {
 public:
  explicit StackTop(std::vector<T>& stack) : stack_(stack), base_(stack.size()) {}

  StackTop(const StackTop&) = delete;
  StackTop& operator=(const StackTop&) = delete;

  // Drops the moved-from or abandoned elements but keeps the vector's capacity for later values.
  ~StackTop() { stack_.erase(stack_.begin() + static_cast<std::ptrdiff_t>(base_), stack_.end()); }

  size_t base() const { return base_; }

  // Valid only until the stack next grows, so it is taken when the container closes.
  std::span<T> taken() { return std::span<T>(stack_).subspan(base_); }

 private:
  std::vector<T>& stack_;
  // An index, since nested pushes may reallocate the vector and invalidate an iterator.
  size_t base_;
};

}  // namespace

// In an array a run of integers is a list, except that number number R is one reference: up to
// two numbers wait in `pending` until the token after them decides.
template <const lexercore::Policy& P>
Directobject Objectgrammar<P>::array(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  std::vector<Directobject>& items = room_.items;
  StackTop<Directobject> top(items);
  std::array<Token, 2> pending;
  size_t npending = 0;
  const auto flush = [&] {
    for (size_t i = 0; i < npending; ++i) {
      items.emplace_back().value.emplace<Int>(Int{pending[i].value});
    }
    npending = 0;
  };
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RBRACKET) {
      flush();
      const std::span<Directobject> taken = top.taken();
      Array out;
      out.items.assign(std::make_move_iterator(taken.begin()),
                       std::make_move_iterator(taken.end()));
      return Directobject{std::move(out)};
    }
    if (is_key_number(t.kind)) {
      // A third number proves the oldest is no part of a reference. In "[1 2 3 0 R]", 3 pushes out
      // 1, 0 pushes out 2, and R joins 3 and 0.
      if (npending == 2) {
        items.emplace_back().value.emplace<Int>(Int{pending[0].value});
        pending[0] = std::move(pending[1]);
        npending = 1;
      }
      pending[npending++] = std::move(t);
      ws();
    } else if (t.kind == Kind::R) {
      if (npending != 2) {
        syntax_error(t);
      }
      items.push_back(reference(pending[0], pending[1]));
      npending = 0;
      ws();
    } else {
      // Waiting numbers precede this element, so they are stored first. No ws() is needed here
      // because value() ends with it.
      flush();
      // Nested values use the stack too: the element is pushed once complete.
      Directobject v = value(std::move(t), depth + 1);
      items.push_back(std::move(v));
    }
  }
}

template <const lexercore::Policy& P>
void Objectgrammar<P>::add_entry(size_t base, std::optional<Dictionary>& big, std::string key,
                                 Directobject value) {
  if (big) {
    directobject::dict_add(global.allow_dict_duplicates, *big, key, std::move(value));
    return;
  }
  std::vector<DictEntry>& entries = room_.entries;
  // Searching from base keeps an enclosing dictionary's equal key from counting as a duplicate.
  // The entry's own value has already given back its entries, so everything above base belongs to
  // this dictionary.
  const auto at = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(base), entries.end(),
                               [&key](const DictEntry& e) { return e.first == key; });
  const bool present = at != entries.end();
  if (present) {
    directobject::dict_duplicate(global.allow_dict_duplicates, key);
  }
  // Storing Null removes the key; a present key keeps its place.
  if (value.is<Null>()) {
    if (present) {
      entries.erase(at);
    }
    return;
  }
  if (present) {
    at->second = std::move(value);
    return;
  }
  entries.emplace_back(std::move(key), std::move(value));
  // Past a scan's length, the dictionary's own index finds the keys.
  if (entries.size() - base > Dictionary::kIndexFrom) {
    // The entries move out and the stack falls back to base; later keys go through the branch at
    // the top.
    big = Dictionary::of_entries(std::span<DictEntry>(entries).subspan(base));
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(base), entries.end());
  }
}

template <const lexercore::Policy& P>
Dictionary Objectgrammar<P>::dictionary(const Token& open, int depth) {
  if (depth >= kMaxDepth) {
    too_deep(open);
  }
  StackTop<DictEntry> top(room_.entries);
  std::optional<Dictionary> big;
  ws();
  for (;;) {
    Token t = next();
    if (t.kind == Kind::RDICT) {
      if (big) {
        big->shrink_to_fit();
        return std::move(*big);
      }
      return Dictionary::of_entries(top.taken());
    }
    if (t.kind != Kind::NAME) {
      syntax_error(t);
    }
    ws();
    // The value is parsed before the key is checked, so a syntax error inside it is reported ahead
    // of a duplicate key.
    Directobject v = value(next(), depth + 1);
    add_entry(top.base(), big, std::move(t.text), std::move(v));
  }
}

// The member templates are defined only here, so a further policy needs its own instantiation to
// link.
template class Objectgrammar<lexercore::kStrict>;
template class Objectgrammar<lexercore::kRelaxed>;

}  // namespace morvane
