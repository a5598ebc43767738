// Output files: the checks on a target, and replacing a file so that it appears only complete,
// whatever stops the write (a failure, a signal, SIGKILL where the file system allows).
#include "params/outfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/run.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using testing::read_file;
using testing::TempDir;
namespace fs = std::filesystem;

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST(Outfile, SameFileByDeviceAndInode) {
  const TempDir dir;
  const std::string in = dir.write("in.pdf", "%PDF-1.4\n");
  const std::string other = dir.write("other.pdf", "%PDF-1.4\n");
  fs::create_hard_link(in, dir.path() + "/hard.pdf");
  fs::create_symlink(in, dir.path() + "/sym.pdf");
  EXPECT_TRUE(outfile::same_file(in, in));
  EXPECT_TRUE(outfile::same_file(dir.path() + "/./in.pdf", in));
  EXPECT_TRUE(outfile::same_file(dir.path() + "/hard.pdf", in));
  EXPECT_TRUE(outfile::same_file(in, dir.path() + "/sym.pdf"));
  EXPECT_FALSE(outfile::same_file(other, in));
  EXPECT_FALSE(outfile::same_file(dir.path() + "/missing", in));
  EXPECT_FALSE(outfile::same_file(in, dir.path() + "/missing"));
}

TEST(Outfile, PdfFilesByTheirSignature) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() + "/fifo").c_str(), 0600), 0);
  const std::pair<std::string, bool> cases[] = {
      {dir.write("pdf", "%PDF-1.7\n..."), true},
      {dir.write("bare", "%PDF-"), true},
      {dir.write("short", "%PDF"), false},
      {dir.write("later", " %PDF-1.7"), false},
      {dir.write("empty", ""), false},
      {dir.path() + "/missing", false},
      {dir.path(), false},
      {dir.path() + "/fifo", false},  // answered without waiting for a writer
  };
  for (const auto& [name, pdf] : cases) {
    EXPECT_EQ(outfile::is_pdf(name), pdf) << name;
  }
}

const outfile::Temporary kTemporaries[] = {outfile::Temporary::Unnamed, outfile::Temporary::Named};

const char* temporary_name(outfile::Temporary t) {
  return t == outfile::Temporary::Unnamed ? "unnamed" : "named";
}

TEST(Outfile, ReplaceWritesCompleteFiles) {
  for (const outfile::Temporary t : kTemporaries) {
    SCOPED_TRACE(temporary_name(t));
    const TempDir dir;
    const auto two_parts = [](const outfile::Sink& sink) {
      sink("first ");
      sink("second");
    };
    const std::string fresh = dir.path() + "/fresh";
    outfile::replace(fresh, two_parts, t);
    EXPECT_EQ(read_file(fresh), "first second");

    // A replaced file keeps its permissions; a link keeps leading to the replaced file.
    const std::string old = dir.write("old", "old content");
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("old", dir.path() + "/link");
    outfile::replace(dir.path() + "/link", two_parts, t);
    EXPECT_EQ(read_file(old), "first second");
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link"));
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A failure half-way leaves the target as it was and nothing beside it.
    EXPECT_THROW(outfile::replace(
                     old,
                     [](const outfile::Sink& sink) {
                       sink("partial");
                       throw PDFError("stop");
                     },
                     t),
                 PDFError);
    EXPECT_EQ(read_file(old), "first second");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"fresh", "old", "link"}));

    const std::string nowhere = dir.path() + "/no/such/dir/out";
    try {
      outfile::replace(nowhere, two_parts, t);
      ADD_FAILURE() << "no failure";
    } catch (const FileError& e) {
      EXPECT_EQ(e.render(), "Invalid file name \"" + nowhere + "\" : " + nowhere +
                                ": No such file or directory !\n");
    }
  }
}

// A signal in the middle of a large write leaves the target as it was (absent, or with its old
// content) and no temporary: an unnamed one vanishes with the process even on SIGKILL; a named
// one is removed by the handlers of SIGINT, SIGTERM and SIGHUP.
TEST(OutfileDeathTest, SignalsDuringTheWriteLeaveNothing) {
  for (const outfile::Temporary t : kTemporaries) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
      if (sig == SIGKILL && t == outfile::Temporary::Named) {
        continue;  // nothing can run on SIGKILL: a named temporary would stay
      }
      for (const bool exists : {false, true}) {
        SCOPED_TRACE(std::string(temporary_name(t)) + " " + strsignal(sig) +
                     (exists ? " over a file" : ""));
        const TempDir dir;
        const std::string target = dir.path() + "/out.pdf";
        if (exists) {
          dir.write("out.pdf", "before");
        }
        const auto interrupted = [&] {
          outfile::replace(
              target,
              [sig](const outfile::Sink& sink) {
                sink(std::string(size_t{8} << 20, 'x'));
                ::raise(sig);
                sink("never");
              },
              t);
        };
        EXPECT_EXIT(interrupted(), ::testing::KilledBySignal(sig), "");
        EXPECT_EQ(names_in(dir.path()),
                  exists ? std::set<std::string>{"out.pdf"} : std::set<std::string>{});
        if (exists) {
          EXPECT_EQ(read_file(target), "before");
        }
      }
    }
  }
}

}  // namespace
}  // namespace morvane
