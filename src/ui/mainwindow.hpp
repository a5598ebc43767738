// The console browser: the screen split into widgets side by side, the status bar, and the loop
// that reads one key at a time and hands it to the main window or to the active widget.
#pragma once

#include <string>

namespace morvane::mainwindow {

// Browses the file until the last widget is closed, on standard input and output when both are
// a terminal, else on the controlling terminal; without any terminal (or with one that cannot
// move the cursor) it throws an UnexpectedError before changing anything. The terminal is
// restored however the browser ends, and while Ctrl-Z keeps it stopped. A failed curses call is reported on standard error as "Assertion failed at:
// file:line:column"; a file that cannot be read, or any failure other than the ones that the
// status bar shows, propagates once the terminal is restored. After SIGINT or SIGTERM the
// terminal is restored and the process ends by that signal. Answers false after a failed curses
// call, true when the user closed the browser.
bool run(const std::string& file_name);

}  // namespace morvane::mainwindow
