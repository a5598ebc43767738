/*
 * Finds the first match of a text by plain byte comparison, in a list of lines or in one run of
 * bytes, and turns a query typed for bytes into the text to look for. A start below 0 counts as 0.
 */
#include "ui/search.hpp"

#include <algorithm>

#include "parser/convert.hpp"

namespace morvane::search {

namespace {

constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bytes of a query made of hexadecimal pairs, or nothing when it is not one.
std::optional<std::string> hex_pairs(std::string_view query) {
  std::string bytes;
  size_t i = 0;
  // Blanks are skipped only between pairs: "25 50" gives two bytes, but "2 5" and "255" give
  // nothing, as a digit lacks its partner.
  while (i < query.size()) {
    if (query[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= query.size() || !is_hex_digit(query[i]) || !is_hex_digit(query[i + 1])) {
      return std::nullopt;
    }
    bytes += convert::char_of_hexa(query[i], query[i + 1]);
    i += 2;
  }
  // An empty or all-blank query holds no pair, so hex_query keeps it as its own text.
  if (bytes.empty()) {
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<Found> in_lines(const std::vector<std::string>& lines, std::string_view needle,
                              int64_t line, int64_t column) {
  if (needle.empty()) {
    return std::nullopt;
  }
  auto col = static_cast<size_t>(std::max<int64_t>(column, 0));
  for (auto i = static_cast<size_t>(std::max<int64_t>(line, 0)); i < lines.size(); ++i) {
    if (const size_t at = std::string_view(lines[i]).find(needle, col);
        at != std::string_view::npos) {
      return Found{static_cast<int64_t>(i), static_cast<int64_t>(at),
                   static_cast<int64_t>(needle.size())};
    }
    // The start column applies to the first line only.
    col = 0;
  }
  return std::nullopt;
}

std::optional<Found> in_bytes(std::string_view bytes, std::string_view needle, int64_t from) {
  const auto start = static_cast<size_t>(std::max<int64_t>(from, 0));
  if (needle.empty() || start >= bytes.size()) {
    return std::nullopt;
  }
  const size_t at = bytes.find(needle, start);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  return Found{static_cast<int64_t>(at), 0, static_cast<int64_t>(needle.size())};
}

std::string hex_query(std::string_view query) {
  // Quotes make "25" mean the characters 2 and 5 rather than one byte; the size check keeps a lone
  // quote from counting as both ends.
  if (query.size() >= 2 && query.front() == '"' && query.back() == '"') {
    return std::string(query.substr(1, query.size() - 2));
  }
  return hex_pairs(query).value_or(std::string(query));
}

}  // namespace morvane::search
