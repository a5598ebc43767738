// Speed of the relaxed object grammar: every in-use object of a large uncompressed file read at
// its xref offset, stream ends included, as the relaxed reader does (throughput over the file).
//
// The file is named by MORVANE_PARSER_BENCH_PDF; without it the benchmark is skipped. Make one
// with streams left uncompressed and no object streams, so every object is text at an offset:
//   qpdf --qdf --stream-data=uncompress --object-streams=disable big.pdf /tmp/parser-bench.pdf
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dictops.hpp"
#include "parser/relaxed/parser.hpp"

namespace {

using morvane::BoundedInt;
using morvane::Ctxt;
using morvane::Directobject;
using morvane::Int;
using morvane::Key;
using morvane::Reference;
namespace errors = morvane::errors;
namespace parser = morvane::parser;

struct Input {
  std::string file;
  std::vector<int64_t> offsets;
  // Bytes of object text (stream data excluded), the grammar's real work.
  int64_t text_bytes = 0;
  // Length of each stream object, references resolved.
  std::map<Key, int64_t> lengths;
};

int64_t number_at(std::string_view s, size_t& p) {
  while (p < s.size() && (s[p] == ' ' || s[p] == '\r' || s[p] == '\n')) {
    ++p;
  }
  int64_t v = 0;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    v = v * 10 + (s[p++] - '0');
  }
  return v;
}

// The in-use offsets of the one textual xref section the last startxref points to.
std::vector<int64_t> xref_offsets(std::string_view f) {
  size_t p = f.rfind("startxref");
  p += 9;
  p = static_cast<size_t>(number_at(f, p));
  p = f.find('\n', p) + 1;
  std::vector<int64_t> out;
  while (f.substr(p, 7) != "trailer") {
    number_at(f, p);
    const int64_t count = number_at(f, p);
    p = f.find('\n', p) + 1;
    for (int64_t i = 0; i < count; ++i, p += 20) {
      if (f[p + 17] == 'n') {
        size_t q = p;
        out.push_back(number_at(f, q));
      }
    }
  }
  return out;
}

parser::Indirect read_at(std::string_view f, int64_t off) {
  const BoundedInt at = BoundedInt::of_int64(off);
  return parser::indirectobj(f.substr(static_cast<size_t>(off)), at,
                             errors::make_ctxt_pos(errors::make_pos_file(at)));
}

BoundedInt end_of_stream(std::string_view f, int64_t data_end) {
  const BoundedInt at = BoundedInt::of_int64(data_end);
  return parser::endstream(f.substr(static_cast<size_t>(data_end)), at,
                           errors::make_ctxt_pos(errors::make_pos_file(at)));
}

const Input* load() {
  static const std::optional<Input> input = []() -> std::optional<Input> {
    const char* path = std::getenv("MORVANE_PARSER_BENCH_PDF");
    if (path == nullptr) {
      return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::optional<Input> data(std::in_place);
    data->file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    data->offsets = xref_offsets(data->file);
    std::map<Key, int64_t> where_stream;
    std::map<Key, Directobject> direct;
    std::vector<std::pair<Key, Directobject>> stream_lengths;
    for (const int64_t off : data->offsets) {
      parser::Indirect r = read_at(data->file, off);
      data->text_bytes += r.end.value() - off;
      if (auto* d = std::get_if<Directobject>(&r.value)) {
        direct[r.key] = std::move(*d);
      } else {
        where_stream[r.key] = off;
        const auto& s = std::get<parser::StreamStart>(r.value);
        stream_lengths.emplace_back(r.key,
                                    morvane::directobject::dict_find(s.dictionary, "Length"));
      }
    }
    for (const auto& [key, length] : stream_lengths) {
      const Directobject* v = &length;
      if (const auto* ref = v->as<Reference>()) {
        v = &direct.at(ref->key);
      }
      const int64_t n = v->as<Int>()->value.value();
      data->lengths[key] = n;
      const int64_t data_end =
          std::get<parser::StreamStart>(read_at(data->file, where_stream.at(key)).value)
              .data.value() +
          n;
      data->text_bytes += end_of_stream(data->file, data_end).value() - data_end;
    }
    return data;
  }();
  return input ? &*input : nullptr;
}

void BM_RelaxedEveryObject(benchmark::State& state) {
  const Input* input = load();
  if (input == nullptr) {
    state.SkipWithError("MORVANE_PARSER_BENCH_PDF is not set");
    return;
  }
  const std::string_view f = input->file;
  for (auto _ : state) {
    for (const int64_t off : input->offsets) {
      parser::Indirect r = read_at(f, off);
      if (const auto* s = std::get_if<parser::StreamStart>(&r.value)) {
        benchmark::DoNotOptimize(end_of_stream(f, s->data.value() + input->lengths.at(r.key)));
      }
      benchmark::DoNotOptimize(r);
    }
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input->text_bytes);
  state.counters["objects"] = static_cast<double>(input->offsets.size());
  state.counters["file_bytes"] =
      benchmark::Counter(iterations * static_cast<double>(f.size()), benchmark::Counter::kIsRate,
                         benchmark::Counter::kIs1024);
}

BENCHMARK(BM_RelaxedEveryObject)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
