/*
 * Turns PNG-predicted rows back into plain bytes, and predicts rows with Up for the opposite
 * direction. The parameters come in through a lookup callback; decode_predictor picks the method
 * from them and hands PNG data to predict_png, which checks the input size and rebuilds the rows
 * from top to bottom, because each row may need the finished row above it. Bad parameters or data
 * throw PDFError, while arguments that break a precondition throw std::logic_error.
 */
#include "stream/predictor.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace morvane::predictor {

namespace {

BoundedInt positive(const Ctxt& param_ctxt, const ParamLookup& lookup, const char* key,
                    BoundedInt default_value) {
  const ParamValue v = lookup(key);
  if (std::holds_alternative<Absent>(v)) {
    return default_value;
  }
  // get_if answers null for NotInteger, so that case and integers of 0 or below both reach the
  // throw.
  if (const BoundedInt* n = std::get_if<BoundedInt>(&v); n != nullptr && n->value() > 0) {
    return *n;
  }
  throw PDFError("Expected positive integer", errors::ctxt_append_name(param_ctxt, key));
}

// Picks whichever of left (a), up (b) and upper-left (c) lies nearest to a + b - c, computed in
// int so that nothing wraps. Ties go to a, then b, and this order matters: a=10, b=25, c=20 gives
// p=15 with distances 5, 10 and 5, and the answer is 10, not 20.
inline uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) {
    return static_cast<uint8_t>(a);
  }
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Produces one output row at `out` from its stored bytes `in`; `up` is the previous output row, or
// null for the first row, whose upper neighbours are all 0. Left and upper-left neighbours are
// read from the output by index. Each type has a loop for the first bpp bytes, which have no left
// neighbour, and a branch-free loop for the rest.
void unpredict_row(uint8_t type, const uint8_t* in, uint8_t* out, const uint8_t* up,
                   std::size_t bpp, std::size_t rowlen) {
  // A row shorter than bpp has no byte with a left neighbour; the clamp keeps the head copy inside
  // the row.
  const std::size_t head = bpp < rowlen ? bpp : rowlen;
  if (up == nullptr) {
    // With a zero row above, Up is None and Paeth always predicts the left byte, as Sub does.
    if (type == 2) {
      type = 0;
    } else if (type == 4) {
      type = 1;
    }
  }
  switch (type) {
    case 0:
      std::memcpy(out, in, rowlen);
      break;
    case 1:
      std::memcpy(out, in, head);
      // Must run forwards, since out[i - bpp] has to be rebuilt already. With bpp 1, stored 5 3
      // 250 becomes 5 8 2, the last being 258 modulo 256.
      for (std::size_t i = head; i < rowlen; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + out[i - bpp]);
      }
      break;
    case 2:
      for (std::size_t i = 0; i < rowlen; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + up[i]);
      }
      break;
    case 3:
      if (up == nullptr) {
        std::memcpy(out, in, head);
        for (std::size_t i = head; i < rowlen; ++i) {
          out[i] = static_cast<uint8_t>(in[i] + (out[i - bpp] >> 1));
        }
      } else {
        for (std::size_t i = 0; i < head; ++i) {
          out[i] = static_cast<uint8_t>(in[i] + (up[i] >> 1));
        }
        for (std::size_t i = head; i < rowlen; ++i) {
          // The sum is taken in int before halving, so 200 and 100 average to 150 without losing
          // the carry.
          out[i] = static_cast<uint8_t>(in[i] + ((out[i - bpp] + up[i]) >> 1));
        }
      }
      break;
    default:  // 4, Paeth, with a row above; without a left neighbour it predicts the up byte
      for (std::size_t i = 0; i < head; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + up[i]);
      }
      for (std::size_t i = head; i < rowlen; ++i) {
        out[i] = static_cast<uint8_t>(in[i] + paeth(out[i - bpp], up[i], up[i - bpp]));
      }
      break;
  }
}

}  // namespace

Params extract_predictor(const Ctxt& param_ctxt, const ParamLookup& lookup) {
  Params p;
  // With several bad values, the first one read here is the one reported.
  p.columns = positive(param_ctxt, lookup, "Columns", p.columns);
  p.bits_per_component = positive(param_ctxt, lookup, "BitsPerComponent", p.bits_per_component);
  p.colors = positive(param_ctxt, lookup, "Colors", p.colors);
  p.predictor = positive(param_ctxt, lookup, "Predictor", p.predictor);
  return p;
}

std::string decode_predictor(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                             const Params& params) {
  const int64_t method = params.predictor.value();
  if (method == 1) {
    return std::string(in);
  }
  if (method == 2) {
    throw PDFError("Not implemented filter predictor method",
                   errors::ctxt_append_name(param_ctxt, "Predictor"));
  }
  // The six methods are handled alike, because the type byte of each row names its filter.
  if (method >= 10 && method <= 15) {
    if (params.bits_per_component.value() != 8) {
      throw PDFError("Not implemented filter predictor method", param_ctxt);
    }
    // At 8 bits a component is one byte, so Colors is the distance to the left neighbour: 3 colors
    // and 100 columns give bpp 3 and rows of 300 bytes.
    return predict_png(in, stream_ctxt, params.colors, params.colors * params.columns);
  }
  throw PDFError("Invalid filter predictor method",
                 errors::ctxt_append_name(param_ctxt, "Predictor"));
}

std::string predict_png(std::string_view in, const Ctxt& stream_ctxt, BoundedInt bpp,
                        BoundedInt rowlen) {
  const BoundedInt row_size = rowlen + BoundedInt::of_int(1);
  if (bpp.value() <= 0 || rowlen.value() < 0) {
    throw std::logic_error("predict_png: bpp must be positive and rowlen non-negative");
  }
  const auto stored = static_cast<std::size_t>(row_size.value());
  // stored is at least 1 here, so the division is defined. Empty input makes zero rows and an
  // empty result.
  const std::size_t rows = in.size() / stored;
  if (rows * stored != in.size()) {
    throw PDFError("Invalid input size for PNG filter predictor", stream_ctxt);
  }
  const auto len = static_cast<std::size_t>(rowlen.value());
  const auto step = static_cast<std::size_t>(bpp.value());
  std::string out(rows * len, '\0');
  const auto* src = reinterpret_cast<const uint8_t*>(in.data());
  auto* dst = reinterpret_cast<uint8_t*>(out.data());
  for (std::size_t r = 0; r < rows; ++r) {
    const uint8_t type = src[r * stored];
    // Also leaves type 4 as the only value that can reach the default branch of unpredict_row.
    if (type > 4) {
      throw PDFError("Invalid PNG filter predictor method", stream_ctxt);
    }
    // The row above is taken from the output, not from the stored bytes. With len 4, row 2 reads
    // from offset 11, writes at 8 and looks up at 4.
    unpredict_row(type, src + r * stored + 1, dst + r * len, r == 0 ? nullptr : dst + (r - 1) * len,
                  step, len);
  }
  return out;
}

std::string encode_png_up(std::string_view in, std::size_t rowlen) {
  // The zero test comes first because the remainder by 0 is undefined.
  if (rowlen == 0 || in.size() % rowlen != 0) {
    throw std::logic_error("encode_png_up: input must be whole rows");
  }
  std::string out;
  out.reserve(in.size() / rowlen * (rowlen + 1));
  for (std::size_t row = 0; row < in.size(); row += rowlen) {
    out += '\x02';
    for (std::size_t i = row; i < row + rowlen; ++i) {
      const auto above = row == 0 ? 0 : static_cast<uint8_t>(in[i - rowlen]);
      // Wraps modulo 256: 3 below 5 is stored as 254, and 254 + 5 gives 3 again.
      out += static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(in[i]) - above));
    }
  }
  return out;
}

}  // namespace morvane::predictor
