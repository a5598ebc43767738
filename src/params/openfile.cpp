#include "params/openfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/errors.hpp"

namespace morvane::openfile {

namespace {

[[noreturn]] void fail(const std::string& file_name, int err) {
  throw FileError(file_name, file_name + ": " + std::strerror(err));
}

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

 private:
  int fd_;
};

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
  // Read until end of file rather than trusting the measured size: the file may change
  // under us, and pipes report no size at all.
  std::string bytes;
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail(file_name, errno);
    }
    if (n == 0) {
      break;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  return InputFile(file_name, std::move(bytes));
}

}  // namespace morvane::openfile
