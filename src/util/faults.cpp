/*
 * Turns errors met by the checks into Fault records, prints each new one on standard error and
 * keeps it for the closing summary. An error goes through of_error, which takes its parts from
 * parts_of and its printed line from render(), then through add, which drops repeats of that line,
 * enforces the limit, prints and stores. ended_by takes the same path before it records why the
 * run stopped. The stage has to be set before an error is added, as the fault copies it then. At
 * the end summary prints what rules() counted by the patterns of rule_of.
 */
#include "util/faults.hpp"

#include <algorithm>
#include <map>

namespace morvane {

namespace {

// Messages whose variable parts are not all numbers: each "*" stands for a value. The more
// specific forms come first, as the first that matches is taken.
constexpr std::string_view kRules[] = {
    "Unexpected entry /* in instance of class *",
    "Mandatory entry /* was not found in instance of class *",
    "Invalid variant type : expected *",
    "Invalid type : expected *",
    "Inconsistent type inference between * and *",
    "Integer value * is below the minimum (*)",
    "Integer value * is above the maximum (*)",
    "Integer value * is not the expected one (*)",
    "Integer value * is not among the expected ones (*)",
    "Name value /* is not the expected one (/*)",
    "Name value /* is not among the expected ones (*)",
    "Boolean value * is not the expected one (*)",
    "Array size (*) is not the expected one (*) for this tuple",
    "Array size (*) is not among the expected ones (multiples of *) for this array of tuples",
    "Array size (*) is not the expected one (*)",
    "Array size (*) is not among the expected ones (*)",
    "Reference to unknown object during type checking : *",
    "Reference to unknown object : *",
    "Graph error : Node is * element but has * element",
    "Unexpected command * in state \"*\" of content stream",
    "The same name appears several times in dictionary : /*",
    "Not implemented decoding of stream filter : *",
    "Invalid stream filter : *",
    "The following objects overlap : *",
};

// Whether the text matches the pattern, where each "*" of the pattern stands for any text.
bool matches(std::string_view pattern, std::string_view text) {
  // A greedy walk that goes back only to the latest "*". With "a*c" and "abcc", the star first
  // takes nothing, then "b"; "c" matches but text is left over, so the star takes "bc" and the
  // last "c" ends both.
  size_t p = 0;
  size_t t = 0;
  std::optional<size_t> star;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star) {
      p = *star + 1;
      // The latest star takes one more character and the rest of the pattern is tried again from
      // there.
      t = ++star_text;
    } else {
      return false;
    }
  }
  // Stars left at the end stand for empty text, so a message that stops right after "object : "
  // still matches.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every number (decimal, or hexadecimal after "0x") replaced by "*".
std::string numbers_out(std::string_view message) {
  std::string out;
  size_t i = 0;
  while (i < message.size()) {
    if (!is_digit(message[i])) {
      out += message[i++];
      continue;
    }
    // Without a hexadecimal digit after it, "0x" is no prefix: "0x1F" gives "0x*", but "0xz" gives
    // "*xz". The size test keeps the read of the third character in range.
    if (message[i] == '0' && i + 2 < message.size() && message[i + 1] == 'x' &&
        is_hex_digit(message[i + 2])) {
      i += 2;
      out += "0x";
      while (i < message.size() && is_hex_digit(message[i])) {
        ++i;
      }
    } else {
      while (i < message.size() && is_digit(message[i])) {
        ++i;
      }
    }
    out += '*';
  }
  return out;
}

// The message and context of each recognised kind; other kinds have no context.
struct Parts {
  // A view is enough, as it is only given string literals.
  std::string_view kind;
  std::string message;
  std::optional<Ctxt> ctxt;
  std::optional<Pos> pos;
};

// Tries the error classes in turn and copies the message, so the result does not depend on the
// error living on. Only a lexing error fills pos; a context carries its own position.
Parts parts_of(const Error& e) {
  if (const auto* p = dynamic_cast<const PDFError*>(&e)) {
    return {"PDF error", p->message, p->context, std::nullopt};
  }
  if (const auto* t = dynamic_cast<const TypeError*>(&e)) {
    return {"Type error", t->message, t->context, std::nullopt};
  }
  if (const auto* l = dynamic_cast<const LexingError*>(&e)) {
    return {"Lexing error", l->message, std::nullopt, errors::make_pos_file(l->offset)};
  }
  if (const auto* f = dynamic_cast<const FileError*>(&e)) {
    return {"File error", f->message, std::nullopt, std::nullopt};
  }
  if (const auto* i = dynamic_cast<const IntegerError*>(&e)) {
    return {"Integer error", i->message, std::nullopt, std::nullopt};
  }
  if (const auto* c = dynamic_cast<const ConvertError*>(&e)) {
    return {"Conversion error", c->message, std::nullopt, std::nullopt};
  }
  // An error of none of these classes is also reported under this kind, with an empty message.
  const auto* u = dynamic_cast<const UnexpectedError*>(&e);
  return {"Unexpected error", u != nullptr ? u->message : std::string(), std::nullopt,
          std::nullopt};
}

}  // namespace

Faults::Faults(bool all_errors, int64_t limit) : all_errors_(all_errors), limit_(limit) {}

bool Faults::add(Fault f) {
  // Tested before the limit, so a repeat never ends the run, even when the limit is reached.
  if (seen_.contains(f.text)) {
    return false;
  }
  // With a limit of 2, the third distinct fault lands here: it is neither printed nor kept, and
  // the reason is recorded before the throw so that the summary can give it.
  if (limit_ > 0 && faults_.size() >= static_cast<size_t>(limit_)) {
    stop("the check stopped after " + std::to_string(limit_) + " error(s) (--max-errors)");
    throw FaultLimit{};
  }
  std::string lines = f.text + "\n";
  for (const std::string& d : f.details) {
    lines += "  " + d + "\n";
  }
  errors::write_stderr(lines);
  faults_.push_back(std::move(f));
  // The view must be of the stored copy: f has been moved from and dies on return, while a deque's
  // elements stay in place when others are appended.
  seen_.insert(faults_.back().text);
  return true;
}

bool Faults::add(const Error& e, std::vector<std::string> details) {
  Fault f = faults::of_error(e, stage_);
  f.details = std::move(details);
  // Details play no part in spotting repeats: the same text with other details is dropped.
  return add(std::move(f));
}

void Faults::stop(std::string why) {
  if (!stopped_) {
    stopped_ = true;
    stop_reason_ = std::move(why);
  }
}

void Faults::ended_by(const Error& e) {
  const Stage stage = stage_;
  try {
    // A repeat is dropped here without a throw, and the stop reason below is still recorded.
    add(e);
  } catch (const FaultLimit&) {
    return;  // the limit is why it stopped
  }
  if (!all_errors_) {
    stop("without --all-errors the check stops at its first error");
  } else if (stage == Stage::Read) {
    stop("the document could not be read, the check could not go on");
  } else {
    stop("the check could not go on after this error");
  }
}

size_t Faults::count(Stage s) const {
  return static_cast<size_t>(
      std::count_if(faults_.begin(), faults_.end(), [s](const Fault& f) { return f.stage == s; }));
}

std::vector<std::pair<std::string, int64_t>> Faults::rules() const {
  std::map<std::string, int64_t> counts;
  for (const Fault& f : faults_) {
    // A rule met for the first time starts from zero.
    ++counts[faults::rule_of(f.message)];
  }
  std::vector<std::pair<std::string, int64_t>> out(counts.begin(), counts.end());
  // The map's order breaks ties by rule text.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

namespace faults {

std::string_view stage_name(Stage s) {
  switch (s) {
    case Stage::Read:
      return "read";
    case Stage::Types:
      return "types";
    case Stage::Structure:
      return "structure";
    case Stage::Content:
      return "content";
  }
  // Reached only by a value outside the enumerators.
  return "read";
}

Fault of_error(const Error& e, Stage stage) {
  Parts p = parts_of(e);
  Fault f;
  f.stage = stage;
  f.kind = std::string(p.kind);
  f.message = std::move(p.message);
  f.text = e.render();
  // add puts its own line feed after the text, so one kept here would print a blank line.
  if (f.text.ends_with('\n')) {
    f.text.pop_back();
  }
  // Without a context the object and entry keep their defaults, and only a position may be known.
  if (p.ctxt) {
    f.object = p.ctxt->key;
    f.entry = p.ctxt->entry;
    f.pos = p.ctxt->pos;
  } else {
    f.pos = p.pos;
  }
  return f;
}

std::string rule_of(std::string_view message) {
  for (const std::string_view rule : kRules) {
    if (matches(rule, message)) {
      return std::string(rule);
    }
  }
  return numbers_out(message);
}

std::string ctxt_within(const Ctxt& c, const std::optional<Key>& within) {
  Ctxt shown = c;
  // An empty `within` never equals a set key, so the object is then shown.
  if (shown.key && shown.key == within) {
    shown.key.reset();
  }
  return errors::ctxt_to_string(shown);
}

std::string summary(const Faults& f) {
  std::string out;
  const std::vector<std::pair<std::string, int64_t>> rules = f.rules();
  if (!rules.empty()) {
    // The first rule has the highest count, hence the widest number, so the padding below cannot
    // go negative. Counts of 12 and 3 give width 2, and the 3 gets one extra space.
    const size_t width = std::to_string(rules.front().second).size();
    out += "Errors by rule :\n";
    for (const auto& [rule, count] : rules) {
      const std::string n = std::to_string(count);
      out += "  " + std::string(width - n.size(), ' ') + n + "  " + rule + "\n";
    }
  }
  // Independent of the fault count: a stopped run without faults prints this line and then "No
  // error detected !".
  if (!f.complete()) {
    out += "Incomplete check: " + f.stop_reason() + "\n";
  }
  out += f.count() == 0 ? "No error detected !\n" : std::to_string(f.count()) + " error(s) found\n";
  return out;
}

}  // namespace faults

}  // namespace morvane
