/*
 * Converts escape digits to numbers and characters, prints bytes as hexadecimal, and reads packed
 * big-endian integers, with ConvertError for bad digits. The shorter octal forms pad with '0' and
 * go through the three-digit one, so a single range check serves them all. A hexadecimal pair
 * needs no such check, since FF is already 255.
 */
#include "parser/convert.hpp"

#include "util/errors.hpp"

namespace morvane::convert {

int int_of_octal_digit(char c) {
  if (c < '0' || c > '7') {
    throw ConvertError("Not an octal digit");
  }
  return c - '0';
}

int int_of_octal(char c1, char c2, char c3) {
  const int d3 = int_of_octal_digit(c3);
  const int d2 = int_of_octal_digit(c2);
  const int d1 = int_of_octal_digit(c1);
  return (d1 * 8 + d2) * 8 + d3;
}

char char_of_octal3(char c1, char c2, char c3) {
  const int v = int_of_octal(c1, c2, c3);
  // Three octal digits reach 511 ("777"), but a byte ends at "377": (3 * 8 + 7) * 8 + 7 = 255.
  if (v > 255) {
    throw ConvertError("Octal character is out of bounds");
  }
  return static_cast<char>(v);
}

char char_of_octal2(char c1, char c2) {
  return char_of_octal3('0', c1, c2);
}

char char_of_octal1(char c) {
  return char_of_octal3('0', '0', c);
}

int int_of_hexa_digit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  throw ConvertError("Not a hexadecimal digit");
}

int int_of_hexa(char c1, char c2) {
  const int d2 = int_of_hexa_digit(c2);
  const int d1 = int_of_hexa_digit(c1);
  return d1 * 16 + d2;
}

char char_of_hexa(char c1, char c2) {
  return static_cast<char>(int_of_hexa(c1, c2));
}

char hexa_digit_of_int(int n) {
  if (n < 0 || n > 15) {
    throw ConvertError("Hexadecimal digit is out of bounds");
  }
  return "0123456789ABCDEF"[n];
}

std::string hexa_of_char(char c) {
  std::string s;
  hexa_of_char_buf(s, c);
  return s;
}

void hexa_of_char_buf(std::string& buf, char c) {
  // Where char is signed, a byte such as 0xE9 is negative and its shifted value would be refused
  // as a digit; as unsigned it gives 'E', then '9'.
  const auto u = static_cast<unsigned char>(c);
  buf += hexa_digit_of_int(u >> 4);
  buf += hexa_digit_of_int(u & 15);
}

BoundedInt int_of_bytes(std::string_view bytes, BoundedInt offset, int length,
                        std::optional<BoundedInt> default_value) {
  if (length == 0) {
    if (default_value) {
      return *default_value;
    }
    throw ConvertError("Binary integer has length zero");
  }
  // Every field of a cross-reference stream comes through here: 64-bit arithmetic with one bound
  // check per byte instead of eight checked doublings. Offsets and value fail alike past the
  // bounded range.
  const int64_t start = offset.value();
  // Called only for its range check on the index of the last byte; the result is dropped.
  if (length > 0) {
    BoundedInt::of_int64(start + length - 1);
  }
  int64_t acc = 0;
  for (int i = 0; i < length; ++i) {
    acc = acc * 256 + static_cast<unsigned char>(bytes[static_cast<size_t>(start + i)]);
    // Checked after each byte, so acc never exceeds kMax when it is next multiplied. Bytes 01 02
    // give 1 * 256 + 2 = 258.
    if (acc > BoundedInt::kMax) {
      BoundedInt::of_int64(acc);
    }
  }
  return BoundedInt::of_int64(acc);
}

}  // namespace morvane::convert
