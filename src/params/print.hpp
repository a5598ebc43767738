// Diagnostic lines on standard error, shown only when --verbose or --debug was given.
#pragma once

#include <string>

namespace morvane::print {

void debug(const std::string& message);
void verbose(const std::string& message);

}  // namespace morvane::print
