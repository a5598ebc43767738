/*
 * Compares `md5::hash` with known digests, turning its raw bytes into lower-case hex first, and
 * checks that input is not cut at a nul byte.
 */
#include "crypto/md5.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xd4 would be negative and so would the index below. As
    // unsigned it gives 13 and 4, printed as "d4".
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The test suite of RFC 1321.
struct Case {
  std::string_view in;
  const char* digest;
};

constexpr Case kCases[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5, Rfc1321Suite) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.in));
    const std::string digest = md5::hash(c.in);
    EXPECT_EQ(digest.size(), md5::kDigestLength);
    EXPECT_EQ(hex(digest), c.digest);
  }
}

TEST(Md5, HashesEmbeddedNulBytes) {
  // The explicit length keeps all three bytes; built from the bare literal, the view would end at
  // the nul and equal "a".
  EXPECT_NE(md5::hash(std::string_view("a\0b", 3)), md5::hash("a"));
}

}  // namespace
}  // namespace morvane
