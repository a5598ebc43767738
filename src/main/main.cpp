// Entry point: selects one of the ten commands, scans its options, and runs its action under
// the error handler that turns every failure into one message and an exit status.
#include "main/commands.hpp"

int main(int argc, char** argv) {
  return morvane::run(argc, argv);
}
