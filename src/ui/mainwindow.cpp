#include "ui/mainwindow.hpp"

#include <curses.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ui/statusbar.hpp"
#include "ui/widget.hpp"
#include "util/algo.hpp"
#include "util/errors.hpp"

namespace morvane::mainwindow {

namespace {

// The signal that asked the browser to end, 0 while none did. A signal handler can do no more
// than set a flag that the key loop reads; this flag is the one mutable global besides the
// parameter record, and the only one a handler may write.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t pending_signal = 0;

extern "C" void on_signal(int sig) {
  pending_signal = sig;
}

// The line reserved at the top of the terminal stays blank.
int reserve_line(WINDOW* /*line*/, int /*columns*/) {
  return OK;
}

// The signals that end a terminal program from the keyboard, by request or with its terminal.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// The terminal handed to curses, and everything changed for it, given back in the destructor:
// the signal handlers, standard error (held aside, since any line written to the terminal would
// tear the screen, and written out once the screen is gone) and the terminal modes.
class Session {
 public:
  Session() {
    pending_signal = 0;

    struct sigaction action {};

    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the signal interrupts the wait for a key.
    action.sa_flags = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &saved_actions_[i]);
      // A signal ignored by whoever started the program (nohup, a background job) stays so.
      if (saved_actions_[i].sa_handler != SIG_IGN) {
        sigaction(kSignals[i], &action, nullptr);
      }
    }
    ripoffline(1, reserve_line);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) {
      restore_signals();
      const char* term = std::getenv("TERM");
      // An unknown terminal type, or a terminal without a row left for the browser.
      throw UnexpectedError(std::string("Cannot start the screen on terminal ") +
                            (term != nullptr ? term : "(unknown)"));
    }
    hold_stderr();
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ~Session() {
    endwin();
    delscreen(screen_);
    std::fflush(stdout);
    release_stderr();
    restore_signals();
  }

 private:
  void hold_stderr() {
    held_ = std::tmpfile();
    if (held_ == nullptr) {
      return;
    }
    std::fflush(stderr);
    saved_stderr_ = dup(STDERR_FILENO);
    if (saved_stderr_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) {
      std::fclose(std::exchange(held_, nullptr));
    }
  }

  void release_stderr() {
    if (held_ == nullptr) {
      return;
    }
    std::fflush(stderr);
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stderr_);
    std::rewind(held_);
    char buf[1 << 14];
    for (size_t n = 0; (n = std::fread(buf, 1, sizeof buf, held_)) > 0;) {
      std::fwrite(buf, 1, n, stderr);
    }
    std::fflush(stderr);
    std::fclose(held_);
  }

  void restore_signals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &saved_actions_[i], nullptr);
    }
  }

  SCREEN* screen_ = nullptr;
  struct sigaction saved_actions_[std::size(kSignals)]{};
  FILE* held_ = nullptr;
  int saved_stderr_ = -1;
};

struct Mainwindow {
  WINDOW* screen = nullptr;
  Statusbar status;
  std::vector<Widget> widgets;
  int active = 0;
};

Widget& get_active(Mainwindow& m) {
  return m.widgets[static_cast<size_t>(m.active)];
}

void set_status(Mainwindow& m, const std::string& text) {
  statusbar::set_msg(m.status, text);
}

std::string get_input(Mainwindow& m) {
  return statusbar::get_input(m.status);
}

void draw(Mainwindow& m) {
  for (size_t i = 0; i < m.widgets.size(); ++i) {
    widget::set_active(m.widgets[i], static_cast<int>(i) == m.active);
    widget::draw(m.widgets[i]);
  }
  statusbar::draw(m.status);
}

void resized(Mainwindow& m) {
  werase(m.screen);
  const int h = getmaxy(m.screen);
  const int w = getmaxx(m.screen);
  const std::vector<uiutils::Span> spans =
      uiutils::split_width(w, static_cast<int>(m.widgets.size()));
  for (size_t i = 0; i < m.widgets.size(); ++i) {
    widget::resize(m.widgets[i], m.screen, 0, spans[i].column, h - 1, spans[i].width);
  }
  statusbar::resize(m.status, m.screen, h - 1, 0, w);
  wattron(m.screen, A_REVERSE);
  for (size_t i = 1; i < spans.size(); ++i) {
    const int x = spans[i].column - 1;
    if (x < 0 || x >= w) {
      continue;
    }
    // The status bar holds the last row.
    for (int y = 0; y < h - 1; ++y) {
      uiutils::check(mvwaddch(m.screen, y, x, ACS_VLINE) == OK);
    }
  }
  wattroff(m.screen, A_REVERSE);
  // A terminal of one row leaves the screen none below the reserved line, and curses cannot
  // refresh a screen of no rows: the browser waits for a size it can draw in.
  if (h <= 0 || w <= 0) {
    return;
  }
  uiutils::check(wrefresh(m.screen) == OK);
  draw(m);
}

void init(Mainwindow& m, const std::string& file_name) {
  m.screen = stdscr;
  uiutils::check(cbreak() == OK);
  uiutils::check(noecho() == OK);
  uiutils::check(intrflush(m.screen, FALSE) == OK);
  uiutils::check(keypad(m.screen, TRUE) == OK);
  uiutils::check(curs_set(0) != ERR);
  m.widgets.push_back(widget::make(""));
  m.status = statusbar::make();
  m.active = 0;
  resized(m);
  set_status(m, "Loading file in memory...");
  widget::loadfile(m.widgets[0], file_name);
  set_status(m, "File loaded!");
}

bool is_backspace(int key) {
  // Terminals send either code for the backspace key, besides the keypad code.
  return key == KEY_BACKSPACE || key == 127 || key == '\b';
}

void loop(Mainwindow& m) {
  const widget::SetStatus status = [&m](const std::string& text) { set_status(m, text); };
  const widget::GetInput input = [&m] { return get_input(m); };
  resized(m);
  while (pending_signal == 0) {
    errno = 0;
    const int key = wgetch(m.screen);
    if (key == ERR) {
      // A signal interrupted the wait (the loop condition tells which), or the input is gone.
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    const int n = static_cast<int>(m.widgets.size());
    if (key == KEY_RESIZE) {
      // Repaint the whole terminal: whatever a smaller size left in the reserved line goes too.
      clearok(curscr, TRUE);
      resized(m);
    } else if (key == 's') {
      m.widgets = algo::array_insert(std::move(m.widgets), m.active, widget::clone(get_active(m)));
      m.active += 1;
      resized(m);
    } else if (key == 'q') {
      m.widgets = algo::array_erase(std::move(m.widgets), m.active);
      if (m.widgets.empty()) {
        return;
      }
      m.active = std::min(m.active, static_cast<int>(m.widgets.size()) - 1);
      resized(m);
    } else if (key == KEY_RIGHT) {
      m.active = (m.active + 1) % n;
      draw(m);
    } else if (key == KEY_LEFT) {
      m.active = (m.active + n - 1) % n;
      draw(m);
    } else if (key >= '0' && key <= '9') {
      statusbar::add_input(m.status, static_cast<char>(key));
    } else if (is_backspace(key)) {
      statusbar::backspace_input(m.status);
    } else {
      widget::on_event(get_active(m), key, status, input);
    }
  }
}

}  // namespace

bool run(const std::string& file_name) {
  bool closed = true;
  try {
    const Session session;
    Mainwindow m;
    init(m, file_name);
    loop(m);
  } catch (const AssertionFailure& failure) {
    errors::write_stderr(failure.report());
    closed = false;
  }
  if (const int sig = pending_signal; sig != 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return closed;
}

}  // namespace morvane::mainwindow
