// The file analysis pipeline, reading half: the header, the backwards search for startxref, the
// cross-reference chain and the decryption set-up; reading a whole document in strict or relaxed
// mode; extracting one object or the trailers; and the dump files that belong to reading.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/document.hpp"
#include "data/xref.hpp"
#include "params/openfile.hpp"
#include "stats/stats.hpp"
#include "util/intervals.hpp"

namespace morvane {

// What parse_until_xref finds before any object is read.
struct XrefResult {
  BoundedInt length;
  Intervals<Key> intervals;
  XrefTable table;
  Document document;
};

namespace file {

// The header line "%PDF-1.x" and its end of line: (major, minor); its range is recorded.
std::pair<int, int> check_version(std::string_view input, Intervals<Key>& intervals);
void check_header(std::string_view input, Stats& stats, Intervals<Key>& intervals);
// "Invalid PDF signature" unless the file starts with "%PDF".
void check_signature(std::string_view input, Stats& stats);
// (start of the line that ends just before p, start of the line break before it).
std::pair<int64_t, int64_t> line_before(std::string_view input, int64_t p);
// (found, value after the last startxref); failures of the scan are printed, not thrown.
std::pair<bool, BoundedInt> find_xref(std::string_view input, Intervals<Key>& intervals);

XrefResult parse_until_xref(const InputFile& input, Stats& stats);
void parse_crypto_params(XrefResult& r, std::string_view input, const Dictionary& trailer, Stats& stats);
// The encryption dictionary and its context.
std::pair<Dictionary, Ctxt> fetch_encrypt_dict(std::string_view input, BoundedInt length,
                                               const XrefTable& table, const Directobject& encrypt);

Document parse_strict(const InputFile& input, Stats& stats);
Document parse_nonstrict(const InputFile& input, Stats& stats);
Document parse_file(const std::string& file_name, Stats& stats);
// parse_file over a file already open (the console UI reads its file once and parses that copy).
Document parse_input(const InputFile& input, Stats& stats);

Indirectobject extract_object(const InputFile& input, const Key& key);
// extract_object with the result of parse_until_xref already at hand; r serves one request.
Indirectobject extract_object_from(const InputFile& input, XrefResult& r, const Key& key);
std::vector<Dictionary> extract_trailers(const InputFile& input);

// A stream decoded (relaxed when --relax-streams is set); any other object unchanged.
Indirectobject objdecodestream(const Key& key, Indirectobject o);
Indirectobject objreencodestream(const std::string& filter, const Key& key, Indirectobject o);

// Creates or truncates the file and writes the bytes (a failure is a FileError).
void write_file(const std::string& file_name, std::string_view bytes);
void dump_xref(const XrefTable& table, const std::string& file_name);
void dump_objects(const Document& doc, const std::string& file_name);

}  // namespace file

}  // namespace morvane
