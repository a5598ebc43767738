// Diagnostic lines on standard error, shown only when --verbose or --debug was given.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "params/params.hpp"

namespace morvane::print {

inline bool debug_on() {
  return global.debug;
}

inline bool verbose_on() {
  return global.verbose;
}

// One line, the text as given.
void debug(std::string_view message);
void verbose(std::string_view message);

// The lazy forms: the text is made (by calling make) only when the line is shown, so that a
// line on a hot path costs one test of the flag when it is off.
template <typename Make>
requires std::invocable<Make&>

void debug(Make&& make) {
  if (debug_on()) {
    debug(std::string_view(std::string(make())));
  }
}

template <typename Make>
requires std::invocable<Make&>

void verbose(Make&& make) {
  if (verbose_on()) {
    verbose(std::string_view(std::string(make())));
  }
}

}  // namespace morvane::print
