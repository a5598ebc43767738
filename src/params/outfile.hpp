// Output files: what the front end checks about a target before anything is written (the input
// itself, a PDF that a dump would replace).
#pragma once

#include <string>

namespace morvane::outfile {

// Whether both names lead to one existing file (same device and inode, so links and other
// spellings of a path count), following symbolic links.
bool same_file(const std::string& a, const std::string& b);

// Whether the name leads to an existing regular file whose first bytes are "%PDF-".
bool is_pdf(const std::string& name);

}  // namespace morvane::outfile
