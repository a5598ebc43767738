/*
 * Builds Type and TypeEntry values in layers. The kind functions prepare name lists, integer lists
 * and ranges, the type functions wrap a kind together with the indirect flag through make_type,
 * and the entry functions wrap such a type together with the optional flag through make_entry. No
 * state is kept between calls; arguments taken by value are moved down through the layers into the
 * result.
 */
#include "type/util.hpp"

#include <algorithm>
#include <utility>

namespace morvane::util {

// The sort has to come first, because std::unique only drops neighbouring duplicates: b, a, b
// becomes a, b, b and then a, b.
Kind kind_name_in(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return kinds::NameIn{std::move(names)};
}

// Unlike the names, the values are neither sorted nor stripped of duplicates: 2, 1, 2 stays a list
// of three. Each one is converted to BoundedInt separately, so the input is only read.
Kind kind_int_in(const std::vector<int64_t>& values) {
  std::vector<BoundedInt> out;
  out.reserve(values.size());
  for (int64_t v : values) {
    out.push_back(BoundedInt::of_int64(v));
  }
  return kinds::IntIn{std::move(out)};
}

// A bound that is not given leaves its member as IntRange initialises it. With no min and a max of
// 5, only range.max is assigned.
Kind kind_int_range(std::optional<int64_t> min, std::optional<int64_t> max) {
  kinds::IntRange range;
  if (min) {
    range.min = BoundedInt::of_int64(*min);
  }
  if (max) {
    range.max = BoundedInt::of_int64(*max);
  }
  return range;
}

Type make_type(Kind kind, bool indirect) {
  return Type{std::move(kind), indirect};
}

Type type_class(std::string name, bool indirect) {
  return make_type(kinds::Class{std::move(name)}, indirect);
}

Type type_stream(std::string name, bool indirect) {
  return make_type(kinds::Stream{std::move(name)}, indirect);
}

Type type_alias(std::string name, bool indirect) {
  return make_type(kinds::Alias{std::move(name)}, indirect);
}

Type type_name_exact(std::string name, bool indirect) {
  return make_type(kinds::NameExact{std::move(name)}, indirect);
}

// Goes through kind_name_in, so the same names written in another order or repeated give the same
// list.
Type type_name_in(std::vector<std::string> names, bool indirect) {
  return make_type(kind_name_in(std::move(names)), indirect);
}

Type type_int_exact(int64_t value, bool indirect) {
  return make_type(kinds::IntExact{BoundedInt::of_int64(value)}, indirect);
}

Type type_int_in(const std::vector<int64_t>& values, bool indirect) {
  return make_type(kind_int_in(values), indirect);
}

Type type_dict(Type value, bool indirect) {
  return make_type(kinds::Dictionary{std::move(value)}, indirect);
}

Type type_array(Type elem, bool indirect) {
  return make_type(kinds::Array{std::move(elem)}, indirect);
}

Type type_array_or_one(Type elem, bool indirect) {
  return make_type(kinds::ArrayOrOne{std::move(elem)}, indirect);
}

// The length comes first here but second in kinds::ArraySized, after the element type; the order
// of the initialiser matters.
Type type_sized_array(size_t length, Type elem, bool indirect) {
  return make_type(kinds::ArraySized{std::move(elem), length}, indirect);
}

// The lengths are stored as given, without sorting or dropping duplicates, and again follow the
// element type in the kind.
Type type_variant_sized_array(std::vector<size_t> lengths, Type elem, bool indirect) {
  return make_type(kinds::ArrayVariantSized{std::move(elem), std::move(lengths)}, indirect);
}

Type type_array_tuples(std::vector<Type> elems, bool indirect) {
  return make_type(kinds::ArrayTuples{std::move(elems)}, indirect);
}

Type type_tuple(std::vector<Type> elems, bool indirect) {
  return make_type(kinds::Tuple{std::move(elems)}, indirect);
}

// Takes kinds, not types, so the alternatives carry no indirect flag of their own at this level:
// the single flag applies to the variant as a whole.
Type type_variant(std::vector<Kind> kinds, bool indirect) {
  return make_type(kinds::Variant{std::move(kinds)}, indirect);
}

Type type_flags(int n, bool indirect) {
  // For n = 3 the shift gives 8 and the range is 0 to 7; n = 0 leaves only the value 0. The shift
  // is done in 64 bits, so n may go up to 62; beyond that the maximum no longer fits the signed
  // type.
  const int64_t max = (int64_t{1} << n) - 1;
  return make_type(kinds::IntRange{BoundedInt::of_int(0), BoundedInt::of_int64(max)}, indirect);
}

Type type_int_range(std::optional<int64_t> min, std::optional<int64_t> max, bool indirect) {
  return make_type(kind_int_range(min, max), indirect);
}

// The flag is the first argument but the second member of TypeEntry. The entry constructors below
// all end here, directly or through make_entry_type.
TypeEntry make_entry(bool optional, Type type) {
  return TypeEntry{std::move(type), optional};
}

// The two flags end up in different places: optional in the entry, indirect in the type inside it.
// Both are plain bools, so swapping them at a call still compiles.
TypeEntry make_entry_type(bool optional, Kind kind, bool indirect) {
  return make_entry(optional, make_type(std::move(kind), indirect));
}

TypeEntry entry_class(bool optional, std::string name, bool indirect) {
  return make_entry(optional, type_class(std::move(name), indirect));
}

TypeEntry entry_stream(bool optional, std::string name, bool indirect) {
  return make_entry(optional, type_stream(std::move(name), indirect));
}

TypeEntry entry_alias(bool optional, std::string name, bool indirect) {
  return make_entry(optional, type_alias(std::move(name), indirect));
}

TypeEntry entry_name_exact(bool optional, std::string name, bool indirect) {
  return make_entry(optional, type_name_exact(std::move(name), indirect));
}

TypeEntry entry_name_in(bool optional, std::vector<std::string> names, bool indirect) {
  return make_entry(optional, type_name_in(std::move(names), indirect));
}

TypeEntry entry_int_exact(bool optional, int64_t value, bool indirect) {
  return make_entry(optional, type_int_exact(value, indirect));
}

TypeEntry entry_int_in(bool optional, const std::vector<int64_t>& values, bool indirect) {
  return make_entry(optional, type_int_in(values, indirect));
}

// The indirect flag here belongs to the dictionary itself; the value type arrives with its own
// flag already set. The same holds for the element types of the array and tuple entries.
TypeEntry entry_dict(bool optional, Type value, bool indirect) {
  return make_entry(optional, type_dict(std::move(value), indirect));
}

TypeEntry entry_array(bool optional, Type elem, bool indirect) {
  return make_entry(optional, type_array(std::move(elem), indirect));
}

TypeEntry entry_array_or_one(bool optional, Type elem, bool indirect) {
  return make_entry(optional, type_array_or_one(std::move(elem), indirect));
}

TypeEntry entry_sized_array(bool optional, size_t length, Type elem, bool indirect) {
  return make_entry(optional, type_sized_array(length, std::move(elem), indirect));
}

TypeEntry entry_variant_sized_array(bool optional, std::vector<size_t> lengths, Type elem,
                                    bool indirect) {
  return make_entry(optional,
                    type_variant_sized_array(std::move(lengths), std::move(elem), indirect));
}

TypeEntry entry_array_tuples(bool optional, std::vector<Type> elems, bool indirect) {
  return make_entry(optional, type_array_tuples(std::move(elems), indirect));
}

TypeEntry entry_tuple(bool optional, std::vector<Type> elems, bool indirect) {
  return make_entry(optional, type_tuple(std::move(elems), indirect));
}

TypeEntry entry_variant(bool optional, std::vector<Kind> kinds, bool indirect) {
  return make_entry(optional, type_variant(std::move(kinds), indirect));
}

// n is a number of bits, not a maximum value: 4 accepts 0 to 15. The limits on n are those of
// type_flags.
TypeEntry entry_flags(bool optional, int n, bool indirect) {
  return make_entry(optional, type_flags(n, indirect));
}

// Both bounds are optional values next to two bools, so an open side has to be passed explicitly
// as std::nullopt.
TypeEntry entry_int_range(bool optional, std::optional<int64_t> min, std::optional<int64_t> max,
                          bool indirect) {
  return make_entry(optional, type_int_range(min, max, indirect));
}

}  // namespace morvane::util
