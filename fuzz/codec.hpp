// Shared by the decoder targets: decoding through a stream record (filter table, parameters, the
// limit on decoded bytes) and the check that decoding what the encoder wrote gives the input back.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/dictops.hpp"
#include "fuzz/fuzz.hpp"
#include "stream/budget.hpp"
#include "stream/pdfstream.hpp"

namespace morvane::fuzz {

// Decodes bytes as a stream with one filter and its parameters, as the reading pipeline does.
inline void decode_stream(std::string_view bytes, const std::string& filter, Dictionary params) {
  Dictionary d;
  directobject::dict_set(d, "Filter", Directobject{Name{filter}});
  if (params.size() != 0) {
    directobject::dict_set(d, "DecodeParms", Directobject{std::move(params)});
  }
  Pdfstream s =
      pdfstream::with_budget(Pdfstream(d, std::string(bytes)), std::make_shared<DecodeBudget>());
  guarded([&] {
    const Ctxt ctxt = errors::make_ctxt_key(Key::object(1, 0));
    (void)pdfstream::get_decoded(s, ctxt);
  });
}

// decode(encode(x)) must be x: a codec that loses or invents a byte is a finding.
template <typename Encode, typename Decode>
void check_round_trip(std::string_view x, Encode&& encode, Decode&& decode) {
  const std::string encoded = encode(x);
  const std::optional<std::string> back = decode(encoded);
  if (!back || *back != x) {
    std::fprintf(stderr, "round trip failed on %zu bytes\n", x.size());
    std::abort();
  }
}

}  // namespace morvane::fuzz
