/*
 * Checks `rc4::crypt` against known keystreams, and that applying it twice with the same key
 * restores the input.
 */
#include "crypto/rc4.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// Two digits make one byte; an odd last digit is dropped.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// Keystream bytes at a few offsets (RFC 6229), obtained by encrypting zeros.
struct Case {
  const char* key;
  size_t offset;
  const char* keystream;
};

constexpr Case kCases[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
    {"0102030405060708", 0, "97ab8a1bf0afb96132f2f67258da15a8"},
    {"0102030405060708", 256, "d0a990ff2c05fef5b90373c9ff4b870a"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 16, "5248c4959014126a6e8a84f11d1a9e1c"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
    {"833222772a", 0, "80ad97bdc973df8a2e879e92a497efda"},
    {"833222772a", 240, "faa148e99046181fec6b2085f3b20ed9"},
};

TEST(Rc4, KnownKeystreams) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.offset));
    // RC4 combines its keystream with the input by exclusive or, so zeros come out as the
    // keystream itself. The stream has to be produced from its start: for offset 240 this encrypts
    // 256 zeros and compares the last 16 bytes.
    const std::string zeros(c.offset + 16, '\0');
    EXPECT_EQ(rc4::crypt(unhex(c.key), zeros).substr(c.offset), unhex(c.keystream));
  }
}

TEST(Rc4, IsItsOwnInverse) {
  const std::string key = unhex("0102030405");
  // The length is given because the literal contains a nul: 3 + 1 + 5 + 1 + 5 bytes make 15.
  const std::string text("any\0bytes\xff here", 15);
  const std::string once = rc4::crypt(key, text);
  EXPECT_NE(once, text);
  EXPECT_EQ(rc4::crypt(key, once), text);
  EXPECT_EQ(rc4::crypt(key, ""), "");
}

}  // namespace
}  // namespace morvane
