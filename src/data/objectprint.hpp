// The two printed forms of an object: the indented text form, optionally highlighted, of every
// listing, and the compact PDF form of the writer; with the string and name encoders they use.
#pragma once

#include <string>
#include <string_view>

#include "data/directobject.hpp"
#include "util/entry.hpp"

namespace morvane::directobject {

// Text form: indented dictionaries (four spaces per level), entries in stored order, or sorted
// when global.sort_dicts is set; arrays on one line.
std::string to_string(const Directobject& o);
std::string dict_to_string(const Dictionary& d);

// The text form with the parts chosen by the selector wrapped in the console highlight.
std::string to_string_hl(const Directobject& o, const Selector& selector);
std::string dict_to_string_hl(const Dictionary& d, const Selector& selector);

// Appends the text form of d at indentation zero.
void dict_to_string_buf(std::string& buf, const Dictionary& d, const Selector& selector);
void to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                    const Directobject& o);
void dict_to_string_impl(const Selector& selector, std::string_view indentation, std::string& buf,
                         const Dictionary& d);

// PDF form: compact, dictionaries sorted, strings always in parentheses.
std::string to_pdf(const Directobject& o);
std::string dict_to_pdf(const Dictionary& d);
void dict_to_pdf_buf(std::string& buf, const Dictionary& d);
void to_pdf_impl(std::string& buf, const Directobject& o);

// Whether o must be separated by a space from a neighbour that also wants one.
bool need_space_before(const Directobject& o);
bool need_space_after(const Directobject& o);

// PDF string escapes (backslash, parentheses, \b \t \n \f \r); other bytes unchanged.
void escape_string(std::string& buf, std::string_view bytes);
// "(" escaped ")" when every byte is printable, else "<" upper-case hexadecimal ">".
void pretty_string(std::string& buf, std::string_view bytes);
// #XX for bytes below 0x21, from 0x7F, and for # % ( ) / < > [ ] { }.
void escape_name(std::string& buf, std::string_view bytes);

}  // namespace morvane::directobject
