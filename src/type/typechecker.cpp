/*
 * Infers a kind for each object reachable from a document's trailer, plus its special streams, and
 * prints the result. Checking starts at the trailer and then drains the context's work list, where
 * a key's known kind serves first as the expectation and then as the result. With a fault
 * collector, a missing object is recorded and the run goes on; without one, it ends the run with
 * an exception. The resulting map can be rendered as text or written to a file.
 */
#include "type/typechecker.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "params/openfile.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "type/checkobjecttype.hpp"
#include "type/pdftypes.hpp"

namespace morvane::typechecker {

// The pool is checked only after loading, so an undeclared name or an endless cycle raises an
// error here, before any object is examined.
TypeContext init() {
  TypeContext ctx = type::create_context();
  pdftypes::load_types(ctx.pool);
  type::check_pool(ctx.pool);
  return ctx;
}

Typemap check(const Document& doc, Stats& stats, Faults* faults) {
  return check_with(init(), doc, stats, faults);
}

// Takes the context by value, because the run fills it with kinds and finally empties it.
Typemap check_with(TypeContext ctx, const Document& doc, Stats& stats, Faults* faults) {
  std::optional<checkobjecttype::Collect> collect;
  if (faults != nullptr) {
    collect.emplace(*faults);
  }
  checkobjecttype::Collect* const c = faults != nullptr ? &*collect : nullptr;
  if (c != nullptr) {
    // Kinds are asked for in the order of the work list, not by number.
    c->asked_by.reserve(doc.objects.size());
  }
  // Keys queued that the document lacks: they get no kind.
  std::vector<Key> missing;
  // Kinds are found by position in the document's keys.
  std::vector<Key> keys;
  keys.reserve(doc.objects.size());
  for (const auto& entry : doc.objects) {
    keys.push_back(entry.first);
  }
  ctx.index_keys(std::move(keys));
  print::debug("\nChecking trailer");
  checkobjecttype::check_object_dict(ctx, document::main_trailer(doc),
                                     Type{kinds::Alias{"trailer"}, false},
                                     errors::make_ctxt_key(Key::trailer()), c);
  // These streams are checked even when nothing references them. One that the trailer already
  // queued takes the stream kind and stays queued once.
  for (const auto& [key, which] : doc.stms) {
    // Must be read before set_known, which would make the answer true every time and leave an
    // unreferenced stream out of the work list.
    const bool queued = ctx.known_kind(key) != nullptr;
    ctx.set_known(
        key, kinds::Alias{which == SpecialStream::XrefStm ? "stream_xrefstm" : "stream_objstm"});
    if (!queued) {
      ctx.push_work(WorkItem{key, errors::ctxt_none});
    }
    if (c != nullptr) {
      c->asked_by.set(key, errors::ctxt_none);
    }
  }
  checkobjecttype::CheckRoom room;
  // The list is a stack, so items pushed during a check are handled before older ones, and the
  // loop ends only when none remain.
  while (!ctx.work_empty()) {
    const WorkItem item = ctx.pop_work();
    if (global.debug) {
      print::debug("Remaining objects : " + std::to_string(ctx.work_size()) +
                   " -- checking object : " + key::to_string(item.key) + " ");
    }
    const Indirectobject* object = doc.objects.get(item.key);
    if (object == nullptr) {
      PDFError e("Reference to unknown object during type checking : " + key::to_string(item.key),
                 item.ctxt);
      if (faults == nullptr) {
        throw e;
      }
      faults->add(e);
      missing.push_back(item.key);
      continue;
    }
    // The dereference relies on every queued key already having a known kind, as the stream loop
    // above ensures by setting the kind before pushing.
    const Type expected{*ctx.known_kind(item.key), false};
    if (global.debug) {
      print::debug("of type : " + type::type_to_string(expected));
    }
    Type found = checkobjecttype::check_object(ctx, *object, expected,
                                               errors::make_ctxt_key(item.key), c, &room);
    if (global.debug) {
      print::debug("Object " + key::to_string(item.key) + " has type " +
                   type::type_to_string(found) + "\n");
    }
    // Replaces the expected kind with the one the check returned, so later lookups of this key see
    // the result.
    ctx.set_known(item.key, std::move(found.kind));
  }
  stats.types_incomplete = ctx.incomplete();
  Typemap kinds = ctx.take_known();
  // A missing object still holds the kind expected of it, so it is dropped before the count is
  // taken.
  for (const Key& k : missing) {
    kinds.erase(k);
  }
  stats.known_type_count = static_cast<int64_t>(kinds.size());
  return kinds;
}

// Kinds are grouped by printed form: three objects printing as A, B and B give the summary lines
// "B : 2", then "A : 1".
std::string dump_to_string(const Typemap& kinds, int64_t total) {
  std::string out;
  std::map<std::string, int64_t> counts;
  for (const auto& [key, kind] : kinds) {
    std::string printed = type::kind_to_string(kind);
    out += key::to_string(key) + " : " + printed + "\n";
    ++counts[std::move(printed)];
  }
  out += "\n# of objects of known type : " + std::to_string(kinds.size()) + " / " +
         std::to_string(total) + "\n\n";
  std::vector<std::pair<std::string, int64_t>> by_count(counts.begin(), counts.end());
  // Most frequent first; equal counts keep the bytewise order of the map.
  std::stable_sort(by_count.begin(), by_count.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (const auto& [printed, count] : by_count) {
    out += printed + " : " + std::to_string(count) + "\n";
  }
  return out;
}

void dump(const Typemap& kinds, int64_t total, const std::string& file_name) {
  openfile::write_file(file_name, dump_to_string(kinds, total));
}

}  // namespace morvane::typechecker
