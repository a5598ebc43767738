// Opening an input file: the whole file is read once into memory and every later stage works
// on those bytes, so a file is never read twice.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

class InputFile {
 public:
  InputFile(std::string name, std::string bytes)
      : name_(std::move(name)), bytes_(std::move(bytes)) {}

  const std::string& name() const { return name_; }

  std::string_view bytes() const { return bytes_; }

  size_t length() const { return bytes_.size(); }

 private:
  std::string name_;
  std::string bytes_;
};

namespace openfile {

// Opens the file in binary mode and measures it; any failure throws
// FileError(file name, "<file name>: <system error text>").
InputFile in_bin(const std::string& file_name);

}  // namespace openfile

}  // namespace morvane
