// Type inference over a whole document: from the trailer and the special streams, every
// reference tells the kind of its target, and each object reached is checked once against it.
#pragma once

#include <cstdint>
#include <string>

#include "data/document.hpp"
#include "stats/stats.hpp"
#include "type/type.hpp"
#include "util/faults.hpp"

namespace morvane::typechecker {

// A fresh context whose pool holds every PDF definition, checked (UnexpectedError for a faulty
// definition).
TypeContext init();

// The kind of every object reached from the main trailer (checked against the alias `trailer`),
// the cross-reference streams and the object streams; objects never reached get none. Sets
// stats.known_type_count and stats.types_incomplete. Throws at the first failure: the TypeError
// of a check, PDFError "Reference to unknown object during type checking : %s" for a missing
// target (with the context of the reference), UnexpectedError for a faulty definition.
//
// With a collector (--all-errors), every fault is reported to it instead and the inference goes
// on: an object that fails keeps the kind expected of it, and a missing target gets no kind.
// Only FaultLimit is thrown.
Typemap check(const Document& doc, Stats& stats, Faults* faults = nullptr);
// The same over a given context: its pool, and nothing known yet.
Typemap check_with(TypeContext ctx, const Document& doc, Stats& stats, Faults* faults = nullptr);

// The text of the type dump: one line per object in key order, the count of typed objects out of
// `total`, then the number of objects of each printed kind, most frequent first.
std::string dump_to_string(const Typemap& kinds, int64_t total);
// dump_to_string written to the file (created or truncated; FileError on failure).
void dump(const Typemap& kinds, int64_t total, const std::string& file_name);

}  // namespace morvane::typechecker
