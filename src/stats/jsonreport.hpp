// The machine-readable report of a checking run (`extract --json`, `stats --json`), format 1:
// the verdict, every fault with its stage, kind, object, entry path and position, the faults
// grouped by rule, the warnings and, for `stats`, every field of the statistics report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stats/stats.hpp"
#include "util/faults.hpp"

namespace morvane {

// Everything the report holds besides the faults.
struct JsonReport {
  std::string command;  // "extract" or "stats"
  std::string file;     // as given on the command line
  bool all_errors = false;
  bool pass = false;
  int64_t warning_count = 0;
  // The first warning lines, without their line feed.
  std::vector<std::string> warnings;
  // The statistics record (stats only).
  const Stats* stats = nullptr;
};

namespace jsonreport {

inline constexpr int kFormat = 1;
// The most warning lines the report lists (all are counted).
inline constexpr size_t kMaxWarnings = 100;

// Bytes as text, one code point U+0000..U+00FF per byte, encoded in UTF-8: any bytes make valid
// JSON, and a reader gets them back by taking each code point as a byte.
std::string latin1(std::string_view bytes);

// The JSON document, ending with a line feed. Every byte string from the file goes through
// latin1; the output is ASCII.
std::string to_string(const JsonReport& r, const Faults& faults);

}  // namespace jsonreport

}  // namespace morvane
