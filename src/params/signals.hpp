// The signals that would otherwise leave a file behind: a named temporary output must not
// outlive an interrupted write (SIGINT, SIGTERM, SIGHUP).
#pragma once

#include <signal.h>

#include <string>

namespace morvane::signals {

// While a named temporary output exists, SIGINT, SIGTERM and SIGHUP (whose handlers are in
// place only meanwhile, and not for a signal that was ignored) remove it; the process then
// ends as the signal would have ended it. `release_temporary` ends the watch once the file is
// renamed or removed. One temporary at a time.
void hold_temporary(const std::string& path);
void release_temporary();

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so that creating or renaming a
// temporary and starting or ending its watch happen together; a signal that arrives meanwhile
// is delivered when it ends.
class Deferred {
 public:
  Deferred();
  Deferred(const Deferred&) = delete;
  Deferred& operator=(const Deferred&) = delete;
  ~Deferred();

 private:
  sigset_t previous_{};
};

}  // namespace morvane::signals
