#include "params/signals.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "util/errors.hpp"

namespace morvane::signals {

namespace {

constexpr std::array<int, 3> kInterrupts = {SIGINT, SIGTERM, SIGHUP};

// Room for any path the system accepts (PATH_MAX) and the words around it.
constexpr size_t kRoom = 8192;

// What the handlers need, ready before they can run: a handler may only call async-signal-safe
// functions, so it cannot build a text or reach an object; it reads these bytes and nothing
// else.
struct HandlerState {
  std::array<char, kRoom> message{};
  volatile sig_atomic_t message_length = 0;
  std::array<char, kRoom> temporary{};  // NUL-terminated
  volatile sig_atomic_t temporary_held = 0;
  std::array<struct sigaction, kInterrupts.size()> previous{};
};

// A signal handler can see nothing but static data: this is the one place that holds any.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
HandlerState state;

void remove_temporary() {
  if (state.temporary_held != 0) {
    state.temporary_held = 0;
    ::unlink(state.temporary.data());
  }
}

void on_bus(int /*signal*/) {
  const int saved = errno;
  remove_temporary();
  const auto length = static_cast<size_t>(state.message_length);
  if (length > 0) {
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::write(STDERR_FILENO, state.message.data() + done, length - done);
      if (n <= 0 && errno != EINTR) {
        break;
      }
      done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    ::_exit(2);
  }
  // No input is mapped, so the fault is none of ours: the default action (restored on entry)
  // ends the process when the faulting access runs again.
  errno = saved;
}

void on_interrupt(int signal) {
  remove_temporary();
  // The default action is back (SA_RESETHAND): raised again, the signal ends the process as it
  // would have, once this handler returns.
  ::raise(signal);
}

}  // namespace

void install() {
  struct sigaction action {};

  action.sa_handler = on_bus;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  ::sigaction(SIGBUS, &action, nullptr);
}

void watch_input(const std::string& name) {
  const std::string text = FileError(name, "the file changed while it was read").render();
  state.message_length = 0;
  const size_t length = std::min(text.size(), state.message.size());
  std::copy_n(text.data(), length, state.message.data());
  state.message_length = static_cast<sig_atomic_t>(length);
}

void hold_temporary(const std::string& path) {
  if (path.size() >= state.temporary.size()) {
    return;  // longer than any path the system accepts: it was never created
  }
  std::copy_n(path.c_str(), path.size() + 1, state.temporary.data());
  state.temporary_held = 1;

  struct sigaction action {};

  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], &action, &state.previous[i]);
    if (state.previous[i].sa_handler == SIG_IGN) {
      // Ignored on purpose (nohup, a background job): stays ignored.
      ::sigaction(kInterrupts[i], &state.previous[i], nullptr);
    }
  }
}

void release_temporary() {
  if (state.temporary_held == 0) {
    return;
  }
  state.temporary_held = 0;
  for (size_t i = 0; i < kInterrupts.size(); ++i) {
    ::sigaction(kInterrupts[i], &state.previous[i], nullptr);
  }
}

Deferred::Deferred() {
  sigset_t held;
  sigemptyset(&held);
  for (const int s : kInterrupts) {
    sigaddset(&held, s);
  }
  ::sigprocmask(SIG_BLOCK, &held, &previous_);
}

Deferred::~Deferred() {
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace morvane::signals
