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

const Accessor<std::string> kString = [](const Directobject& o) {
  return directobject::get_string(std::nullopt, "", errors::ctxt_none, o);
};

const Accessor<int64_t> kInt = [](const Directobject& o) {
  return directobject::get_int(std::nullopt, "", errors::ctxt_none, o).value();
};

// The dictionary an entry of the trailer names, resolved one level.
Dictionary resolved_dict(const Document& doc, const Dictionary& trailer, std::string_view name) {
  const auto [o, ctxt] =
      document::remove_ref(doc, directobject::dict_find(trailer, name),
                           errors::make_ctxt_name(Key::trailer(), std::string(name)));
  const Directobject* d = o.direct();
  if (d == nullptr) {
    throw PDFError("Expected a dictionary", ctxt);
  }
  return directobject::get_dict(std::nullopt, "Expected a dictionary", ctxt, *d);
}

// A group of facts that stops at its first failure without stopping the others.
template <typename F>
void guarded(F&& group) {
  try {
    group();
  } catch (const Error&) {  // NOLINT(bugprone-empty-catch): the fields stay absent
  }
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

template std::optional<std::string> get_entry(const Document&, const Accessor<std::string>&,
                                              const Dictionary&, std::string_view);
template std::optional<int64_t> get_entry(const Document&, const Accessor<int64_t>&,
                                          const Dictionary&, std::string_view);

void extract_info(const Document& doc, Stats& stats) {
  const Dictionary& trailer = document::main_trailer(doc);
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
    stats.document_id = id.front();
  });
}

void statistics(const std::string& file_name, Stats& stats) {
  const Document doc = parse_file(file_name, stats);
  extract_info(doc, stats);
  stats.object_count = static_cast<int64_t>(doc.objects.size());
  for (const auto& [k, o] : doc.objects) {
    extract_filters(stats.filter_counts, k, o);
  }
  const Typemap types = typechecker::check(doc, stats);
  graphchecker::check(doc, types);
  stats.graph_ok = true;
  contentstream::check(doc, types);
  stats.content_streams_ok = true;
}

void check_file(const std::string& file_name) {
  Stats stats = stats::create();
  const Document doc = parse_file(file_name, stats);
  if (global.dump_objects) {
    dump_objects(doc, *global.dump_objects);
  }
  // The graph is only read by its exports.
  std::optional<Graph> graph;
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
  Stats type_stats = stats::create();
  const Typemap types = typechecker::check(doc, type_stats);
  if (global.dump_types) {
    typechecker::dump(types, count, *global.dump_types);
  }
  if (global.dump_dot) {
    graph::print_dot_types(*graph, types, *global.dump_dot);
  }
  graphchecker::check(doc, types);
  contentstream::check(doc, types);
  std::fputs("No error detected !\n", stdout);
}

}  // namespace morvane::file
