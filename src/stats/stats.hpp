// The statistics record filled while a file is read and checked, and its fixed, line-oriented
// report (the `stats` command and the console UI).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace morvane {

// The header was not recognised as PDF (the initial state).
struct NotAPdf {
  friend bool operator==(const NotAPdf&, const NotAPdf&) = default;
};

// The signature was found but the version is not known yet.
struct VersionUnknown {
  friend bool operator==(const VersionUnknown&, const VersionUnknown&) = default;
};

// Version 1.minor.
struct Version1 {
  int64_t minor = 0;
  friend bool operator==(const Version1&, const Version1&) = default;
};

using StatsVersion = std::variant<NotAPdf, VersionUnknown, Version1>;

// Counts of -1 mean "not known": the stage that sets them did not complete.
struct Stats {
  StatsVersion version = NotAPdf{};
  bool encrypted = false;
  int64_t updates = -1;
  bool has_object_streams = false;
  bool has_free_objects = false;
  int64_t object_count = -1;
  // Filter name to number of occurrences; reported in this map's (byte) order.
  std::map<std::string, int64_t> filter_counts;
  int64_t known_type_count = -1;
  bool types_incomplete = false;
  bool graph_ok = false;
  bool content_streams_ok = false;
  std::optional<std::string> producer;
  std::optional<std::string> creator;
  std::optional<std::string> creation_date;
  std::optional<std::string> mod_date;
  std::optional<int64_t> encrypt_v;
  std::optional<int64_t> encrypt_r;
  std::optional<std::string> encrypt_u;
  std::optional<std::string> encrypt_o;
  std::optional<std::string> document_id;
  bool user_password_valid = false;
  bool owner_password_valid = false;
};

namespace stats {

inline Stats create() {
  return {};
}

// (whether the file was recognised as PDF, the version line with its line feed).
std::pair<bool, std::string> print_version(const Stats& s);

// Whether the report ends with "No error found": every check passed and every object was typed.
bool no_error_found(const Stats& s);

// The whole report; it shows exactly what the record holds and cannot fail.
std::string to_string(const Stats& s);

// to_string on standard output.
void print(const Stats& s);

}  // namespace stats

}  // namespace morvane
