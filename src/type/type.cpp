#include "type/type.hpp"

#include <utility>

namespace morvane::type {

void register_class(Pool& pool, std::string name,
                    std::vector<std::pair<std::string, TypeEntry>> entries,
                    std::vector<std::string> includes, bool strict) {
  if (pool.classes.contains(name)) {
    throw UnexpectedError("Class type \"" + name + "\" is registered twice");
  }
  pool.classes.emplace(std::move(name), TypeClass{std::move(entries), std::move(includes), strict});
}

void register_alias(Pool& pool, std::string name, Kind kind) {
  if (pool.aliases.contains(name)) {
    throw UnexpectedError("Alias type \"" + name + "\" is registered twice");
  }
  pool.aliases.emplace(std::move(name), std::move(kind));
}

}  // namespace morvane::type
