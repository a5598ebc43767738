// Checking one object of a document against a type of the pool, depth-first over its direct
// content; every reference met gives its target a kind in the context and queues it.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "data/directobject.hpp"
#include "data/indirectobject.hpp"
#include "type/askers.hpp"
#include "type/type.hpp"
#include "util/errors.hpp"
#include "util/faults.hpp"

namespace morvane::checkobjecttype {

// What a run of inference that goes on after a fault (--all-errors) keeps beside its context.
struct Collect {
  explicit Collect(Faults& f) : faults(f) {}

  Faults& faults;
  // For each object given a kind, the context of the reference that asked for the kind known
  // (empty for the streams the cross-reference table names): names the other side of an
  // inconsistent inference.
  Askers asked_by;
  // The objects whose inconsistent inference was reported: each is reported once.
  std::unordered_set<Key, KeyHash> inconsistent;
};

// Where the checks of one run keep the values a dictionary gives the entries of a class, and the
// entry path being checked: reused from one object to the next, they allocate nothing once grown
// to the largest object's needs.
struct CheckRoom {
  std::vector<const Directobject*> slots;
  std::vector<EntryStep> steps;
};

// Every check answers the type the object was found to have, or throws at the first violation:
// TypeError with the context (object, entry path) of the value at fault, UnexpectedError for a
// name the pool does not declare, PDFError "Nesting of arrays and dictionaries is too deep" for a
// value nested deeper than any parser builds (kMaxDepth arrays and dictionaries), and TypeError
// "Type checking of this object takes too many steps" when alternatives of variants retried at
// every level would make the check exponential (a bound of 65536 steps plus 64 per value of
// the object). These two end the check at once, variants included. The context's known
// kinds, work list and incomplete flag are updated in place; an alternative of a variant that
// fails leaves no trace in them. The document is never modified.
//
// With a collector, nothing is thrown but FaultLimit: every rule the object breaks is reported
// to it (each missing or unexpected entry, each bad value, with its path) and the check goes on
// with the next entry or element; a variant whose alternatives all fail is reported with the
// first fault of each alternative as details (the alternatives themselves still stop at their
// first fault, to choose one), and an inconsistent inference once per object with the two
// references that asked for the two kinds. When the object as a whole fails, t is answered.
//
// A room given is reused by the checks of every object checked with it (see CheckRoom).
Type check_object(TypeContext& ctx, const Indirectobject& o, const Type& t, const Ctxt& c,
                  Collect* collect = nullptr, CheckRoom* room = nullptr);
Type check_object_direct(TypeContext& ctx, const Directobject& o, const Type& t, const Ctxt& c);
// The same for a dictionary held outside any object (the trailer), without copying it.
Type check_object_dict(TypeContext& ctx, const Dictionary& d, const Type& t, const Ctxt& c,
                       Collect* collect = nullptr);
// The object against the kind registered under the alias, with the given indirect flag.
Type check_alias(TypeContext& ctx, const Indirectobject& o, const std::string& alias,
                 bool indirect_allowed, const Ctxt& c);
// The dictionary as an instance of the class and of the classes it includes. Undeclared entries
// are a TypeError for a strict class, else a warning shown in verbose mode; either way they mark
// the context incomplete, except in class "info" when allow-arbitrary-info is set.
void check_class(TypeContext& ctx, const Dictionary& d, const std::string& class_name,
                 const Ctxt& c);
// A reference to key where t is expected: narrows the kind already known for key (TypeError
// "Inconsistent type inference between %s and %s" in the context of key when nothing is left),
// or records t's kind and queues key with c.
Type check_indirect(TypeContext& ctx, const Key& key, const Type& t, const Ctxt& c);

}  // namespace morvane::checkobjecttype
