/*
 * Holds ShortString to the behaviour of std::string over one shared set of samples. The first test
 * passes each sample through construction, copies, moves and assignments and compares the bytes
 * after each step. The second compares every sample with every other and with itself.
 */
#include "util/shortstring.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

// Sizes around the in-place limit, with bytes that a careless size tag or signed compare breaks.
std::vector<std::string> samples() {
  return {"",
          "A",
          std::string("a\0b", 3),
          "MediaBox",
          std::string(15, '\x80'),
          std::string(16, 'x'),
          std::string("\xff\x00\x01", 3) + std::string(40, 'k'),
          std::string(1000, 'z')};
}

TEST(ShortString, KeepsEveryByteThroughCopiesAndMoves) {
  static_assert(sizeof(ShortString) == 16);
  for (const std::string& s : samples()) {
    SCOPED_TRACE(s.size());
    ShortString a(s);
    EXPECT_EQ(a.view(), s);
    EXPECT_EQ(a.size(), s.size());
    // The copy comes before the move, which empties a.
    ShortString copy(a);
    ShortString moved(std::move(a));
    EXPECT_EQ(copy.view(), s);
    EXPECT_EQ(moved.view(), s);
    EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from string is empty
    // Assignment here must replace a longer heap value, even with the empty sample.
    ShortString assigned("old value that lives on the heap");
    assigned = copy;
    EXPECT_EQ(assigned.view(), s);
    // Releasing the old storage before reading the source would lose the bytes here.
    assigned = assigned;  // NOLINT(clang-diagnostic-self-assign-overloaded)
    EXPECT_EQ(assigned.view(), s);
    ShortString target;
    target = std::move(moved);
    EXPECT_EQ(target.view(), s);
    EXPECT_EQ(target.str(), s);
  }
}

TEST(ShortString, OrdersBytesAsUnsignedLikeStdString) {
  const std::vector<std::string> all = samples();
  for (const std::string& x : all) {
    for (const std::string& y : all) {
      SCOPED_TRACE(testing::Message() << x << " / " << y);
      const ShortString a(x);
      const ShortString b(y);
      EXPECT_EQ(a == b, x == y);
      // "A" (65) must sort before the bytes 0x80 (128); as signed chars those would be -128 and
      // sort first.
      EXPECT_EQ(a < b, x < y);
      EXPECT_EQ(a < std::string_view(y), x < y);
      EXPECT_EQ(a == std::string_view(y), x == y);
    }
  }
}

}  // namespace
}  // namespace morvane
