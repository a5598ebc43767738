// Object streams decoded and parsed ahead of the full read, on the other cores: inflating and
// parsing them is most of reading a large document, and each depends on its own bytes alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "data/xref.hpp"
#include "parser/relaxed/objstmparse.hpp"
#include "util/key.hpp"

namespace morvane {

// The workers read each object stream as the read would, from its cross-reference offset, but
// only where that reading has nothing to report: a stream dictionary with direct Length, N and
// First, one filter FlateDecode without parameters, bytes that inflate and objects that parse
// without an error or a warning. Anything else, they leave to the read itself, which also
// decides whether a result is its own (ParsedAhead): the result changes nothing the program
// shows, only when the work is done.
//
// A worker starts a stream only within a window of streams past the last one the read took (one
// per worker at first, opening as the read goes on up to kWindowPerWorker per worker), and
// while the streams read ahead and not taken hold less than kMaxAheadBytes (counted as the
// read's budget counts them: their inflated bytes and 128 bytes an object); it gives up on a
// stream that inflates past kMaxInflated or holds more than kMaxObjects objects. So a hostile
// file cannot make them hold much, whatever it holds. Sleeping workers are woken only once half
// the window is free again: each wake-up costs the reading thread a system call.
class ObjstmAhead {
 public:
  // One object stream to read: its key and its offset in the file.
  struct Job {
    Key key;
    BoundedInt offset;
  };

  static constexpr size_t kMaxInflated = size_t{1} << 20;
  static constexpr int64_t kMaxObjects = 16384;
  static constexpr int64_t kMaxAheadBytes = int64_t{32} << 20;
  // Streams the workers may be ahead of the read, per worker.
  static constexpr size_t kWindowPerWorker = 16;

  // Starts the workers on the jobs, in order. `input` is the whole file; it must outlive this.
  ObjstmAhead(std::string_view input, std::vector<Job> jobs, unsigned workers);
  ObjstmAhead(const ObjstmAhead&) = delete;
  ObjstmAhead& operator=(const ObjstmAhead&) = delete;
  // Stops the workers, waiting for the streams they are on.
  ~ObjstmAhead();

  // The streams a full read by key meets, in the order it meets them first: those that the
  // compressed entries of the table name, with their offsets when in use.
  static std::vector<Job> jobs_of(const XrefTable& table);

  // The stream read ahead, given once. A stream a worker is on is waited for; one that no worker
  // started is never started after this; nullopt when no worker read it, or could.
  std::optional<ParsedAhead> take(const Key& key);

 private:
  enum class State : uint8_t { Waiting, Running, Done, Taken };

  struct Slot {
    State state = State::Waiting;
    std::optional<ParsedAhead> result;
  };

  // How far past the last stream taken the workers may be now (under the lock).
  size_t window() const;
  // The next job a worker may start, when there is one (under the lock).
  std::optional<size_t> next_job();
  // What a result holds, as the read's budget counts it.
  static int64_t weight(const ParsedAhead& r);
  void work();

  std::string_view input_;
  std::vector<Job> jobs_;
  // Job indexes by key.
  std::vector<std::pair<Key, size_t>> by_key_;
  size_t window_;
  // The window before the read takes any stream: a stream for each worker.
  size_t start_window_;

  std::mutex mutex_;
  std::condition_variable wake_workers_;
  std::condition_variable wake_reader_;
  std::vector<Slot> slots_;
  // No job below it is waiting.
  size_t next_ = 0;
  // 1 + the highest job taken: workers stay within the window above it.
  size_t taken_ = 0;
  // The weight of the results done and not taken.
  int64_t held_ = 0;
  bool stopping_ = false;
  // Workers waiting for a job.
  unsigned idle_ = 0;

  std::vector<std::thread> workers_;
};

namespace objstmahead {

// How the worker reads one object stream: nullopt where it leaves the stream to the read.
std::optional<ParsedAhead> read(std::string_view input, const ObjstmAhead::Job& job);

// The workers of a full read by default: one per core beside the reading one, at most 4.
unsigned default_workers();

}  // namespace objstmahead

}  // namespace morvane
