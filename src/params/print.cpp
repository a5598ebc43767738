#include "params/print.hpp"

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane::print {

void debug(const std::string& message) {
  if (global.debug) {
    errors::write_stderr(message + "\n");
  }
}

void verbose(const std::string& message) {
  if (global.verbose) {
    errors::write_stderr(message + "\n");
  }
}

}  // namespace morvane::print
