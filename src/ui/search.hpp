// Finding text in what the browser shows: in lines of text, in a list of items, in bytes; and
// reading a query typed in a hex view as the bytes it stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// Where a match is: in lines, the line `at` and the byte `column` in it; in bytes, the offset
// `at` (column 0). `length` bytes long.
struct Found {
  int64_t at = 0;
  int64_t column = 0;
  int64_t length = 0;
  friend bool operator==(const Found&, const Found&) = default;
};

namespace search {

// The first occurrence of the needle at or after byte `column` of line `line`, line by line;
// nothing for an empty needle or a start past the last line. Matches never span lines.
std::optional<Found> in_lines(const std::vector<std::string>& lines, std::string_view needle,
                              int64_t line, int64_t column);

// The first occurrence of the needle at or after byte `from`.
std::optional<Found> in_bytes(std::string_view bytes, std::string_view needle, int64_t from);

// What a query typed in a hex view looks for: a query made only of pairs of hexadecimal
// digits, blanks allowed between the pairs ("25 50 44", "255044"), stands for those bytes; a
// query between double quotes for the text between them; any other query for its own text.
std::string hex_query(std::string_view query);

}  // namespace search

}  // namespace morvane
