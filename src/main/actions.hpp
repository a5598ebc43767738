// The actions of the ten commands. Each receives the settings local to its command and, for a
// one-file command, the file name; each loads the options file first where it has --options.
#pragma once

#include <cstdint>
#include <string>

#include "main/reportrun.hpp"

namespace morvane {

// Settings that belong to one command alone (two commands never share an instance).
struct CommandSettings {
  std::string options;
  int64_t num = 0;
  int64_t gen = 0;
  std::string raw_stream;
  std::string decoded_stream;
  std::string out;
  std::string name;
  bool show = false;
  bool highlight = false;
  // --all-errors, --max-errors and --json of the checking commands.
  ReportSettings report;
};

namespace actions {

// Applies the options file named by --options, if any, to `global`.
void load_options(const CommandSettings& s);

void parse_xreftable(const CommandSettings& s, const std::string& file_name);
// Both return the exit status: 2 when a fault was reported (--all-errors, --json).
int extract_fun(const CommandSettings& s, const std::string& file_name);
void parse_object(const CommandSettings& s, const std::string& file_name);
void parse_trailer(const CommandSettings& s, const std::string& file_name);
void print_types();
void cleanup_file(const CommandSettings& s, const std::string& file_name);
// The report is printed even after a recognised error.
int print_stats(const CommandSettings& s, const std::string& file_name);
// Both return the exit status: 255 when nothing was found.
int find_reference(const CommandSettings& s, const std::string& file_name);
int find_name(const CommandSettings& s, const std::string& file_name);
// The exit status: 3 when the terminal failed the browser.
int ui(const CommandSettings& s, const std::string& file_name);

}  // namespace actions

}  // namespace morvane
