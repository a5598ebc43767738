// Constructors of types and class entries, the vocabulary the PDF type definitions are written
// in. Every type constructor takes a last "indirect allowed" flag (default true); every entry
// constructor takes the "optional" flag first, then the arguments of its type constructor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "type/type.hpp"

namespace morvane::util {

// Names for the flags of the constructors, so that definition tables read as their columns.
inline constexpr bool kOptional = true;
inline constexpr bool kRequired = false;
inline constexpr bool kDirect = false;

// Sorted bytewise, duplicates dropped.
Kind kind_name_in(std::vector<std::string> names);
// In the given order.
Kind kind_int_in(const std::vector<int64_t>& values);
// An integer within inclusive bounds, either of which may be absent.
Kind kind_int_range(std::optional<int64_t> min, std::optional<int64_t> max);

Type make_type(Kind kind, bool indirect = true);
Type type_class(std::string name, bool indirect = true);
Type type_stream(std::string name, bool indirect = true);
Type type_alias(std::string name, bool indirect = true);
Type type_name_exact(std::string name, bool indirect = true);
Type type_name_in(std::vector<std::string> names, bool indirect = true);
Type type_int_exact(int64_t value, bool indirect = true);
Type type_int_in(const std::vector<int64_t>& values, bool indirect = true);
Type type_dict(Type value, bool indirect = true);
Type type_array(Type elem, bool indirect = true);
Type type_array_or_one(Type elem, bool indirect = true);
Type type_sized_array(size_t length, Type elem, bool indirect = true);
// An array whose length is one of the given ones.
Type type_variant_sized_array(std::vector<size_t> lengths, Type elem, bool indirect = true);
Type type_array_tuples(std::vector<Type> elems, bool indirect = true);
Type type_tuple(std::vector<Type> elems, bool indirect = true);
Type type_variant(std::vector<Kind> kinds, bool indirect = true);
// An integer bit field of n bits: 0 to 2^n - 1.
Type type_flags(int n, bool indirect = true);
Type type_int_range(std::optional<int64_t> min, std::optional<int64_t> max, bool indirect = true);

TypeEntry make_entry(bool optional, Type type);
TypeEntry make_entry_type(bool optional, Kind kind, bool indirect = true);
TypeEntry entry_class(bool optional, std::string name, bool indirect = true);
TypeEntry entry_stream(bool optional, std::string name, bool indirect = true);
TypeEntry entry_alias(bool optional, std::string name, bool indirect = true);
TypeEntry entry_name_exact(bool optional, std::string name, bool indirect = true);
TypeEntry entry_name_in(bool optional, std::vector<std::string> names, bool indirect = true);
TypeEntry entry_int_exact(bool optional, int64_t value, bool indirect = true);
TypeEntry entry_int_in(bool optional, const std::vector<int64_t>& values, bool indirect = true);
TypeEntry entry_dict(bool optional, Type value, bool indirect = true);
TypeEntry entry_array(bool optional, Type elem, bool indirect = true);
TypeEntry entry_array_or_one(bool optional, Type elem, bool indirect = true);
TypeEntry entry_sized_array(bool optional, size_t length, Type elem, bool indirect = true);
TypeEntry entry_variant_sized_array(bool optional, std::vector<size_t> lengths, Type elem,
                                    bool indirect = true);
TypeEntry entry_array_tuples(bool optional, std::vector<Type> elems, bool indirect = true);
TypeEntry entry_tuple(bool optional, std::vector<Type> elems, bool indirect = true);
TypeEntry entry_variant(bool optional, std::vector<Kind> kinds, bool indirect = true);
TypeEntry entry_flags(bool optional, int n, bool indirect = true);
TypeEntry entry_int_range(bool optional, std::optional<int64_t> min, std::optional<int64_t> max,
                          bool indirect = true);

}  // namespace morvane::util
