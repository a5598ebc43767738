/*
 * Tests the matching flag of the global record, then joins message and newline in one buffer so
 * that both go out in a single write_stderr call.
 */
#include "params/print.hpp"

#include "util/errors.hpp"

namespace morvane::print {

namespace {

void line(std::string_view message) {
  std::string text;
  text.reserve(message.size() + 1);
  text += message;
  text += '\n';
  errors::write_stderr(text);
}

}  // namespace

void debug(std::string_view message) {
  if (debug_on()) {
    line(message);
  }
}

void verbose(std::string_view message) {
  if (verbose_on()) {
    line(message);
  }
}

}  // namespace morvane::print
