// Entry point: selects one of the ten commands, scans its options, and runs its action under
// the error handler that turns every failure into one message and an exit status.
#include "main/commands.hpp"
#include "params/signals.hpp"

int main(int argc, char** argv) {
  // Before any input is mapped: a file that shrinks under the mapping ends the run with a
  // message, not a bare SIGBUS.
  morvane::signals::install();
  return morvane::run(argc, argv);
}
