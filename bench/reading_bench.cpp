// Reading whole files: the relaxed pipeline with every stream decoded, and single-object
// extraction. The file comes from MORVANE_BENCH_PDF (skipped when unset).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "file/file.hpp"
#include "params/params.hpp"
#include "readfile.hpp"

namespace morvane {
namespace {

// Times two ways of reading the PDF named by an environment variable: parsing it whole on each
// iteration, or repeatedly extracting object 1 from an input opened once. Both skip when the
// variable is unset, and a read error ends the loop with its message as the skip reason.
const char* bench_file() {
  return std::getenv("MORVANE_BENCH_PDF");
}

void BM_ParseFileDecoded(benchmark::State& state) {
  const char* path = bench_file();
  if (path == nullptr) {
    state.SkipWithError("MORVANE_BENCH_PDF not set");
    return;
  }
  global.decode_streams = true;
  global.relax_streams = true;
  size_t bytes = 0;
  for (auto _ : state) {
    if (!bench::read_file(state, path)) {
      break;
    }
    // Reached after a successful read, so failed ones add no bytes.
    bytes += openfile::in_bin(path).length();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // Also runs after a failed read, so later benchmarks start from default parameters.
  global = Params{};
}

BENCHMARK(BM_ParseFileDecoded)->Unit(benchmark::kMillisecond);

void BM_ExtractOneObject(benchmark::State& state) {
  const char* path = bench_file();
  if (path == nullptr) {
    state.SkipWithError("MORVANE_BENCH_PDF not set");
    return;
  }
  const InputFile input = openfile::in_bin(path);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(file::extract_object(input, Key::object(1, 0)));
    } catch (const Error& e) {
      state.SkipWithError(e.render().c_str());
      break;
    }
  }
}

BENCHMARK(BM_ExtractOneObject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
