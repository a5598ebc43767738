// The findref and findname commands: where an object is referenced, or where a name occurs, in
// every object of a document and in its main trailer.
#pragma once

#include <string>
#include <vector>

#include "data/document.hpp"

namespace morvane::find {

// Prints the occurrences (and, with show, each object holding some, highlighted with highlight).
// Returns false, having printed "Not found", when there is none.
bool print_occurrences(const Mapkey<std::vector<Entry>>& occurrences, const Document& doc,
                       bool show, bool highlight);

bool find_ref(const Key& target, const std::string& file_name, bool show, bool highlight);
bool find_name(const std::string& name, const std::string& file_name, bool show, bool highlight);

}  // namespace morvane::find
