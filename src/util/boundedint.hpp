// Checked 32-bit integers for every number that comes from a PDF file.
// All arithmetic runs in 64 bits and fails with IntegerError instead of wrapping.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

namespace morvane {

class BoundedInt {
 public:
  static constexpr int64_t kMin = -2147483648LL;
  static constexpr int64_t kMax = 2147483647LL;
  // Only used while reading digits, so that the text -2147483648 can be read.
  static constexpr int64_t kAbs = 2147483648LL;

  constexpr BoundedInt() = default;

  // Throws IntegerError "integer overflow" when n is out of range.
  static BoundedInt of_int64(int64_t n) {
    if (n < kMin || n > kMax) {
      overflow();
    }
    return BoundedInt(n);
  }

  static BoundedInt of_int(int n) { return BoundedInt(n); }

  int64_t value() const { return v_; }

  int to_int() const { return static_cast<int>(v_); }

  std::string to_string() const { return std::to_string(v_); }

  // Decimal digits with an optional sign; the empty text (or a lone sign) gives 0.
  static BoundedInt int_of_string(std::string_view text);
  // Decimal digits only: a sign is a non-digit.
  static BoundedInt uint_of_string(std::string_view text);

  friend BoundedInt operator+(BoundedInt a, BoundedInt b) {
    return of_int64(a.value() + b.value());
  }

  friend BoundedInt operator-(BoundedInt a, BoundedInt b) {
    return of_int64(a.value() - b.value());
  }

  friend BoundedInt operator*(BoundedInt a, BoundedInt b) {
    return of_int64(a.value() * b.value());
  }

  // Truncates toward zero; a zero divisor throws std::domain_error (a program fault).
  friend BoundedInt operator/(BoundedInt a, BoundedInt b);
  // Doubles a n times, checking each step; a negative n is an overflow.
  friend BoundedInt operator<<(BoundedInt a, int n);
  friend constexpr auto operator<=>(BoundedInt a, BoundedInt b) = default;
  friend constexpr bool operator==(BoundedInt a, BoundedInt b) = default;

  // Remainder with the sign of the dividend; a zero divisor throws std::domain_error.
  static BoundedInt rem(BoundedInt a, BoundedInt b);

  static int compare(BoundedInt a, BoundedInt b) {
    return a.v_ < b.v_ ? -1 : (a.v_ > b.v_ ? 1 : 0);
  }

 private:
  // v is within [kMin, kMax]: checked by the caller.
  constexpr explicit BoundedInt(int64_t v) : v_(static_cast<int32_t>(v)) {}

  [[noreturn]] static void overflow();

  // 32 bits suffice for the range, and numbers sit in every value and table entry of a document;
  // arithmetic widens to 64 bits first (see value()).
  int32_t v_ = 0;
};

}  // namespace morvane
