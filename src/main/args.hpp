// Scanning of a command's arguments against its option table. The table is data, so the
// scanner and the usage listing are driven by the same rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

struct OptionSpec {
  enum class Kind { Flag, Text, Int };
  // What an option that names a file writes there: nothing (not an output), a dump (text that
  // is never a PDF), bytes of any kind, or a PDF.
  enum class Output { None, Dump, Bytes, Pdf };

  std::string key;
  Kind kind = Kind::Flag;
  std::function<void()> on_flag;
  std::function<void(const std::string&)> on_text;
  std::function<void(int64_t)> on_int;
  std::string help;
  // For an output: the file name it was given once scanned (empty when none), checked by
  // args::check_outputs before the action runs; `required` when the command needs it.
  Output output = Output::None;
  std::function<std::string()> target;
  bool required = false;

  static OptionSpec flag(std::string key, std::function<void()> f, std::string help);
  static OptionSpec text(std::string key, std::function<void(const std::string&)> f,
                         std::string help);
  static OptionSpec integer(std::string key, std::function<void(int64_t)> f, std::string help);
};

// What scanning ended with: carry on, print the listing on stdout (status 0), or print the
// error line and the listing on stderr (status 1).
struct ScanResult {
  enum class Outcome { Ok, Help, Error };
  Outcome outcome = Outcome::Ok;
  std::string error_line;
};

namespace args {

// A positional argument: returns the rejection text, or nothing when it is accepted.
using PositionalHandler = std::function<std::optional<std::string>(const std::string&)>;

// Integer with optional sign, decimal or 0x/0o/0b prefixed, underscores after the first digit.
std::optional<int64_t> parse_int(const std::string& text);

ScanResult scan(const std::string& command, const std::vector<OptionSpec>& options,
                const std::vector<std::string>& arguments, const PositionalHandler& positional);

// The error line for the first output option whose file name is missing though required, leads
// to one of the inputs (same device and inode), or, for a dump, leads to a PDF file; nothing
// when every output can be written. Runs before the action, so nothing is truncated.
std::optional<std::string> check_outputs(const std::string& command,
                                         const std::vector<OptionSpec>& options,
                                         const std::vector<std::string>& inputs);

// The usage text, then a line per documented option and the two built-in help lines.
std::string listing(const std::string& usage, const std::vector<OptionSpec>& options);

}  // namespace args

}  // namespace morvane
