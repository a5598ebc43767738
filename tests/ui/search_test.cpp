// Finding a text in lines and in bytes, and what a query typed in a hex view looks for.
#include "ui/search.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace morvane {
namespace {

TEST(Search, InLines) {
  const std::vector<std::string> lines = {"<<", "  /Kids [1 0 R]", "  /Kind /K", ">>", ""};

  struct Case {
    const char* what;
    std::string needle;
    int64_t line;
    int64_t column;
    std::optional<Found> found;
  };

  const Case cases[] = {
      {"first line on", "Ki", 0, 0, Found{1, 3, 2}},
      {"from inside a line", "Ki", 1, 3, Found{1, 3, 2}},
      {"past a match in its line", "Ki", 1, 4, Found{2, 3, 2}},
      {"on a later line", "/K", 2, 0, Found{2, 2, 2}},
      {"later in the same line", "/K", 2, 3, Found{2, 8, 2}},
      {"none after the start", "Kids", 2, 0, std::nullopt},
      {"start past the last line", ">>", 9, 0, std::nullopt},
      {"column past the end of its line", "<<", 0, 50, std::nullopt},
      {"negative start reads as the first line", "<<", -3, -1, Found{0, 0, 2}},
      {"empty needle", "", 0, 0, std::nullopt},
      {"never across lines", "R]  /Kind", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(search::in_lines(lines, c.needle, c.line, c.column), c.found);
  }
}

TEST(Search, InBytes) {
  // The explicit length keeps the bytes after the NUL, where a plain literal would stop. They lie
  // as %PDF at 0 to 3, NUL at 4, obj at 5 to 7, a line feed at 8 and obj again at 9 to 11.
  const std::string bytes("%PDF\0obj\nobj", 12);
  // In bytes, the first member of Found is the offset and the second stays 0.
  EXPECT_EQ(search::in_bytes(bytes, "obj", 0), (Found{5, 0, 3}));
  EXPECT_EQ(search::in_bytes(bytes, "obj", 5), (Found{5, 0, 3}));
  EXPECT_EQ(search::in_bytes(bytes, "obj", 6), (Found{9, 0, 3}));
  EXPECT_EQ(search::in_bytes(bytes, std::string("\0o", 2), 0), (Found{4, 0, 2}));
  // From 10 only "bj" is left; the next check starts at the size itself.
  EXPECT_EQ(search::in_bytes(bytes, "obj", 10), std::nullopt);
  EXPECT_EQ(search::in_bytes(bytes, "%", 12), std::nullopt);
  EXPECT_EQ(search::in_bytes(bytes, "", 0), std::nullopt);
  EXPECT_EQ(search::in_bytes("", "a", 0), std::nullopt);
}

TEST(Search, HexQuery) {
  struct Case {
    const char* what;
    std::string query;
    std::string bytes;
  };

  // Digits count as bytes only when they form whole pairs. "2 5" has an even count, but the blank
  // splits its pair. Quotes force text, since beef alone would read as two pairs.
  const Case cases[] = {
      {"pairs with blanks", "25 50 44", "%PD"},
      {"pairs run together", "255044", "%PD"},
      {"lower case digits", "0a ff", std::string("\n\xff")},
      {"blanks around", " 00 ", std::string("\0", 1)},
      {"odd count of digits is text", "255", "255"},
      {"a digit split by a blank is text", "2 5", "2 5"},
      {"not hexadecimal is text", "obj", "obj"},
      {"quoted text", "\"beef\"", "beef"},
      {"a lone quote is text", "\"", "\""},
      {"blanks alone are text", "  ", "  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(search::hex_query(c.query), c.bytes);
  }
}

}  // namespace
}  // namespace morvane
