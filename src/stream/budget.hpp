// The decoded stream bytes that one document holds at once, counted against the limit of the
// parameter `max_decoded_bytes`, so that no small file makes the program hold unbounded memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "util/errors.hpp"

namespace morvane {

// Shared by the document and every stream record read from it. Decoded content counts from the
// moment it is kept until its last copy goes.
class DecodeBudget {
 public:
  int64_t held() const { return held_; }

 private:
  friend struct DecodeBudgetAccess;
  int64_t held_ = 0;
};

namespace budget {

// How many more bytes one decoding may produce while `transient` bytes of its own earlier filters
// are held besides what the document holds; 0 when the limit is already reached.
std::size_t room(const DecodeBudget& b, std::size_t transient);

// The PDFError for a decoding whose output would pass the limit, with the stream's context.
[[noreturn]] void exceeded(const Ctxt& ctxt);

// What one cross-reference entry or one object parsed out of a decoded stream takes in memory,
// roughly. A record of one byte, or an object of two, becomes such an entry, so these count
// beside the bytes they come from: decoded structure would otherwise multiply the limit.
inline constexpr int64_t kParsedEntryBytes = 128;

// Counts `count` entries parsed out of decoded data as held for the rest of the run; the
// PDFError of `exceeded` (ctxt) when that passes the limit.
void charge_entries(DecodeBudget& b, int64_t count, const Ctxt& ctxt);

// Keeps decoded bytes, counted as held until the last copy of the answer goes.
std::shared_ptr<const std::string> hold(const std::shared_ptr<DecodeBudget>& b, std::string bytes);

}  // namespace budget

}  // namespace morvane
