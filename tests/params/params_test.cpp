/*
 * Checks how settings reach the program, how messages are gated, and how files are opened. The
 * options tests run the built program and compare its output, error text and exit status, while
 * LoadLine calls the line parser directly to see which fields change. The print test works on the
 * shared global settings, so it saves them first and restores them at the end. The last test reads
 * files in-process and inspects the fields of the error.
 */
#include "params/params.hpp"

#include <gtest/gtest.h>

#include "params/openfile.hpp"
#include "params/print.hpp"
#include "support/run.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

using testing::run_morvane;
using testing::TempDir;

// A valid options file lets the action go on to open the (missing) input file.
const char* const kAccepted = "Invalid file name \"f.pdf\" : f.pdf: No such file or directory !\n";

// The options file is loaded by the action, so its verdict shows through any command.
TEST(OptionsFile, LinesThroughTheCommandLine) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }

  struct Case {
    const char* what;
    std::string content;
    std::string err;
    int status;
  };

  const Case cases[] = {
      {"carriage return is part of the key", "strict\r\n",
       "Invalid parameter on line 1 : strict\r\n", 1},
      {"one space", " \n", "Invalid parameter on line 1 :  \n", 1},
      {"empty line is skipped but counted", "strict\n\nbogus\nstrict\n",
       "Invalid parameter on line 3 : bogus\n", 1},
      {"empty password", "user-password=\n", kAccepted, 2},
      {"value with =", "reencode-streams=a=b", kAccepted, 2},
      {"every key",
       "strict\nignore-crypt\nno-decrypt\nallow-overlaps\nundefined-ref-as-null\n"
       "zero-offset-as-free\nallow-dict-duplicates\nallow-invalid-version\n"
       "allow-nonascii-in-names\nallow-arbitrary-info\nxref-stream-default-zero\n"
       "owner-password=x\n",
       kAccepted, 2},
      {"keys are case-sensitive", "Strict\n", "Invalid parameter on line 1 : Strict\n", 1},
      // A mistyped password line never shows the password.
      {"space before =", "user-password =secret\n",
       "Invalid parameter on line 1 : user-password =(hidden)\n", 1},
      {"empty file", "", kAccepted, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    const std::string opts = dir.write("opts", c.content);
    const auto r =
        run_morvane({"cleanup", "--options", opts, "--out", dir.path() + "/out.pdf", "f.pdf"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(OptionsFile, MissingFileIsAFileError) {
  if (!testing::program_built()) {
    GTEST_SKIP() << "no program in this build";
  }
  const TempDir dir;
  const std::string missing = dir.path() + "/none";
  const auto r =
      run_morvane({"cleanup", "f.pdf", "--options", missing, "--out", dir.path() + "/out.pdf"});
  // The message names the options file and not f.pdf, which shows that the options are read before
  // the input is opened.
  EXPECT_EQ(r.err, "Invalid file name \"" + missing + "\" : " + missing +
                       ": No such file or directory !\n");
  EXPECT_EQ(r.status, 2);
}

TEST(OptionsFile, LoadLine) {
  Params p = params::create();
  EXPECT_TRUE(params::load_line(p, "reencode-streams=a=b"));
  EXPECT_EQ(p.reencode_streams, "a=b");
  EXPECT_TRUE(params::load_line(p, "user-password=u1"));
  // A repeated key is accepted and the last value wins.
  EXPECT_TRUE(params::load_line(p, "user-password=u2"));
  EXPECT_EQ(p.user_password, "u2");
  EXPECT_TRUE(params::load_line(p, "no-decrypt"));
  EXPECT_FALSE(p.decrypt);
  // A flag takes no value, so the line is refused and strict keeps its false.
  EXPECT_FALSE(params::load_line(p, "strict=1"));
  EXPECT_FALSE(params::load_line(p, "verbose"));
  EXPECT_FALSE(p.strict);
}

TEST(Print, OnlyWhenAsked) {
  const Params saved = global;
  global.verbose = false;
  global.debug = true;
  ::testing::internal::CaptureStderr();
  print::verbose("hidden");
  print::debug("shown");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "shown\n");
  global = saved;
}

TEST(Openfile, ReadsBytesAndNamesMissingFiles) {
  const TempDir dir;
  const std::string bin = dir.write("bin", std::string("a\r\n\0b", 5));
  // The length is given because the content holds a NUL, at which a plain C string would end after
  // three bytes.
  EXPECT_EQ(openfile::in_bin(bin).bytes(), std::string_view("a\r\n\0b", 5));
  const std::string missing = dir.path() + "/none";
  try {
    openfile::in_bin(missing);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_EQ(e.file_name, missing);
    EXPECT_EQ(e.message, missing + ": No such file or directory");
  }
  // A directory exists but is refused with the same error type.
  EXPECT_THROW(openfile::in_bin(dir.path()), FileError);
}

}  // namespace
}  // namespace morvane
