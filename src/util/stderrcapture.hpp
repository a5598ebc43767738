// Standard error held back while a run whose report lists its warnings goes on: the lines are
// collected in an anonymous in-memory file and written out, unchanged and in order, when the
// run ends, so that the warnings can be counted without any hook in the code that prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane {

class StderrCapture {
 public:
  // What was written on standard error while held back.
  struct Lines {
    // Lines that start with "Warning : ".
    int64_t warning_count = 0;
    // The first of them, without their line feed.
    std::vector<std::string> warnings;
  };

  // Holds standard error back from now on; when the system cannot (no in-memory file, no
  // descriptor to spare), it is left as it is and nothing is counted.
  StderrCapture();
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  // Releases standard error if release was not called.
  ~StderrCapture();

  // Whether standard error is being held back.
  bool active() const { return held_ >= 0; }

  // Puts standard error back, writes out what was held back and answers its warning lines,
  // keeping at most `keep` of them.
  Lines release(size_t keep);

 private:
  int held_ = -1;   // the in-memory file standing in for standard error
  int saved_ = -1;  // standard error itself
};

}  // namespace morvane
