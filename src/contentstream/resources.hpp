// The resource names a content stream's commands need, by resource category, and their report.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "contentstream/command.hpp"

namespace morvane {

using Resourcenames = std::set<std::string, std::less<>>;

// Names without their slash, each kept once.
struct Resources {
  Resourcenames ext_g_state;
  Resourcenames font;
  Resourcenames color_space;
  Resourcenames shading;
  Resourcenames x_object;
  Resourcenames properties;
  friend bool operator==(const Resources&, const Resources&) = default;
};

namespace resources {

Resources make();

// Adds the name c needs: gs to ExtGState, Tf to Font, CS and cs to ColorSpace, sh to Shading,
// Do to XObject, DP and BDC with a property-list name to Properties; nothing for the others.
void add_command(Resources& r, const Command& c);

Resources from_commands(std::span<const Command> commands);

// Appends the title, " :", a space and each name, and a line feed.
void dict_to_buf(std::string& buf, std::string_view title, const Resourcenames& names);

// One line per category, ExtGState, Font, ColorSpace, Shading, XObject, Properties, empty ones
// included; names in byte order.
std::string to_string(const Resources& r);

}  // namespace resources

}  // namespace morvane
