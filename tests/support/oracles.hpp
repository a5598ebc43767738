// The judgement of tools we did not write on the PDF files our program writes: what qpdf --check
// finds in a file, and the pixels of its pages as pdftoppm renders them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace morvane::testing {

// What qpdf --check finds in a file, each finding without file name, offsets and numbers (which
// renumbering changes); empty for a clean file. A run that fails without a finding gives one
// finding "status N".
std::set<std::string> qpdf_findings(const std::string& path, const std::string& password);

// Every page of a PDF rendered by pdftoppm at 40 dots per inch, as PPM bytes in page order;
// extra_args go first (a password, say). Renders into dir, which is emptied of the pages after.
// nullopt when pdftoppm fails.
std::optional<std::vector<std::string>> render_pages(const std::string& pdf, const std::string& dir,
                                                     const std::vector<std::string>& extra_args);

}  // namespace morvane::testing
