// Type inference over the corpus of real files. Every file that reads ends inference with a map
// of types or with one error of ours, never anything else; and where every type was fully
// checked, the objects typed are exactly those reachable from the trailer and the object and
// cross-reference streams, as computed from the objects qpdf lists in its JSON form (less the
// references of the stream entries Length, Filter and DecodeParms, which the reader resolves).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/file.hpp"
#include "support/corpus.hpp"
#include "support/run.hpp"
#include "type/typechecker.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_TYPES_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_TYPES_SANITIZED 1
#endif
#endif

namespace morvane {
namespace {

using testing::CorpusFile;
using ObjNum = std::pair<int64_t, int64_t>;

#ifdef MORVANE_TYPES_SANITIZED
// A few files that cover object streams, cross-reference streams, encryption, incremental
// updates and a real document.
bool chosen(const CorpusFile& f) {
  static const std::set<std::string> kFew = {"minimal.pdf",   "big-ostream.pdf",
                                             "20-pages.pdf",  "outlines-with-actions.pdf",
                                             "TAMReview.pdf", "hybrid-xref.pdf"};
  return kFew.contains(f.name());
}
#else
bool chosen(const CorpusFile& f) {
  return !f.big();
}
#endif

// ---- The objects qpdf lists, and the references between them ----

struct QpdfObjects {
  std::map<ObjNum, std::vector<ObjNum>> refs;  // every object, with the references it holds
  std::vector<ObjNum> trailer_refs;
  std::vector<ObjNum> special_streams;  // object and cross-reference streams
};

std::optional<ObjNum> parse_ref(std::string_view s, std::string_view prefix,
                                std::string_view suffix) {
  if (!s.starts_with(prefix) || !s.ends_with(suffix)) {
    return std::nullopt;
  }
  s = s.substr(prefix.size(), s.size() - prefix.size() - suffix.size());
  long long num = 0;
  long long gen = 0;
  int used = 0;
  const std::string text(s);
  if (std::sscanf(text.c_str(), "%lld %lld%n", &num, &gen, &used) != 2 ||
      static_cast<size_t>(used) != text.size()) {
    return std::nullopt;
  }
  return ObjNum{num, gen};
}

// A scan of qpdf's JSON (version 2): "qpdf" holds [header, {"obj:N G R": {"value": V} or
// {"stream": {"dict": D}}, "trailer": {"value": V}}]; in values a reference is the string
// "N G R", names start with "/" and strings with "u:" or "b:", so no other string looks like one.
QpdfObjects scan_qpdf_json(const std::string& json) {
  struct Frame {
    bool object = false;
    std::string key;
    int64_t index = -1;
    bool expect_key = false;
  };

  QpdfObjects out;
  std::vector<Frame> frames;
  std::optional<ObjNum> current;
  bool in_trailer = false;
  const auto in_objects = [&frames] {
    return frames.size() >= 3 && frames[0].key == "qpdf" && frames[1].index == 1;
  };
  const auto value_seen = [&frames] {
    if (!frames.empty() && !frames.back().object) {
      ++frames.back().index;
    }
  };
  for (size_t i = 0; i < json.size(); ++i) {
    const char ch = json[i];
    if (ch == '{' || ch == '[') {
      value_seen();
      frames.push_back(Frame{ch == '{', "", -1, ch == '{'});
    } else if (ch == '}' || ch == ']') {
      frames.pop_back();
    } else if (ch == ',') {
      if (!frames.empty() && frames.back().object) {
        frames.back().expect_key = true;
      }
    } else if (ch == '"') {
      std::string s;
      for (++i; i < json.size() && json[i] != '"'; ++i) {
        if (json[i] == '\\') {
          ++i;
        }
        s += json[i];
      }
      Frame& f = frames.back();
      if (f.object && f.expect_key) {
        f.key = s;
        f.expect_key = false;
        if (in_objects() && frames.size() == 3) {
          current = parse_ref(s, "obj:", " R");
          in_trailer = s == "trailer";
          if (current) {
            out.refs[*current];
          }
        }
        continue;
      }
      value_seen();
      if (!in_objects() || frames.size() < 4) {
        continue;
      }
      // The reader resolves these entries of a stream dictionary in place, references and all.
      const bool resolved = frames.size() >= 6 && frames[3].key == "stream" &&
                            frames[4].key == "dict" &&
                            (frames[5].key == "/Length" || frames[5].key == "/Filter" ||
                             frames[5].key == "/DecodeParms");
      if (const std::optional<ObjNum> r = parse_ref(s, "", " R"); r && !resolved) {
        if (in_trailer) {
          out.trailer_refs.push_back(*r);
        } else if (current) {
          out.refs[*current].push_back(*r);
        }
      }
      if (current && frames.size() == 6 && frames[3].key == "stream" && frames[4].key == "dict" &&
          frames[5].key == "/Type" && (s == "/ObjStm" || s == "/XRef")) {
        out.special_streams.push_back(*current);
      }
    } else if (ch != ' ' && ch != '\n' && ch != '\t' && ch != '\r' && ch != ':') {
      // A number, true, false or null: one value, whatever its length.
      value_seen();
      while (i + 1 < json.size() &&
             std::string_view(",]} \n\r\t").find(json[i + 1]) == std::string_view::npos) {
        ++i;
      }
    }
  }
  return out;
}

std::set<ObjNum> reachable(const QpdfObjects& q) {
  std::set<ObjNum> seen;
  std::vector<ObjNum> todo = q.trailer_refs;
  todo.insert(todo.end(), q.special_streams.begin(), q.special_streams.end());
  while (!todo.empty()) {
    const ObjNum k = todo.back();
    todo.pop_back();
    const auto it = q.refs.find(k);
    // qpdf reads a reference to a missing object as null.
    if (it == q.refs.end() || !seen.insert(k).second) {
      continue;
    }
    todo.insert(todo.end(), it->second.begin(), it->second.end());
  }
  return seen;
}

std::string describe(const std::set<ObjNum>& keys) {
  std::string out;
  size_t shown = 0;
  for (const ObjNum& k : keys) {
    if (shown++ == 10) {
      return out + " ...";
    }
    out += " " + std::to_string(k.first) + "," + std::to_string(k.second);
  }
  return out;
}

// ---- Inference in this process ----

struct Outcome {
  bool read = false;
  std::string error;  // empty when inference succeeded
  Typemap kinds;
  Stats stats;
  size_t objects = 0;
};

Outcome infer(const CorpusFile& f) {
  const testing::GlobalOptions options(testing::options_text(f));
  // The reader's warnings are expected here.
  ::testing::internal::CaptureStderr();

  struct Release {
    ~Release() { ::testing::internal::GetCapturedStderr(); }
  } release;

  Outcome o;
  Document doc;
  try {
    doc = file::parse_file(f.full(), o.stats);
  } catch (const Error&) {
    return o;
  }
  o.read = true;
  o.objects = doc.objects.size();
  try {
    o.kinds = typechecker::check(doc, o.stats);
  } catch (const Error& e) {
    o.error = e.render();
  }
  return o;
}

TEST(TypecheckerCorpus, InferenceEndsCleanlyAndTypesWhatIsReachable) {
  if (!std::filesystem::is_directory(testing::corpus_dir())) {
    GTEST_SKIP() << "no corpus at " << testing::corpus_dir();
  }
  const std::optional<std::string> qpdf = testing::find_on_path("qpdf");
  int read = 0;
  int compared = 0;
  for (const CorpusFile& f : testing::read_index()) {
    if (!chosen(f)) {
      continue;
    }
    SCOPED_TRACE(f.path);
    Outcome o;
    // Only the seven recognised kinds may end inference; anything else escapes and fails here.
    EXPECT_NO_THROW(o = infer(f));
    if (!o.read) {
      continue;
    }
    ++read;
    if (!o.error.empty()) {
      EXPECT_EQ(std::count(o.error.begin(), o.error.end(), '\n'), 1) << o.error;
      EXPECT_TRUE(o.error.ends_with(" !\n")) << o.error;
      continue;
    }
    EXPECT_EQ(o.stats.known_type_count, static_cast<int64_t>(o.kinds.size()));
    if (o.stats.types_incomplete || !qpdf) {
      continue;
    }
    std::vector<std::string> args = {"--json", "--json-key=qpdf", "--json-stream-data=none"};
    if (f.password) {
      args.push_back("--password=" + *f.password);
    }
    args.push_back(f.full());
    const testing::RunResult r = testing::run_program(*qpdf, args, "", 120);
    if (r.status != 0 && r.status != 3) {  // 3: qpdf's warnings
      ADD_FAILURE() << "qpdf fails: " << r.err;
      continue;
    }
    std::set<ObjNum> typed;
    for (const auto& [key, kind] : o.kinds) {
      typed.insert({key.num, key.gen});
    }
    const std::set<ObjNum> expected = reachable(scan_qpdf_json(r.out));
    std::set<ObjNum> only_typed;
    std::set<ObjNum> only_reachable;
    std::set_difference(typed.begin(), typed.end(), expected.begin(), expected.end(),
                        std::inserter(only_typed, only_typed.end()));
    std::set_difference(expected.begin(), expected.end(), typed.begin(), typed.end(),
                        std::inserter(only_reachable, only_reachable.end()));
    EXPECT_TRUE(only_typed.empty()) << "typed, not reachable:" << describe(only_typed);
    EXPECT_TRUE(only_reachable.empty()) << "reachable, not typed:" << describe(only_reachable);
    ++compared;
  }
  EXPECT_GT(read, 0);
  RecordProperty("compared", compared);
}

// Run by hand over the whole corpus (big files too) with --gtest_also_run_disabled_tests: one
// line per file, then the most common messages without their context.
TEST(TypecheckerCorpus, DISABLED_Survey) {
  std::map<std::string, int> messages;
  int passed = 0;
  int complete = 0;
  int read = 0;
  for (const CorpusFile& f : testing::read_index()) {
    const Outcome o = infer(f);
    std::string line = f.path + "\t";
    if (!o.read) {
      line += "not read";
    } else if (o.error.empty()) {
      ++passed;
      complete += o.stats.types_incomplete ? 0 : 1;
      line += "typed " + std::to_string(o.kinds.size()) + " of " + std::to_string(o.objects) +
              (o.stats.types_incomplete ? ", incomplete" : ", fully checked");
    } else {
      line += o.error.substr(0, o.error.size() - 1);
      const size_t at = o.error.find(" in object ");
      ++messages[at == std::string::npos ? o.error.substr(0, o.error.size() - 3)
                                         : o.error.substr(0, at)];
    }
    read += o.read ? 1 : 0;
    std::printf("%s\n", line.c_str());
  }
  std::printf("\nread %d, inference passed %d (%d fully checked)\n\n", read, passed, complete);
  std::vector<std::pair<int, std::string>> by_count;
  for (const auto& [m, n] : messages) {
    by_count.emplace_back(-n, m);
  }
  std::sort(by_count.begin(), by_count.end());
  for (const auto& [n, m] : by_count) {
    std::printf("%4d  %s\n", -n, m.c_str());
  }
}

}  // namespace
}  // namespace morvane
