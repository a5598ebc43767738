// Output files: what the front end checks about a target before anything is written (the input
// itself, a PDF that a dump would replace), and writing a file so that it appears only complete.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace morvane::outfile {

// Whether both names lead to one existing file (same device and inode, so links and other
// spellings of a path count), following symbolic links.
bool same_file(const std::string& a, const std::string& b);

// Whether the name leads to an existing regular file whose first bytes are "%PDF-".
bool is_pdf(const std::string& name);

// Receives the bytes of the output in order; a failure to write is a FileError.
using Sink = std::function<void(std::string_view)>;

// Where the complete output is made before it takes the target's name.
enum class Temporary {
  Unnamed,  // a file without a name (O_TMPFILE) when the file system has them, else as Named
  Named,    // a file beside the target named NAME.tmpPID-N, removed by the usual signals
};

// Writes what `produce` gives to `name`. A regular file, or a name that does not exist yet, is
// written first to a temporary in the same directory, flushed to disk, and only then put in
// place (a replaced file keeps its permissions); a failure or an interrupting signal leaves
// the target as it was and no temporary behind. A device, a pipe or a name under /dev or /proc
// (such as /dev/stdout) is written directly. Standard output is flushed first, since the
// target may be standard output. Failures are FileErrors naming `name`.
void replace(const std::string& name, const std::function<void(const Sink&)>& produce,
             Temporary temporary = Temporary::Unnamed);

}  // namespace morvane::outfile
