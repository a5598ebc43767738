/*
 * Searches one parsed file and prints the matches to standard output. Both searches parse the
 * file, ask the document module for a map from object key to matching paths, and return the result
 * of the shared printer.
 */
#include "tools/find.hpp"

#include <cstdio>

#include "data/objectprint.hpp"
#include "file/file.hpp"

namespace morvane::find {

namespace {

void out(const std::string& text) {
  // The explicit size lets text with embedded null bytes through whole.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

bool print_occurrences(const Mapkey<std::vector<Entry>>& occurrences, const Document& doc,
                       bool show, bool highlight) {
  if (occurrences.empty()) {
    out("Not found\n");
    return false;
  }
  // One object with two matching paths and another with one give 3 occurrences in 2 objects.
  size_t objects = 0;
  size_t count = 0;
  for (const auto& [k, paths] : occurrences) {
    ++objects;
    for (const Entry& path : paths) {
      ++count;
      out("Found" + errors::ctxt_to_string(errors::make_ctxt_entry(k, path)) + "\n");
    }
    if (show) {
      const Selector selector = highlight ? entry::make_selector(paths) : entry::no_selector();
      // The trailer has its own accessor; any other key must be in doc.objects, as at() throws on
      // a missing one.
      const std::string text =
          k == Key::trailer()
              ? directobject::dict_to_string_hl(document::main_trailer(doc), selector)
              : indirectobject::to_string_hl(doc.objects.at(k), selector);
      out(text + "\n\n");
    }
  }
  out("Found " + std::to_string(count) + " occurrence(s) in " + std::to_string(objects) +
      " object(s).\n");
  return true;
}

bool find_ref(const Key& target, const std::string& file_name, bool show, bool highlight) {
  Stats stats = stats::create();
  const Document doc = file::parse_file(file_name, stats);
  return print_occurrences(document::find_ref(target, doc), doc, show, highlight);
}

bool find_name(const std::string& name, const std::string& file_name, bool show, bool highlight) {
  Stats stats = stats::create();
  const Document doc = file::parse_file(file_name, stats);
  return print_occurrences(document::find_name(name, doc), doc, show, highlight);
}

}  // namespace morvane::find
