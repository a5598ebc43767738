// Flate decoding with and without predictors, and the Flate round trip. An input whose first byte
// could start zlib data (compression method 8) is decoded without parameters; any other input
// starts with four parameter bytes: predictor choice, Colors, Columns, BitsPerComponent choice.
#include <array>

#include "data/dictops.hpp"
#include "fuzz/codec.hpp"
#include "stream/zlib.hpp"

namespace morvane {
namespace {

// Absent entries are the defaults; 0 and 3 are refused values.
constexpr std::array<int, 12> kPredictors = {-1, 1, 2, 10, 11, 12, 13, 14, 15, 3, 0, -1};
constexpr std::array<int, 4> kBits = {8, 8, 16, -1};

void set(Dictionary& d, const char* key, int value) {
  if (value >= 0) {
    directobject::dict_set(d, key, Directobject{Int{BoundedInt::of_int(value)}});
  }
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  std::string_view in = fuzz::view(data, size);
  Dictionary params;
  if (size >= 4 && data[0] % 16 != 8) {
    set(params, "Predictor", kPredictors[(data[0] >> 4) % kPredictors.size()]);
    set(params, "Colors", data[1] % 8);
    set(params, "Columns", data[2]);
    set(params, "BitsPerComponent", kBits[data[3] % kBits.size()]);
    in.remove_prefix(4);
  }
  fuzz::decode_stream(in, "FlateDecode", std::move(params));
  fuzz::check_round_trip(
      in, [](std::string_view x) { return zlib::encode(x); },
      [](std::string_view x) { return zlib::decode(x); });
  return 0;
}
