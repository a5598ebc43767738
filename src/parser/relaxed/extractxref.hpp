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

// What one run over the chain shares: the table, the offsets of the sections read and of those
// whose whole chain is read, the byte ranges, the document receiving the trailers, and the
// statistics record counting the updates.
struct XrefReader {
  std::string_view input;
  BoundedInt length;
  XrefTable& table;
  Intset visited;
  Intset finished;
  Intervals<Key>& intervals;
  Document& document;
  Stats& stats;
};

namespace extractxref {

// The section (textual or stream) at offset: the trailer's context and dictionary. A section read
// before fails with "Cyclic xref tables detected".
std::pair<Ctxt, Dictionary> parsexref(XrefReader& r, BoundedInt offset);

// Counts the update and follows XRefStm, then Prev, of the trailer read at start and of every
// trailer reached, appending each trailer found to the document's list in the order read (the
// final order: prepending each would make a long chain quadratic). A section whose chain was read
// to its end is not read again when another path leads to it (a hybrid file whose cross-reference
// stream repeats the textual trailer's Prev); a path that leads back into a section whose chain
// is still being read is a cycle.
void parsetrailer(XrefReader& r, BoundedInt start, const Ctxt& ctxt, const Dictionary& trailer);

}  // namespace extractxref

}  // namespace morvane
