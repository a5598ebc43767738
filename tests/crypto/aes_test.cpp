#include "crypto/aes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// CBC-AES128 decryption of NIST SP 800-38A, F.2.2. The stored form puts the IV first, and a
// padding block (sixteen 0x10 bytes, encrypted after the last NIST block) ends it.
const std::string nist_key = unhex("2b7e151628aed2a6abf7158809cf4f3c");
const std::string nist_iv = unhex("000102030405060708090a0b0c0d0e0f");
const std::string nist_cipher = unhex(
    "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
    "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7");
const std::string padding_block = unhex("8cb82807230e1321d3fae00d18cc2012");
const std::string nist_plain = unhex(
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");

const Ctxt object_ctxt = errors::make_ctxt_key(Key::object(7, 0));

TEST(Aes, NistCbcDecryption) {
  EXPECT_EQ(aes::decrypt_cbc(nist_key, object_ctxt, nist_iv + nist_cipher + padding_block),
            nist_plain);
}

TEST(Aes, ShorterPaddingIsRemoved) {
  // The NIST plaintext's first block ends in 0x2a: a CBC chain that flips the last byte of the
  // first plaintext block to 0x01 removes exactly one byte.
  std::string iv = nist_iv;
  iv[15] = static_cast<char>(iv[15] ^ 0x2a ^ 0x01);
  EXPECT_EQ(aes::decrypt_cbc(nist_key, object_ctxt, iv + nist_cipher.substr(0, 16)),
            nist_plain.substr(0, 15));
}

struct Case {
  const char* what;
  std::string data;
  const char* message;
};

TEST(Aes, Refusals) {
  const std::string zero_pad_iv = [] {
    std::string iv = nist_iv;
    iv[15] = static_cast<char>(iv[15] ^ 0x2a);  // last plaintext byte becomes 0
    return iv;
  }();
  const std::string pad17_iv = [] {
    std::string iv = nist_iv;
    iv[15] = static_cast<char>(iv[15] ^ 0x2a ^ 17);
    return iv;
  }();
  const Case cases[] = {
      {"not whole blocks", nist_iv + nist_cipher.substr(0, 15),
       "Expected a multiple of 16 bytes for encrypted data in AES-CBC mode"},
      {"IV alone", nist_iv, "Expected at least two blocks for encrypted data in AES-CBC mode"},
      {"empty", "", "Expected at least two blocks for encrypted data in AES-CBC mode"},
      // 0x10 at the end but the rest of the block is not 0x10.
      {"NIST data without padding", nist_iv + nist_cipher,
       "Invalid PKCS#5 padding for encrypted data in AES-CBC mode"},
      {"last byte 0", zero_pad_iv + nist_cipher.substr(0, 16),
       "Invalid PKCS#5 padding for encrypted data in AES-CBC mode"},
      {"last byte 17", pad17_iv + nist_cipher.substr(0, 16),
       "Invalid PKCS#5 padding for encrypted data in AES-CBC mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      aes::decrypt_cbc(nist_key, object_ctxt, c.data);
      ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.context, object_ctxt);
    }
  }
}

TEST(Aes, ShortKeyIsRefusedNotOverread) {
  try {
    aes::decrypt_cbc(nist_key.substr(0, 10), object_ctxt, nist_iv + nist_cipher + padding_block);
    ADD_FAILURE() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.message, "Expected a 16-byte key for encrypted data in AES-CBC mode");
    EXPECT_EQ(
        e.render(),
        "PDF error : Expected a 16-byte key for encrypted data in AES-CBC mode in object 7 !\n");
  }
}

}  // namespace
}  // namespace morvane
