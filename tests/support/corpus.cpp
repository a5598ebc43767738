/*
 * Turns the tab-separated corpus index into CorpusFile records, picks which of them a sweep
 * visits, and applies a file's options to the process-wide settings. A record's password and name
 * feed options_text, whose lines GlobalOptions loads into global and later undoes.
 */
#include "support/corpus.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace morvane::testing {

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  // Empty fields between tabs are kept, but one after a final tab is not: "a\t" gives just "a".
  while (std::getline(in, field, '\t')) {
    fields.push_back(field);
  }
  return fields;
}

// Options each file needs beyond its password, by file name.
struct ExtraOption {
  const char* file;
  const char* option;
};

constexpr ExtraOption kExtraOptions[] = {
    {"issue3371.pdf", "xref-stream-default-zero"},
};

}  // namespace

const std::string& corpus_dir() {
  static const std::string dir = MORVANE_CORPUS;
  return dir;
}

std::vector<CorpusFile> read_index() {
  std::ifstream in(corpus_dir() + "/INDEX.tsv");
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = split_tabs(line);
  // Columns are found by header name, so their order in the index is free.
  const auto column = [&header](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const size_t c_path = column("path");
  const size_t c_category = column("category");
  const size_t c_check = column("qpdf_check");
  const size_t c_rebuilt = column("xref_reconstructed");
  const size_t c_user = column("user_password");
  const size_t c_owner = column("owner_password");
  std::vector<CorpusFile> files;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split_tabs(line);
    // Restores the empty trailing fields that split_tabs drops, so each column index found in the
    // header is valid for this row.
    f.resize(header.size());
    CorpusFile c{f[c_path], f[c_category], f[c_check], f[c_rebuilt] == "1", std::nullopt, true};
    const auto known = [](const std::string& p) { return !p.empty() && p != "(unknown)"; };
    // A user password is preferred. "(empty)" means the file opens without one, so no password is
    // set even if the owner's is known. The owner password serves only when the user's is missing
    // or "(unknown)".
    if (known(f[c_user]) && f[c_user] != "(empty)") {
      c.password = f[c_user];
    } else if (!known(f[c_user]) && known(f[c_owner]) && f[c_owner] != "(empty)") {
      c.password = f[c_owner];
      c.user_password = false;
    }
    files.push_back(c);
  }
  return files;
}

std::vector<CorpusFile> corpus_sample(std::vector<CorpusFile> files, size_t step) {
  // Big files go before the stepping, so they don't use up places in the sample.
  std::erase_if(files, [](const CorpusFile& f) { return f.big(); });
  std::vector<CorpusFile> sample;
  // The step must be at least 1, or the loop would not advance. Seven files with step 3 give
  // indexes 0, 3 and 6.
  for (size_t i = 0; i < files.size(); i += step) {
    sample.push_back(files[i]);
  }
  return sample;
}

std::string options_text(const CorpusFile& f) {
  std::string text;
  if (f.password) {
    text +=
        std::string(f.user_password ? "user-password=" : "owner-password=") + *f.password + "\n";
  }
  for (const ExtraOption& e : kExtraOptions) {
    if (f.name() == e.file) {
      text += std::string(e.option) + "\n";
    }
  }
  return text;
}

// The settings are copied before the first line is loaded, so the destructor can bring back the
// state from before. Nested objects must end in reverse order, as scopes ensure.
GlobalOptions::GlobalOptions(const std::string& options) : saved_(global) {
  std::istringstream in(options);
  std::string line;
  while (std::getline(in, line)) {
    params::load_line(global, line);
  }
}

GlobalOptions::~GlobalOptions() {
  global = saved_;
}

std::vector<CorpusFile> public_sweep(size_t sanitized_step) {
  // One compiler family announces the address sanitizer by a macro, another through __has_feature.
  // That test is nested because a preprocessor without __has_feature could not parse the call.
  std::vector<CorpusFile> files = read_index();
#if defined(__SANITIZE_ADDRESS__)
  return corpus_sample(files, sanitized_step);
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return corpus_sample(files, sanitized_step);
#endif
#endif
  std::erase_if(files, [](const CorpusFile& f) { return f.big(); });
  return files;
}

}  // namespace morvane::testing
