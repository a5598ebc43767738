/*
 * Divides, shifts and parses checked 32-bit integers. Results are computed in 64 bits, then stored
 * through of_int64, or through the unchecked constructor where the range is already settled.
 */
#include "util/boundedint.hpp"

#include <stdexcept>

#include "util/errors.hpp"

namespace morvane {

namespace {

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void BoundedInt::overflow() {
  throw IntegerError("integer overflow");
}

BoundedInt operator/(BoundedInt a, BoundedInt b) {
  if (b.v_ == 0) {
    throw std::domain_error("Division_by_zero");
  }
  // One quotient can leave the range: -2147483648 / -1 gives 2147483648, which of_int64 refuses.
  return BoundedInt::of_int64(a.value() / b.value());
}

BoundedInt operator<<(BoundedInt a, int n) {
  if (n < 0) {
    BoundedInt::overflow();
  }
  for (int i = 0; i < n; ++i) {
    a = BoundedInt::of_int64(a.value() * 2);
  }
  return a;
}

BoundedInt BoundedInt::rem(BoundedInt a, BoundedInt b) {
  if (b.v_ == 0) {
    throw std::domain_error("Division_by_zero");
  }
  // Smaller in magnitude than the divisor, so it needs no range check.
  return BoundedInt(a.value() % b.value());
}

BoundedInt BoundedInt::int_of_string(std::string_view text) {
  int64_t sign = 1;
  size_t i = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    sign = text[0] == '-' ? -1 : 1;
    i = 1;
  }
  int64_t acc = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) {
      throw IntegerError("string contains a non-digit character");
    }
    acc = acc * 10 + (text[i] - '0');
    // Checked at each digit so that acc * 10 cannot overflow 64 bits. 2147483648 passes here, but
    // of_int64 below accepts it only with a minus sign.
    if (acc > kAbs) {
      BoundedInt::overflow();
    }
  }
  return of_int64(sign * acc);
}

BoundedInt BoundedInt::uint_of_string(std::string_view text) {
  int64_t acc = 0;
  for (char c : text) {
    if (!is_digit(c)) {
      throw IntegerError("string contains a non-digit character");
    }
    acc = of_int64(acc * 10 + (c - '0')).value();
  }
  return BoundedInt(acc);
}

}  // namespace morvane
