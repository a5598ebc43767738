/*
 * Moves bytes between files and memory through raw descriptors, turning failed system calls into
 * FileError through fail(). Input is mapped when possible and otherwise read into a buffer; either
 * way InputFile carries a shared owner that keeps its view valid. Output goes through open_output
 * and write_all, which write_file combines with a flush before and a checked close after.
 */
#include "params/openfile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "params/signals.hpp"
#include "util/errors.hpp"

namespace morvane::openfile {

void fail(const std::string& file_name, int err) {
  throw FileError(file_name, file_name + ": " + std::strerror(err));
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}

  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  ~Fd() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int get() const { return fd_; }

  // Gives up ownership: the destructor then sees -1 and closes nothing.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

InputFile read_all(const std::string& file_name, int fd) {
  auto bytes = std::make_shared<std::string>();
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(file_name, errno);
    }
    if (n == 0) {
      break;
    }
    bytes->append(buf, static_cast<size_t>(n));
  }
  // The view stays valid after `bytes` is moved, because the move passes on ownership of the
  // string and leaves the string itself where it is.
  const std::string_view view(*bytes);
  return InputFile(file_name, view, std::move(bytes));
}

}  // namespace

InputFile in_bin(const std::string& file_name) {
  const Fd fd(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    fail(file_name, errno);
  }

  struct stat st {};

  if (::fstat(fd.get(), &st) != 0) {
    fail(file_name, errno);
  }
  if (S_ISDIR(st.st_mode)) {
    fail(file_name, EISDIR);
  }
  if (!S_ISREG(st.st_mode) || st.st_size == 0) {
    // Pipes and devices report no usable size.
    return read_all(file_name, fd.get());
  }
  const auto size = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (map == MAP_FAILED) {
    return read_all(file_name, fd.get());
  }
  // The mapping outlives the descriptor, which closes on return. It is unmapped when the last copy
  // of this owner goes away.
  std::shared_ptr<const void> owner(
      map, [size](const void* p) { ::munmap(const_cast<void*>(p), size); });
  signals::watch_input(file_name);
  return InputFile(file_name, std::string_view(static_cast<const char*>(map), size),
                   std::move(owner), /*mapped=*/true);
}

}  // namespace morvane::openfile

namespace morvane {

void InputFile::release(std::string_view part) const {
  const auto begin = reinterpret_cast<uintptr_t>(part.data());
  const auto end = begin + part.size();
  const auto all = reinterpret_cast<uintptr_t>(bytes_.data());
  if (!mapped_ || begin < all || end > all + bytes_.size()) {
    return;
  }
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  // The start is rounded up and the end down, so bytes sharing a page with `part` keep their page.
  // With 4096-byte pages, 5000 to 13000 gives 8192 to 12288, one page; 5000 to 8000 gives 8192 and
  // 4096, so nothing is released.
  const uintptr_t first = (begin + page - 1) / page * page;
  const uintptr_t last = end / page * page;
  if (first < last) {
    // The mapping is private and never written: its pages come back from the file unchanged.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  }
}

}  // namespace morvane

namespace morvane::openfile {

void write_all(int fd, const std::string& file_name, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    // A write that returns 0 sets no errno, so it is reported as EIO instead of being retried
    // forever.
    if (n <= 0) {
      fail(file_name, n < 0 ? errno : EIO);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

int open_output(const std::string& file_name) {
  int fd = -1;
  if (file_name == "/dev/stdout") {
    fd = STDOUT_FILENO;
  } else if (file_name == "/dev/stderr") {
    fd = STDERR_FILENO;
  } else {
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
      if (file_name.starts_with(prefix)) {
        const std::string_view digits = std::string_view(file_name).substr(prefix.size());
        int n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // The whole rest of the name must be a number: "/dev/fd/3" selects descriptor 3, while
        // "/dev/fd/3x" is opened as an ordinary path.
        if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
          fd = n;
        }
      }
    }
  }
  // The copy lets the caller close its result without closing the original stream. A number that
  // is not an open descriptor falls through to the ordinary open.
  if (fd >= 0 && ::fcntl(fd, F_GETFD) != -1) {
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  }
  return ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

void write_file(const std::string& file_name, std::string_view bytes) {
  // The file may be standard output: what was printed before comes first.
  std::fflush(stdout);
  Fd fd(open_output(file_name));
  if (fd.get() < 0) {
    fail(file_name, errno);
  }
  write_all(fd.get(), file_name, bytes);
  // Closing by hand lets a late write error be reported; releasing first keeps the destructor from
  // closing the descriptor again.
  if (::close(fd.release()) != 0) {
    fail(file_name, errno);
  }
}

}  // namespace morvane::openfile
