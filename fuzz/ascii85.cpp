// ASCII85 decoding through a stream record, and the ASCII85 round trip.
#include "stream/ascii85.hpp"

#include "fuzz/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  const std::string_view in = fuzz::view(data, size);
  fuzz::decode_stream(in, "ASCII85Decode", {});
  fuzz::check_round_trip(
      in, [](std::string_view x) { return ascii85::encode(x); },
      [](std::string_view x) { return ascii85::decode(x); });
  return 0;
}
