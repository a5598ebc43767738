#include "main/actions.hpp"

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane::actions {

namespace {

[[noreturn]] void not_available(const std::string& command) {
  throw UnexpectedError("the " + command + " command is not available yet");
}

}  // namespace

void load_options(const CommandSettings& s) {
  if (!s.options.empty()) {
    params::load_file(global, s.options);
  }
}

void parse_xreftable(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("xref");
}

void extract_fun(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("extract");
}

void parse_object(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("object");
}

void parse_trailer(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("trailer");
}

void print_types() {
  not_available("types");
}

void cleanup_file(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("cleanup");
}

int print_stats(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("stats");
}

void find_reference(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("findref");
}

void find_name(const CommandSettings& s, const std::string& /*file_name*/) {
  load_options(s);
  not_available("findname");
}

void ui(const CommandSettings& /*s*/, const std::string& /*file_name*/) {
  not_available("ui");
}

}  // namespace morvane::actions
