// Reading the cross-reference chain: a textual section with its trailer or a cross-reference
// stream at an offset, then the XRefStm and Prev entries of each trailer, with cycle detection.
#pragma once

#include <string_view>
#include <utility>

#include "data/document.hpp"
#include "data/xref.hpp"
#include "stats/stats.hpp"
#include "util/intervals.hpp"
#include "util/intset.hpp"

namespace morvane {

// What one run over the chain shares: the table, the visited offsets, the byte ranges, the
// document receiving the trailers, and the statistics record counting the updates.
struct XrefReader {
  std::string_view input;
  BoundedInt length;
  XrefTable& table;
  Intset visited;
  Intervals<Key>& intervals;
  Document& document;
  Stats& stats;
};

namespace extractxref {

// The section (textual or stream) at offset: the trailer's context and dictionary.
std::pair<Ctxt, Dictionary> parsexref(XrefReader& r, BoundedInt offset);

// Counts the update and follows XRefStm, then Prev, of the trailer and of every trailer reached,
// adding each trailer found to the document.
void parsetrailer(XrefReader& r, const Ctxt& ctxt, const Dictionary& trailer);

}  // namespace extractxref

}  // namespace morvane
