/*
 * Runs a check that feeds a fault collector, then reports the outcome as text, as JSON or as both,
 * and derives the exit status. Standard error is captured only for a JSON report. The verdict is
 * taken once the check has ended, and both report forms are built from that same collector.
 */
#include "main/reportrun.hpp"

#include <cstdio>

#include "params/openfile.hpp"
#include "stats/jsonreport.hpp"
#include "util/stderrcapture.hpp"

namespace morvane::reportrun {

namespace {

void out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

int run(const std::string& command, const std::string& file_name, const ReportSettings& s,
        const std::function<void(Faults&)>& check, const Stats* stats) {
  const bool json_on_stdout = s.json && *s.json == "-";
  std::optional<StderrCapture> capture;
  if (s.json) {
    capture.emplace();
  }
  Faults faults(s.all_errors, s.max_errors);
  try {
    check(faults);
  } catch (const FaultLimit&) {  // NOLINT(bugprone-empty-catch): the collector knows why
  } catch (const Error& e) {
    faults.ended_by(e);
  }
  const bool pass = faults.count() == 0;
  JsonReport report{command, file_name, s.all_errors, pass, 0, {}, stats};
  if (capture) {
    // Releasing comes before any output below, so a failure to write the JSON file is printed
    // after the capture has ended and is not counted among the report's warnings.
    StderrCapture::Lines lines = capture->release(jsonreport::kMaxWarnings);
    report.warning_count = lines.warning_count;
    report.warnings = std::move(lines.warnings);
  }
  if (!json_on_stdout) {
    if (stats != nullptr) {
      out(stats::to_string(*stats));
    }
    if (s.all_errors) {
      out(faults::summary(faults));
    } else if (stats == nullptr && pass) {
      out("No error detected !\n");
    }
  }
  if (s.json) {
    const std::string text = jsonreport::to_string(report, faults);
    if (json_on_stdout) {
      out(text);
    } else {
      try {
        openfile::write_file(*s.json, text);
      } catch (const Error& e) {
        errors::write_stderr(e.render());
        return 2;
      }
    }
  }
  return pass ? 0 : 2;
}

}  // namespace morvane::reportrun
