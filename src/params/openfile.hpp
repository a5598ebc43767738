// Opening an input file: a regular file is mapped read-only, so that a command touches only the
// pages it reads (the cross-reference data and one object, say); other files are read whole.
// Every later stage works on these bytes, and a file is never read twice.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace morvane {

class InputFile {
 public:
  // `mapped`: the bytes are a read-only mapping of the file, not a copy in memory.
  InputFile(std::string name, std::string_view bytes, std::shared_ptr<const void> owner,
            bool mapped = false)
      : name_(std::move(name)), bytes_(bytes), owner_(std::move(owner)), mapped_(mapped) {}

  const std::string& name() const { return name_; }

  std::string_view bytes() const { return bytes_; }

  size_t length() const { return bytes_.size(); }

  // Whoever keeps this alive keeps the bytes valid.
  const std::shared_ptr<const void>& owner() const { return owner_; }

  // Done with `part` for now: the memory pages of a mapped file that lie wholly inside it leave
  // the process, and are mapped again from the file when touched. Nothing happens for bytes
  // held in memory or outside these bytes. Keeps a whole read from holding the whole file.
  void release(std::string_view part) const;

 private:
  std::string name_;
  std::string_view bytes_;
  // Keeps the mapping or the buffer alive while copies of this handle exist.
  std::shared_ptr<const void> owner_;
  bool mapped_ = false;
};

namespace openfile {

// Opens the file in binary mode and measures it; any failure throws
// FileError(file name, "<file name>: <system error text>"). A mapped file is watched
// (signals::watch_input): losing bytes under the mapping ends the process with a message.
InputFile in_bin(const std::string& file_name);

// Creates or truncates the file (as open_output) and writes the bytes; a failure is a
// FileError. Standard output is flushed first, since the file may be standard output.
void write_file(const std::string& file_name, std::string_view bytes);

// Opens a file for writing, created or truncated (mode 0666 before the umask). A name that
// stands for an open descriptor of this process (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N) gives a copy of that descriptor instead: the output goes on where that
// stream stands, rather than truncating what the process already wrote to it. Answers -1 with
// errno set on failure.
int open_output(const std::string& file_name);

// Writes all the bytes to the open descriptor; a failure is a FileError naming the file.
void write_all(int fd, const std::string& file_name, std::string_view bytes);

// The FileError of a system call that failed on the file with error err:
// "<file name>: <system error text>".
[[noreturn]] void fail(const std::string& file_name, int err);

}  // namespace openfile

}  // namespace morvane
