// AES-128 decryption in CBC mode with PKCS#5 padding, as the standard security handler stores
// AESV2 strings and streams: a 16-byte initialisation vector followed by the ciphertext.
#pragma once

#include <string>
#include <string_view>

#include "util/errors.hpp"

namespace morvane::aes {

inline constexpr size_t kBlockLength = 16;
inline constexpr size_t kKeyLength = 16;

// The plaintext of data (IV then ciphertext) under key, padding removed. Failures are PDFError
// with ctxt, the context of the object being decrypted: a length that is not a multiple of 16,
// fewer than two blocks, a bad padding, or a key that is not 16 bytes long (a short file key
// makes a short per-object key, which AES-128 cannot use).
std::string decrypt_cbc(std::string_view key, const Ctxt& ctxt, std::string_view data);

}  // namespace morvane::aes
