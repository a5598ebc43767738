/*
 * Worker threads inflate and parse object streams in job order while the reading thread collects
 * the results through take. A slot goes from Waiting to Running to Done, and to Taken once the
 * reader has asked for it, even if no worker started it. One mutex guards the slots and counters,
 * but the parsing itself runs outside it. A stream that cannot be read ahead leaves an empty
 * result, and the reader then does the work itself.
 */
#include "parser/relaxed/objstmahead.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "data/dictops.hpp"
#include "parser/relaxed/parser.hpp"
#include "stream/budget.hpp"
#include "stream/pdfstream.hpp"
#include "stream/zlib.hpp"

namespace morvane {

namespace {

// The value of a direct integer entry, when it is one.
std::optional<BoundedInt> direct_int(const Dictionary& d, std::string_view key) {
  // A reference gives nullopt as well: a worker has no table to resolve it with.
  if (const Int* i = directobject::dict_find(d, key).as<Int>()) {
    return i->value;
  }
  return std::nullopt;
}

}  // namespace

namespace objstmahead {

// Uses only the input and the job, so workers can run it at the same time without the lock.
// Exceptions must not leave it, since one that escapes a thread ends the program.
std::optional<ParsedAhead> read(std::string_view input, const ObjstmAhead::Job& job) {
  try {
    const int64_t offset = job.offset.value();
    if (offset < 0 || static_cast<size_t>(offset) >= input.size()) {
      return std::nullopt;
    }
    parser::Indirect object = parser::indirectobj(input.substr(static_cast<size_t>(offset)),
                                                  job.offset, errors::ctxt_none);
    auto* start = std::get_if<parser::StreamStart>(&object.value);
    if (object.key != job.key || start == nullptr) {
      return std::nullopt;
    }
    const Dictionary& d = start->dictionary;
    const std::optional<BoundedInt> length = direct_int(d, "Length");
    const std::optional<BoundedInt> n = direct_int(d, "N");
    const std::optional<BoundedInt> first = direct_int(d, "First");
    if (!length || !n || !first || length->value() < 0 || n->value() > ObjstmAhead::kMaxObjects ||
        !pdfstream::is_plain_flate(d)) {
      return std::nullopt;
    }
    // The read wants its closing keywords after the data as well: it checks them itself.
    const int64_t data = start->data.value();
    if (data + length->value() >= static_cast<int64_t>(input.size())) {
      return std::nullopt;
    }
    const std::string_view stored =
        input.substr(static_cast<size_t>(data), static_cast<size_t>(length->value()));
    std::optional<std::string> inflated = zlib::decode(stored, ObjstmAhead::kMaxInflated);
    if (!inflated) {
      return std::nullopt;
    }
    // The document keeps these bytes: without the room inflating left over, as a decoding does.
    inflated->shrink_to_fit();
    // The empty callback charges nothing to the budget; fetchobjstm charges the entries when it
    // accepts the result.
    ParsedObjstm content = objstmparse::parse(job.key, *inflated, *n, *first, [] {});
    return ParsedAhead{stored, std::move(*inflated), *n, *first, std::move(content)};
  } catch (...) {  // NOLINT(bugprone-empty-catch): whatever fails is the read's to report
    return std::nullopt;
  }
}

unsigned default_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when the count is unknown. One core or none known gives 0
  // workers, 4 cores give 3, and 16 give 4.
  return cores <= 1 ? 0 : std::min(cores - 1, 4U);
}

}  // namespace objstmahead

// jobs_ and by_key_ are complete before the first thread starts and do not change afterwards, so
// they are read without the lock. slots_ is never resized, which keeps the reference held in take
// valid while it waits.
ObjstmAhead::ObjstmAhead(std::string_view input, std::vector<Job> jobs, unsigned workers)
    : input_(input),
      jobs_(std::move(jobs)),
      window_(kWindowPerWorker * workers),
      start_window_(workers),
      slots_(jobs_.size()) {
  for (size_t i = 0; i < jobs_.size(); ++i) {
    by_key_.emplace_back(jobs_[i].key, i);
  }
  std::sort(by_key_.begin(), by_key_.end());
  for (unsigned i = 0; i < workers && i < jobs_.size(); ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer workers, or none: the read does the rest itself.
      break;
    }
  }
}

ObjstmAhead::~ObjstmAhead() {
  {
    // Set under the lock, so that a worker cannot test the flag, miss the change and then sleep
    // through the notification.
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  for (std::thread& t : workers_) {
    t.join();
  }
}

std::vector<ObjstmAhead::Job> ObjstmAhead::jobs_of(const XrefTable& table) {
  std::vector<Job> jobs;
  std::unordered_set<int32_t> seen;
  xref::iter_all(
      [&](const Key&, const XrefEntry& e) {
        const Compressed* c = std::get_if<Compressed>(&e.kind);
        // A stream number is noted at its first entry, so each stream is looked up once however
        // many objects it holds.
        if (c == nullptr || !seen.insert(c->stream.to_int()).second) {
          return;
        }
        const Key key = key::make_0(c->stream);
        const std::span<const XrefEntry> list = table.list(key);
        if (!list.empty() && std::holds_alternative<InUse>(list.front().kind)) {
          jobs.push_back(Job{key, list.front().offset});
        }
      },
      table);
  return jobs;
}

int64_t ObjstmAhead::weight(const ParsedAhead& r) {
  // Example: 10000 inflated bytes and 100 objects at 128 bytes each weigh 22800.
  return static_cast<int64_t>(r.inflated.size()) + r.n.value() * budget::kParsedEntryBytes;
}

std::optional<size_t> ObjstmAhead::next_job() {
  // Slots can leave Waiting out of order, because take also claims streams no worker has started.
  while (next_ < slots_.size() && slots_[next_].state != State::Waiting) {
    ++next_;
  }
  // held_ counts finished results only, so streams still running can carry it past the limit.
  if (next_ < slots_.size() && next_ < taken_ + window() && held_ < kMaxAheadBytes) {
    return next_;
  }
  return std::nullopt;
}

size_t ObjstmAhead::window() const {
  // Opened as the read goes on: a read that stops at its first streams leaves little undone.
  return std::min(window_, start_window_ + taken_);
}

void ObjstmAhead::work() {
  for (;;) {
    size_t job = 0;
    {
      std::unique_lock lock(mutex_);
      std::optional<size_t> next;
      ++idle_;
      // The predicate leaves the job found in next, so it is set whenever the wait ends without
      // stopping_.
      wake_workers_.wait(lock, [&] { return stopping_ || (next = next_job()).has_value(); });
      --idle_;
      if (stopping_) {
        return;
      }
      job = *next;
      // Claimed under the same lock that found it, so no two workers get the same job.
      slots_[job].state = State::Running;
    }
    std::optional<ParsedAhead> result = objstmahead::read(input_, jobs_[job]);
    {
      const std::lock_guard lock(mutex_);
      if (result) {
        held_ += weight(*result);
      }
      slots_[job].result = std::move(result);
      slots_[job].state = State::Done;
    }
    wake_reader_.notify_all();
  }
}

std::optional<ParsedAhead> ObjstmAhead::take(const Key& key) {
  // Index 0 sorts before any other index of the same key, so this lands on the key's first job.
  const auto it = std::lower_bound(by_key_.begin(), by_key_.end(), std::pair<Key, size_t>{key, 0});
  if (it == by_key_.end() || it->first != key) {
    return std::nullopt;
  }
  const size_t job = it->second;
  std::unique_lock lock(mutex_);
  // The read may ask for streams out of order; the maximum keeps the window from moving back.
  taken_ = std::max(taken_, job + 1);
  Slot& slot = slots_[job];
  // Only a running job is worth waiting for. A waiting one is claimed below, and the caller reads
  // that stream itself.
  wake_reader_.wait(lock, [&slot] { return slot.state != State::Running; });
  const State was = slot.state;
  slot.state = State::Taken;
  std::optional<ParsedAhead> result;
  if (was == State::Done && slot.result) {
    // The weight is worked out before the move, which would empty the bytes it counts.
    held_ -= weight(*slot.result);
    result = std::move(slot.result);
    slot.result.reset();
  }
  // Once half the window is free again, with room to hold: every wake-up is a system call.
  if (idle_ > 0 && next_job() && next_ <= taken_ + window() / 2 && held_ <= kMaxAheadBytes / 2) {
    wake_workers_.notify_all();
  }
  return result;
}

}  // namespace morvane
