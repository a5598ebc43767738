/*
 * Points descriptor 2 at an in-memory file; release points it back, copies the held bytes out and
 * hands the same chunks to a scanner that picks out the warning lines. The scanner keeps its state
 * between chunks, so a line cut by the end of a 64 KiB read still counts once. held_ is set only
 * when the whole setup worked, and release resets it, so the destructor does not release twice.
 */
#include "util/stderrcapture.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

namespace morvane {

namespace {

constexpr std::string_view kWarning = "Warning : ";

// Writes all the bytes, going on after interrupted or partial writes; gives up on an error.
void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Counts the warning lines, one byte range at a time; the current line is kept only while it
// may be a warning worth keeping.
class LineScanner {
 public:
  explicit LineScanner(size_t keep) : keep_(keep) {}

  void feed(std::string_view bytes) {
    for (const char c : bytes) {
      if (c == '\n') {
        end_line();
        continue;
      }
      // A mismatch in the first 10 columns rules the line out until the next line feed.
      if (column_ < kWarning.size() && c != kWarning[column_]) {
        prefix_ok_ = false;
      }
      ++column_;
      if (prefix_ok_ && lines_.warnings.size() < keep_) {
        line_ += c;
      }
    }
  }

  StderrCapture::Lines finish() {
    if (column_ > 0) {
      end_line();
    }
    return std::move(lines_);
  }

 private:
  void end_line() {
    // A line such as "Warn" never mismatches, so its length must be checked too.
    if (prefix_ok_ && column_ >= kWarning.size()) {
      ++lines_.warning_count;
      if (lines_.warnings.size() < keep_) {
        lines_.warnings.push_back(std::move(line_));
      }
    }
    line_.clear();
    column_ = 0;
    prefix_ok_ = true;
  }

  size_t keep_;
  StderrCapture::Lines lines_;
  std::string line_;
  size_t column_ = 0;
  bool prefix_ok_ = true;
};

}  // namespace

StderrCapture::StderrCapture() {
  // Text buffered before the capture must not end up in the in-memory file.
  std::fflush(stderr);
  const int held = ::memfd_create("morvane-stderr", MFD_CLOEXEC);
  if (held < 0) {
    return;
  }
  const int saved = ::dup(STDERR_FILENO);
  if (saved < 0 || ::dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) {
      ::close(saved);
    }
    ::close(held);
    return;
  }
  held_ = held;
  saved_ = saved;
}

StderrCapture::~StderrCapture() {
  if (active()) {
    release(0);
  }
}

StderrCapture::Lines StderrCapture::release(size_t keep) {
  LineScanner scanner(keep);
  if (!active()) {
    return scanner.finish();
  }
  // Flushed while descriptor 2 is still the in-memory file, so that late text is held and counted
  // too.
  std::fflush(stderr);
  ::dup2(saved_, STDERR_FILENO);
  ::close(saved_);
  saved_ = -1;
  // Writes through descriptor 2 moved the offset it shares with held_, so reading needs a rewind.
  if (::lseek(held_, 0, SEEK_SET) == 0) {
    std::array<char, 1 << 16> chunk{};
    for (;;) {
      const ssize_t n = ::read(held_, chunk.data(), chunk.size());
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        break;
      }
      const auto size = static_cast<size_t>(n);
      write_all(STDERR_FILENO, chunk.data(), size);
      scanner.feed(std::string_view(chunk.data(), size));
    }
  }
  ::close(held_);
  held_ = -1;
  return scanner.finish();
}

}  // namespace morvane
