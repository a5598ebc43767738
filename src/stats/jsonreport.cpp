/*
 * Turns a checking run into one JSON document. to_string gathers the faults, their rules and the
 * warnings into arrays, then appends the statistics when the report has them. The helpers each
 * build one value, with null standing for what is unknown or absent. Bytes from the file can have
 * any value while the library's dump throws on invalid UTF-8, so they pass through latin1 before
 * they enter the tree.
 */
#include "stats/jsonreport.hpp"

#include <nlohmann/json.hpp>

#include "util/overloaded.hpp"

namespace morvane::jsonreport {

namespace {

// Keys in the order they are documented.
using Json = nlohmann::ordered_json;

Json text(std::string_view bytes) {
  return latin1(bytes);
}

// Needs a T that the JSON library converts itself; optional byte strings go to or_null_text, since
// this one would store them unconverted.
template <typename T>
Json or_null(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json or_null_text(const std::optional<std::string>& v) {
  return v ? text(*v) : Json(nullptr);
}

// Three shapes come out: null without a key or for a version key, a trailer marker, or num and gen
// for an object.
Json object_key(const std::optional<Key>& k) {
  if (!k || k->kind == Key::Kind::Version) {
    return nullptr;
  }
  if (k->kind == Key::Kind::Trailer) {
    return Json{{"trailer", true}};
  }
  return Json{{"num", k->num}, {"gen", k->gen}};
}

// Starts as an explicit array so that an empty path prints as [] and not null. Each step is an
// object with one member, whose name tells the step kinds apart.
Json entry_path(const Entry& e) {
  Json steps = Json::array();
  for (const EntryStep& s : e.steps) {
    steps.push_back(std::visit(Overloaded{
                                   [](const IndexStep& i) {
                                     return Json{{"index", i.index}};
                                   },
                                   [](const NameStep& n) {
                                     return Json{{"name", text(n.name)}};
                                   },
                                   [](const NameKeyStep& n) {
                                     return Json{{"key", text(n.name)}};
                                   },
                               },
                               s));
  }
  return steps;
}

Json error(const Fault& f) {
  Json offset = nullptr;
  Json offset_in = nullptr;
  Json stream = nullptr;
  // Without a position all three values stay null. offset_in gives the meaning of offset: for an
  // object stream it is an index, not a byte offset. stream is filled only for the two kinds of
  // position that carry a key.
  if (f.pos) {
    std::visit(Overloaded{
                   [&](const PosFile& p) {
                     offset = p.offset.value();
                     offset_in = "file";
                   },
                   [&](const PosStream& p) {
                     offset = p.offset.value();
                     offset_in = "stream";
                     stream = object_key(p.key);
                   },
                   [&](const PosObjStm& p) {
                     offset = p.index.value();
                     offset_in = "object_stream";
                     stream = object_key(p.key);
                   },
               },
               *f.pos);
  }
  Json details = Json::array();
  for (const std::string& d : f.details) {
    details.push_back(text(d));
  }
  return Json{
      {"stage", std::string(faults::stage_name(f.stage))},
      {"kind", f.kind},
      {"message", text(f.message)},
      {"text", text(f.text)},
      {"rule", text(faults::rule_of(f.message))},
      {"object", object_key(f.object)},
      {"entry", entry_path(f.entry)},
      {"offset", offset},
      {"offset_in", offset_in},
      {"stream", stream},
      {"details", details},
  };
}

Json statistics(const Stats& s) {
  // Negative counts mean not computed and become null; a count of 0 stays 0.
  const auto known = [](int64_t n) { return n >= 0 ? Json(n) : Json(nullptr); };
  Json version =
      std::visit(Overloaded{
                     [](const NotAPdf&) { return Json(nullptr); },
                     [](const VersionUnknown&) { return Json("unknown"); },
                     [](const Version1& v) { return Json("1." + std::to_string(v.minor)); },
                 },
                 s.version);
  // An object even when no filter was counted, so readers get {} here and not null.
  Json filters = Json::object();
  for (const auto& [name, count] : s.filter_counts) {
    filters[latin1(name)] = count;
  }
  Json rate = nullptr;
  // Guards against a zero divisor and an unknown count: 3 known of 4 objects gives 0.75, and 0 of
  // 0 gives null where the text report prints nan.
  if (s.object_count > 0 && s.known_type_count >= 0) {
    rate = static_cast<double>(s.known_type_count) / static_cast<double>(s.object_count);
  }
  return Json{
      {"pdf", !std::holds_alternative<NotAPdf>(s.version)},
      {"version", version},
      {"encrypted", s.encrypted},
      {"updates", known(s.updates)},
      {"has_object_streams", s.has_object_streams},
      {"has_free_objects", s.has_free_objects},
      {"object_count", known(s.object_count)},
      {"filters", filters},
      {"known_type_count", known(s.known_type_count)},
      {"known_type_rate", rate},
      {"types_incomplete", s.types_incomplete},
      {"graph_ok", s.graph_ok},
      {"content_streams_ok", s.content_streams_ok},
      {"producer", or_null_text(s.producer)},
      {"creator", or_null_text(s.creator)},
      {"creation_date", or_null_text(s.creation_date)},
      {"mod_date", or_null_text(s.mod_date)},
      {"encrypt_v", or_null(s.encrypt_v)},
      {"encrypt_r", or_null(s.encrypt_r)},
      {"encrypt_u", or_null_text(s.encrypt_u)},
      {"encrypt_o", or_null_text(s.encrypt_o)},
      {"document_id", or_null_text(s.document_id)},
      {"user_password_valid", s.user_password_valid},
      {"owner_password_valid", s.owner_password_valid},
      {"no_error_found", stats::no_error_found(s)},
  };
}

}  // namespace

std::string latin1(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // The cast matters where char is signed: 0xE9 would be negative, pass the test below 0x80 and
    // be copied as invalid UTF-8.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // Two bytes are enough since b >> 6 is at most 3: 0xE9 gives 0xC3 then 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string to_string(const JsonReport& r, const Faults& faults) {
  Json errors = Json::array();
  for (const Fault& f : faults.list()) {
    errors.push_back(error(f));
  }
  Json rules = Json::array();
  for (const auto& [rule, count] : faults.rules()) {
    rules.push_back(Json{{"rule", text(rule)}, {"count", count}});
  }
  Json warnings = Json::array();
  for (const std::string& w : r.warnings) {
    warnings.push_back(text(w));
  }
  Json doc{
      {"format", kFormat},
      {"command", r.command},
      {"file", text(r.file)},
      {"all_errors", r.all_errors},
      {"verdict", r.pass ? "pass" : "fail"},
      {"complete", faults.complete()},
      {"stop_reason", faults.complete() ? Json(nullptr) : Json(faults.stop_reason())},
      {"error_count", faults.count()},
      {"errors", errors},
      {"rules", rules},
      {"warning_count", r.warning_count},
      {"warnings", warnings},
  };
  // The stats member is missing, not null, when the report has no statistics record.
  if (r.stats != nullptr) {
    doc["stats"] = statistics(*r.stats);
  }
  // ASCII output: every code point above 0x7F is written as an escape.
  return doc.dump(2, ' ', true) + "\n";
}

}  // namespace morvane::jsonreport
