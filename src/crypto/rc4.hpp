// RC4 stream cipher, used by the standard security handler for revisions 2 to 4 and for the
// key checks of the password algorithms. Written here: it is a few lines and has no library home.
#pragma once

#include <string>
#include <string_view>

namespace morvane::rc4 {

// data XOR the RC4 keystream of key (RC4 is its own inverse). A fresh state is built per call.
// The key bytes are used cyclically; an empty key skips the key schedule instead of dividing by
// zero (callers pass 5 to 16 bytes).
std::string crypt(std::string_view key, std::string_view data);

}  // namespace morvane::rc4
