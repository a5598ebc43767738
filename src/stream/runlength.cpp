/*
 * Converts between plain bytes and runs led by a length byte. The decoder checks each run against
 * the output limit and the remaining input before appending it, and succeeds only on reaching the
 * end marker.
 */
#include "stream/runlength.hpp"

#include <algorithm>

#include "params/print.hpp"

namespace morvane::runlength {

namespace {

constexpr unsigned char kEod = 128;
constexpr std::size_t kMaxRun = 128;

}  // namespace

std::optional<std::string> decode(std::string_view in, std::size_t max_size, bool* over_limit) {
  std::string out;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto length = static_cast<unsigned char>(in[i++]);
    if (length == kEod) {
      if (i != in.size()) {
        print::debug("[RunLength] unexpected byte after EOD marker");
        return std::nullopt;
      }
      return out;
    }
    // Length 2 means 3 literal bytes, while 254 means 3 copies of the next byte.
    const std::size_t count = length < kEod ? length + 1u : 257u - length;
    // out never grows past max_size, so this subtraction cannot wrap.
    if (count > max_size - out.size()) {
      print::debug("[RunLength] decoded stream too large");
      if (over_limit != nullptr) {
        *over_limit = true;
      }
      return std::nullopt;
    }
    if (length < kEod) {
      if (count > in.size() - i) {
        print::debug("[RunLength] too many bytes to copy verbatim");
        return std::nullopt;
      }
      out.append(in.substr(i, count));
      i += count;
    } else {
      if (i == in.size()) {
        print::debug("[RunLength] missing byte to copy N times");
        return std::nullopt;
      }
      out.append(count, in[i++]);
    }
  }
  return std::nullopt;  // no end-of-data marker
}

std::string encode(std::string_view in) {
  std::string out;
  // 300 bytes reserve 304: the data, three length bytes and the marker.
  out.reserve(in.size() + in.size() / kMaxRun + 2);
  for (std::size_t i = 0; i < in.size(); i += kMaxRun) {
    const std::size_t n = std::min(kMaxRun, in.size() - i);
    // n is 1 to 128, so the length byte stays within 0 to 127 and never equals the marker.
    out += static_cast<char>(n - 1);
    out.append(in.substr(i, n));
  }
  out += static_cast<char>(kEod);
  return out;
}

}  // namespace morvane::runlength
