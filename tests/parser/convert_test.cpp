/*
 * Checks the digit and byte conversions, both their results and the exact messages of their
 * failures. Failing calls are wrapped in lambdas and passed to message_of, which turns the
 * exception into a comparable value.
 */
#include "parser/convert.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "util/errors.hpp"

namespace morvane {
namespace {

using namespace convert;  // NOLINT(google-build-using-namespace)

// Gives nullopt when nothing is thrown, so a missing failure compares unequal to the expected
// message. An exception of another type passes through and fails the test.
template <typename E>
std::optional<std::string> message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.message;
  }
  return std::nullopt;
}

TEST(Convert, Digits) {
  EXPECT_EQ(char_of_octal3('3', '7', '7'), '\xff');
  EXPECT_EQ(char_of_octal2('1', '2'), '\n');
  EXPECT_EQ(char_of_octal1('7'), '\a');
  EXPECT_EQ(int_of_hexa('f', 'F'), 255);
  EXPECT_EQ(char_of_hexa('4', '1'), 'A');
  EXPECT_EQ(hexa_of_char('\n'), "0A");
  EXPECT_EQ(hexa_of_char('\xab'), "AB");
  std::string buf = "x";
  hexa_of_char_buf(buf, '\x01');
  EXPECT_EQ(buf, "x01");
  const std::pair<std::function<void()>, const char*> failures[] = {
      {[] { char_of_octal3('4', '0', '0'); }, "Octal character is out of bounds"},
      {[] { char_of_octal3('0', '8', '1'); }, "Not an octal digit"},
      {[] { int_of_hexa('g', '0'); }, "Not a hexadecimal digit"},
      {[] { hexa_digit_of_int(16); }, "Hexadecimal digit is out of bounds"},
      {[] { int_of_bytes("", BoundedInt(), 0); }, "Binary integer has length zero"},
  };
  for (const auto& [f, message] : failures) {
    EXPECT_EQ(message_of<ConvertError>(f), message);
  }
}

TEST(Convert, BigEndianFields) {
  const std::string bytes("\x01\x00\x80\x00\x00\x00", 6);
  EXPECT_EQ(int_of_bytes(bytes, BoundedInt(), 2).value(), 256);
  EXPECT_EQ(int_of_bytes(bytes, BoundedInt::of_int(1), 1).value(), 0);
  // Width zero yields the given default; without one it is an error, as in the failures above.
  EXPECT_EQ(int_of_bytes(bytes, BoundedInt(), 0, BoundedInt::of_int(9)).value(), 9);
  // The four bytes 80 00 00 00 make 2147483648, one more than the largest integer accepted.
  EXPECT_EQ(message_of<IntegerError>([&] { int_of_bytes(bytes, BoundedInt::of_int(2), 4); }),
            "integer overflow");
}

}  // namespace
}  // namespace morvane
