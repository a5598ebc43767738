#include "params/outfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "params/openfile.hpp"
#include "params/signals.hpp"
#include "util/errors.hpp"

namespace morvane::outfile {

namespace {

// An open output, closed on every path; `close` reports what the last writes did.
class Output {
 public:
  Output(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}

  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  ~Output() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  int fd() const { return fd_; }

  void write_from(const std::function<void(const Sink&)>& produce) {
    produce([this](std::string_view bytes) { openfile::write_all(fd_, name_, bytes); });
  }

  void sync() {
    if (::fsync(fd_) != 0) {
      openfile::fail(name_, errno);
    }
  }

  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      openfile::fail(name_, errno);
    }
  }

 private:
  std::string name_;
  int fd_;
};

// The path of the file that `name` finally designates, following symbolic links, when it
// exists; the name itself otherwise. The link stays a link: the file it leads to is replaced.
std::string final_path(const std::string& name) {
  struct stat st {};

  if (::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(name.c_str(), nullptr)) {
      std::string path(real);
      std::free(real);
      return path;
    }
  }
  return name;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the name `path` to the unnamed file open as fd; answers 0 or the error.
int link_unnamed(int fd, const std::string& path) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  if (errno != ENOENT) {
    return errno;
  }
  // No /proc: the descriptor itself (allowed to privileged processes only).
  return ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Makes a fresh name beside `target` with `make` (which answers 0 or the error); the name is
// held for removal by the signals from the moment it exists.
std::string make_temporary(const std::string& name, const std::string& target,
                           const std::function<int(const std::string&)>& make) {
  for (int attempt = 0;; ++attempt) {
    std::string temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const signals::Deferred deferred;
    const int err = make(temp);
    if (err == 0) {
      signals::hold_temporary(temp);
      return temp;
    }
    if (err != EEXIST || attempt >= 100) {
      openfile::fail(name, err);
    }
  }
}

// Renames the held temporary over the target, or removes it when that fails.
void put_in_place(const std::string& name, const std::string& temp, const std::string& target) {
  const signals::Deferred deferred;
  const int err = ::rename(temp.c_str(), target.c_str()) == 0 ? 0 : errno;
  if (err != 0) {
    ::unlink(temp.c_str());
  }
  signals::release_temporary();
  if (err != 0) {
    openfile::fail(name, err);
  }
}

void discard(const std::string& temp) {
  const signals::Deferred deferred;
  ::unlink(temp.c_str());
  signals::release_temporary();
}

// The file descriptor of a new unnamed file in `directory`, or -1 when its file system has
// none (any other failure throws).
int open_unnamed(const std::string& name, const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    openfile::fail(name, errno);
  }
  return fd;
}

void write_unnamed(const std::string& name, const std::string& target, const struct stat* old,
                   Output& out, const std::function<void(const Sink&)>& produce) {
  out.write_from(produce);
  if (old != nullptr) {
    // A replaced file keeps its permissions, as when it is truncated and written.
    ::fchmod(out.fd(), old->st_mode & 07777);
  }
  out.sync();
  int err = old == nullptr ? link_unnamed(out.fd(), target) : EEXIST;
  if (err == EEXIST) {
    // A name cannot be linked over an existing file: link beside it, then rename over it.
    const std::string temp = make_temporary(
        name, target, [&out](const std::string& t) { return link_unnamed(out.fd(), t); });
    put_in_place(name, temp, target);
    err = 0;
  }
  if (err != 0) {
    openfile::fail(name, err);
  }
  out.close();
}

void write_named(const std::string& name, const std::string& target, const struct stat* old,
                 const std::function<void(const Sink&)>& produce) {
  int fd = -1;
  const std::string temp = make_temporary(name, target, [&fd](const std::string& t) {
    fd = ::open(t.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd < 0 ? errno : 0;
  });
  try {
    Output out(name, fd);
    if (old != nullptr) {
      ::fchmod(fd, old->st_mode & 07777);
    }
    out.write_from(produce);
    out.sync();
    out.close();
  } catch (...) {
    discard(temp);
    throw;
  }
  put_in_place(name, temp, target);
}

}  // namespace

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};

  struct stat sb {};

  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool is_pdf(const std::string& name) {
  struct stat st {};

  // Only a regular file is opened: opening a FIFO to look would wait for a writer.
  if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  constexpr std::string_view kSignature = "%PDF-";
  std::array<char, kSignature.size()> head{};
  const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
  ::close(fd);
  return n == static_cast<ssize_t>(head.size()) &&
         std::string_view(head.data(), head.size()) == kSignature;
}

void replace(const std::string& name, const std::function<void(const Sink&)>& produce,
             Temporary temporary) {
  std::fflush(stdout);
  if (name.empty()) {
    openfile::fail(name, ENOENT);
  }
  const std::string target = final_path(name);

  struct stat st {};

  const bool exists = ::stat(target.c_str(), &st) == 0;
  // A device or a pipe cannot be replaced, and a name such as /dev/stdout stands for a
  // descriptor that another process may hold open, even when it leads to a regular file:
  // these are written in place.
  if ((exists && !S_ISREG(st.st_mode)) || name.starts_with("/dev/") || name.starts_with("/proc/")) {
    const int fd = openfile::open_output(name);
    if (fd < 0) {
      openfile::fail(name, errno);
    }
    Output out(name, fd);
    out.write_from(produce);
    out.close();
    return;
  }
  const struct stat* old = exists ? &st : nullptr;
  const int fd = temporary == Temporary::Unnamed ? open_unnamed(name, directory_of(target)) : -1;
  if (fd >= 0) {
    Output out(name, fd);
    write_unnamed(name, target, old, out, produce);
  } else {
    write_named(name, target, old, produce);
  }
}

}  // namespace morvane::outfile
