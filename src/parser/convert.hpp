// Digit conversions of the lexers (octal and hexadecimal escapes), hexadecimal printing, and the
// big-endian field reader of cross-reference streams. Failures are ConvertError.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/boundedint.hpp"

namespace morvane::convert {

int int_of_octal_digit(char c);
// Validates c3, then c2, then c1.
int int_of_octal(char c1, char c2, char c3);
char char_of_octal3(char c1, char c2, char c3);
char char_of_octal2(char c1, char c2);
char char_of_octal1(char c);
int int_of_hexa_digit(char c);
// Validates c2 first.
int int_of_hexa(char c1, char c2);
char char_of_hexa(char c1, char c2);
// Upper-case digit for 0 to 15.
char hexa_digit_of_int(int n);
std::string hexa_of_char(char c);
void hexa_of_char_buf(std::string& buf, char c);
// Big-endian unsigned value of bytes[offset, offset + length); the caller guarantees the range.
BoundedInt int_of_bytes(std::string_view bytes, BoundedInt offset, int length,
                        std::optional<BoundedInt> default_value = std::nullopt);

}  // namespace morvane::convert
