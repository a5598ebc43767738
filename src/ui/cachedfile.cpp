#include "ui/cachedfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "crypto/crypto.hpp"
#include "file/checking.hpp"
#include "util/errors.hpp"

namespace morvane::cachedfile {

namespace {

[[noreturn]] void fail(const std::string& file_name, int err) {
  throw FileError(file_name, file_name + ": " + std::strerror(err));
}

// The whole file read into memory with read(2), never mapped: the browser lives long, and a
// file shortened on disk meanwhile must not take pages away from under it (a mapped page that
// is gone kills the process at its first touch). A file that shrinks while it is read gives
// the bytes read.
InputFile read_file(const std::string& file_name) {
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fail(file_name, errno);
  }
  auto bytes = std::make_shared<std::string>();

  struct stat st {};

  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    // The size on disk, a hint only: the reads decide the length.
    bytes->reserve(static_cast<size_t>(st.st_size) + 1);
  }
  constexpr size_t kChunk = size_t{1} << 20;
  int err = 0;
  for (;;) {
    const size_t have = bytes->size();
    // Up to the capacity already there (the whole file, the first time), else one more chunk.
    bytes->resize(have + (bytes->capacity() > have ? bytes->capacity() - have : kChunk));
    const ssize_t n = ::read(fd, bytes->data() + have, bytes->size() - have);
    bytes->resize(have + static_cast<size_t>(std::max<ssize_t>(n, 0)));
    if (n == 0 || (n < 0 && errno != EINTR)) {
      err = n < 0 ? errno : 0;
      break;
    }
  }
  ::close(fd);
  if (err != 0) {
    fail(file_name, err);
  }
  const std::string_view view(*bytes);
  return InputFile(file_name, view, std::move(bytes));
}

// The cross-reference result, read once on first need.
const XrefResult& xref_result(Cachedfile& f) {
  if (std::holds_alternative<std::monostate>(f.fallback)) {
    try {
      Stats stats = stats::create();
      f.fallback = file::parse_until_xref(f.contents, stats);
    } catch (const Error&) {
      f.fallback = std::current_exception();
    }
  }
  if (const auto* failure = std::get_if<std::exception_ptr>(&f.fallback)) {
    std::rethrow_exception(*failure);
  }
  return std::get<XrefResult>(f.fallback);
}

// The object itself, where decoding its stream is remembered.
Indirectobject& stored_object(Cachedfile& f, const Key& key) {
  if (f.document) {
    const auto it = f.document->objects.find(key);
    if (it == f.document->objects.end()) {
      throw PDFError("Object not found in xref table", errors::make_ctxt_key(key));
    }
    return it->second;
  }
  if (const auto it = f.extracted.find(key); it != f.extracted.end()) {
    return it->second;
  }
  // Each extraction starts from its own copy: a failed one leaves no trace in the next.
  XrefResult r = xref_result(f);
  Indirectobject o = file::extract_object_from(f.contents, r, key);
  return f.extracted.emplace(key, std::move(o)).first->second;
}

// Standard error sent to /dev/null for as long as it lives: the check prints each fault and
// warning there as it goes, which the browser shows in its own view instead. Left as it is when
// the system cannot.
class Muted {
 public:
  Muted() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
      return;
    }
    std::fflush(stderr);
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
      ::close(std::exchange(saved_, -1));
    }
    ::close(null);
  }

  Muted(const Muted&) = delete;
  Muted& operator=(const Muted&) = delete;

  ~Muted() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }

 private:
  int saved_ = -1;
};

}  // namespace

std::shared_ptr<Cachedfile> make() {
  return std::make_shared<Cachedfile>();
}

std::shared_ptr<Cachedfile> make_file(const std::string& file_name) {
  auto f = std::make_shared<Cachedfile>();
  f->file_name = file_name;
  f->contents = read_file(file_name);
  reload(*f);
  return f;
}

void reload(Cachedfile& f) {
  f.document.reset();
  f.statistics = stats::create();
  f.fallback = std::monostate{};
  f.extracted.clear();
  f.password_refused = false;
  f.faults.reset();
  try {
    f.document = file::parse_input(f.contents, f.statistics);
  } catch (const Error& e) {
    const auto* pdf = dynamic_cast<const PDFError*>(&e);
    f.password_refused = pdf != nullptr && pdf->message == crypto::kInvalidPasswords;
  }
  if (f.document) {
    try {
      file::extract_info(*f.document, f.statistics);
    } catch (const Error&) {
    }
  } else {
    // Read now, so that later requests answer from memory; a failure is kept for them.
    try {
      xref_result(f);
    } catch (const Error&) {
    }
  }
}

std::vector<Dictionary> fetch_trailers(Cachedfile& f) {
  if (f.document) {
    return f.document->trailers;
  }
  return xref_result(f).document.trailers;
}

Indirectobject fetch_object(Cachedfile& f, const Key& key) {
  return stored_object(f, key);
}

Bytes decode_stream(Cachedfile& f, const Key& key) {
  Indirectobject& o = stored_object(f, key);
  Pdfstream* stream = o.stream();
  if (stream == nullptr) {
    throw PDFError("Object is not a stream, cannot decode it", errors::make_ctxt_key(key));
  }
  pdfstream::get_decoded(*stream, errors::make_ctxt_key(key));
  // A copy shares the decoded content, and keeps it alive for the view.
  auto holder = std::make_shared<const Indirectobject>(o);
  const std::string_view view = holder->stream()->decoded();
  return {view, std::move(holder)};
}

std::vector<Ctxt> fetch_refs(const Cachedfile& f, const Key& key) {
  if (!f.document) {
    throw PDFError("Could not load document");
  }
  std::vector<Ctxt> out;
  for (const auto& [k, paths] : document::find_ref(key, *f.document)) {
    for (const Entry& path : paths) {
      out.push_back(errors::make_ctxt_entry(k, path));
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

const Faults& check(Cachedfile& f) {
  if (!f.faults) {
    // Every fault, as without --max-errors.
    auto faults = std::make_shared<Faults>(true, 0);
    {
      const Muted muted;
      try {
        file::check_input(f.contents, *faults);
      } catch (const Error& e) {
        faults->ended_by(e);
      }
    }
    f.faults = std::move(faults);
  }
  return *f.faults;
}

}  // namespace morvane::cachedfile
