#include "params/outfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string_view>

namespace morvane::outfile {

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

}  // namespace morvane::outfile
