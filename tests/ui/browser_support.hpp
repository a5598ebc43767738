// The browser as a person uses it: `morvane ui FILE` in a tmux session of a fixed size, run by
// a shell that records the terminal settings before and after and the exit status; rows of the
// captured screen and the conditions to wait for.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run.hpp"
#include "ui/tmux_support.hpp"

namespace morvane::testing {

using Keys = std::vector<std::string>;

// The program's path; empty in a build narrowed to some modules, which has none (the tests that
// need it skip themselves there).
inline std::string program_path() {
#ifdef MORVANE_BIN
  return MORVANE_BIN;
#else
  return "";
#endif
}

// Row y of a captured screen.
inline std::string row(const std::string& screen, int y) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= y && std::getline(in, line); ++i) {
    if (i == y) {
      return line;
    }
  }
  return "";
}

inline std::function<bool(const std::string&)> row_is(int y, const std::string& text) {
  return [y, text](const std::string& s) { return row(s, y) == text; };
}

// Waiting on the row being asserted: a text found elsewhere on the screen may already be there
// before the keys are handled.
inline std::function<bool(const std::string&)> row_starts(int y, const std::string& prefix) {
  return [y, prefix](const std::string& s) { return row(s, y).starts_with(prefix); };
}

inline std::function<bool(const std::string&)> has(const std::string& text) {
  return [text](const std::string& s) { return s.find(text) != std::string::npos; };
}

// The index of the widget whose bar is bold on row y of a styled screen, -1 for none: the
// widgets are the pieces between the separators.
inline int bold_widget(const std::string& styled, int y) {
  const std::string line = row(styled, y);
  const std::string separator = "\x0ex";
  size_t start = 0;
  for (int i = 0;; ++i) {
    const size_t end = line.find(separator, start);
    const std::string piece = line.substr(start, end - start);
    if (piece.find("\x1b[1m") != std::string::npos || piece.find("\x1b[1;") != std::string::npos) {
      return i;
    }
    if (end == std::string::npos) {
      return -1;
    }
    start = end + separator.size();
  }
}

// The settings of stty -a without the size, which a resize changes.
inline std::string modes(std::string stty) {
  const size_t rows = stty.find("rows ");
  const size_t end = stty.find("line =");
  if (rows != std::string::npos && end != std::string::npos && rows < end) {
    stty.erase(rows, end - rows);
  }
  return stty;
}

// How the browser is started in its tmux session.
struct Start {
  // Assignments put before the program, such as "TERM=vt100 ".
  std::string env;
  // Typed into an interactive shell with job control, where Ctrl-Z stops the browser and `fg`
  // brings it back, rather than run as the session's command.
  bool job_control = false;
};

// One run of the browser in a tmux session: the files it needs, the session, and the shell
// around the program that records the terminal settings before and after and the exit status.
// The file argument is shell text: it may carry options and redirections.
class Browser {
 public:
  Browser(const std::string& name, int columns, int rows, const std::string& file_argument,
          const std::vector<std::pair<std::string, std::string>>& files, const Start& start = {}) {
    for (const auto& [file, content] : files) {
      dir_.write(file, content);
    }
    // The terminal library keeps what it allocated for a terminal type it then refuses; that
    // is its leak, not ours.
    dir_.write("lsan.supp", "leak:libtinfo.so\nleak:libncurses\n");
    const std::string script = "trap true INT TERM QUIT; stty -a > before.txt; " + start.env +
                               "ASAN_OPTIONS=log_path=" + dir_.path() + "/sanitizer " +
                               "LSAN_OPTIONS=print_suppressions=0:suppressions=" + dir_.path() +
                               "/lsan.supp " +
                               program_path() + " ui " + file_argument +
                               "; echo $? > status.tmp; stty -a > after.txt; mv status.tmp "
                               "status.txt";
    if (start.job_control) {
      tmux_ = std::make_unique<Tmux>(name, dir_.path(), columns, rows,
                                     "env PS1=ready$ bash --norc --noprofile -i");
      tmux_->wait_for(has("ready$"));
      tmux_->keys({"sh -c '" + script + "'", "Enter"});
    } else {
      tmux_ = std::make_unique<Tmux>(name, dir_.path(), columns, rows,
                                     "sh -c '" + script + "; exec sleep 600'");
    }
  }

  const std::string& dir() const { return dir_.path(); }

  Tmux& tmux() { return *tmux_; }

  // Types the keys and waits for the screen to satisfy done.
  std::string type(const Keys& keys, const std::function<bool(const std::string&)>& done) {
    tmux_->keys(keys);
    return tmux_->wait_for(done);
  }

  // Waits for the program to end; answers its exit status as the shell saw it.
  std::string status() {
    const std::string path = dir_.path() + "/status.txt";
    tmux_->wait_for([&](const std::string&) { return std::filesystem::exists(path); });
    return read_file(path);
  }

  // The terminal settings as the shell had them before the program, and after it.
  std::string before() const { return modes(read_file(dir_.path() + "/before.txt")); }

  std::string after() const { return modes(read_file(dir_.path() + "/after.txt")); }

  // What the sanitizers reported, if anything.
  std::string sanitizer_reports() const {
    std::string out;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path())) {
      if (e.path().filename().string().rfind("sanitizer", 0) == 0) {
        out += read_file(e.path().string());
      }
    }
    return out;
  }

  // Ends with the exit status given and the terminal as it was.
  void expect_clean_end(const std::string& status) {
    EXPECT_EQ(this->status(), status);
    EXPECT_EQ(after(), before());
    EXPECT_NE(before(), "");
    EXPECT_EQ(sanitizer_reports(), "");
  }

 private:
  TempDir dir_;
  std::unique_ptr<Tmux> tmux_;
};

inline bool skip() {
  return !program_built() || !Tmux::available();
}

#define SKIP_WITHOUT_TMUX()                       \
  if (skip()) {                                   \
    GTEST_SKIP() << "needs the program and tmux"; \
  }

// The screen from its rows, as capture-pane prints it.
inline std::string screen_of(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& r : rows) {
    out += r + "\n";
  }
  return out;
}

}  // namespace morvane::testing
