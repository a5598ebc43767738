/*
 * Starts other programs for tests and collects their exit status and output. Started spawns the
 * child with its output going to files in its own temporary directory; wait reaps it and reads
 * those files, and the destructor kills a child that was not waited for. In between, stop_when can
 * freeze the child at a chosen moment and open_files can list what it holds open. run_program
 * joins start and wait for the simple case.
 */
#include "support/run.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace morvane::testing {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as an empty string, with no error.
  s << in.rdbuf();
  return s.str();
}

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "morvane-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, which afterwards
  // holds the real path.
  if (::mkdtemp(templ.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  const std::string p = path_ + "/" + name;
  // The temporary stream is closed at the end of this statement, so the content is written out
  // before the path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p;
}

bool program_built() {
#ifdef MORVANE_BIN
  return true;
#else
  return false;
#endif
}

std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // An empty entry means the current directory: "/a::/b" tries /a, then ".", then /b.
    const std::string candidate = std::string(dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

Started::Started(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cwd) {
  // Files rather than pipes: the child can write any amount without blocking on a reader.
  const std::string out_path = tmp_.path() + "/out";
  const std::string err_path = tmp_.path() + "/err";
  std::vector<std::string> argv_s = {program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken only once argv_s is complete, since growing it could move the strings they
  // point into.
  for (std::string& a : argv_s) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // File actions run in the order added, so the output files are opened before the directory
  // changes.
  if (!cwd.empty()) {
    posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  }
  // posix_spawn does not search PATH, so the program must be given as a path, such as one from
  // find_on_path. It returns an error number instead of setting errno.
  const int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    // The failure is kept for wait to report, and -1 stops the destructor from signalling
    // anything.
    pid_ = -1;
    start_error_ = "cannot start " + program;
  }
}

Started::~Started() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

RunResult Started::wait(int timeout_seconds) {
  RunResult r;
  if (pid_ <= 0) {
    r.err = start_error_;
    return r;
  }
  int wstatus = 0;
  bool timed_out = false;
  // A timeout of zero or less waits without limit.
  if (timeout_seconds > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has been reaped.
    while (::waitpid(pid_, &wstatus, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &wstatus, 0);
        timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  } else {
    ::waitpid(pid_, &wstatus, 0);
  }
  // The child is reaped, so its pid may be reused by the system; forgetting it keeps the
  // destructor from killing a stranger.
  pid_ = -1;
  r.out = read_file(tmp_.path() + "/out");
  r.err = read_file(tmp_.path() + "/err");
  if (timed_out) {
    r.status = kTimedOut;
  } else {
    // Death by signal is reported as shells do it, as 128 plus the signal number: SIGKILL, 9,
    // gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  }
  return r;
}

// Polls ready about every half millisecond and stops the child the first time it says yes. True
// means the child is now stopped, and it stays so: a wait without a timeout would block until
// something continues or kills it.
bool stop_when(const Started& run, const std::function<bool(pid_t)>& ready, int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // Must start as zeros: si_pid still being 0 after the call is how a child that has not ended
    // is recognized.
    siginfo_t info{};
    // Looks without reaping: a run that ended stays a zombie for wait().
    if (::waitid(P_PID, static_cast<id_t>(run.pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != 0) {
      return false;
    }
    if (ready(run.pid())) {
      ::kill(run.pid(), SIGSTOP);
      // Until it has stopped: a system call under way (a long write) finishes first.
      info = {};
      ::waitid(P_PID, static_cast<id_t>(run.pid()), &info, WSTOPPED | WEXITED | WNOWAIT);
      // The wait above also accepts an exit, so a child that ends before the stop takes effect
      // gives false instead of hanging the test.
      return info.si_code == CLD_STOPPED;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return false;
}

std::vector<std::string> open_files(pid_t pid) {
  std::vector<std::string> targets;
  std::error_code ec;
  const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
  // If the process is gone the iteration is empty, and a descriptor closed between listing and
  // reading is skipped.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    const auto target = std::filesystem::read_symlink(e.path(), ec);
    if (!ec) {
      targets.push_back(target.string());
    }
  }
  return targets;
}

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, int timeout_seconds) {
  Started run(program, args, cwd);
  return run.wait(timeout_seconds);
}

RunResult run_morvane(const std::vector<std::string>& args, const std::string& cwd) {
#ifndef MORVANE_BIN
  (void)args;
  (void)cwd;
  throw std::runtime_error("the program is not part of this build");
#else
  return run_program(MORVANE_BIN, args, cwd);
#endif
}

}  // namespace morvane::testing
