// The browser as a person uses it: `morvane ui FILE` in a tmux session of a fixed size, keys
// typed with send-keys, the screen read with capture-pane and compared with what it must show.
// Every run ends by checking that the shell got its terminal back unchanged.
#include "ui/mainwindow.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/run.hpp"
#include "ui/tmux_support.hpp"
#include "ui/ui_fixtures.hpp"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::Tmux;
using Keys = std::vector<std::string>;

// Row y of a captured screen.
std::string row(const std::string& screen, int y) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= y && std::getline(in, line); ++i) {
    if (i == y) {
      return line;
    }
  }
  return "";
}

std::function<bool(const std::string&)> row_is(int y, const std::string& text) {
  return [y, text](const std::string& s) { return row(s, y) == text; };
}

std::function<bool(const std::string&)> has(const std::string& text) {
  return [text](const std::string& s) { return s.find(text) != std::string::npos; };
}

// The settings of stty -a without the size, which a resize changes.
std::string modes(std::string stty) {
  const size_t rows = stty.find("rows ");
  const size_t end = stty.find("line =");
  if (rows != std::string::npos && end != std::string::npos && rows < end) {
    stty.erase(rows, end - rows);
  }
  return stty;
}

// One run of the browser in a tmux session: the files it needs, the session, and the shell
// around the program that records the terminal settings before and after and the exit status.
class Browser {
 public:
  Browser(const std::string& name, int columns, int rows, const std::string& file_argument,
          const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [file, content] : files) {
      dir_.write(file, content);
    }
    const std::string command =
        "sh -c 'trap true INT TERM; stty -a > before.txt; ASAN_OPTIONS=log_path=" + dir_.path() +
        "/sanitizer " + MORVANE_BIN + " ui " + file_argument +
        "; echo $? > status.tmp; stty -a > after.txt; mv status.tmp status.txt; exec sleep 600'";
    tmux_ = std::make_unique<Tmux>(name, dir_.path(), columns, rows, command);
  }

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

bool skip() {
  return !testing::program_built() || !Tmux::available();
}

#define SKIP_WITHOUT_TMUX()                       \
  if (skip()) {                                   \
    GTEST_SKIP() << "needs the program and tmux"; \
  }

}  // namespace
}  // namespace morvane
