// The browser's cached file: what it answers from the parsed document, what it still answers
// for files the full parse rejects, and that no answer needs the file on disk again.
#include "ui/cachedfile.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/indirectobject.hpp"
#include "data/objectprint.hpp"
#include "params/params.hpp"
#include "support/run.hpp"
#include "ui/ui_fixtures.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using testing::TempDir;

// The message of the recognised failure of f, or "no failure".
template <typename F>
std::string failure_of(F&& f) {
  return errors::catch_msg([](const std::string& m) { return m; },
                           [&] {
                             f();
                             return std::string("no failure");
                           });
}

std::vector<std::string> contexts(const std::vector<Ctxt>& found) {
  std::vector<std::string> out;
  for (const Ctxt& c : found) {
    out.push_back(errors::ctxt_to_string(c));
  }
  return out;
}

TEST(Cachedfile, AnswersFromTheParsedDocument) {
  const TempDir dir;
  const std::string bytes = testing::browse_pdf();
  const std::string path = dir.write("browse.pdf", bytes);
  const auto f = cachedfile::make_file(path);
  ASSERT_TRUE(f->document.has_value());
  EXPECT_EQ(cachedfile::filename(*f), path);
  EXPECT_EQ(cachedfile::contents(*f).view, bytes);

  // The bytes on disk are no longer needed.
  dir.write("browse.pdf", "garbage");
  EXPECT_EQ(indirectobject::to_string(cachedfile::fetch_object(*f, Key::object(5, 0))),
            "<<\n    /Type /Font\n    /Subtype /Type1\n    /BaseFont /Helvetica\n>>");
  EXPECT_EQ(cachedfile::fetch_trailers(*f).size(), 1U);
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(9, 0)); }),
            "PDF error : Object not found in xref table in object 9 !\n");
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(5, 1)); }),
            "PDF error : Object not found in xref table in object 5 [1] !\n");

  const Bytes decoded = cachedfile::decode_stream(*f, Key::object(4, 0));
  EXPECT_EQ(decoded.view, testing::page_content());
  // Decoded once: a second request answers the same bytes.
  EXPECT_EQ(cachedfile::decode_stream(*f, Key::object(4, 0)).view.data(), decoded.view.data());
  EXPECT_EQ(failure_of([&] { cachedfile::decode_stream(*f, Key::object(3, 0)); }),
            "PDF error : Object is not a stream, cannot decode it in object 3 !\n");

  const Stats& s = cachedfile::fetch_stats(*f);
  EXPECT_EQ(s.version, StatsVersion(Version1{4}));
  EXPECT_EQ(s.updates, 0);
  EXPECT_EQ(s.producer, "morvane tests");
  EXPECT_EQ(s.creation_date, "D:20240101000000Z");
  EXPECT_EQ(s.creator, std::nullopt);
  EXPECT_EQ(s.document_id, "first");
}

TEST(Cachedfile, ReferencesInReverseKeyOrder) {
  const TempDir dir;
  testing::PdfBuilder b;
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [ ] /Count 0 >>");
  b.obj(5, "[ 1 0 R 2 0 R 1 0 R ]");
  const auto f =
      cachedfile::make_file(dir.write("refs.pdf", b.finish(b.xref(" /Root 1 0 R /Info 2 0 R"))));
  EXPECT_EQ(contexts(cachedfile::fetch_refs(*f, Key::object(1, 0))),
            (std::vector<std::string>{" in object 5 at entry [2]", " in object 5 at entry [0]",
                                      " in object trailer at entry /Root"}));
  EXPECT_EQ(contexts(cachedfile::fetch_refs(*f, Key::object(2, 0))),
            (std::vector<std::string>{" in object 5 at entry [1]", " in object 1 at entry /Pages",
                                      " in object trailer at entry /Info"}));
  EXPECT_TRUE(cachedfile::fetch_refs(*f, Key::object(5, 0)).empty());
}

TEST(Cachedfile, RejectedFileStillAnswersSingleObjects) {
  const TempDir dir;
  const std::string bytes = testing::rejected_pdf();
  const std::string path = dir.write("rejected.pdf", bytes);
  const auto f = cachedfile::make_file(path);
  EXPECT_FALSE(f->document.has_value());
  dir.write("rejected.pdf", "");

  EXPECT_EQ(cachedfile::contents(*f).view, bytes);
  const std::vector<Dictionary> trailers = cachedfile::fetch_trailers(*f);
  ASSERT_EQ(trailers.size(), 1U);
  EXPECT_EQ(directobject::dict_to_string(trailers[0]), "<<\n    /Size 6\n    /Root 1 0 R\n>>");
  EXPECT_EQ(indirectobject::to_string(cachedfile::fetch_object(*f, Key::object(2, 0))),
            "<<\n    /Type /Pages\n    /Kids [3 0 R]\n    /Count 1\n>>");
  EXPECT_EQ(cachedfile::decode_stream(*f, Key::object(5, 0)).view, "raw stream data");
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(4, 0)); }),
            "PDF error : Object is free in object 4 !\n");
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(8, 0)); }),
            "PDF error : Object not found in xref table in object 8 !\n");
  // The broken object fails the same way on every request.
  const std::string broken = failure_of([&] { cachedfile::fetch_object(*f, Key::object(3, 0)); });
  EXPECT_NE(broken, "no failure");
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(3, 0)); }), broken);
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_refs(*f, Key::object(2, 0)); }),
            "PDF error : Could not load document !\n");
  EXPECT_EQ(cachedfile::fetch_stats(*f).version, StatsVersion(Version1{4}));
}

TEST(Cachedfile, FilesWithoutCrossReferences) {
  const TempDir dir;

  struct Case {
    const char* what;
    std::string bytes;
  };

  const Case cases[] = {{"empty file", ""},
                        {"not a PDF", "Hello, this is plain text.\n"},
                        {"header only", "%PDF-1.4\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The search for the cross-reference data reports what it misses on standard error.
    ::testing::internal::CaptureStderr();
    const auto f = cachedfile::make_file(dir.write("file", c.bytes));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(f->document.has_value());
    EXPECT_EQ(cachedfile::contents(*f).view, c.bytes);
    // The failure that reading the cross-reference data met answers every request.
    const std::string trailers = failure_of([&] { cachedfile::fetch_trailers(*f); });
    EXPECT_NE(trailers, "no failure");
    EXPECT_EQ(failure_of([&] { cachedfile::fetch_object(*f, Key::object(1, 0)); }), trailers);
    EXPECT_EQ(failure_of([&] { cachedfile::decode_stream(*f, Key::object(1, 0)); }), trailers);
    EXPECT_EQ(failure_of([&] { cachedfile::fetch_refs(*f, Key::object(1, 0)); }),
              "PDF error : Could not load document !\n");
  }
}

TEST(Cachedfile, PasswordAskedForAndGiven) {
  const Params saved = global;
  // User password "623", owner password unknown.
  const auto f =
      cachedfile::make_file(std::string(MORVANE_FIXTURES) + "/ui/encrypted-40-bit-R3.pdf");
  EXPECT_TRUE(cachedfile::needs_password(*f));
  EXPECT_FALSE(f->document.has_value());
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_trailers(*f); }),
            "PDF error : Invalid user and owner passwords for encrypted document !\n");

  global.user_password = "624";
  cachedfile::reload(*f);
  EXPECT_TRUE(cachedfile::needs_password(*f));

  global.user_password = "623";
  cachedfile::reload(*f);
  EXPECT_FALSE(cachedfile::needs_password(*f));
  ASSERT_TRUE(f->document.has_value());
  EXPECT_TRUE(cachedfile::fetch_stats(*f).user_password_valid);
  EXPECT_EQ(failure_of([&] { cachedfile::fetch_trailers(*f); }), "no failure");
  global = saved;

  // A file that fails for any other reason needs no password.
  const TempDir dir;
  EXPECT_FALSE(cachedfile::needs_password(
      *cachedfile::make_file(dir.write("rejected.pdf", testing::rejected_pdf()))));
}

// A file truncated while the browser reads it: read into memory, it gives the bytes that were
// there; a mapping copied out would kill the process with SIGBUS at the first vanished page.
// The reading runs in a child process, started a little before the truncation, a few times.
TEST(Cachedfile, FileTruncatedWhileRead) {
  const TempDir dir;
  const std::string path = dir.path() + "/shrinking.pdf";
  for (int attempt = 0; attempt < 5; ++attempt) {
    SCOPED_TRACE(attempt);
    // 64 MiB of holes: quick to make, long enough to copy.
    ASSERT_EQ(::truncate(dir.write("shrinking.pdf", "").c_str(), off_t{64} << 20), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The failed search for cross-reference data reports on standard error.
      ::freopen("/dev/null", "w", stderr);
      (void)!::write(ready[1], "x", 1);
      try {
        const auto f = cachedfile::make_file(path);
        ::_exit(cachedfile::contents(*f).view.size() <= (size_t{64} << 20) ? 0 : 1);
      } catch (...) {
        ::_exit(2);
      }
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(200 * attempt));
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }
}

TEST(Cachedfile, UnreadableFileAndPlaceholder) {
  const TempDir dir;
  const std::string missing = dir.path() + "/missing.pdf";
  EXPECT_EQ(
      failure_of([&] { cachedfile::make_file(missing); }),
      "Invalid file name \"" + missing + "\" : " + missing + ": No such file or directory !\n");
  EXPECT_EQ(failure_of([&] { cachedfile::make_file(dir.path()); }),
            "Invalid file name \"" + dir.path() + "\" : " + dir.path() + ": Is a directory !\n");

  const auto placeholder = cachedfile::make();
  EXPECT_EQ(cachedfile::filename(*placeholder), "");
  EXPECT_EQ(cachedfile::contents(*placeholder).view, "");
  EXPECT_FALSE(placeholder->document.has_value());
  EXPECT_EQ(cachedfile::fetch_stats(*placeholder).updates, -1);
}

}  // namespace
}  // namespace morvane
