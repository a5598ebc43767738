/*
 * Checks an integer type limited to the signed 32-bit range: parsing from text, arithmetic at the
 * limits, and the errors for leaving the range. Values are built from 64-bit numbers, so a test
 * can name one just outside. The expected failures run as callables through integer_error, which
 * turns the exception into a message that can be compared.
 */
#include "util/boundedint.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "util/errors.hpp"

namespace morvane {
namespace {

// The message of the IntegerError thrown by f, or nullopt when f succeeds.
template <typename F>
std::optional<std::string> integer_error(F f) {
  // Only IntegerError is turned into a message; another exception, such as the domain_error of a
  // division by zero, passes through and fails the test.
  try {
    f();
  } catch (const IntegerError& e) {
    return e.message;
  }
  return std::nullopt;
}

// The conversion itself throws when v is out of range, so failing uses have to sit inside the
// callable given to integer_error.
BoundedInt b(int64_t v) {
  return BoundedInt::of_int64(v);
}

TEST(BoundedInt, ParsesDigits) {
  struct Case {
    const char* text;
    int64_t value;
  };

  // The lower limit has to parse although its digits, 2147483648, exceed the upper limit. Empty
  // text or a lone sign gives 0 and is not an error.
  const Case cases[] = {{"-2147483648", -2147483648LL},
                        {"2147483647", 2147483647},
                        {"+0042", 42},
                        {"", 0},
                        {"-", 0},
                        {"+", 0},
                        {"007", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BoundedInt::int_of_string(c.text).value(), c.value);
  }
  EXPECT_EQ(BoundedInt::uint_of_string("").value(), 0);
  // The unsigned parser has the same upper limit as the signed one, not 4294967295.
  EXPECT_EQ(BoundedInt::uint_of_string("2147483647").value(), 2147483647);
}

TEST(BoundedInt, RejectsBadDigits) {
  struct Case {
    const char* what;
    std::function<void()> f;
    const char* message;
  };

  const Case cases[] = {
      {"just above the range", [] { BoundedInt::int_of_string("2147483648"); }, "integer overflow"},
      {"non-digit", [] { BoundedInt::int_of_string("12a"); },
       "string contains a non-digit character"},
      // The overflow of a long prefix is met before the later non-digit.
      {"overflow first", [] { BoundedInt::int_of_string("99999999999x"); }, "integer overflow"},
      {"unsigned sign", [] { BoundedInt::uint_of_string("+1"); },
       "string contains a non-digit character"},
      {"unsigned range", [] { BoundedInt::uint_of_string("2147483648"); }, "integer overflow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that does not throw gives nullopt, which differs from every message and so fails.
    EXPECT_EQ(integer_error(c.f), c.message);
  }
}

TEST(BoundedInt, ArithmeticLimits) {
  const std::optional<std::string> overflow = "integer overflow";
  EXPECT_EQ(integer_error([] { return b(2147483647) + b(1); }), overflow);
  EXPECT_EQ(integer_error([] { return b(-2147483648LL) - b(1); }), overflow);
  // The product is 2 to the power 32, which would wrap to 0 in 32 bits and look valid.
  EXPECT_EQ(integer_error([] { return b(65536) * b(65536); }), overflow);
  // The quotient would be 2147483648, one above the maximum. The remainder of the same pair,
  // checked below, is a plain 0.
  EXPECT_EQ(integer_error([] { return b(-2147483648LL) / b(-1); }), overflow);
  EXPECT_EQ(integer_error([] { return b(1) << 31; }), overflow);
  // A negative shift count is reported as an overflow too.
  EXPECT_EQ(integer_error([] { return b(1) << -1; }), overflow);
  EXPECT_EQ(integer_error([] { return b(2147483648LL); }), overflow);
  // Division truncates toward zero, and the remainder takes the sign of the dividend: -3 * 2 + -1
  // = -7.
  EXPECT_EQ((b(-7) / b(2)).value(), -3);
  EXPECT_EQ(BoundedInt::rem(b(-7), b(2)).value(), -1);
  EXPECT_EQ(BoundedInt::rem(b(-2147483648LL), b(-1)).value(), 0);
  EXPECT_EQ((b(1) << 30).value(), 1073741824);
  EXPECT_EQ((b(-5) << 0).value(), -5);
  EXPECT_EQ((b(2147483647) + b(-1) - b(-1)).value(), 2147483647);
  EXPECT_THROW(b(1) / b(0), std::domain_error);
  EXPECT_EQ(b(-12).to_string(), "-12");
  EXPECT_EQ(BoundedInt::compare(b(3), b(-3)), 1);
}

}  // namespace
}  // namespace morvane
