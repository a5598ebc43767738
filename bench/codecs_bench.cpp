// Decoding speed of the stream codecs on inputs of several MB, with the zlib library's own
// uncompress() on the same Flate data as the yardstick for our framing around raw inflate.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "stream/ascii85.hpp"
#include "stream/lzw.hpp"
#include "stream/predictor.hpp"
#include "stream/zlib.hpp"

namespace {

using namespace morvane;

// Times decoding of two generated inputs of about 8 MB: operator text, and image rows with PNG
// filters already applied. Each input is built on first use from a fixed seed and then shared by
// the benchmarks that need it. Encoding is done before the timed loop, and some benchmarks also
// verify a round trip there. Rates on the text count decoded bytes, not encoded ones, so its
// codecs can be compared directly.
constexpr std::size_t kSize = 8u << 20;

// Content-stream-like text: numbers and operators, about 3 to 4 times compressible.
const std::string& content_data() {
  static const std::string data = [] {
    std::mt19937 rng(42);
    const char* ops[] = {" m\n", " l\n", " Td\n", " Tf\n", " re\nf\n", " cm\n", " w\n"};
    std::string s;
    while (s.size() < kSize) {
      s += std::to_string(rng() % 1000) + "." + std::to_string(rng() % 100) + " " +
           std::to_string(rng() % 800) + ops[rng() % 7];
      if (rng() % 8 == 0) {
        s += "BT (Page text " + std::to_string(rng() % 50) + ") Tj ET\n";
      }
    }
    // The loop overshoots by part of a record; trimming gives exactly 8388608 bytes.
    s.resize(kSize);
    return s;
  }();
  return data;
}

constexpr int kColors = 3;
constexpr int kColumns = 1024;
constexpr std::size_t kRowLen = kColors * kColumns;

// A smooth RGB image stored with PNG rows cycling through the five filter types.
const std::string& png_rows() {
  static const std::string stored = [] {
    // Whole rows only: 8388608 / 3072 gives 2730, so the raw image is slightly under kSize.
    const std::size_t rows = kSize / kRowLen;
    std::string raw(rows * kRowLen, '\0');
    std::mt19937 rng(7);
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t i = 0; i < kRowLen; ++i) {
        // A diagonal gradient plus noise of 0 to 3, kept modulo 256 by the cast. Dividing i by
        // kColors gives the three channels of a pixel the same base value.
        raw[r * kRowLen + i] = static_cast<char>((r + i / kColors) / 4 + rng() % 4);
      }
    }
    const auto at = [&](std::size_t r, std::size_t i) {
      return static_cast<int>(static_cast<unsigned char>(raw[r * kRowLen + i]));
    };
    std::string s;
    for (std::size_t r = 0; r < rows; ++r) {
      const int type = static_cast<int>(r % 5);
      s += static_cast<char>(type);
      for (std::size_t i = 0; i < kRowLen; ++i) {
        // Neighbours come from the unfiltered image, as PNG prediction requires: a is the same
        // channel one pixel to the left, b the byte above, c the one above a. Those outside the
        // image count as 0.
        const int a = i >= kColors ? at(r, i - kColors) : 0;
        const int b = r > 0 ? at(r - 1, i) : 0;
        const int c = r > 0 && i >= kColors ? at(r - 1, i - kColors) : 0;
        const int p = a + b - c;
        const int pa = std::abs(p - a);
        const int pb = std::abs(p - b);
        const int pc = std::abs(p - c);
        // Ties go to a, then b, then c, and the decoder must break them alike. With a=10, b=20,
        // c=12, p is 18 and the distances are 8, 2 and 6, so b is chosen.
        const int paeth = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
        const int predicted[] = {0, a, b, (a + b) / 2, paeth};
        // The difference is stored modulo 256, so 5 predicted as 10 becomes 251, and adding 10
        // back wraps to 5.
        s += static_cast<char>(at(r, i) - predicted[type]);
      }
    }
    return s;
  }();
  return stored;
}

// A compressing LZW encoder with the decoder's numbering and early width change, clearing the
// table before it fills, so that decoding runs through table spans and not only literals.
std::string lzw_compress(const std::string& in) {
  std::string out;
  uint64_t acc = 0;
  int pending = 0;
  int next_free = 258;
  int width = 9;
  // Zero can mean absent because assigned codes start at 258; 256 is the clear code and 257 ends
  // the data.
  std::vector<uint16_t> child(4096 * 256, 0);  // (code, byte) -> code, 0 when absent
  // Packs codes most significant bit first. At most 7 bits wait between calls, so a 12-bit code
  // needs 19 bits of acc; older bits left above them are masked off on output.
  const auto put = [&](int code) {
    acc = (acc << width) | static_cast<uint64_t>(code);
    pending += width;
    while (pending >= 8) {
      pending -= 8;
      out += static_cast<char>((acc >> pending) & 0xFF);
    }
  };
  const auto emitted = [&] {
    ++next_free;
    // The width grows one code early: at next_free 512 the largest assigned code is 511, which
    // still fits 9 bits, yet the next code is written with 10. The decoder has to switch at the
    // same point.
    width = next_free >= 2048 ? 12 : next_free >= 1024 ? 11 : next_free >= 512 ? 10 : 9;
  };
  put(256);
  // Code of the longest match so far, or -1 before the first byte.
  int w = -1;
  for (const char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (w < 0) {
      w = c;
      continue;
    }
    const uint16_t next = child[static_cast<std::size_t>(w) * 256 + c];
    if (next != 0) {
      w = next;
      continue;
    }
    // The new entry takes next_free before emitted() advances it, and w is written before
    // emitted() can change the width.
    child[static_cast<std::size_t>(w) * 256 + c] = static_cast<uint16_t>(next_free);
    put(w);
    emitted();
    w = c;
    // The clear code goes out at the old 12-bit width, before the reset. The pending w is a plain
    // byte here, so it stays valid in the empty table, while stale children would yield codes the
    // decoder has forgotten.
    if (next_free == 4094) {
      put(256);
      next_free = 258;
      width = 9;
      std::fill(child.begin(), child.end(), 0);
    }
  }
  // Empty input skips this and yields just the clear and end codes. Otherwise the last code is
  // counted too, since it may widen the end code.
  if (w >= 0) {
    put(w);
    emitted();
  }
  put(257);
  // Left-aligns the remaining bits and pads with zeros: 3 pending bits are shifted up by 5.
  if (pending > 0) {
    out += static_cast<char>((acc << (8 - pending)) & 0xFF);
  }
  return out;
}

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(what);
  }
}

void BM_FlateDecode(benchmark::State& state) {
  const std::string& data = content_data();
  const std::string z = zlib::encode(data);
  check(zlib::decode(z) == data, "flate round trip");
  for (auto _ : state) {
    benchmark::DoNotOptimize(zlib::decode(z));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_FlateDecode)->Unit(benchmark::kMillisecond);

// zlib's best case: the caller knows the decoded size and hands an exact buffer.
void BM_ZlibUncompress(benchmark::State& state) {
  const std::string& data = content_data();
  const std::string z = zlib::encode(data);
  for (auto _ : state) {
    std::unique_ptr<Bytef[]> out(new Bytef[data.size()]);
    // uncompress() reads len as the capacity and overwrites it with the size produced, so it is
    // set anew for each call.
    uLongf len = static_cast<uLongf>(data.size());
    const int rc = uncompress(out.get(), &len, reinterpret_cast<const Bytef*>(z.data()),
                              static_cast<uLong>(z.size()));
    check(rc == Z_OK && len == data.size(), "uncompress");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

// Times inflation and predictor removal together. The colour and column counts must match the
// layout png_rows() built, and the rate counts the predictor's output, not the inflated bytes.
void BM_FlateDecodePng(benchmark::State& state) {
  const std::string& stored = png_rows();
  const std::string z = zlib::encode(stored);
  const predictor::Params params{BoundedInt::of_int(12), BoundedInt::of_int(kColors),
                                 BoundedInt::of_int(8), BoundedInt::of_int(kColumns)};
  std::size_t out_size = 0;
  for (auto _ : state) {
    const std::string rows = predictor::decode_predictor(*zlib::decode(z), Ctxt{}, Ctxt{}, params);
    out_size = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out_size));
}

BENCHMARK(BM_FlateDecodePng)->Unit(benchmark::kMillisecond);

// The inflation half of BM_FlateDecodePng done by zlib alone; its rate includes the filter type
// byte of each row.
void BM_ZlibUncompressPngRows(benchmark::State& state) {
  const std::string& stored = png_rows();
  const std::string z = zlib::encode(stored);
  for (auto _ : state) {
    std::unique_ptr<Bytef[]> out(new Bytef[stored.size()]);
    uLongf len = static_cast<uLongf>(stored.size());
    check(uncompress(out.get(), &len, reinterpret_cast<const Bytef*>(z.data()),
                     static_cast<uLong>(z.size())) == Z_OK,
          "uncompress");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}

BENCHMARK(BM_ZlibUncompressPngRows)->Unit(benchmark::kMillisecond);

// The predictor half alone, fed the stored rows directly. It takes the row length in bytes, 3072,
// where the combined benchmark passes 1024 columns.
void BM_PngPredictorOnly(benchmark::State& state) {
  const std::string& stored = png_rows();
  for (auto _ : state) {
    const std::string rows = predictor::predict_png(stored, Ctxt{}, BoundedInt::of_int(kColors),
                                                    BoundedInt::of_int(kRowLen));
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}

BENCHMARK(BM_PngPredictorOnly)->Unit(benchmark::kMillisecond);

void BM_LzwDecodeCompressed(benchmark::State& state) {
  const std::string& data = content_data();
  const std::string enc = lzw_compress(data);
  check(lzw::decode(enc) == data, "lzw round trip");
  state.counters["ratio"] = static_cast<double>(data.size()) / static_cast<double>(enc.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(lzw::decode(enc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_LzwDecodeCompressed)->Unit(benchmark::kMillisecond);

// Same text as BM_LzwDecodeCompressed but encoded by the library's own encoder, so the two rates
// differ by the shape of the code stream.
void BM_LzwDecodeLiterals(benchmark::State& state) {
  const std::string& data = content_data();
  const std::string enc = lzw::encode(data);
  for (auto _ : state) {
    benchmark::DoNotOptimize(lzw::decode(enc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_LzwDecodeLiterals)->Unit(benchmark::kMillisecond);

void BM_Ascii85Decode(benchmark::State& state) {
  const std::string& data = content_data();
  const std::string enc = ascii85::encode(data);
  check(ascii85::decode(enc) == data, "ascii85 round trip");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ascii85::decode(enc));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

BENCHMARK(BM_Ascii85Decode)->Unit(benchmark::kMillisecond);

}  // namespace


