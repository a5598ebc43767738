// The checking half of the file pipeline: the full check of `extract`, the statistics run of
// `stats`, and the document facts the statistics report (information strings, filter counts).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "data/document.hpp"
#include "params/openfile.hpp"
#include "stats/stats.hpp"
#include "util/faults.hpp"

namespace morvane::file {

// Counts one more occurrence of the filter name.
void record_filter(std::map<std::string, int64_t>& counts, const std::string& name);
// Counts the filters of a stream as stored ("Raw" for none); other objects are skipped. A Filter
// that is neither a name nor an array of names is a PDFError.
void extract_filters(std::map<std::string, int64_t>& counts, const Key& key,
                     const Indirectobject& o);

template <typename T>
using Accessor = std::function<T(const Directobject&)>;

// The entry resolved one level and converted by the accessor; absent when any step fails.
template <typename T>
std::optional<T> get_entry(const Document& doc, const Accessor<T>& accessor, const Dictionary& d,
                           std::string_view name);

// Fills the information, encryption and identifier fields; each group fails silently alone.
void extract_info(const Document& doc, Stats& stats);

// With a collector, the runs below record in it the stage they are in, so that the failure they
// throw can be told apart. In all-errors mode (Faults::all_errors) they go on after a fault:
// every fault of type inference, of the structure checks and of the content streams is reported
// to the collector, and a stage that fails as a whole is reported and the next one runs. Only a
// reading failure, which leaves no document to check, is still thrown (and FaultLimit).

// The statistics run: reading, facts, type inference, structure and content-stream checks, each
// filling its fields of the record; the first failure propagates and leaves the later fields as
// they were. In all-errors mode, a stage with faults leaves its fields as its first fault would
// have, and the later stages fill theirs.
void statistics(const std::string& file_name, Stats& stats, Faults* faults = nullptr);

// The full check: reading, the dumps the parameters ask for, type inference, structure and
// content-stream checks; without a collector, prints "No error detected !" when nothing failed.
void check_file(const std::string& file_name, Faults* faults = nullptr);

// The full check of a file already read (the console browser's copy), without the dumps, into
// the collector; a reading failure is thrown as by check_file.
void check_input(const InputFile& input, Faults& faults);

}  // namespace morvane::file
