// Runs a program in a detached tmux session of a fixed size, on a private server, to type into
// it and read its screen as a person would see it.
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/run.hpp"

namespace morvane::testing {

class Tmux {
 public:
  // A session of columns × rows running command through sh in directory cwd, on a server of its
  // own named after name and this process.
  Tmux(const std::string& name, const std::string& cwd, int columns, int rows,
       const std::string& command)
      : program_(find_on_path("tmux").value_or("tmux")),
        socket_("morvane-" + name + "-" + std::to_string(::getpid())) {
    const std::string conf = cwd + "/tmux.conf";
    std::ofstream(conf) << "set -g status off\nset -g default-terminal tmux-256color\n"
                           "set -g escape-time 0\nset -g history-limit 0\n";
    ok_ = tmux({"-f", conf, "new-session", "-d", "-s", "ui", "-c", cwd, "-x",
                std::to_string(columns), "-y", std::to_string(rows), command})
              .status == 0;
  }

  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  ~Tmux() { tmux({"kill-server"}); }

  bool ok() const { return ok_; }

  static bool available() { return find_on_path("tmux").has_value(); }

  // The screen, one line per row, trailing blanks removed by tmux.
  std::string screen() const { return tmux({"capture-pane", "-p", "-t", "ui"}).out; }

  // The screen with its attributes as escape sequences, and the line-drawing characters as the
  // terminal receives them (shift out, the character, shift in).
  std::string styled_screen() const { return tmux({"capture-pane", "-p", "-e", "-t", "ui"}).out; }

  // Each key as tmux names them (Enter, Left, NPage, C-c) or literal text.
  void keys(const std::vector<std::string>& keys) const {
    std::vector<std::string> args = {"send-keys", "-t", "ui"};
    args.insert(args.end(), keys.begin(), keys.end());
    tmux(args);
  }

  void resize(int columns, int rows) const {
    tmux({"resize-window", "-t", "ui", "-x", std::to_string(columns), "-y", std::to_string(rows)});
  }

  // The terminal device of the pane, as its programs have it.
  std::string pane_tty() const {
    std::string tty = tmux({"display-message", "-p", "-t", "ui", "#{pane_tty}"}).out;
    while (!tty.empty() && tty.back() == '\n') {
      tty.pop_back();
    }
    return tty;
  }

  // The process id of the pane's first process.
  int pane_pid() const {
    return std::stoi(tmux({"display-message", "-p", "-t", "ui", "#{pane_pid}"}).out);
  }

  // Polls the screen until it satisfies done; answers the last screen read. Gives up after
  // a generous time (sanitizer builds start slowly), so a failure never hangs the suite.
  std::string wait_for(const std::function<bool(const std::string&)>& done) const {
    return poll(done, [this] { return screen(); });
  }

  // wait_for on the styled screen.
  std::string wait_for_styled(const std::function<bool(const std::string&)>& done) const {
    return poll(done, [this] { return styled_screen(); });
  }

 private:
  std::string poll(const std::function<bool(const std::string&)>& done,
                   const std::function<std::string()>& capture) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string s = capture();
    while (!done(s) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s = capture();
    }
    // A screen caught while the program draws it may show some rows new and others still old
    // (tmux showed the status bar, or the rows of a scrolled view, before the rows above them):
    // it is answered once it holds still, unless it stops satisfying done meanwhile.
    while (done(s) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::string again = capture();
      if (again == s || !done(again)) {
        break;
      }
      s = std::move(again);
    }
    return s;
  }

  RunResult tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"-L", socket_});
    return run_program(program_, args, "", 10);
  }

  std::string program_;
  std::string socket_;
  bool ok_ = false;
};

}  // namespace morvane::testing
