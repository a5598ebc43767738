// The signal handlers: a mapped input that shrinks while it is read ends the process with the
// file error message and status 2 instead of a bare SIGBUS, and takes a held temporary with it.
#include "params/signals.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "params/openfile.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::TempDir;

// The text as a regular expression that matches it alone.
std::string literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

TEST(SignalsDeathTest, InputTruncatedWhileMapped) {
  const TempDir dir;
  const std::string input = dir.write("in.pdf", std::string(size_t{1} << 20, 'x'));
  const std::string temporary = dir.write("out.pdf.tmp1-0", "partial");
  const auto truncated_read = [&] {
    signals::install();
    const InputFile f = openfile::in_bin(input);
    signals::hold_temporary(temporary);
    if (::truncate(input.c_str(), 0) != 0) {
      return;
    }
    const volatile char c = f.bytes()[size_t{1} << 19];
    (void)c;
  };
  EXPECT_EXIT(
      truncated_read(), ::testing::ExitedWithCode(2),
      "^" +
          literal("Invalid file name \"" + input + "\" : the file changed while it was read !\n") +
          "$");
  EXPECT_FALSE(std::filesystem::exists(temporary));
}

}  // namespace
}  // namespace morvane
