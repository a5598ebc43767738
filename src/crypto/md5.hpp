// MD5 digest, the hash of the standard security handler's key derivation. Served by the
// cryptographic library through its generic digest interface.
#pragma once

#include <string>
#include <string_view>

namespace morvane::md5 {

inline constexpr size_t kDigestLength = 16;

// The 16-byte digest of data. A failure of the library (not of the input) throws
// UnexpectedError.
std::string hash(std::string_view data);

}  // namespace morvane::md5
