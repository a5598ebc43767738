// Bytes read from a file, made safe to put in a message on a terminal: a hostile file must not
// be able to move the cursor, clear the screen or retitle the window through a name.
#pragma once

#include <string>
#include <string_view>

namespace morvane::printable {

// A name's bytes as messages and entry paths show them: each control byte (below 0x20, and
// 0x7F) as #xx in upper-case hexadecimal, the way PDF writes bytes in names; every other byte
// as it is, so a printable name shows unchanged.
std::string name(std::string_view name);

}  // namespace morvane::printable
