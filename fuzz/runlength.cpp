// RunLength decoding through a stream record, and the RunLength round trip.
#include "stream/runlength.hpp"

#include "fuzz/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const std::string_view in = fuzz::view(data, size);
  fuzz::decode_stream(in, "RunLengthDecode", {});
  fuzz::check_round_trip(
      in, [](std::string_view x) { return runlength::encode(x); },
      [](std::string_view x) { return runlength::decode(x); });
  return 0;
}
