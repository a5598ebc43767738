// The location and holes dumps: where each extracted object sits in the file, and what the bytes
// between objects hold when it is more than white space and comments.
#pragma once

#include <string>
#include <string_view>

#include "util/intervals.hpp"
#include "util/key.hpp"

namespace morvane::holes {

// The hole's bytes if they hold more than white space and comments, else the empty text.
std::string dump_hole(std::string_view input, BoundedInt offset, BoundedInt length);

// The text of the location dump and of the holes dump.
std::string intervals_text(const Intervals<Key>& intervals, std::string_view input);
std::string holes_text(const Intervals<Key>& intervals, std::string_view input);

void dump_intervals(const Intervals<Key>& intervals, const std::string& file_name, std::string_view input);
void dump_holes(const Intervals<Key>& intervals, const std::string& file_name, std::string_view input);

}  // namespace morvane::holes
