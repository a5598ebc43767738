/*
 * Keeps the running total of decoded bytes and turns passing the limit into a PDFError. Producers
 * ask room before they decode; hold then adds the bytes it takes and its deleter subtracts them,
 * while charged entries are not subtracted here.
 */
#include "stream/budget.hpp"

#include <algorithm>

#include "params/params.hpp"

namespace morvane {

struct DecodeBudgetAccess {
  static int64_t& held(DecodeBudget& b) { return b.held_; }
};

namespace budget {

std::size_t room(const DecodeBudget& b, std::size_t transient) {
  const int64_t used = b.held() + static_cast<int64_t>(transient);
  return used >= global.max_decoded_bytes
             ? 0
             : static_cast<std::size_t>(global.max_decoded_bytes - used);
}

void exceeded(const Ctxt& ctxt) {
  throw PDFError("Decoded streams exceed the limit of " + std::to_string(global.max_decoded_bytes) +
                     " bytes held at once",
                 ctxt);
}

void charge_entries(DecodeBudget& b, int64_t count, const Ctxt& ctxt) {
  // Dividing the room avoids an overflow in count * kParsedEntryBytes: with 1000 bytes left, 7
  // entries pass and 8 fail. A failed charge leaves the total unchanged.
  if (count > static_cast<int64_t>(room(b, 0)) / kParsedEntryBytes) {
    exceeded(ctxt);
  }
  DecodeBudgetAccess::held(b) += count * kParsedEntryBytes;
}

std::shared_ptr<const std::string> hold(const std::shared_ptr<DecodeBudget>& b, std::string bytes) {
  const auto size = static_cast<int64_t>(bytes.size());
  DecodeBudgetAccess::held(*b) += size;
  // The deleter keeps the budget alive as long as bytes it counts exist.
  return {new std::string(std::move(bytes)), [b, size](const std::string* s) {
            DecodeBudgetAccess::held(*b) -= size;
            delete s;
          }};
}

}  // namespace budget

}  // namespace morvane
