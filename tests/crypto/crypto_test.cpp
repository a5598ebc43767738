/*
 * Checks password validation, file key recovery and object decryption against recorded sample
 * files, then key salts, padding and debug output against values written in the tests. `load`
 * turns a sample's text into a `Sample`, `params_of` turns that into `CryptParams`, and
 * `crypto::make_crypto` combines these with passwords to give a context. The decryption tests pass
 * that context to `get_cipher` and `decrypt_for_object` with a target and an object key, since
 * both affect the outcome. The debug test changes the shared `global.debug` flag and puts it back.
 */
#include "crypto/crypto.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "params/params.hpp"
#include "util/errors.hpp"

namespace morvane {
namespace {

// Takes two digits at a time, so "2c01" gives the bytes 0x2c 0x01 and an odd last digit is
// dropped. Writing the bound as `i + 1 < size` keeps empty input from wrapping around, as `size -
// 1` would.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// One encrypted sample file made by an independent tool, as its .txt companion describes it.
struct Sample {
  // One string or stream of the sample: `stored` is the encrypted form and `plain` the expected
  // result, both already converted from hex to raw bytes.
  struct Data {
    CryptTarget target;
    Key key;
    std::string stored;
    std::string plain;
  };

  // Object that holds the encryption dictionary. `make_crypto` is given it so that strings in that
  // object are left undecrypted.
  Key encrypt_key;
  std::map<std::string, std::string> entries;  // entry name -> value text (hex for strings)
  std::map<std::string, std::string> filters;  // crypt filter name -> CFM
  std::string id;
  // Passwords are kept as plain text, not hex. A tag with no word after it leaves the field empty,
  // which stands for the empty password.
  std::string user;
  std::string owner;
  std::vector<Data> data;
};

// Reads one record per line, chosen by its first word; lines with another tag are ignored. A file
// that cannot be opened is reported but does not stop the test here: the sample comes back empty,
// and `params_of` then throws at its first `at("V")`.
Sample load(const std::string& name) {
  std::ifstream in(std::string(MORVANE_FIXTURES) + "/crypto/" + name + ".txt");
  EXPECT_TRUE(in) << name;
  Sample s;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    words >> tag;
    if (tag == "encrypt") {
      int64_t num = 0;
      int64_t gen = 0;
      words >> num >> gen;
      s.encrypt_key = Key::object(num, gen);
    } else if (tag == "entry") {
      std::string key;
      std::string type;
      std::string value;
      // The type word is read just to step past it; callers decide how to interpret the value, for
      // example `unhex` for O and `stoi` for R.
      words >> key >> type >> value;
      s.entries[key] = value;
    } else if (tag == "cf") {
      std::string cf;
      std::string cfm;
      words >> cf >> cfm;
      s.filters[cf] = cfm;
    } else if (tag == "id") {
      words >> s.id;
      s.id = unhex(s.id);
    } else if (tag == "user") {
      words >> s.user;
    } else if (tag == "owner") {
      words >> s.owner;
    } else if (tag == "string" || tag == "stream" || tag == "metadata") {
      int64_t num = 0;
      int64_t gen = 0;
      std::string stored;
      std::string plain;
      words >> num >> gen >> stored >> plain;
      const CryptTarget target = tag == "string"   ? CryptTarget::String
                                 : tag == "stream" ? CryptTarget::Stream
                                                   : CryptTarget::MetadataStream;
      s.data.push_back({target, Key::object(num, gen), unhex(stored), unhex(plain)});
    }
  }
  return s;
}

// Resolves an entry such as StmF in two steps: entry to filter name, then filter name to CFM. A
// missing entry counts as Identity, which gives `None` without a lookup; a name with no "cf" line
// makes `at` throw.
CryptMethod method_of(const Sample& s, const std::string& entry) {
  const auto it = s.entries.find(entry);
  const std::string name = it == s.entries.end() ? "Identity" : it->second;
  const std::string cfm = name == "Identity" ? "None" : s.filters.at(name);
  return cfm == "V2"      ? CryptMethod::Rc4
         : cfm == "AESV2" ? CryptMethod::Aes128Cbc
                          : CryptMethod::None;
}

// The parameters as the dictionary parser would build them from the same entries.
CryptParams params_of(const Sample& s) {
  CryptParams p;
  // V 4 lets streams and strings use different methods; with other values RC4 applies to both.
  if (s.entries.at("V") == "4") {
    p.algorithm = CryptFilters{method_of(s, "StmF"), method_of(s, "StrF")};
  } else {
    p.algorithm = CryptRc4{};
  }
  // Length is in bits and `key_length` in bytes: 128 gives 16, and a missing Length gives 40 / 8 =
  // 5.
  p.key_length = (s.entries.contains("Length") ? std::stoi(s.entries.at("Length")) : 40) / 8;
  p.revision = std::stoi(s.entries.at("R"));
  p.owner = unhex(s.entries.at("O"));
  p.user = unhex(s.entries.at("U"));
  // `stoll` accepts permissions written as an unsigned 32-bit number, such as 4294967292, which
  // would overflow an `int`.
  p.permissions = std::stoll(s.entries.at("P"));
  p.encrypt_metadata =
      !s.entries.contains("EncryptMetadata") || s.entries.at("EncryptMetadata") == "true";
  p.file_id = s.id;
  return p;
}

constexpr const char* kSamples[] = {"r2-user",        "r2-empty",     "r3-user",         "r3-empty",
                                    "rc4-meta-empty", "r4-aes-empty", "r4-aes-meta-user"};

TEST(Crypto, AcceptsExactlyTheRightPasswords) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const Sample s = load(name);
    const CryptParams p = params_of(s);
    const CryptoResult both = crypto::make_crypto(p, s.user, s.owner, s.encrypt_key);
    EXPECT_TRUE(both.user_valid);
    EXPECT_TRUE(both.owner_valid);
    EXPECT_EQ(both.context.file_key.size(), static_cast<size_t>(p.key_length));

    const CryptoResult owner_only = crypto::make_crypto(p, "wrong", s.owner, s.encrypt_key);
    EXPECT_FALSE(owner_only.user_valid);
    EXPECT_TRUE(owner_only.owner_valid);
    // The owner path recovers the same file key.
    EXPECT_EQ(owner_only.context.file_key, both.context.file_key);

    const CryptoResult user_only = crypto::make_crypto(p, s.user, "wrong", std::nullopt);
    EXPECT_TRUE(user_only.user_valid);
    EXPECT_FALSE(user_only.owner_valid);

    // Both sides are padded because the recovered password may still carry its padding: a short
    // password and its padded form give the same 32 bytes.
    EXPECT_EQ(crypto::pad_to_buf(crypto::user_of_owner(p, s.owner)), crypto::pad_to_buf(s.user));

    // Each password only works in its own slot.
    if (!s.user.empty()) {
      EXPECT_THROW(crypto::make_crypto(p, s.owner, s.user, std::nullopt), PDFError);
    }
  }
}

// These samples have a non-empty user password, so the empty one must fail in both slots.
TEST(Crypto, NoValidPasswordIsAnErrorWithoutContext) {
  for (const char* name : {"r2-user", "r3-user", "r4-aes-meta-user"}) {
    SCOPED_TRACE(name);
    const Sample s = load(name);
    try {
      crypto::make_crypto(params_of(s), "", "", s.encrypt_key);
      ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
      EXPECT_EQ(e.render(),
                "PDF error : Invalid user and owner passwords for encrypted document !\n");
      EXPECT_EQ(e.context, errors::ctxt_none);
    }
  }
}

TEST(Crypto, DecryptsLikeTheIndependentTool) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    const Sample s = load(name);
    // Without this, a sample with no data would pass the loops below without checking anything.
    ASSERT_FALSE(s.data.empty());
    // The owner path must decrypt exactly as the user path does.
    for (const bool by_owner : {false, true}) {
      SCOPED_TRACE(by_owner ? "owner password" : "user password");
      // "x" fills the other slot as a wrong password, so the key can come from just one path; the
      // `owner_valid` check confirms which.
      const CryptoResult r = crypto::make_crypto(params_of(s), by_owner ? "x" : s.user,
                                                 by_owner ? s.owner : "x", s.encrypt_key);
      EXPECT_EQ(r.owner_valid, by_owner);
      for (const Sample::Data& d : s.data) {
        SCOPED_TRACE(key::to_string(d.key));
        EXPECT_EQ(crypto::decrypt_for_object(r.context, d.target, d.key)(d.stored), d.plain);
      }
    }
  }
}

TEST(Crypto, ClearMetadataIsNotDecrypted) {
  const Sample s = load("r4-aes-meta-user");
  const CryptoResult r = crypto::make_crypto(params_of(s), s.user, "", s.encrypt_key);
  for (const Sample::Data& d : s.data) {
    if (d.target != CryptTarget::MetadataStream) {
      continue;
    }
    EXPECT_EQ(d.stored, d.plain);
    EXPECT_EQ(crypto::get_cipher(r.context, CryptTarget::MetadataStream, d.key), CryptMethod::None);
    // Treated as an ordinary stream, the clear XML would be refused as AES data.
    EXPECT_THROW(crypto::decrypt_for_object(r.context, CryptTarget::Stream, d.key)(d.stored),
                 PDFError);
  }
}

TEST(Crypto, Ciphers) {
  const Sample s = load("r4-aes-meta-user");
  // A modifiable copy, so the cases below can switch algorithm on the same context; each
  // `get_cipher` call sees the parameters as they are then.
  CryptoContext c = crypto::make_crypto(params_of(s), s.user, "", s.encrypt_key).context;
  const Key obj = Key::object(2, 0);
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::String, obj), CryptMethod::Aes128Cbc);
  // The encryption dictionary's own strings stay as stored.
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::String, s.encrypt_key), CryptMethod::None);
  EXPECT_EQ(crypto::decrypt_for_object(c, CryptTarget::String, s.encrypt_key)("abc"), "abc");

  // Streams by StmF, strings by StrF (Identity by default).
  c.params.algorithm = CryptFilters{CryptMethod::Aes128Cbc, CryptMethod::None};
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::Stream, obj), CryptMethod::Aes128Cbc);
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::String, obj), CryptMethod::None);
  EXPECT_EQ(crypto::decrypt_for_object(c, CryptTarget::String, obj)("stored"), "stored");

  c.params.algorithm = CryptRc4{};
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::String, obj), CryptMethod::Rc4);
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::Stream, obj), CryptMethod::Rc4);

  // With EncryptMetadata true, metadata streams are encrypted like the others.
  c.params.encrypt_metadata = true;
  EXPECT_EQ(crypto::get_cipher(c, CryptTarget::MetadataStream, obj), CryptMethod::Rc4);
}

TEST(Crypto, AesErrorsCarryTheObjectKey) {
  const Sample s = load("r4-aes-empty");
  const CryptoContext c = crypto::make_crypto(params_of(s), "", "", s.encrypt_key).context;
  try {
    // Sixteen bytes are one block, room for the IV alone. The non-zero generation shows in the
    // message as "[1]".
    crypto::decrypt_for_object(c, CryptTarget::String, Key::object(12, 1))(std::string(16, 'a'));
    ADD_FAILURE() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Expected at least two blocks for encrypted data in AES-CBC mode in "
              "object 12 [1] !\n");
  }
}

TEST(Crypto, ObjectSalt) {
  // 300 is 0x12C, stored low byte first as 2C 01 00, then generation 1 as 01 00. The explicit
  // length 5 is needed because the literal contains zero bytes.
  EXPECT_EQ(crypto::object_salt(Key::object(300, 1)), std::string("\x2C\x01\x00\x01\x00", 5));
  // Only the low three bytes of the number and two of the generation count.
  EXPECT_EQ(crypto::object_salt(Key::object(0x01020304, 0x050607)),
            std::string("\x04\x03\x02\x07\x06", 5));
}

TEST(Crypto, Padding) {
  const std::string padding =
      unhex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");
  EXPECT_EQ(crypto::pad_to_buf(""), padding);
  // Three password bytes leave room for the first 29 padding bytes, 32 in total; the 40-character
  // password below is cut to 32.
  EXPECT_EQ(crypto::pad_to_buf("abc"), "abc" + padding.substr(0, 29));
  const std::string long_password(40, 'p');
  EXPECT_EQ(crypto::pad_to_buf(long_password), long_password.substr(0, 32));
  EXPECT_EQ(crypto::pad_to_buf(padding), padding);
}

// The trace says whether each password worked and never shows a password or a key.
TEST(Crypto, DebugLinesHoldNoSecret) {
  const Sample s = load("r3-user");
  const bool saved = global.debug;
  global.debug = true;
  testing::internal::CaptureStderr();
  const CryptoResult r = crypto::make_crypto(params_of(s), s.user, "not-the-owner", std::nullopt);
  const std::string trace = testing::internal::GetCapturedStderr();
  // Restored before the second capture, which expects silence.
  global.debug = saved;
  EXPECT_EQ(trace, "User password is valid!\nOwner password is invalid...\n");
  EXPECT_EQ(trace.find(r.context.file_key), std::string::npos);

  testing::internal::CaptureStderr();
  try {
    crypto::make_crypto(params_of(s), "secret-guess", "", std::nullopt);
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render().find("secret-guess"), std::string::npos);
  }
  // Without --debug, nothing at all.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(Crypto, KeyLengthOutsideTheParsedRangeIsAProgramFault) {
  CryptParams p;
  // One byte more than a 128-bit key. The error is a `logic_error`, not a `PDFError`, because it
  // blames the caller rather than the document.
  p.key_length = 17;
  EXPECT_THROW(crypto::make_user_key(p, ""), std::logic_error);
}

}  // namespace
}  // namespace morvane
