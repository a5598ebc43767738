// The corpus of real files made by other tools (../shared/corpus): its index, the password and
// options each file needs, and those options applied to `global` for a read in this process.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "params/params.hpp"

namespace morvane::testing {

// The corpus directory (it may be absent: sweeps then skip themselves).
const std::string& corpus_dir();

struct CorpusFile {
  std::string path;  // relative to the corpus directory
  std::string category;
  std::string qpdf_check;
  bool reconstructed = false;
  // The password that opens the file, when it needs one we know.
  std::optional<std::string> password;
  bool user_password = true;

  std::string name() const { return std::filesystem::path(path).filename().string(); }

  std::string full() const { return corpus_dir() + "/" + path; }

  bool big() const { return path.starts_with("big/"); }

  bool damaged() const {
    return category == "damaged" || reconstructed || !(qpdf_check == "OK" || qpdf_check == "WARN");
  }
};

inline bool corpus_present() {
  return std::filesystem::exists(corpus_dir() + "/INDEX.tsv");
}

// Every file of INDEX.tsv, in its order.
std::vector<CorpusFile> read_index();

// Every step-th file, the big ones left out: what a sanitizer build has time for.
std::vector<CorpusFile> corpus_sample(std::vector<CorpusFile> files, size_t step);

// The files of a whole-program sweep: every file but the big ones, or in a sanitizer build
// (whose runs are slower) corpus_sample of the index with the step given.
std::vector<CorpusFile> public_sweep(size_t sanitized_step);

// The options-file text a file needs: its password, and the options of the few files that
// need one to be read at all.
std::string options_text(const CorpusFile& f);

// Sets the options of a file on `global` for the lifetime of the object.
class GlobalOptions {
 public:
  explicit GlobalOptions(const std::string& options);
  GlobalOptions(const GlobalOptions&) = delete;
  GlobalOptions& operator=(const GlobalOptions&) = delete;
  ~GlobalOptions();

 private:
  Params saved_;
};

}  // namespace morvane::testing
