// The process-wide parameter record `global`: which parser runs, which rule violations are
// tolerated, what is decoded and dumped. Filled by the command line, then the options file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/boundedint.hpp"

namespace morvane {

// 1 GiB: some hundred times what the largest documents of our corpus decode to, yet a fraction of
// a workstation's memory, so that a file of a few megabytes cannot exhaust the machine.
inline constexpr int64_t kDefaultMaxDecodedBytes = int64_t{1} << 30;

struct Params {
  bool decode_streams = false;
  bool relax_streams = false;
  bool strict = false;
  bool ignore_crypt = false;
  bool decrypt = true;
  std::string user_password;
  std::string owner_password;
  bool allow_invalid_version = false;
  bool allow_dict_duplicates = false;
  bool zero_offset_as_free = false;
  bool undefined_ref_as_null = false;
  bool allow_nonascii_in_names = false;
  bool allow_overlaps = false;
  bool xref_stream_default_zero = false;
  bool allow_arbitrary_info = false;
  bool simplify_info = false;
  bool remove_ptex = false;
  bool merge_content_streams = false;
  // cleanup packs objects into object streams indexed by a cross-reference stream.
  bool object_streams = false;
  bool sort_dicts = false;
  bool expand_streams = false;
  std::optional<int64_t> stream_limit;
  // Decoded stream bytes one document may hold at once (options-file key "max-decoded-bytes"):
  // Flate, LZW and RunLength expand without bound, so a small file could otherwise ask for any
  // amount of memory.
  int64_t max_decoded_bytes = kDefaultMaxDecodedBytes;
  std::optional<std::string> reencode_streams;
  std::optional<std::string> dump_xref;
  std::optional<std::string> dump_objects;
  std::optional<std::string> dump_dot;
  std::optional<std::string> dump_visjs;
  std::optional<std::string> dump_loc;
  std::optional<std::string> dump_holes;
  std::optional<std::string> dump_types;
  bool verbose = false;
  bool debug = false;
  // Threads that decode and parse object streams ahead of a full read (0: none); unset, one
  // per core beside the reading one, at most 4.
  std::optional<unsigned> read_workers;
};

// The one mutable global of the program, read everywhere once the analysis starts.
extern Params global;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

namespace params {

Params create();

// Applies an options file. An invalid line prints "Invalid parameter on line %d : %s" and
// ends the process with status 1; a file that cannot be opened throws FileError.
void load_file(Params& p, const std::string& file_name);
bool load_line(Params& p, const std::string& line);
bool load_unit_param(Params& p, const std::string& key);
bool load_value_param(Params& p, const std::string& key, const std::string& value);

// The keys an options file accepts, in table order: those that stand alone on their line, and
// those followed by "=" and a value (the manual page and the shell completion list them).
std::vector<std::string_view> unit_keys();
std::vector<std::string_view> value_keys();

}  // namespace params

}  // namespace morvane
