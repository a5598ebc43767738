/*
 * Turns an object tree into text by appending to one string buffer, with one pair of mutually
 * recursive workers for the indented listing and another for the compact PDF form. The public
 * functions start the workers at depth 0, containers pass depth + 1 to their children, and
 * check_depth runs at the head of each object. Both forms share the code for null, booleans,
 * numbers, names and references, and differ in strings, spacing and dictionary order. In the
 * listing a Selector moves down with the recursion and tells which parts to highlight.
 */
#include "data/objectprint.hpp"

#include <algorithm>

#include "data/dictops.hpp"
#include "params/console.hpp"
#include "params/params.hpp"
#include "parser/convert.hpp"

namespace morvane::directobject {

namespace {

void to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                   const Directobject& o, int depth);

void dict_to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                        const Dictionary& d, int depth) {
  buf += "<<";
  std::string inner(indentation);
  inner += "    ";
  // Without paths nothing below can be selected, so the children get an empty Selector and no
  // lookup is made for them.
  const bool has_paths = !selector.paths.empty();
  auto entry = [&](std::string_view key, const Directobject& value) {
    buf += '\n';
    buf += inner;
    // The key and its value are selected separately: a path may end at the key itself, and then
    // the highlight closes before the space and the value.
    const bool key_hl = has_paths && entry::move_to_name_key(selector, key).selected;
    if (key_hl) {
      buf += console::kHighlight;
    }
    buf += '/';
    escape_name(buf, key);
    if (key_hl) {
      buf += console::kReset;
    }
    buf += ' ';
    to_string_rec(has_paths ? entry::move_to_name(selector, key) : Selector{}, inner, buf, value,
                  depth + 1);
  };
  if (global.sort_dicts) {
    for (const DictEntry* e : dict_sorted(d)) {
      entry(e->first, e->second);
    }
  } else {
    for (const auto& [k, v] : d) {
      entry(k, v);
    }
  }
  // The closing mark goes back to the caller's indentation, one level left of the entries. An
  // empty dictionary therefore still takes two lines, "<<" and ">>".
  buf += '\n';
  buf += indentation;
  buf += ">>";
}

void reference_to_buf(std::string& buf, const Key& key) {
  const auto [num, gen] = key::get_obj_ref(key);
  buf += std::to_string(num);
  buf += ' ';
  buf += std::to_string(gen);
  buf += " R";
}

// The forms shared by the text and PDF printers; false for the other variants.
bool scalar_to_buf(std::string& buf, const Directobject& o) {
  if (o.is<Null>()) {
    buf += "null";
  } else if (const auto* b = o.as<Bool>()) {
    buf += b->value ? "true" : "false";
  } else if (const auto* i = o.as<Int>()) {
    buf += i->value.to_string();
  } else if (const auto* r = o.as<Real>()) {
    // A real is written from its stored text, so no digits are lost or added by a conversion.
    buf += r->text;
  } else if (const auto* n = o.as<Name>()) {
    buf += '/';
    escape_name(buf, n->name);
  } else if (const auto* ref = o.as<Reference>()) {
    reference_to_buf(buf, ref->key);
  } else {
    // Nothing has been appended at this point, so the caller can go on to try strings, arrays and
    // dictionaries on the same buffer.
    return false;
  }
  return true;
}

void to_string_rec(const Selector& selector, std::string_view indentation, std::string& buf,
                   const Directobject& o, int depth) {
  check_depth(depth);
  if (selector.selected) {
    buf += console::kHighlight;
  }
  if (scalar_to_buf(buf, o)) {
    // done
  } else if (const auto* s = o.as<String>()) {
    pretty_string(buf, s->bytes);
  } else if (const auto* a = o.as<Array>()) {
    const bool has_paths = !selector.paths.empty();
    buf += '[';
    for (size_t i = 0; i < a->items.size(); ++i) {
      if (i > 0) {
        buf += ' ';
      }
      // The indentation is passed on unchanged: a dictionary inside an array indents its entries
      // relative to the line the array is on, not to its bracket.
      to_string_rec(
          has_paths ? entry::move_to_index(selector, static_cast<int64_t>(i)) : Selector{},
          indentation, buf, a->items[i], depth + 1);
    }
    buf += ']';
  } else if (const auto* d = o.as<Dictionary>()) {
    // The depth is not raised here, because the dictionary is the object just checked; its values
    // get depth + 1.
    dict_to_string_rec(selector, indentation, buf, *d, depth);
  }
  if (selector.selected) {
    buf += console::kReset;
  }
}

void to_pdf_rec(std::string& buf, const Directobject& o, int depth);

void dict_to_pdf_rec(std::string& buf, const Dictionary& d, int depth) {
  buf += "<<";
  // Sorted whatever global.sort_dicts says, so the stored order of the entries does not affect the
  // PDF bytes.
  for (const DictEntry* e : dict_sorted(d)) {
    buf += '/';
    escape_name(buf, e->first);
    // What stands before the value is always a name, which has no closing mark: /N with 5 needs
    // "/N 5", while /Type with /Page can be "/Type/Page".
    if (need_space_before(e->second)) {
      buf += ' ';
    }
    to_pdf_rec(buf, e->second, depth + 1);
  }
  buf += ">>";
}

void to_pdf_rec(std::string& buf, const Directobject& o, int depth) {
  check_depth(depth);
  if (scalar_to_buf(buf, o)) {
    return;
  }
  if (const auto* s = o.as<String>()) {
    buf += '(';
    escape_string(buf, s->bytes);
    buf += ')';
  } else if (const auto* a = o.as<Array>()) {
    buf += '[';
    const Directobject* previous = nullptr;
    for (const Directobject& item : a->items) {
      // A space is written only when both sides ask for one: 1 and 2 give "[1 2]", 1 and /A give
      // "[1/A]", and (a) and 1 give "[(a)1]".
      if (previous != nullptr && need_space_after(*previous) && need_space_before(item)) {
        buf += ' ';
      }
      to_pdf_rec(buf, item, depth + 1);
      previous = &item;
    }
    buf += ']';
  } else if (const auto* d = o.as<Dictionary>()) {
    dict_to_pdf_rec(buf, *d, depth);
  }
}

// The number sign is in the list because it introduces an escape: left bare, a name holding the
// characters #41 would be read back as A.
constexpr bool is_name_delimiter(unsigned char c) {
  switch (c) {
    case '#':
    case '%':
    case '(':
    case ')':
    case '/':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
      return true;
    default:
      return false;
  }
}

// The five control characters accepted here are those for which escape_string has a letter escape;
// others, such as 0x0B, send the string to hexadecimal.
constexpr bool is_printable(unsigned char c) {
  return c == 0x08 || c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || (c >= 0x20 && c <= 0x7E);
}

}  // namespace

std::string to_string(const Directobject& o) {
  return to_string_hl(o, Selector{});
}

std::string dict_to_string(const Dictionary& d) {
  return dict_to_string_hl(d, Selector{});
}

std::string to_string_hl(const Directobject& o, const Selector& selector) {
  std::string buf;
  buf.reserve(16);
  to_string_rec(selector, "", buf, o, 0);
  return buf;
}

std::string dict_to_string_hl(const Dictionary& d, const Selector& selector) {
  std::string buf;
  buf.reserve(16);
  dict_to_string_buf(buf, d, selector);
  return buf;
}

void dict_to_string_buf(std::string& buf, const Dictionary& d, const Selector& selector) {
  dict_to_string_impl(selector, "", buf, d);
}

// The indentation applies to the lines after the first; the caller has already placed the start of
// the first line.
void to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                    const Directobject& o) {
  to_string_rec(selector, indentation, buf, o, 0);
}

void dict_to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                         const Dictionary& d) {
  dict_to_string_rec(selector, indentation, buf, d, 0);
}

std::string to_pdf(const Directobject& o) {
  std::string buf;
  buf.reserve(16);
  to_pdf_rec(buf, o, 0);
  return buf;
}

std::string dict_to_pdf(const Dictionary& d) {
  std::string buf;
  buf.reserve(16);
  dict_to_pdf_buf(buf, d);
  return buf;
}

void dict_to_pdf_buf(std::string& buf, const Dictionary& d) {
  dict_to_pdf_rec(buf, d, 0);
}

void to_pdf_impl(std::string& buf, const Directobject& o) {
  to_pdf_rec(buf, o, 0);
}

bool need_space_before(const Directobject& o) {
  return !(o.is<Name>() || o.is<String>() || o.is<Array>() || o.is<Dictionary>());
}

// Unlike in need_space_before, a name counts here: it starts with a delimiter but ends without
// one, so /A followed directly by 1 would read as /A1.
bool need_space_after(const Directobject& o) {
  return !(o.is<String>() || o.is<Array>() || o.is<Dictionary>());
}

void escape_string(std::string& buf, std::string_view bytes) {
  for (const char c : bytes) {
    switch (c) {
      case '\\':
        buf += "\\\\";
        break;
      case '(':
        buf += "\\(";
        break;
      case ')':
        buf += "\\)";
        break;
      case '\b':
        buf += "\\b";
        break;
      case '\t':
        buf += "\\t";
        break;
      case '\n':
        buf += "\\n";
        break;
      case '\f':
        buf += "\\f";
        break;
      // A bare carriage return inside parentheses is read back as a line feed by PDF readers, so
      // it has to be escaped to survive.
      case '\r':
        buf += "\\r";
        break;
      default:
        buf += c;
    }
  }
}

void pretty_string(std::string& buf, std::string_view bytes) {
  // An empty string passes this test and prints as "()". The cast matters where char is signed,
  // since bytes from 0x80 would otherwise be negative.
  const bool printable = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return is_printable(static_cast<unsigned char>(c));
  });
  if (printable) {
    buf += '(';
    escape_string(buf, bytes);
    buf += ')';
    return;
  }
  // One unprintable byte turns the whole string to hexadecimal: the bytes 0x41 0x00 give <4100>.
  buf += '<';
  for (const char c : bytes) {
    convert::hexa_of_char_buf(buf, c);
  }
  buf += '>';
}

void escape_name(std::string& buf, std::string_view bytes) {
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // A space falls under the first test, so the name "A B" is written A#20B.
    if (u < 0x21 || u >= 0x7F || is_name_delimiter(u)) {
      buf += '#';
      convert::hexa_of_char_buf(buf, c);
    } else {
      buf += c;
    }
  }
}

}  // namespace morvane::directobject
