/*
 * Stores cross-reference entries in two parallel arrays, one of object numbers and one of entries,
 * that are appended to cheaply and put in key order later. A key may have several entries; the
 * first of its group is the one in force and the rest are shadowed. Lookups depend on the order
 * that merge_pending establishes, so list settles the table before its binary search. The free
 * functions build on list and on the table's iteration to look up, compare, print and adjust
 * entries.
 */
#include "data/xref.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <utility>

#include "util/algo.hpp"
#include "util/errors.hpp"

namespace morvane {

namespace {

// The object numbers of a key, when it is an object key within the bounded range.
std::optional<std::pair<int32_t, int32_t>> numbers(const Key& key) {
  // The range is tested before the narrowing casts, which could otherwise turn a large number into
  // that of another object. On nullopt, add throws while list answers an empty list.
  const auto fits = [](int64_t v) { return v >= BoundedInt::kMin && v <= BoundedInt::kMax; };
  if (!key.is_object() || !fits(key.num) || !fits(key.gen)) {
    return std::nullopt;
  }
  return std::pair{static_cast<int32_t>(key.num), static_cast<int32_t>(key.gen)};
}

}  // namespace

// Appends without looking for earlier entries of the key; their precedence is worked out when the
// table is merged. The key is checked before either array grows, so a rejected key leaves both the
// same length.
void XrefTable::add(const Key& key, const XrefEntry& entry) {
  const auto n = numbers(key);
  if (!n) {
    throw std::logic_error("Internal error: invalid reference");
  }
  nums_.push_back(Num{n->first, n->second});
  entries_.push_back(entry);
}

// n counts the entries still to come, on top of those already held.
void XrefTable::reserve(size_t n) {
  nums_.reserve(nums_.size() + n);
  entries_.reserve(entries_.size() + n);
}

// The span views entries_ directly, so it must not be used after the table is added to or merged
// again.
std::span<const XrefEntry> XrefTable::list(const Key& key) const {
  settle();
  const auto n = numbers(key);
  if (!n) {
    return {};
  }
  const Num num{n->first, n->second};
  const auto lo = std::lower_bound(nums_.begin(), nums_.end(), num);
  if (lo == nums_.end() || *lo != num) {
    return {};
  }
  // Most lists hold one entry: look at the next key before searching for the end.
  const auto hi = lo + 1 == nums_.end() || *(lo + 1) != num
                      ? lo + 1
                      : std::upper_bound(lo + 1, nums_.end(), num);
  // The position in nums_ is also the position in entries_. For the keys 3 0, 5 0, 5 0, 8 0, a
  // search for 5 0 finds lo at 1 and hi at 3, hence two entries from index 1.
  return std::span<const XrefEntry>(entries_).subspan(static_cast<size_t>(lo - nums_.begin()),
                                                      static_cast<size_t>(hi - lo));
}

// Extends the sorted prefix, which ends at settled_, over the whole table. It is const because the
// order is internal, yet it moves entries, so spans handed out earlier become invalid.
void XrefTable::merge_pending() const {
  const size_t settled = settled_;
  const size_t total = nums_.size();
  // The usual case: the new keys rise strictly and all come after the settled ones.
  bool in_order = true;
  // Starting at settled compares the first new key with the last settled one; the minimum of 1
  // keeps i - 1 valid when nothing is settled. Equal keys fail the strict test, since their
  // entries may need reordering.
  for (size_t i = std::max<size_t>(settled, 1); i < total && in_order; ++i) {
    in_order = nums_[i - 1] < nums_[i];
  }
  if (in_order) {
    settled_ = total;
    return;
  }
  // The new declarations by key, each key's in the order they were recorded.
  std::vector<size_t> pending(total - settled);
  std::iota(pending.begin(), pending.end(), settled);
  // Stability matters: it keeps equal keys in the order they were recorded, which the backward
  // loop below relies on.
  std::stable_sort(pending.begin(), pending.end(),
                   [this](size_t a, size_t b) { return nums_[a] < nums_[b]; });
  std::vector<Num> nums;
  std::vector<XrefEntry> entries;
  nums.reserve(total);
  entries.reserve(total);
  const auto emit = [&](size_t at) {
    nums.push_back(nums_[at]);
    entries.push_back(entries_[at]);
  };
  size_t i = 0;
  size_t j = 0;
  while (i < settled || j < pending.size()) {
    // The smaller of the two front keys; when they are equal, both groups below are gathered for
    // the same key.
    const Num num = j == pending.size() || (i < settled && nums_[i] < nums_[pending[j]])
                        ? nums_[i]
                        : nums_[pending[j]];
    size_t i_end = i;
    while (i_end < settled && nums_[i_end] == num) {
      ++i_end;
    }
    size_t j_end = j;
    while (j_end < pending.size() && nums_[pending[j_end]] == num) {
      ++j_end;
    }
    // The head stays first; each later declaration went right after it, so they follow it newest
    // first, before the ones shadowed already.
    size_t rest = j;
    // With A, B settled for a key and C, D pending, the result is A, D, C, B. With nothing settled
    // and C, D, E pending it is C, E, D. Merging after each addition would give the same order, so
    // the moment of a lookup does not affect precedence.
    if (i < i_end) {
      emit(i++);
    } else {
      emit(pending[rest++]);
    }
    for (size_t k = j_end; k > rest; --k) {
      emit(pending[k - 1]);
    }
    for (; i < i_end; ++i) {
      emit(i);
    }
    j = j_end;
  }
  nums_ = std::move(nums);
  entries_ = std::move(entries);
  settled_ = total;
}

namespace xref {

void add(XrefTable& table, const Key& key, const XrefEntry& entry) {
  table.add(key, entry);
}

// A free entry counts as present too.
bool mem(const XrefTable& table, const Key& key) {
  return !table.list(key).empty();
}

// Returns a copy, which stays valid when the table changes later, unlike the span from list.
std::vector<XrefEntry> find_list(const XrefTable& table, const Key& key) {
  const std::span<const XrefEntry> l = table.list(key);
  return {l.begin(), l.end()};
}

XrefEntry find(const XrefTable& table, const Key& key, const std::string& message) {
  const std::span<const XrefEntry> l = table.list(key);
  if (l.empty()) {
    throw PDFError(message, errors::make_ctxt_key(key));
  }
  // The entry in force, whatever its kind: a caller may get a free or compressed one.
  return l.front();
}

// Throws at the first difference. The first pass requires exactly one equal declaration for what
// was found; the second needs to test only presence, since entries present in both were compared
// already.
void compare(const XrefTable& found, const XrefTable& declared) {
  xref::iter_all(
      [&declared](const Key& key, const XrefEntry& e) {
        // A lambda, so that the context is built only when an error is thrown.
        const auto ctxt = [&] { return errors::make_ctxt(key, errors::make_pos_file(e.offset)); };
        const std::span<const XrefEntry> l = declared.list(key);
        if (l.empty()) {
          throw PDFError("Xref table does not contain object", ctxt());
        }
        // The free head of the list of free objects: its offset field is not a position.
        if (key.num == 0 && l.size() == 1 && l.front().kind == e.kind) {
          return;
        }
        // Several declarations are refused even if one of them matches.
        if (l.size() != 1) {
          throw PDFError("Xref table does not match position of object", ctxt());
        }
        if (l.front() != e) {
          throw PDFError("Xref table states position " + l.front().offset.to_string() +
                             ", which does not match",
                         ctxt());
        }
      },
      found);
  xref::iter_all(
      [&found](const Key& key, const XrefEntry& e) {
        if (!mem(found, key)) {
          throw PDFError("Xref table contains object that does not exist",
                         errors::make_ctxt(key, errors::make_pos_file(e.offset)));
        }
      },
      declared);
}

namespace {

// A line is put together in a small buffer and appended once: the whole table goes through here.
class Line {
 public:
  // Does not check the room left, so the fixed texts and numbers must fit buf_. The longest form,
  // a shadowed compressed entry, takes 41 characters of fixed text and numbers of up to 20 each,
  // well within 128.
  Line& text(std::string_view t) {
    std::memcpy(end_, t.data(), t.size());
    end_ += t.size();
    return *this;
  }

  Line& num(int64_t v) {
    end_ = std::to_chars(end_, std::end(buf_), v).ptr;
    return *this;
  }

  // As algo::hex: lower case, a negative value as its 64-bit two's complement.
  Line& hex(int64_t v) {
    end_ = std::to_chars(end_, std::end(buf_), static_cast<uint64_t>(v), 16).ptr;
    return *this;
  }

  std::string_view view() const { return {buf_, static_cast<size_t>(end_ - buf_)}; }

 private:
  // The longest line: "*(" and four 20-character numbers with their fixed texts.
  char buf_[128];
  // Points into this object's own buffer, so a Line must be used in place: a copy would keep
  // writing to the original's.
  char* end_ = buf_;
};

// The offset is worded by kind, as a position or as the next free number. Key 12 0 in use at 255
// prints as "(12, 0) at 255 [0xff]".
void entry_line(std::string& buf, const Key& key, const XrefEntry& e, bool shadowed) {
  const auto [num, gen] = key::get_obj_ref(key);
  Line line;
  line.text(shadowed ? "*(" : "(").num(num).text(", ").num(gen).text(") ");
  const int64_t offset = e.offset.value();
  if (std::holds_alternative<InUse>(e.kind)) {
    line.text("at ").num(offset).text(" [0x").hex(offset).text("]\n");
  } else if (std::holds_alternative<Free>(e.kind)) {
    line.text("[not used, next is ").num(offset).text("]\n");
  } else if (const auto* c = std::get_if<Compressed>(&e.kind)) {
    line.text("in (").num(c->stream.value()).text(", 0) [at ").num(offset).text("]\n");
  }
  buf += line.view();
}

}  // namespace

std::string to_string(const XrefTable& table) {
  std::string buf;
  buf.reserve(table.size() * 32 + 128);
  int64_t total = 0;
  int64_t free = 0;
  int64_t compressed = 0;
  int64_t shadowed_count = 0;
  // The totals are gathered through the captured variables; the folded int is a dummy. Shadowed
  // entries count in the other totals as well.
  xref::fold_all(
      [&](const Key& key, const XrefEntry& e, bool shadowed, int) {
        entry_line(buf, key, e, shadowed);
        ++total;
        free += std::holds_alternative<Free>(e.kind) ? 1 : 0;
        compressed += std::holds_alternative<Compressed>(e.kind) ? 1 : 0;
        shadowed_count += shadowed ? 1 : 0;
        return 0;
      },
      table, 0);
  buf += "\n" + std::to_string(total) + " object(s) in total\n" + std::to_string(free) +
         " free object(s)\n" + std::to_string(compressed) + " compressed object(s)\n" +
         std::to_string(shadowed_count) + " shadowed object(s)\n";
  return buf;
}

void print(std::FILE* channel, const XrefTable& table) {
  const std::string text = to_string(table);
  std::fwrite(text.data(), 1, text.size(), channel);
}

// Index i pairs an entry with its key. Only the entry is overwritten, so the key order stays
// intact and no new merge is needed.
void cleanup_zero_offsets(XrefTable& table) {
  const std::span<XrefEntry> entries = table.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    XrefEntry& e = entries[i];
    if (std::holds_alternative<InUse>(e.kind) && e.offset.value() == 0) {
      e = XrefEntry{BoundedInt::of_int(0), Free{}};
      errors::write_stderr("Warning : in-use object " + key::to_string(table.key(i)) +
                           " is at offset 0, it should be marked as free instead\n");
    }
  }
}

}  // namespace xref

}  // namespace morvane
