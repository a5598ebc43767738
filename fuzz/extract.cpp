// The full check of `extract` on a file's bytes: reading, type inference, structure and
// content-stream checks; an input of odd length also writes every dump (objects, types, graph)
// to /dev/null. Then the same check going on after every fault (--all-errors), with a limit on
// the faults for one input in five, and its summary and JSON report: the message the first
// check stops at must be one of its faults, and it must find none when the first check passes
// (a finding otherwise). The entry point takes a file name: the bytes go to a file of this
// process first.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "file/checking.hpp"
#include "fuzz/fuzz.hpp"
#include "params/openfile.hpp"
#include "stats/jsonreport.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  static const fuzz::Tempfile file("extract.pdf");
  fuzz::reset_params();
  openfile::write_file(file.path(), fuzz::view(data, size));
  if (size % 2 == 1) {
    global.dump_objects = "/dev/null";
    global.dump_types = "/dev/null";
    global.dump_dot = "/dev/null";
    global.dump_visjs = "/dev/null";
  }
  std::optional<std::string> plain;
  try {
    file::check_file(file.path());
  } catch (const Error& e) {
    plain = e.render();
  }

  Faults faults(true, size % 5 == 0 ? 3 : 0);
  try {
    file::check_file(file.path(), &faults);
  } catch (const FaultLimit&) {  // NOLINT(bugprone-empty-catch): the run is over
  } catch (const Error& e) {
    faults.ended_by(e);
  }
  const bool reported = std::any_of(faults.list().begin(), faults.list().end(),
                                    [&](const Fault& f) { return plain == f.text + "\n"; });
  if (plain ? !reported : faults.count() != 0) {
    std::abort();
  }
  (void)faults::summary(faults);
  JsonReport report;
  report.command = "extract";
  report.file = file.path();
  report.all_errors = true;
  report.pass = faults.count() == 0;
  (void)jsonreport::to_string(report, faults);
  return 0;
}
