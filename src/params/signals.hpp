// The signals that would otherwise end the process without a word or leave a file behind: a
// mapped input that shrinks while it is read (SIGBUS), and a named temporary output that must
// not outlive an interrupted write (SIGINT, SIGTERM, SIGHUP).
#pragma once

#include <csignal>
#include <string>

namespace morvane::signals {

// Installs the SIGBUS handler; called once at start-up. From then on a SIGBUS (a mapped input
// that lost bytes under the process) removes the temporary held by `hold_temporary`, prints the
// FileError message "the file changed while it was read" naming the input last watched, and
// ends the process with status 2.
void install();

// The input whose mapping is being read, named in the SIGBUS message.
void watch_input(const std::string& name);

// While a named temporary output exists, SIGINT, SIGTERM, SIGHUP (whose handlers are in place
// only meanwhile, and not for a signal that was ignored) and SIGBUS remove it; the process then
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
