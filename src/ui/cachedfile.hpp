// What the console browser holds of its file: the bytes, read once; the document, parsed once
// when the full parse accepts the file; the statistics gathered on the way; and, for a file
// that the full parse rejects, the cross-reference result from which single objects and the
// trailers are still extracted. No request reads or parses the file again.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "data/document.hpp"
#include "file/file.hpp"
#include "params/openfile.hpp"
#include "stats/stats.hpp"
#include "util/faults.hpp"

namespace morvane {

// Bytes viewed where they are, and what keeps them alive.
struct Bytes {
  std::string_view view;
  std::shared_ptr<const void> owner;
};

struct Cachedfile {
  std::string file_name;
  InputFile contents{"", "", nullptr};
  std::optional<Document> document;
  Stats statistics = stats::create();
  // Without a document: the cross-reference result that single extractions start from, or the
  // failure that reading it met (answered again to every request).
  std::variant<std::monostate, XrefResult, std::exception_ptr> fallback;
  // Without a document: the objects extracted so far, their decoded streams kept in them.
  Mapkey<Indirectobject> extracted;
  // The file is encrypted and neither password given opens it.
  bool password_refused = false;
  // The faults of the full check, once run.
  std::shared_ptr<const Faults> faults;
};

namespace cachedfile {

// A placeholder: no name, no bytes, no document, a fresh statistics record.
std::shared_ptr<Cachedfile> make();

// Reads the file (a FileError when it cannot be opened), runs the full parse and the document
// information extraction; a parse that fails with a recognised error leaves no document.
std::shared_ptr<Cachedfile> make_file(const std::string& file_name);

// Parses the bytes again with the parameters as they are now (a password given since), from
// fresh statistics, forgetting everything the earlier parse found.
void reload(Cachedfile& f);

// Whether the file needs a password other than the ones given.
inline bool needs_password(const Cachedfile& f) {
  return f.password_refused;
}

inline const std::string& filename(const Cachedfile& f) {
  return f.file_name;
}

inline Bytes contents(const Cachedfile& f) {
  return {f.contents.bytes(), f.contents.owner()};
}

inline const Stats& fetch_stats(const Cachedfile& f) {
  return f.statistics;
}

// The trailer dictionaries, newest first.
std::vector<Dictionary> fetch_trailers(Cachedfile& f);

// From the document ("Object not found in xref table" when absent), else extracted alone with
// the messages of a single extraction.
Indirectobject fetch_object(Cachedfile& f, const Key& key);

// The decoded content of a stream object, decoded at most once; "Object is not a stream, cannot
// decode it" for any other object.
Bytes decode_stream(Cachedfile& f, const Key& key);

// One context per reference to key, by referencing key and path, in reverse order (the last path
// of the greatest key first). "Could not load document" without a document.
std::vector<Ctxt> fetch_refs(const Cachedfile& f, const Key& key);

// Every fault of the file as `extract --all-errors` finds them, with the parameters as they are
// now; the check runs on the bytes read, once, with nothing written on standard error.
const Faults& check(Cachedfile& f);

}  // namespace cachedfile

}  // namespace morvane
