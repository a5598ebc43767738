// The predictor parameters of a Flate filter and the undoing of PNG row prediction on inflated
// data; in the other direction only the Up prediction, which cross-reference streams are
// written with (re-encoded streams are never predicted).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "util/boundedint.hpp"
#include "util/errors.hpp"

namespace morvane::predictor {

struct Params {
  BoundedInt predictor = BoundedInt::of_int(1);
  BoundedInt colors = BoundedInt::of_int(1);
  BoundedInt bits_per_component = BoundedInt::of_int(8);
  BoundedInt columns = BoundedInt::of_int(1);
  friend bool operator==(const Params&, const Params&) = default;
};

// What a parameter dictionary holds under one key, as far as the predictor cares, so that this
// module needs no object model: `Absent` stands for a missing key or null, `NotInteger` for any
// other non-integer value.
struct Absent {};

struct NotInteger {};

using ParamValue = std::variant<Absent, BoundedInt, NotInteger>;
using ParamLookup = std::function<ParamValue(std::string_view key)>;

// Reads Columns, BitsPerComponent, Colors and Predictor in that order; absent keys take their
// defaults. A value that is not an integer > 0 throws PDFError "Expected positive integer" with
// param_ctxt extended by the key.
Params extract_predictor(const Ctxt& param_ctxt, const ParamLookup& lookup);

// Undoes the prediction named by params (1: none; 10 to 15: PNG). Throws PDFError for the TIFF
// predictor, other bit depths and unknown methods, IntegerError when Colors x Columns overflows.
std::string decode_predictor(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                             const Params& params);

// The PNG step alone: rows of a filter-type byte and rowlen bytes. Throws PDFError (stream_ctxt)
// on a length that is not a whole number of rows or a filter type above 4.
std::string predict_png(std::string_view in, const Ctxt& stream_ctxt, BoundedInt bpp,
                        BoundedInt rowlen);

// The Up prediction (PNG filter type 2) of rows of rowlen bytes: each row is stored as the type
// byte followed by its difference from the row above, modulo 256 (the first row as it is), so
// that predict_png restores it. rowlen > 0 and in.size() a multiple of it (std::logic_error
// otherwise).
std::string encode_png_up(std::string_view in, std::size_t rowlen);

}  // namespace morvane::predictor
