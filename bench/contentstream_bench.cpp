// Speed of content-stream checking: the decoded content of every page of a large file through
// the lexer alone, the lexer and the backwards grammar, and lexer, grammar and state machine
// (with the q/Q balance), in bytes of decoded content per second of CPU time.
//
// The file is named by MORVANE_CONTENT_BENCH_PDF; without it the benchmarks are skipped. To see
// these figures beside the object grammar's on the same file, in one run:
//   bench/content_vs_object.sh /work/shared/corpus/big/pgfmanual.pdf
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "contentstream/contentstream.hpp"
#include "contentstream/operator.hpp"
#include "data/dictops.hpp"
#include "file/file.hpp"
#include "stats/stats.hpp"
#include "stream/pdfstream.hpp"

namespace {

using morvane::Directobject;
using morvane::Document;
using morvane::Key;
using morvane::Reference;
namespace directobject = morvane::directobject;
namespace errors = morvane::errors;

struct Input {
  // Decoded content of each page content stream, each stream once, in page order.
  std::vector<std::string> contents;
  int64_t bytes = 0;
};

const Directobject* follow(const Document& doc, const Directobject& o) {
  if (const auto* r = o.as<Reference>()) {
    const auto it = doc.objects.find(r->key);
    return it == doc.objects.end() ? nullptr : it->second.direct();
  }
  return &o;
}

// The content stream keys of the pages, walking the page tree from the catalog with an explicit
// stack (each node once, so a loop ends).
std::vector<Key> page_contents(const Document& doc) {
  std::vector<Key> out;
  std::set<Key> seen_nodes;
  std::set<Key> seen_streams;
  const Directobject& root = directobject::dict_find(morvane::document::main_trailer(doc), "Root");
  const Directobject* catalog = follow(doc, root);
  if (catalog == nullptr) {
    return out;
  }
  std::vector<Directobject> stack = {
      directobject::dict_find(directobject::get_dict_ref("", {}, *catalog), "Pages")};
  while (!stack.empty()) {
    const Directobject node_ref = stack.back();
    stack.pop_back();
    if (const auto* r = node_ref.as<Reference>();
        r != nullptr && !seen_nodes.insert(r->key).second) {
      continue;
    }
    const Directobject* node = follow(doc, node_ref);
    const auto* d = node == nullptr ? nullptr : node->as<morvane::Dictionary>();
    if (d == nullptr) {
      continue;
    }
    if (const auto* kids = directobject::dict_find(*d, "Kids").as<morvane::Array>()) {
      for (auto it = kids->items.rbegin(); it != kids->items.rend(); ++it) {
        stack.push_back(*it);
      }
      continue;
    }
    const Directobject& contents = directobject::dict_find(*d, "Contents");
    std::vector<Directobject> refs = {contents};
    if (const auto* a = contents.as<morvane::Array>()) {
      refs = a->items;
    }
    for (const Directobject& c : refs) {
      if (const auto* r = c.as<Reference>(); r != nullptr && seen_streams.insert(r->key).second) {
        out.push_back(r->key);
      }
    }
  }
  return out;
}

const Input* load() {
  static const std::optional<Input> input = []() -> std::optional<Input> {
    const char* path = std::getenv("MORVANE_CONTENT_BENCH_PDF");
    if (path == nullptr) {
      return std::nullopt;
    }
    morvane::Stats stats = morvane::stats::create();
    Document doc = morvane::file::parse_file(path, stats);
    std::optional<Input> data(std::in_place);
    for (const Key& k : page_contents(doc)) {
      morvane::Pdfstream* s = doc.objects.at(k).stream();
      if (s != nullptr) {
        data->contents.emplace_back(morvane::pdfstream::get_decoded(*s, errors::make_ctxt_key(k)));
        data->bytes += static_cast<int64_t>(data->contents.back().size());
      }
    }
    return data;
  }();
  return input ? &*input : nullptr;
}

template <typename F>
void run(benchmark::State& state, F&& f) {
  const Input* input = load();
  if (input == nullptr) {
    state.SkipWithError("MORVANE_CONTENT_BENCH_PDF is not set");
    return;
  }
  const morvane::Ctxt ctxt =
      errors::make_ctxt_pos(errors::make_pos_stream(Key::object(1, 0), morvane::BoundedInt{}));
  for (auto _ : state) {
    for (const std::string& content : input->contents) {
      f(content, ctxt);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input->bytes);
  state.counters["streams"] = static_cast<double>(input->contents.size());
  state.counters["content_MB"] = static_cast<double>(input->bytes) / 1e6;
}

void BM_ContentLexer(benchmark::State& state) {
  run(state, [](const std::string& content, const morvane::Ctxt&) {
    benchmark::DoNotOptimize(morvane::contentstream::get_tokens(content));
  });
}

void BM_ContentParse(benchmark::State& state) {
  run(state, [](const std::string& content, const morvane::Ctxt& ctxt) {
    benchmark::DoNotOptimize(morvane::contentstream::parse_commands(content, ctxt));
  });
}

// The state machine folded over every command of every stream: a command it refuses is counted
// and the fold goes on from "page description", so that each stream is checked to its end.
void BM_ContentStateMachine(benchmark::State& state) {
  size_t refused = 0;
  run(state, [&refused](const std::string& content, const morvane::Ctxt& ctxt) {
    const morvane::Commandlist list = morvane::contentstream::parse_commands(content, ctxt);
    morvane::State s = morvane::State::PageDescription;
    int depth = 0;
    for (const morvane::Command& c : list.commands) {
      const std::optional<morvane::State> next = morvane::operator_::check_command(s, c);
      refused += next ? 0 : 1;
      s = next.value_or(morvane::State::PageDescription);
      depth += std::holds_alternative<morvane::command::q>(c)   ? 1
               : std::holds_alternative<morvane::command::Q>(c) ? -1
                                                                : 0;
    }
    benchmark::DoNotOptimize(depth);
  });
  state.counters["refused_commands"] =
      static_cast<double>(refused) / static_cast<double>(state.iterations());
}

// check_content itself, which stops at the first error of a stream: the streams it refuses are
// counted (and their remaining bytes are not checked, so this figure flatters).
void BM_ContentCheck(benchmark::State& state) {
  const morvane::Ctxt obj = errors::make_ctxt_key(Key::object(1, 0));
  size_t refused = 0;
  run(state, [&obj, &refused](const std::string& content, const morvane::Ctxt& ctxt) {
    try {
      morvane::contentstream::check_content(content, false, obj, ctxt);
    } catch (const morvane::Error&) {
      ++refused;
    }
  });
  state.counters["refused_streams"] =
      static_cast<double>(refused) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_ContentLexer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ContentParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ContentStateMachine)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ContentCheck)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
