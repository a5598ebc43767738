// The checking commands run with a report of their faults: `extract` and `stats` with
// --all-errors (every fault, each printed as it is found, then a summary by rule) or --json (the
// report as JSON), which the plain runs never pay for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "stats/stats.hpp"
#include "util/faults.hpp"

namespace morvane {

struct ReportSettings {
  bool all_errors = false;
  // The most faults reported; 0 or less for no limit.
  int64_t max_errors = 0;
  // Where the JSON report goes ("-": standard output).
  std::optional<std::string> json;
};

namespace reportrun {

// Whether the command's run needs a report at all (otherwise it runs as it always did).
inline bool wanted(const ReportSettings& s) {
  return s.all_errors || s.json.has_value();
}

// Runs check, which reports its faults to the collector (and throws the one that ends it), then
// prints the outputs and answers the exit status: 2 when a fault was found, 0 otherwise.
//
// Standard error shows each fault in the message form of the plain run (with, in all-errors
// mode, its details indented under it); with --json it is held back until the run ends, so that
// its warnings can be listed. On standard output (unless the JSON goes there): for `stats` the
// statistics report; in all-errors mode the faults grouped by rule and the summary line;
// otherwise, for `extract`, "No error detected !" when nothing was found.
int run(const std::string& command, const std::string& file_name, const ReportSettings& s,
        const std::function<void(Faults&)>& check, const Stats* stats);

}  // namespace reportrun

}  // namespace morvane
