// The faults of one checking run: each fault as printed on standard error, with the pieces a
// machine-readable report needs (stage, kind, message, object, entry path, position), and the
// collector that a run going on after a fault (--all-errors) reports them to.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "util/entry.hpp"
#include "util/errors.hpp"
#include "util/key.hpp"

namespace morvane {

// The step of the run a fault was met in.
enum class Stage : uint8_t { Read, Types, Structure, Content };

struct Fault {
  Stage stage = Stage::Read;
  // The leading words of the error kind: "PDF error", "Type error", ...
  std::string kind;
  // The message without its context.
  std::string message;
  // The line exactly as printed on standard error, without its line feed.
  std::string text;
  // The object at fault (the trailer key for the trailer), when known.
  std::optional<Key> object;
  Entry entry;
  // Where in the file, in a stream's decoded content or in an object stream.
  std::optional<Pos> pos;
  // Lines printed indented under the fault: what explains it.
  std::vector<std::string> details;
};

// Thrown when a fault is reported beyond the limit: the run ends there. It is not an Error, so
// that no handler of recognised failures on the way can swallow it.
struct FaultLimit {};

// Collects the faults of a run in the order they are reported, each printed on standard error as
// it comes (its text as a failure of the plain run prints it, then its details indented by two
// spaces). The memory held is that of the faults kept.
class Faults {
 public:
  // limit: the most faults kept; 0 or less keeps every one.
  Faults(bool all_errors, int64_t limit);

  // Whether the checks go on after a fault.
  bool all_errors() const { return all_errors_; }

  Stage stage() const { return stage_; }

  void set_stage(Stage s) { stage_ = s; }

  // Reports a fault met in the current stage. A fault whose text was already reported is
  // dropped (answers false). One fault more than the limit ends the run with FaultLimit.
  bool add(Fault f);
  // The fault of a recognised error, with the lines that explain it.
  bool add(const Error& e, std::vector<std::string> details = {});

  // The run ended before checking everything; why: one sentence, the first one given is kept.
  void stop(std::string why);

  // Records the failure that ended the run before its end (a reading failure in all-errors
  // mode, any failure otherwise), with why the run stopped. Never throws.
  void ended_by(const Error& e);

  bool complete() const { return !stopped_; }

  const std::string& stop_reason() const { return stop_reason_; }

  const std::deque<Fault>& list() const { return faults_; }

  size_t count() const { return faults_.size(); }

  // The number of faults reported so far in a stage.
  size_t count(Stage s) const;

  // (rule, number of faults), most frequent first, equal counts by rule text.
  std::vector<std::pair<std::string, int64_t>> rules() const;

 private:
  bool all_errors_;
  int64_t limit_;
  Stage stage_ = Stage::Read;
  std::deque<Fault> faults_;
  // Texts of the faults kept (views into faults_, whose elements never move).
  std::unordered_set<std::string_view> seen_;
  bool stopped_ = false;
  std::string stop_reason_;
};

namespace faults {

// "read", "types", "structure" or "content".
std::string_view stage_name(Stage s);

// The fault of a recognised error: its kind, message, context and printed line.
Fault of_error(const Error& e, Stage stage);

// The message with the object numbers and values taken out ("Unexpected entry /* in instance
// of class *"): faults that break the same rule share it.
std::string rule_of(std::string_view message);

// A context as text after a message, leaving out the object when it is `within` (a detail line
// under a fault of that object).
std::string ctxt_within(const Ctxt& c, const std::optional<Key>& within);

// What all-errors mode prints on standard output at the end: the faults grouped by rule, why
// the run stopped if it did, and the summary line "N error(s) found" or "No error detected !".
std::string summary(const Faults& f);

}  // namespace faults

}  // namespace morvane
