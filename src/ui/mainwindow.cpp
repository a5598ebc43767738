#include "ui/mainwindow.hpp"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "params/params.hpp"
#include "ui/statusbar.hpp"
#include "ui/widget.hpp"
#include "util/algo.hpp"
#include "util/errors.hpp"

namespace morvane::mainwindow {

namespace {

// The signal that asked the browser to end or to stop, 0 while none did. A signal handler can
// do no more than set a flag that the key loop reads; this flag is the one mutable global
// besides the parameter record, and the only one a handler may write.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t pending_signal = 0;

extern "C" void on_signal(int sig) {
  // A request to stop never hides a request to end.
  if (sig != SIGTSTP || pending_signal == 0) {
    pending_signal = sig;
  }
}

// The signals that end a terminal program from the keyboard, by request or with its terminal,
// and the one that stops it (Ctrl-Z): the browser gives the terminal back before it stops.
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP};

// How long a wait for a key lasts at most before the signal flag is looked at again.
constexpr int kSignalCheckMs = 250;

constexpr int kCtrlG = 7;
constexpr int kCtrlL = 12;
constexpr int kCtrlU = 21;
constexpr int kEscape = 27;

std::string terminal_name() {
  const char* term = std::getenv("TERM");
  return term != nullptr ? term : "(unknown)";
}

// The terminal the browser draws on and reads from: standard input and output when both are
// one; otherwise the controlling terminal, as full-screen programs do when their output is
// redirected or piped. Without either, the browser refuses before it changes anything.
class Terminal {
 public:
  Terminal() {
    if (isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0) {
      return;
    }
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      throw UnexpectedError(
          std::string("The browser needs a terminal: standard input and output are not both "
                      "one, and there is no controlling terminal (/dev/tty: ") +
          std::strerror(errno) + ")");
    }
    out_ = fdopen(fd, "w");
    const int in_fd = out_ == nullptr ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    in_ = in_fd < 0 ? nullptr : fdopen(in_fd, "r");
    if (in_ == nullptr) {
      const int err = errno;
      if (out_ != nullptr) {
        std::fclose(out_);
      } else {
        ::close(fd);
      }
      if (in_fd >= 0) {
        ::close(in_fd);
      }
      throw UnexpectedError(std::string("Cannot open the terminal: ") + std::strerror(err));
    }
    owned_ = true;
  }

  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  ~Terminal() {
    if (owned_) {
      std::fclose(in_);
      std::fclose(out_);
    }
  }

  FILE* in() const { return in_; }

  FILE* out() const { return out_; }

 private:
  FILE* in_ = stdin;
  FILE* out_ = stdout;
  bool owned_ = false;
};

// The terminal handed to curses, and everything changed for it, given back in the destructor:
// the signal handlers, standard error (held aside, since any line written to the terminal would
// tear the screen, and written out once the screen is gone) and the terminal modes.
class Session {
 public:
  explicit Session(const Terminal& terminal) : terminal_(terminal) {
    pending_signal = 0;

    struct sigaction action {};

    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the signal interrupts the wait for a key.
    action.sa_flags = 0;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], nullptr, &saved_actions_[i]);
      // A signal ignored by whoever started the program (nohup, a background job) stays so.
      // Installed before curses starts, so that curses keeps its own handlers out of them.
      if (saved_actions_[i].sa_handler != SIG_IGN) {
        sigaction(kSignals[i], &action, nullptr);
      }
    }
    screen_ = newterm(nullptr, terminal.out(), terminal.in());
    // An unknown terminal type, or one that cannot move the cursor (a full screen needs that).
    if (screen_ != nullptr && !can_address_cursor()) {
      endwin();
      delscreen(std::exchange(screen_, nullptr));
    }
    if (screen_ == nullptr) {
      restore_signals();
      throw UnexpectedError("Cannot start the screen on terminal " + terminal_name());
    }
    hold_stderr();
  }

  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ~Session() {
    endwin();
    delscreen(screen_);
    std::fflush(terminal_.out());
    release_stderr();
    restore_signals();
  }

  // Whether the terminal has hung up or can no longer be read.
  bool input_gone() const {
    pollfd in{fileno(terminal_.in()), POLLIN, 0};
    return ::poll(&in, 1, 0) < 0 || (in.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Gives the terminal back and stops the process as Ctrl-Z asked; once continued, takes the
  // terminal's size as it is now, since a stopped job gets no resize event. The next refresh
  // puts the screen back.
  void suspend() {
    // In a job of several processes the shell may take the terminal back before the browser
    // has given it back; the modes are restored all the same, rather than stopping the
    // browser on SIGTTOU halfway through.
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &before);
    endwin();
    // The read that Ctrl-Z interrupted left an empty entry in curses' input queue, which the
    // next wait for a key would answer at once as if the input were gone.
    flushinp();
    sigprocmask(SIG_SETMASK, &before, nullptr);

    struct sigaction stop {};

    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);

    struct sigaction ours {};

    sigaction(SIGTSTP, &stop, &ours);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);

    struct winsize size {};

    if (ioctl(fileno(terminal_.out()), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 &&
        size.ws_col > 0) {
      resize_term(size.ws_row, size.ws_col);
    }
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

  static bool can_address_cursor() {
    const char* cup = tigetstr("cup");
    return cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  }

  void restore_signals() {
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &saved_actions_[i], nullptr);
    }
  }

  const Terminal& terminal_;
  SCREEN* screen_ = nullptr;
  struct sigaction saved_actions_[std::size(kSignals)]{};
  FILE* held_ = nullptr;
  int saved_stderr_ = -1;
};

// The whole terminal is curses' screen window: its first row is the position line, the rows
// below it are the browser's usable screen of the widgets and the status bar.
struct Mainwindow {
  Session* session = nullptr;
  WINDOW* screen = nullptr;
  // The terminal's top row: where the active view stands.
  Window position;
  Statusbar status;
  std::vector<Widget> widgets;
  int active = 0;
  // The last text searched for, which n looks for again.
  std::string query;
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

// The active widget's position, at the right end of its columns on the top row.
void draw_position(Mainwindow& m) {
  WINDOW* line = m.position.get();
  if (line == nullptr || m.widgets.empty()) {
    return;
  }
  werase(line);
  const std::vector<uiutils::Span> spans =
      uiutils::split_width(uiutils::width(line), static_cast<int>(m.widgets.size()));
  const uiutils::Span span = spans[static_cast<size_t>(m.active)];
  // Shown whole or not at all.
  const std::string text = widget::position(get_active(m));
  if (!text.empty() && static_cast<int>(text.size()) <= span.width) {
    const int column = span.column + span.width - static_cast<int>(text.size());
    mvwaddnstr(line, 0, column, text.data(), static_cast<int>(text.size()));
  }
  uiutils::check(wrefresh(line) == OK);
}

void draw(Mainwindow& m) {
  for (size_t i = 0; i < m.widgets.size(); ++i) {
    widget::set_active(m.widgets[i], static_cast<int>(i) == m.active);
    widget::draw(m.widgets[i]);
  }
  statusbar::draw(m.status);
  draw_position(m);
}

void resized(Mainwindow& m) {
  werase(m.screen);
  // The usable screen: h rows below the top row.
  const int h = getmaxy(m.screen) - 1;
  const int w = getmaxx(m.screen);
  const std::vector<uiutils::Span> spans =
      uiutils::split_width(w, static_cast<int>(m.widgets.size()));
  for (size_t i = 0; i < m.widgets.size(); ++i) {
    widget::resize(m.widgets[i], m.screen, 1, spans[i].column, h - 1, spans[i].width);
  }
  // Below two rows there is no room for the status bar nor for the position line.
  const int bar_width = h > 0 ? w : 0;
  statusbar::resize(m.status, m.screen, h, 0, bar_width);
  m.position.destroy();
  m.position = uiutils::subwindow(m.screen, 1, bar_width, 0, 0);
  wattron(m.screen, A_REVERSE);
  for (size_t i = 1; i < spans.size(); ++i) {
    const int x = spans[i].column - 1;
    if (x < 0 || x >= w) {
      continue;
    }
    // The status bar holds the last row.
    for (int y = 1; y < h; ++y) {
      uiutils::check(mvwaddch(m.screen, y, x, ACS_VLINE) == OK);
    }
  }
  wattroff(m.screen, A_REVERSE);
  // A terminal of one row leaves no row below the top one: the browser waits for a size it
  // can draw in.
  if (h <= 0 || w <= 0) {
    return;
  }
  uiutils::check(wrefresh(m.screen) == OK);
  draw(m);
}

// Repaints the whole terminal in the current layout.
void repaint(Mainwindow& m) {
  clearok(curscr, TRUE);
  resized(m);
}

// The next key, or nothing when the browser must end (a signal that ends it, or no more
// input). Ctrl-Z stops the browser here, and it comes back in the terminal's current size.
std::optional<int> next_key(Mainwindow& m) {
  for (;;) {
    if (pending_signal == SIGTSTP) {
      pending_signal = 0;
      m.session->suspend();
      repaint(m);
      continue;
    }
    if (pending_signal != 0) {
      return std::nullopt;
    }
    errno = 0;
    const int key = wgetch(m.screen);
    if (key != ERR) {
      return key;
    }
    // A signal interrupted the wait (the loop tells which), the wait timed out, or the input
    // is gone.
    if (errno != EINTR && m.session->input_gone()) {
      return std::nullopt;
    }
  }
}

bool is_backspace(int key) {
  // Terminals send either code for the backspace key, besides the keypad code.
  return key == KEY_BACKSPACE || key == 127 || key == '\b';
}

bool is_enter(int key) {
  return key == '\n' || key == '\r' || key == KEY_ENTER;
}

// The cursor shown while a line is typed, where the terminal can show and hide it.
class TypingCursor {
 public:
  TypingCursor() : before_(curs_set(1)) {}

  TypingCursor(const TypingCursor&) = delete;
  TypingCursor& operator=(const TypingCursor&) = delete;

  ~TypingCursor() {
    if (before_ != ERR) {
      curs_set(before_);
    }
  }

 private:
  int before_;
};

// A line typed on the status bar after the label: shown as typed when `echo`, not at all
// otherwise. Enter gives the text; Escape or Ctrl-G gives nothing, and so do a signal and the
// end of input (the browser then ends).
std::optional<std::string> prompt(Mainwindow& m, const std::string& label, bool echo) {
  const TypingCursor cursor;
  std::string text;
  for (;;) {
    set_status(m, echo ? label + text : label);
    const std::optional<int> key = next_key(m);
    if (!key || *key == kEscape || *key == kCtrlG) {
      return std::nullopt;
    }
    if (*key == KEY_RESIZE) {
      repaint(m);
    } else if (is_enter(*key)) {
      return text;
    } else if (is_backspace(*key)) {
      if (!text.empty()) {
        text.pop_back();
      }
    } else if (*key == kCtrlU) {
      text.clear();
    } else if (*key >= ' ' && *key <= 0xFF) {
      text += static_cast<char>(*key);
    }
  }
}

// While neither password given opens the file, asks for one; a wrong one asks again. An empty
// answer or Escape gives up: the browser goes on with what it can read without it.
void ask_password(Mainwindow& m) {
  Cachedfile& file = *m.widgets[0].file;
  std::string label = "Password: ";
  while (cachedfile::needs_password(file)) {
    const std::optional<std::string> typed = prompt(m, label, false);
    if (!typed || typed->empty()) {
      return;
    }
    // Either password of the document will do.
    global.user_password = *typed;
    global.owner_password = *typed;
    set_status(m, "Loading file in memory...");
    cachedfile::reload(file);
    label = "Wrong password, try again: ";
  }
}

void init(Mainwindow& m, const std::string& file_name) {
  m.screen = stdscr;
  if (getmaxy(m.screen) < 2) {
    // No row is left below the position line.
    throw UnexpectedError("Cannot start the screen on terminal " + terminal_name());
  }
  uiutils::check(cbreak() == OK);
  uiutils::check(noecho() == OK);
  uiutils::check(intrflush(m.screen, FALSE) == OK);
  uiutils::check(keypad(m.screen, TRUE) == OK);
  // A terminal that cannot hide the cursor shows it: the browser works the same.
  curs_set(0);
  // Escape alone cancels a prompt at once, not after a second's wait for more of a sequence.
  set_escdelay(50);
  // A signal that comes between the last look at the signal flag and the wait for a key does
  // not interrupt that wait: the wait ends by itself now and then, so the flag is seen.
  wtimeout(m.screen, kSignalCheckMs);
  m.widgets.push_back(widget::make(""));
  m.status = statusbar::make();
  m.active = 0;
  resized(m);
  set_status(m, "Loading file in memory...");
  widget::loadfile(m.widgets[0], file_name);
  ask_password(m);
  set_status(m, "File loaded!");
}

// Searches the active view for the last query, from its current place or after its last match.
void find(Mainwindow& m, bool next) {
  if (m.query.empty()) {
    set_status(m, "No search to repeat: type / and a text first");
    return;
  }
  if (widget::find(get_active(m), m.query, next)) {
    set_status(m, "");
  } else {
    set_status(m, (next ? "No further match: " : "Not found: ") + m.query);
  }
}

// Letters in either case; ? and F1 for the help, as h.
int normalise(int key) {
  if (key >= 'A' && key <= 'Z') {
    return key - 'A' + 'a';
  }
  if (key == '?' || key == KEY_F(1)) {
    return 'h';
  }
  return key;
}

// Handles one key of the loop; answers false when the last widget was closed.
bool handle(Mainwindow& m, int key) {
  const int n = static_cast<int>(m.widgets.size());
  if (key == 's') {
    m.widgets = algo::array_insert(std::move(m.widgets), m.active, widget::clone(get_active(m)));
    m.active += 1;
    resized(m);
  } else if (key == 'q') {
    m.widgets = algo::array_erase(std::move(m.widgets), m.active);
    if (m.widgets.empty()) {
      return false;
    }
    m.active = std::min(m.active, static_cast<int>(m.widgets.size()) - 1);
    resized(m);
  } else if (key == KEY_RIGHT) {
    m.active = (m.active + 1) % n;
    draw(m);
  } else if (key == KEY_LEFT) {
    m.active = (m.active + n - 1) % n;
    draw(m);
  } else if (key == kCtrlL) {
    repaint(m);
  } else if (key == '/') {
    if (const std::optional<std::string> query = prompt(m, "/", true); query && !query->empty()) {
      m.query = *query;
      find(m, false);
    } else {
      set_status(m, "");
    }
  } else if (key == 'n') {
    find(m, true);
  } else {
    widget::on_event(
        get_active(m), key, [&m](const std::string& text) { set_status(m, text); },
        [&m] { return get_input(m); });
  }
  return true;
}

void loop(Mainwindow& m) {
  resized(m);
  while (const std::optional<int> next = next_key(m)) {
    const int key = normalise(*next);
    if (key == KEY_RESIZE) {
      // Repaint the whole terminal: whatever a smaller size left on it goes too.
      repaint(m);
    } else if (key >= '0' && key <= '9') {
      statusbar::add_input(m.status, static_cast<char>(key));
    } else if (is_backspace(key)) {
      statusbar::backspace_input(m.status);
    } else {
      if (!handle(m, key)) {
        return;
      }
      // Digits that the key did not take would silently join the next number.
      if (m.status.input_mode) {
        statusbar::flush(m.status);
      }
      draw_position(m);
    }
  }
}

}  // namespace

bool run(const std::string& file_name) {
  bool closed = true;
  {
    const Terminal terminal;
    try {
      Session session(terminal);
      Mainwindow m;
      m.session = &session;
      init(m, file_name);
      loop(m);
    } catch (const AssertionFailure& failure) {
      errors::write_stderr(failure.report());
      closed = false;
    }
  }
  // A stop asked for at the very end has nothing left to stop.
  if (const int sig = pending_signal; sig != 0 && sig != SIGTSTP) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return closed;
}

}  // namespace morvane::mainwindow
