// The command table: ten commands, each with its own option table (data, so scanning and the
// usage listing share one source), its local settings and its action; and the dispatcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/actions.hpp"
#include "main/args.hpp"

namespace morvane {

struct Command {
  std::string name;
  bool one_file = true;
  std::string description;
  CommandSettings settings;
  std::vector<OptionSpec> options;
  // Returns the exit status of a normal end.
  std::function<int(const std::string&)> action;
};

// In listing order. Options bind to the owning command's settings, so the table must not move.
std::vector<std::unique_ptr<Command>> make_commands();

// Dispatches the process arguments and returns the exit status.
int run(int argc, char** argv);

}  // namespace morvane
