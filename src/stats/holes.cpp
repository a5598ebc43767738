/*
 * Reports what lies between the extracted objects of a file. Both text builders go through walk,
 * which visits the intervals in order, hands over each gap before the interval that follows it,
 * and ends with the tail of the file. A gap counts only if dump_hole returns bytes for it, so the
 * location dump and the holes dump list the same holes and differ in what they print for them.
 */
#include "stats/holes.hpp"

#include <cstdio>

#include "file/file.hpp"
#include "parser/relaxed/parser.hpp"
#include "util/algo.hpp"
#include "util/errors.hpp"

namespace morvane::holes {

namespace {

std::string header(size_t n, BoundedInt pos) {
  const std::string len = std::to_string(n);
  return "*Hole of " + len + " (0x" + algo::hex(static_cast<int64_t>(n)) + ") bytes at " +
         pos.to_string() + " [0x" + algo::hex(pos.value()) + "] :\n";
}

// Walks the intervals in order; hole(position, content) for each significant hole (the last one
// up to the end of the file), interval(range, key) for each interval.
template <typename Hole, typename Item>
void walk(const Intervals<Key>& intervals, std::string_view input, Hole&& hole, Item&& item) {
  BoundedInt pos;
  // Empty content means nothing to report, so adjacent objects and gaps of white space or comments
  // do not reach hole.
  const auto visit_hole = [&](BoundedInt end) {
    const std::string content = dump_hole(input, pos, end - pos);
    if (!content.empty()) {
      hole(pos, content);
    }
  };
  intervals.iter([&](const Interval& iv, const Key& k) {
    visit_hole(iv.start);
    item(iv, k);
    // Interval ends are inclusive: after 10 -> 19 the next hole starts at 20, and a following
    // interval that starts at 25 gives it 5 bytes.
    pos = iv.end + BoundedInt::of_int(1);
  });
  visit_hole(BoundedInt::of_int64(static_cast<int64_t>(input.size())));
}

}  // namespace

std::string dump_hole(std::string_view input, BoundedInt offset, BoundedInt length) {
  const int64_t size = static_cast<int64_t>(input.size());
  // Touching or overlapping intervals give a zero or negative length. An offset past the size
  // would make substr throw, while a length past it is merely clipped.
  if (length.value() <= 0 || offset.value() < 0 || offset.value() > size) {
    return "";
  }
  const std::string_view bytes =
      input.substr(static_cast<size_t>(offset.value()), static_cast<size_t>(length.value()));
  // The result is inverted: a successful parse as a hole yields the empty text, and a failure
  // yields the bytes, its message ignored.
  return errors::catch_msg([&bytes](const std::string&) { return std::string(bytes); },
                           [&] {
                             parser::hole(bytes, offset,
                                          errors::make_ctxt_pos(errors::make_pos_file(offset)));
                             return std::string();
                           });
}

std::string intervals_text(const Intervals<Key>& intervals, std::string_view input) {
  std::string out;
  walk(
      intervals, input,
      [&](BoundedInt pos, const std::string& content) { out += header(content.size(), pos); },
      [&](const Interval& iv, const Key& k) {
        out += "[0x" + algo::hex(iv.start.value()) + " -> 0x" + algo::hex(iv.end.value()) +
               " = 0x" + algo::hex((iv.end - iv.start + BoundedInt::of_int(1)).value()) +
               " bytes] = " + key::to_string(k) + "\n";
      });
  return out;
}

std::string holes_text(const Intervals<Key>& intervals, std::string_view input) {
  std::string out;
  walk(
      intervals, input,
      [&](BoundedInt pos, const std::string& content) {
        out += header(content.size(), pos) + content + "\n";
      },
      [](const Interval&, const Key&) {});
  return out;
}

void dump_intervals(const Intervals<Key>& intervals, const std::string& file_name,
                    std::string_view input) {
  file::write_file(file_name, intervals_text(intervals, input));
}

void dump_holes(const Intervals<Key>& intervals, const std::string& file_name,
                std::string_view input) {
  file::write_file(file_name, holes_text(intervals, input));
}

}  // namespace morvane::holes
