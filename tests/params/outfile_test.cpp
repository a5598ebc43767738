// Output files: the checks on a target before anything is written.
#include "params/outfile.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run.hpp"

namespace morvane {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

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

}  // namespace
}  // namespace morvane
