/*
 * Takes a document through reading, type inference, structure checks and content-stream checks, in
 * that order, because the last two are given the inferred types. One entry point fills a
 * statistics record along the way, one writes the requested dumps, and one works on input that is
 * already open. Each checking step runs through a wrapper that either lets a failure pass or hands
 * it to the collector and goes on. Information strings, encryption fields and the identifier are
 * gathered with failures swallowed, so a damaged entry costs only its own field or group.
 */
#include "file/checking.hpp"

#include <cstdio>
#include <vector>

#include "contentstream/contentstream.hpp"
#include "data/dictops.hpp"
#include "data/graph.hpp"
#include "file/file.hpp"
#include "graph/graphchecker.hpp"
#include "params/params.hpp"
#include "type/typechecker.hpp"
#include "util/errors.hpp"

namespace morvane::file {

namespace {

// The message and context are left empty because get_entry drops the error and returns an absent
// value.
const Accessor<std::string> kString = [](const Directobject& o) {
  return directobject::get_string(std::nullopt, "", errors::ctxt_none, o);
};

const Accessor<int64_t> kInt = [](const Directobject& o) {
  return directobject::get_int(std::nullopt, "", errors::ctxt_none, o).value();
};

// The dictionary an entry of the trailer names, resolved one level.
Dictionary resolved_dict(const Document& doc, const Dictionary& trailer, std::string_view name) {
  // The context returned with the object replaces the trailer's own, so the errors below are
  // reported where the resolution ended.
  const auto [o, ctxt] =
      document::remove_ref(doc, directobject::dict_find(trailer, name),
                           errors::make_ctxt_name(Key::trailer(), std::string(name)));
  const Directobject* d = o.direct();
  if (d == nullptr) {
    throw PDFError("Expected a dictionary", ctxt);
  }
  return directobject::get_dict(std::nullopt, "Expected a dictionary", ctxt, *d);
}

// Runs one stage of a run that goes on after faults: what it throws is its last fault (a
// collecting stage reports the others itself). Without such a run, failures pass.
template <typename F>
void stage(Faults* faults, Stage s, F&& f) {
  if (faults == nullptr) {
    f();
    return;
  }
  // Set before f runs, so that a failure passing through leaves its stage recorded in the
  // collector.
  faults->set_stage(s);
  if (!faults->all_errors()) {
    f();
    return;
  }
  // Only Error is turned into a fault; an exception of another type still ends the run.
  try {
    f();
  } catch (const Error& e) {
    faults->add(e);
  }
}

// The faults of the run, when it goes on after them.
Faults* collecting(Faults* faults) {
  // A collector outside all-errors mode becomes null here: it still records stages, but the
  // checkers must throw at their first fault.
  return faults != nullptr && faults->all_errors() ? faults : nullptr;
}

// A group of facts that stops at its first failure without stopping the others.
template <typename F>
void guarded(F&& group) {
  try {
    group();
  } catch (const Error&) {  // NOLINT(bugprone-empty-catch): the fields stay absent
  }
}

// Type inference, then the structure and content-stream checks of a document read; `typed` is
// given the inferred types in between (the dumps that show them).
template <typename Typed>
void check_document(const Document& doc, Faults* faults, Typed&& typed) {
  Faults* const all = collecting(faults);
  Stats type_stats = stats::create();
  Typemap types;
  // If inference fails as a whole while faults are collected, the assignment never happens and the
  // later stages run with an empty type map.
  stage(faults, Stage::Types, [&] { types = typechecker::check(doc, type_stats, all); });
  // Called before the structure checks, so the type dumps are written even when a later stage
  // throws.
  typed(types);
  stage(faults, Stage::Structure, [&] { graphchecker::check(doc, types, all); });
  stage(faults, Stage::Content, [&] { contentstream::check(doc, types, all); });
}

}  // namespace

void record_filter(std::map<std::string, int64_t>& counts, const std::string& name) {
  ++counts[name];
}

void extract_filters(std::map<std::string, int64_t>& counts, const Key& key,
                     const Indirectobject& o) {
  const Pdfstream* s = o.stream();
  if (s == nullptr) {
    return;
  }
  const std::vector<std::string> filters = directobject::get_array_of(
      directobject::elem::kName, std::vector<Directobject>{}, "Expected name or array of names",
      errors::make_ctxt_name(key, "Filter"), directobject::dict_find(s->dictionary(), "Filter"),
      true);
  // A stream without filters still adds one count, under Raw; a stream with two filters adds one
  // to each name, so the counts can total more than the number of streams.
  if (filters.empty()) {
    record_filter(counts, "Raw");
  }
  for (const std::string& f : filters) {
    record_filter(counts, f);
  }
}

template <typename T>
std::optional<T> get_entry(const Document& doc, const Accessor<T>& accessor, const Dictionary& d,
                           std::string_view name) {
  try {
    const auto [o, ctxt] =
        document::remove_ref(doc, directobject::dict_find(d, name), errors::ctxt_none);
    const Directobject* direct = o.direct();
    if (direct == nullptr) {
      return std::nullopt;
    }
    return accessor(*direct);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The template body is visible only in this source file, so a caller elsewhere that needs another
// value type needs another instantiation here.
template std::optional<std::string> get_entry(const Document&, const Accessor<std::string>&,
                                              const Dictionary&, std::string_view);
template std::optional<int64_t> get_entry(const Document&, const Accessor<int64_t>&,
                                          const Dictionary&, std::string_view);

void extract_info(const Document& doc, Stats& stats) {
  const Dictionary& trailer = document::main_trailer(doc);
  // Failing to get the Info dictionary skips these four fields, while a single bad entry only
  // leaves its own field absent, since get_entry catches its error.
  guarded([&] {
    const Dictionary info = resolved_dict(doc, trailer, "Info");
    stats.producer = get_entry(doc, kString, info, "Producer");
    stats.creator = get_entry(doc, kString, info, "Creator");
    stats.creation_date = get_entry(doc, kString, info, "CreationDate");
    stats.mod_date = get_entry(doc, kString, info, "ModDate");
  });
  guarded([&] {
    const Dictionary encrypt = resolved_dict(doc, trailer, "Encrypt");
    stats.encrypt_v = get_entry(doc, kInt, encrypt, "V");
    stats.encrypt_r = get_entry(doc, kInt, encrypt, "R");
    stats.encrypt_u = get_entry(doc, kString, encrypt, "U");
    stats.encrypt_o = get_entry(doc, kString, encrypt, "O");
  });
  guarded([&] {
    const std::vector<std::string> id = directobject::get_array_of(
        directobject::elem::kString, std::nullopt, "Expected an array of two strings",
        errors::make_ctxt_name(Key::trailer(), "ID"), directobject::dict_find(trailer, "ID"), false,
        2);
    // Only the first of the two strings is kept.
    stats.document_id = id.front();
  });
}

void statistics(const std::string& file_name, Stats& stats, Faults* faults) {
  Faults* const all = collecting(faults);
  if (faults != nullptr) {
    faults->set_stage(Stage::Read);
  }
  const Document doc = parse_file(file_name, stats);
  extract_info(doc, stats);
  stats.object_count = static_cast<int64_t>(doc.objects.size());
  // Not a structured binding: clang 14, which builds the fuzz targets, cannot capture one.
  for (const auto& entry : doc.objects) {
    // Each object gets its own stage call, so when faults are collected one bad Filter is reported
    // and the remaining streams are still counted. Passing the filtered collector is enough, as
    // the Read stage is already set.
    stage(all, Stage::Read,
          [&] { extract_filters(stats.filter_counts, entry.first, entry.second); });
  }
  // A stage with faults leaves its fields as a run stopped by its first fault would.
  const size_t before_types = all != nullptr ? all->count() : 0;
  Typemap types;
  // Inference counts into a separate record, so partial figures from a faulty run never reach the
  // caller's statistics.
  Stats type_stats = stats::create();
  stage(faults, Stage::Types, [&] { types = typechecker::check(doc, type_stats, all); });
  // The fault count tells whether the stage was clean: 3 before and 5 after leaves both fields
  // untouched, 3 and 3 copies them. Without collection, reaching this line already means nothing
  // was thrown.
  if (all == nullptr || all->count() == before_types) {
    stats.types_incomplete = type_stats.types_incomplete;
    stats.known_type_count = type_stats.known_type_count;
  }
  const size_t before_graph = all != nullptr ? all->count() : 0;
  stage(faults, Stage::Structure, [&] { graphchecker::check(doc, types, all); });
  // Compared with the count taken just before this stage, so earlier type faults do not make the
  // graph count as bad.
  stats.graph_ok = all == nullptr || all->count() == before_graph;
  const size_t before_content = all != nullptr ? all->count() : 0;
  stage(faults, Stage::Content, [&] { contentstream::check(doc, types, all); });
  stats.content_streams_ok = all == nullptr || all->count() == before_content;
}

void check_file(const std::string& file_name, Faults* faults) {
  if (faults != nullptr) {
    faults->set_stage(Stage::Read);
  }
  Stats stats = stats::create();
  const Document doc = parse_file(file_name, stats);
  // Dumped before any check, so the objects can be inspected even when the document fails them.
  if (global.dump_objects) {
    dump_objects(doc, *global.dump_objects);
  }
  // The graph is only read by its exports.
  std::optional<Graph> graph;
  // The optional is filled under the same two options that guard each dereference below; a new use
  // of the graph must be added to this condition.
  if (global.dump_dot || global.dump_visjs) {
    graph = document::graph(doc);
  }
  if (global.dump_dot) {
    graph::print_dot(*graph, *global.dump_dot);
  }
  if (global.dump_visjs) {
    graph::print_visjs(*graph, *global.dump_visjs);
  }
  const auto count = static_cast<int64_t>(doc.objects.size());
  check_document(doc, faults, [&](const Typemap& types) {
    if (global.dump_types) {
      typechecker::dump(types, count, *global.dump_types);
    }
    // Written after print_dot has already produced the graph for the same file name, as the types
    // are known only now.
    if (global.dump_dot) {
      graph::print_dot_types(*graph, types, *global.dump_dot);
    }
  });
  // Without a collector every failure is thrown, so getting here means that all stages passed;
  // with one, the caller has to look at the faults itself.
  if (faults == nullptr) {
    std::fputs("No error detected !\n", stdout);
  }
}

void check_input(const InputFile& input, Faults& faults) {
  faults.set_stage(Stage::Read);
  // Reading needs a statistics record to fill; this one is dropped on return.
  Stats stats = stats::create();
  const Document doc = parse_input(input, stats);
  check_document(doc, &faults, [](const Typemap&) {});
}

}  // namespace morvane::file
