/*
 * Generates the four classes of a name tree or a number tree from one template. The two root
 * classes hold the content, either children or the leaf array, and the two classes below the root
 * include them and add the key limits. Callers choose the suffix, and other definitions must spell
 * the resulting names exactly.
 */
#include "type/pdf/typestree.hpp"

#include "type/util.hpp"

namespace morvane::typestree {

namespace {

using util::entry_array;
using util::entry_array_tuples;
using util::entry_sized_array;
using util::kDirect;
using util::kRequired;
using util::make_type;

// Both kinds of tree have the same shape; they differ by the prefix of the class names, the
// key of the leaf array and the kind of the keys.
void register_tree(Pool& pool, const std::string& prefix, const std::string& leaf_key,
                   const Kind& key_kind, const std::string& suffix, const Kind& value) {
  // With the prefix "name" and the suffix "dest" this gives nametreerootnode_dest, and likewise
  // for the other three.
  const std::string root_node = prefix + "treerootnode_" + suffix;
  const std::string root_leaf = prefix + "treerootleaf_" + suffix;
  const std::string node = prefix + "treenode_" + suffix;
  const std::string leaf = prefix + "treeleaf_" + suffix;
  // Kids names classes that are registered further down, which works because only their names are
  // stored here. Since node includes this class, the tree may be of any depth.
  type::register_class(
      pool, root_node,
      {
          {"Kids", entry_array(kRequired, make_type(kinds::Variant{
                                              {kinds::Class{node}, kinds::Class{leaf}}}))},
      });
  type::register_class(pool, root_leaf,
                       {
                           {leaf_key, entry_array_tuples(kRequired, {make_type(key_kind, kDirect),
                                                                     make_type(value)})},
                       });
  // Including the root class brings in Kids, so an inner node differs from the root by its
  // required Limits, a pair of keys of the tree's own key kind.
  type::register_class(
      pool, node, {{"Limits", entry_sized_array(kRequired, 2, make_type(key_kind))}}, {root_node});
  type::register_class(
      pool, leaf, {{"Limits", entry_sized_array(kRequired, 2, make_type(key_kind))}}, {root_leaf});
}

}  // namespace

void register_nametree(Pool& pool, const std::string& suffix, const Kind& value) {
  register_tree(pool, "name", "Names", kinds::String{}, suffix, value);
}

void register_numtree(Pool& pool, const std::string& suffix, const Kind& value) {
  register_tree(pool, "num", "Nums", kinds::Int{}, suffix, value);
}

}  // namespace morvane::typestree
