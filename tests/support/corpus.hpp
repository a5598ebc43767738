// The corpus of real files beside the repository: its index, with the password that opens
// each file when the index knows one.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace morvane::testing {

inline const std::string kCorpusDir = MORVANE_CORPUS;

struct IndexedFile {
  std::string path;  // relative to the corpus directory
  std::string category;
  std::string user_password;
  std::string owner_password;

  std::string full() const { return kCorpusDir + "/" + path; }

  bool big() const { return path.starts_with("big/"); }

  // The options-file lines that open the file.
  std::string password_options() const {
    std::string text;
    if (!user_password.empty()) {
      text += "user-password=" + user_password + "\n";
    }
    if (!owner_password.empty()) {
      text += "owner-password=" + owner_password + "\n";
    }
    return text;
  }
};

inline bool corpus_present() {
  return std::filesystem::exists(kCorpusDir + "/INDEX.tsv");
}

inline std::vector<IndexedFile> corpus_index() {
  const auto split = [](const std::string& l) {
    std::vector<std::string> fields;
    std::string f;
    std::istringstream s(l);
    while (std::getline(s, f, '\t')) {
      fields.push_back(f);
    }
    return fields;
  };
  std::ifstream in(kCorpusDir + "/INDEX.tsv");
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = split(line);
  const auto column = [&header](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  const auto known = [](const std::string& p) {
    return p != "(unknown)" && p != "(empty)" ? p : std::string();
  };
  std::vector<IndexedFile> files;
  while (std::getline(in, line)) {
    std::vector<std::string> f = split(line);
    f.resize(header.size());
    files.push_back({f[column("path")], f[column("category")], known(f[column("user_password")]),
                     known(f[column("owner_password")])});
  }
  return files;
}

// Every step-th file, the big ones left out: what a sanitizer build has time for.
inline std::vector<IndexedFile> corpus_sample(std::vector<IndexedFile> files, size_t step) {
  std::erase_if(files, [](const IndexedFile& f) { return f.big(); });
  std::vector<IndexedFile> sample;
  for (size_t i = 0; i < files.size(); i += step) {
    sample.push_back(files[i]);
  }
  return sample;
}

}  // namespace morvane::testing
