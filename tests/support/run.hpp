// Runs the built program as a child process and captures what it printed and its exit status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::testing {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;
};

// The status answered for a run killed because it outlived its timeout.
inline constexpr int kTimedOut = -2;

// The full path of a program found on PATH, if any.
std::optional<std::string> find_on_path(const std::string& name);

// A fresh empty directory under the system's temporary directory, removed at exit of the test.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::string& path() const { return path_; }

  // Writes a file in the directory and returns its full path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

// A program started in the background, with stdin from /dev/null and stdout and stderr
// captured, for a test that acts on it while it runs (signals, its files).
class Started {
 public:
  Started(const std::string& program, const std::vector<std::string>& args,
          const std::string& cwd = "");
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  // A run not waited for is killed.
  ~Started();

  pid_t pid() const { return pid_; }

  // Waits for its end, as run_program answers it.
  RunResult wait(int timeout_seconds = 0);

 private:
  TempDir tmp_;
  pid_t pid_ = -1;
  std::string start_error_;
};

// Polls the started run about every millisecond until `ready` answers true for its process id,
// then stops it (SIGSTOP), waits until it has stopped and answers true; answers false when the
// run ends first or timeout_seconds pass. The caller sends SIGCONT (or a signal that ends it)
// afterwards.
bool stop_when(const Started& run, const std::function<bool(pid_t)>& ready,
               int timeout_seconds = 60);

// The targets of the process's open file descriptors (/proc/PID/fd), such as
// "/tmp/dir/#123 (deleted)" for an unnamed file.
std::vector<std::string> open_files(pid_t pid);

// Runs a program with stdin from /dev/null, in cwd (empty: inherited), capturing stdout and
// stderr. A run that outlives timeout_seconds (when above 0) is killed and answers kTimedOut; a
// run killed by a signal answers 128 + the signal.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd = "", int timeout_seconds = 0);

// Whether this build has the program (a build narrowed to some modules has not).
bool program_built();

// Runs build/morvane with the arguments, in the given working directory (empty: inherited).
RunResult run_morvane(const std::vector<std::string>& args, const std::string& cwd = "");

std::string read_file(const std::string& path);

}  // namespace morvane::testing
