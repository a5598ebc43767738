#include "file/cleanup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "data/objstmwriter.hpp"
#include "file/file.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "stats/stats.hpp"
#include "tools/cleanupcs.hpp"
#include "util/errors.hpp"

namespace morvane::file {

namespace {

[[noreturn]] void fail(const std::string& name, int err) {
  throw FileError(name, name + ": " + std::strerror(err));
}

// Output through one descriptor, with the name the user gave for the messages.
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

  void write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        fail(name_, n < 0 ? errno : EIO);
      }
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  void close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      fail(name_, errno);
    }
  }

 private:
  std::string name_;
  int fd_;
};

// The path of the file that out_name finally designates, following symbolic links, when it
// exists; the name itself otherwise.
std::string final_path(const std::string& out_name) {
  struct stat st {};

  if (::lstat(out_name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(out_name.c_str(), nullptr)) {
      std::string path(real);
      std::free(real);
      return path;
    }
  }
  return out_name;
}

// The writer that global.object_streams chooses.
void print_document(const document::Sink& sink, const Document& doc) {
  if (global.object_streams) {
    objstmwriter::print_pdf(sink, doc);
  } else {
    document::print_pdf(sink, doc);
  }
}

}  // namespace

void write_pdf(const std::string& out_name, const Document& doc, const InputFile* source) {
  const auto write_all = [&doc, source](Output& out) {
    print_document(
        [&out, source](std::string_view bytes) {
          out.write(bytes);
          // What was copied from the input is written: its pages can go (pieces come in
          // chunks of about a megabyte, or a whole large stream).
          if (source != nullptr) {
            source->release(source->bytes());
          }
        },
        doc);
    out.close();
  };
  if (out_name.empty()) {
    fail(out_name, ENOENT);
  }
  const std::string target = final_path(out_name);

  struct stat st {};

  const bool exists = ::stat(target.c_str(), &st) == 0;
  // A device or a pipe cannot be replaced, and a name such as /dev/stdout stands for a
  // descriptor that another process may hold open, even when it leads to a regular file:
  // these are written in place.
  const bool in_place = (exists && !S_ISREG(st.st_mode)) || out_name.starts_with("/dev/") ||
                        out_name.starts_with("/proc/");
  if (in_place) {
    const int fd = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
      fail(out_name, errno);
    }
    Output out(out_name, fd);
    write_all(out);
    return;
  }
  // A fresh temporary name beside the target, in the same directory so that rename is atomic.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
      fail(out_name, errno);
    }
  }
  try {
    Output out(out_name, fd);
    if (exists) {
      // A replaced file keeps its permissions, as when it is truncated and written.
      ::fchmod(fd, st.st_mode & 07777);
    }
    write_all(out);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
      fail(out_name, errno);
    }
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

void cleanup(const std::string& in_name, const std::string& out_name) {
  Stats stats = stats::create();
  const InputFile input = openfile::in_bin(in_name);
  Document doc = parse_input(input, stats);
  if (global.merge_content_streams) {
    errors::catch_(
        [] {
          errors::warning("Could not merge content stream arrays in all pages", errors::ctxt_none);
        },
        [&doc] { cleanupcs::cleanup(doc); });
  }
  if (global.reencode_streams) {
    const std::string& filter = *global.reencode_streams;
    for (auto& [k, o] : doc.objects) {
      o = objreencodestream(filter, k, std::move(o));
      if (Pdfstream* s = o.stream(); s != nullptr && s->is_decoded()) {
        // Only the encoded form is written: the decoded copy is not kept.
        o = indirectobject::make_stream(Pdfstream(s->dictionary(), std::string(s->encoded())));
      }
    }
  }
  print::verbose("Simplifying references");
  doc = document::simplify_refs(doc, global.simplify_info);
  print::verbose("Sanitizing object numbers");
  doc = document::sanitize_nums(doc);
  print::verbose("Saving file");
  write_pdf(out_name, doc, &input);
}

}  // namespace morvane::file
