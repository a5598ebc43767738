/*
 * Runs qpdf and pdftoppm on a PDF and reduces their results to values that tests can compare
 * between two files. Messages become a set of normalized lines, and pages become a list of image
 * bytes. Both functions need their tool to be on PATH, and both wait at most kTimeout seconds for
 * it.
 */
#include "support/oracles.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "support/run.hpp"

namespace morvane::testing {

namespace {

constexpr int kTimeout = 120;

}  // namespace

std::set<std::string> qpdf_findings(const std::string& path, const std::string& password) {
  std::vector<std::string> args = {"--check", path};
  if (!password.empty()) {
    args.insert(args.begin(), "--password=" + password);
  }
  const RunResult r = run_program(*find_on_path("qpdf"), args, "", kTimeout);
  std::set<std::string> found;
  // Both streams are searched, so it does not matter which one a message was printed to.
  std::istringstream lines(r.out + r.err);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("WARNING") && !line.starts_with("ERROR") && !line.starts_with("qpdf:")) {
      continue;
    }
    // The path must go before the digits are replaced: a path with digits in it would no longer
    // match afterwards.
    for (size_t at = line.find(path); at != std::string::npos; at = line.find(path)) {
      line.erase(at, path.size());
    }
    std::string normal;
    for (const char c : line) {
      if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
        // Each run of digits becomes a single '#', so "offset 1234" and "offset 98" both read
        // "offset #". The set then merges findings that differ only in numbers.
        normal += c;
      } else if (normal.empty() || normal.back() != '#') {
        normal += '#';
      }
    }
    found.insert(normal);
  }
  if (r.status != 0 && found.empty()) {
    found.insert("status " + std::to_string(r.status));
  }
  return found;
}

std::optional<std::vector<std::string>> render_pages(const std::string& pdf, const std::string& dir,
                                                     const std::vector<std::string>& extra_args) {
  std::vector<std::string> args = extra_args;
  args.insert(args.end(), {"-r", "40", pdf, dir + "/page"});
  const RunResult r = run_program(*find_on_path("pdftoppm"), args, "", kTimeout);
  // pdftoppm pads the page numbers to the width of the last one, so names sort in page order.
  std::vector<std::string> names;
  // Names are collected first and the files removed later, so the directory does not change while
  // it is being walked.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string file = e.path().filename().string();
    if (file.starts_with("page-") && file.ends_with(".ppm")) {
      names.push_back(e.path().string());
    }
  }
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const std::string& name : names) {
    pages.push_back(read_file(name));
    std::filesystem::remove(name);
  }
  // The status is looked at only after the clean-up, so a failed run leaves no pages behind for
  // the next one to pick up.
  if (r.status != 0) {
    return std::nullopt;
  }
  return pages;
}

}  // namespace morvane::testing
