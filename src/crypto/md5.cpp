/*
 * Hashes a byte string with OpenSSL's one-call digest function and returns the raw bytes, with an
 * explicit length because they may include zeros.
 */
#include "crypto/md5.hpp"

#include <openssl/evp.h>

#include "util/errors.hpp"

namespace morvane::md5 {

std::string hash(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr) != 1 ||
      length != kDigestLength) {
    throw UnexpectedError("MD5 digest is not available");
  }
  return {reinterpret_cast<const char*>(digest), kDigestLength};
}

}  // namespace morvane::md5
