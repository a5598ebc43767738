/*
 * Collects the resource names that content stream commands refer to and prints them as a report.
 * from_commands hands each command to add_command, which visits it with an Adder; the overload for
 * that command type inserts the name into one set of the Resources record it holds by reference.
 * to_string then walks kCategories and lets dict_to_buf append one line per set.
 */
#include "contentstream/resources.hpp"

#include <utility>

namespace morvane::resources {

namespace {

struct Category {
  std::string_view title;
  Resourcenames Resources::*names;
};

// The order of this table is the order of the report lines. A set missing from it would still be
// collected but not printed.
constexpr Category kCategories[] = {
    {"/ExtGState", &Resources::ext_g_state},  {"/Font", &Resources::font},
    {"/ColorSpace", &Resources::color_space}, {"/Shading", &Resources::shading},
    {"/XObject", &Resources::x_object},       {"/Properties", &Resources::properties},
};

void add(Resourcenames& names, std::string_view name) {
  if (!names.contains(name)) {
    names.emplace(name);
  }
}

// The commands that name a resource; every other command adds nothing (in particular the
// pattern name of SCN and scn, the ri name, and the names inside inline dictionaries).
struct Adder {
  Resources& r;

  void operator()(const command::gs& x) const { add(r.ext_g_state, x.name); }

  void operator()(const command::Tf& x) const { add(r.font, x.font); }

  void operator()(const command::CS& x) const { add(r.color_space, x.name); }

  void operator()(const command::cs& x) const { add(r.color_space, x.name); }

  void operator()(const command::sh& x) const { add(r.shading, x.name); }

  void operator()(const command::Do& x) const { add(r.x_object, x.name); }

  // A property-list name, not the tag.
  void operator()(const command::DP_name& x) const { add(r.properties, x.properties); }

  void operator()(const command::BDC_name& x) const { add(r.properties, x.properties); }

  // std::visit must be able to call the visitor for each alternative of Command. For a type listed
  // above, the non-template overload wins over this one.
  template <typename Other>
  void operator()(const Other& /*unused*/) const {}
};

}  // namespace

Resources make() {
  return {};
}

void add_command(Resources& r, const Command& c) {
  std::visit(Adder{r}, c);
}

Resources from_commands(std::span<const Command> commands) {
  Resources r = make();
  for (const Command& c : commands) {
    add_command(r, c);
  }
  return r;
}

void dict_to_buf(std::string& buf, std::string_view title, const Resourcenames& names) {
  buf += title;
  buf += " :";
  for (const std::string& name : names) {
    buf += ' ';
    buf += name;
  }
  buf += '\n';
}

std::string to_string(const Resources& r) {
  std::string buf;
  for (const Category& c : kCategories) {
    dict_to_buf(buf, c.title, r.*c.names);
  }
  return buf;
}

}  // namespace morvane::resources
