/*
 * Feeds encryption dictionaries to the parser and checks either the parameters it returns or the
 * message and location of the error it throws. `load` rebuilds a dictionary from a text fixture;
 * the tests then use it whole, change single entries in a copy, or pass the parsed parameters to
 * `make_crypto` and decrypt stored data with the resulting context. The parser receives
 * `dict_ctxt` as its location, so the locations expected in errors begin there as well. Fixtures
 * are read from disk while the tests run, below the directory given by MORVANE_FIXTURES.
 */
#include "crypto/cryptoparse.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/crypto.hpp"
#include "data/dictops.hpp"

namespace morvane {
namespace {

namespace dobj = directobject;

// Each pair of digits becomes one byte, so "4a6" gives the single byte 0x4a: the bound `i + 1`
// drops an odd last digit. Empty input gives an empty string, and std::stoi throws if a pair does
// not start with a hex digit.
std::string unhex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

Directobject name(std::string n) {
  return Directobject{Name{std::move(n)}};
}

Directobject integer(int64_t i) {
  return Directobject{Int{BoundedInt::of_int64(i)}};
}

Directobject string(std::string s) {
  return Directobject{String{std::move(s)}};
}

Directobject boolean(bool b) {
  return Directobject{Bool{b}};
}

// Entries go through `dict_set` one by one, so a Null value adds nothing and a repeated key keeps
// its last value.
Directobject dict(const std::vector<std::pair<std::string, Directobject>>& entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) {
    dobj::dict_set(d, k, v);
  }
  return Directobject{std::move(d)};
}

// An encrypted sample file made by an independent tool, rebuilt from its .txt companion: the
// encryption dictionary as the file holds it, and what qpdf decrypted.
struct Sample {
  // One encrypted item. `key` is the object it belongs to, which decryption needs besides the
  // target; `stored` is the encrypted form and `plain` the expected result.
  struct Data {
    CryptTarget target;
    Key key;
    std::string stored;
    std::string plain;
  };

  Key encrypt_key;
  Dictionary encrypt;
  std::string id;
  // Passwords. They are read as a single word, so they cannot contain spaces, and they stay empty
  // if the fixture gives none.
  std::string user;
  std::string owner;
  std::vector<Data> data;
};

// Each line is a tag followed by up to four words, and lines with another tag are ignored. A
// missing file is reported with EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that
// returns a value; the loop then reads nothing and an empty sample is returned.
Sample load(const std::string& file) {
  std::ifstream in(std::string(MORVANE_FIXTURES) + "/crypto/" + file + ".txt");
  EXPECT_TRUE(in) << file;
  Sample s;
  Dictionary cf;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string tag;
    std::string a;
    std::string b;
    std::string c;
    std::string d;
    // The strings are declared inside the loop, so a word missing from a short line is left empty
    // and not carried over from the line before. That is how an item with empty plain text or an
    // empty password can be written.
    words >> tag >> a >> b >> c >> d;
    if (tag == "encrypt") {
      s.encrypt_key = Key::object(std::stoll(a), std::stoll(b));
    } else if (tag == "entry") {
      // The second word gives the type: "entry V int 4" becomes /V 4. Strings are written in hex
      // because raw bytes could contain spaces or line ends. Any other type is read as a boolean,
      // true only for the exact word "true".
      const Directobject value = b == "name"     ? name(c)
                                 : b == "int"    ? integer(std::stoll(c))
                                 : b == "string" ? string(unhex(c))
                                                 : boolean(c == "true");
      dobj::dict_set(s.encrypt, a, value);
    } else if (tag == "cf") {
      dobj::dict_set(cf, a, dict({{"CFM", name(b)}, {"AuthEvent", name("DocOpen")}}));
    } else if (tag == "id") {
      s.id = unhex(a);
    } else if (tag == "user") {
      s.user = a;
    } else if (tag == "owner") {
      s.owner = a;
    } else if (tag == "string" || tag == "stream" || tag == "metadata") {
      const CryptTarget target = tag == "string"   ? CryptTarget::String
                                 : tag == "stream" ? CryptTarget::Stream
                                                   : CryptTarget::MetadataStream;
      s.data.push_back({target, Key::object(std::stoll(a), std::stoll(b)), unhex(c), unhex(d)});
    }
  }
  // The filters are gathered first and stored once at the end, so their lines may stand anywhere
  // in the fixture. Without such a line the dictionary gets no CF entry at all, rather than an
  // empty one.
  if (!cf.empty()) {
    dobj::dict_set(s.encrypt, "CF", Directobject{cf});
  }
  return s;
}

const Ctxt dict_ctxt = errors::make_ctxt_key(Key::object(8, 0));

// Builds the location of a nested entry: at({"CF", "StdCF"}) is the entry StdCF inside the entry
// CF of object 8.
Ctxt at(std::initializer_list<const char*> path) {
  Ctxt c = dict_ctxt;
  for (const char* step : path) {
    c = errors::ctxt_append_name(c, step);
  }
  return c;
}

// Runs the whole chain on each fixture: parse the dictionary, check both passwords, then decrypt
// each stored item with the one context that `make_crypto` returned.
TEST(Cryptoparse, RealFilesParseAndDecrypt) {
  for (const char* file : {"r2-user", "r2-empty", "r3-user", "r3-empty", "rc4-meta-empty",
                           "r4-aes-empty", "r4-aes-meta-user"}) {
    SCOPED_TRACE(file);
    const Sample s = load(file);
    const CryptParams p = cryptoparse::parse_encrypt_dict(s.id, s.encrypt, dict_ctxt);
    EXPECT_EQ(p.file_id, s.id);
    EXPECT_EQ(p.owner.size(), 32U);
    // The fixtures in this list share this permission value, so one made with other permissions
    // cannot simply be added.
    EXPECT_EQ(p.permissions, -4);
    const CryptoResult r = crypto::make_crypto(p, s.user, s.owner, s.encrypt_key);
    EXPECT_TRUE(r.user_valid);
    EXPECT_TRUE(r.owner_valid);
    for (const Sample::Data& d : s.data) {
      SCOPED_TRACE(key::to_string(d.key));
      EXPECT_EQ(crypto::decrypt_for_object(r.context, d.target, d.key)(d.stored), d.plain);
    }
  }
}

// No password is tried here, so a placeholder file id is enough. `key_length` counts bytes: 5
// stands for 40 bits and 16 for 128.
TEST(Cryptoparse, ParsedValues) {
  const CryptParams r2 = cryptoparse::parse_encrypt_dict("id", load("r2-user").encrypt, dict_ctxt);
  EXPECT_EQ(r2.algorithm, CryptAlgorithm{CryptRc4{}});
  EXPECT_EQ(r2.key_length, 5);
  EXPECT_EQ(r2.revision, 2);
  EXPECT_TRUE(r2.encrypt_metadata);

  const CryptParams rc4 =
      cryptoparse::parse_encrypt_dict("id", load("rc4-meta-empty").encrypt, dict_ctxt);
  // The extra parentheses are needed because the preprocessor would split the macro arguments at
  // the comma inside the braces.
  EXPECT_EQ(rc4.algorithm, (CryptAlgorithm{CryptFilters{CryptMethod::Rc4, CryptMethod::Rc4}}));
  EXPECT_EQ(rc4.key_length, 16);
  EXPECT_EQ(rc4.revision, 4);
  EXPECT_FALSE(rc4.encrypt_metadata);

  const CryptParams aes =
      cryptoparse::parse_encrypt_dict("id", load("r4-aes-empty").encrypt, dict_ctxt);
  EXPECT_EQ(aes.algorithm,
            (CryptAlgorithm{CryptFilters{CryptMethod::Aes128Cbc, CryptMethod::Aes128Cbc}}));
}

TEST(Cryptoparse, CryptFilters) {
  // `get_dict` only unwraps the literal into a Dictionary; the value has the right type, so the
  // empty message is not used.
  const Dictionary cf = dobj::get_dict(std::nullopt, "", dict_ctxt,
                                       dict({{"StdCF", dict({{"CFM", name("AESV2")}})},
                                             {"Rc", dict({{"CFM", name("V2")}})},
                                             {"Plain", dict({{"CFM", name("None")}})},
                                             {"NoCfm", dict({{"Length", integer(16)}})}}));

  struct Case {
    const char* what;
    const char* name;
    CryptMethod method;
  };

  // A CFM of None, a filter without CFM and a name that CF does not define all mean no encryption,
  // without an error. An unsupported CFM such as AESV3 is refused instead, as the Refusals test
  // shows.
  const Case cases[] = {
      {"AES", "StdCF", CryptMethod::Aes128Cbc},
      {"RC4", "Rc", CryptMethod::Rc4},
      {"CFM None", "Plain", CryptMethod::None},
      {"no CFM", "NoCfm", CryptMethod::None},
      {"absent filter", "Missing", CryptMethod::None},
      // Identity is never looked up, even when CF defines it.
      {"Identity", "Identity", CryptMethod::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cryptoparse::fetch_cfm(c.name, cf, at({"CF"})), c.method);
  }

  // Streams in AES, strings by the default StrF.
  Dictionary d;
  dobj::dict_set(d, "CF", Directobject{cf});
  dobj::dict_set(d, "StmF", name("StdCF"));
  // The stream method comes first and the string method second: StmF names StdCF and gives AES,
  // while the absent StrF gives None.
  EXPECT_EQ(cryptoparse::parse_crypt_filters(d, dict_ctxt),
            (CryptFilters{CryptMethod::Aes128Cbc, CryptMethod::None}));
  EXPECT_EQ(cryptoparse::parse_crypt_filters(Dictionary{}, dict_ctxt),
            (CryptFilters{CryptMethod::None, CryptMethod::None}));
}

TEST(Cryptoparse, LengthDefaults) {
  Dictionary rc4 = load("r3-empty").encrypt;
  dobj::dict_set(rc4, "Length", Directobject{Null{}});
  // Storing Null removed Length, and the default is then 5 bytes, or 40 bits.
  EXPECT_EQ(cryptoparse::parse_encrypt_dict("", rc4, dict_ctxt).key_length, 5);
  // A V 4 dictionary without Length still opens: its crypt filters use 128-bit keys.
  Sample aes = load("r4-aes-empty");
  dobj::dict_set(aes.encrypt, "Length", Directobject{Null{}});
  const CryptParams p = cryptoparse::parse_encrypt_dict(aes.id, aes.encrypt, dict_ctxt);
  EXPECT_EQ(p.key_length, 16);
  // Goes beyond the number: the empty user password must still be accepted with the defaulted
  // length.
  EXPECT_TRUE(crypto::make_crypto(p, "", "", std::nullopt).user_valid);
}

// One way to spoil a valid dictionary, with the exact message and full location of the error it
// must cause.
struct Refusal {
  const char* what;
  std::vector<std::pair<std::string, Directobject>> changes;  // Null removes the entry
  const char* message;
  Ctxt ctxt;
};

// Each case changes a dictionary that parses without error, so the error comes from the change.
// Cases that spoil two entries fix the order of the checks: V is reported before R, and CF before
// Length.
TEST(Cryptoparse, Refusals) {
  const Directobject null{Null{}};
  const Directobject cf_of = dict({{"StdCF", dict({{"CFM", name("AESV3")}})}});
  // Length is given in bits: 41 is not a multiple of 8, 32 is below 40 and 256 is above 128. A
  // negative number or a real fails earlier, with "Expected integer", and never gets the range
  // message.
  const Refusal cases[] = {
      {"no Filter", {{"Filter", null}}, "Expected name", at({"Filter"})},
      {"Filter string", {{"Filter", string("Standard")}}, "Expected name", at({"Filter"})},
      {"other handler",
       {{"Filter", name("Adobe.PubSec")}},
       "Only /Standard encryption filter is supported",
       at({"Filter"})},
      {"no V", {{"V", null}}, "Expected integer", at({"V"})},
      {"negative V", {{"V", integer(-1)}}, "Expected integer", at({"V"})},
      {"V 0",
       {{"V", integer(0)}},
       "Only encryption algorithms 1, 2 and 4 are supported",
       at({"V"})},
      {"V 3",
       {{"V", integer(3)}},
       "Only encryption algorithms 1, 2 and 4 are supported",
       at({"V"})},
      {"V 5",
       {{"V", integer(5)}},
       "Only encryption algorithms 1, 2 and 4 are supported",
       at({"V"})},
      {"V before R",
       {{"V", integer(3)}, {"R", integer(5)}},
       "Only encryption algorithms 1, 2 and 4 are supported",
       at({"V"})},
      {"CF not a dictionary", {{"CF", name("StdCF")}}, "Expected dictionary", at({"CF"})},
      {"filters before Length",
       {{"CF", integer(1)}, {"Length", integer(41)}},
       "Expected dictionary",
       at({"CF"})},
      {"StmF not a name", {{"StmF", string("StdCF")}}, "Expected name", at({"StmF"})},
      {"StrF not a name", {{"StrF", integer(1)}}, "Expected name", at({"StrF"})},
      {"filter not a dictionary",
       {{"CF", dict({{"StdCF", name("AESV2")}})}},
       "Expected dictionary",
       at({"CF", "StdCF"})},
      {"CFM not a name",
       {{"CF", dict({{"StdCF", dict({{"CFM", string("V2")}})}})}},
       "Expected name",
       at({"CF", "StdCF", "CFM"})},
      {"AES-256 filter",
       {{"CF", cf_of}},
       "Invalid encryption algorithm",
       at({"CF", "StdCF", "CFM"})},
      {"Length 41",
       {{"Length", integer(41)}},
       "Encryption key length must be a multiple of 8 in range [40, 128]",
       at({"Length"})},
      {"Length 32",
       {{"Length", integer(32)}},
       "Encryption key length must be a multiple of 8 in range [40, 128]",
       at({"Length"})},
      {"Length 256",
       {{"Length", integer(256)}},
       "Encryption key length must be a multiple of 8 in range [40, 128]",
       at({"Length"})},
      {"negative Length", {{"Length", integer(-128)}}, "Expected integer", at({"Length"})},
      {"Length real",
       {{"Length", Directobject{Real{"128.0"}}}},
       "Expected integer",
       at({"Length"})},
      {"no R", {{"R", null}}, "Expected integer", at({"R"})},
      {"R 1",
       {{"R", integer(1)}},
       "Only revisions 2-4 of encryption standard security handler are supported",
       at({"R"})},
      {"R 5",
       {{"R", integer(5)}},
       "Only revisions 2-4 of encryption standard security handler are supported",
       at({"R"})},
      {"no O", {{"O", null}}, "Expected string", at({"O"})},
      {"O name", {{"O", name("x")}}, "Expected string", at({"O"})},
      {"48-byte O",
       {{"O", string(std::string(48, 'o'))}},
       "Owner string must be 32 bytes",
       at({"O"})},
      {"31-byte U",
       {{"U", string(std::string(31, 'u'))}},
       "User string must be 32 bytes",
       at({"U"})},
      {"no P", {{"P", null}}, "Expected integer", at({"P"})},
      {"P string", {{"P", string("-4")}}, "Expected integer", at({"P"})},
      {"EncryptMetadata name",
       {{"EncryptMetadata", name("false")}},
       "Expected boolean",
       at({"EncryptMetadata"})},
  };
  const Sample base = load("r4-aes-empty");
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one case's changes out of the next.
    Dictionary d = base.encrypt;
    for (const auto& [k, v] : c.changes) {
      dobj::dict_set(d, k, v);
    }
    try {
      cryptoparse::parse_encrypt_dict(base.id, d, dict_ctxt);
      // ADD_FAILURE lets the remaining cases run, whereas FAIL would return from the test.
      ADD_FAILURE() << "no error";
    } catch (const PDFError& e) {
      EXPECT_EQ(e.message, c.message);
      EXPECT_EQ(e.context, c.ctxt);
    }
  }
}

// Checks the rendered text as a whole, location included. Object 8 in it comes from `dict_ctxt`,
// not from the key recorded in the fixture.
TEST(Cryptoparse, Aes256FileIsRefused) {
  const Sample s = load("aes256");
  try {
    cryptoparse::parse_encrypt_dict(s.id, s.encrypt, dict_ctxt);
    ADD_FAILURE() << "no error";
  } catch (const PDFError& e) {
    EXPECT_EQ(e.render(),
              "PDF error : Only encryption algorithms 1, 2 and 4 are supported in object 8 at "
              "entry /V !\n");
  }
}

}  // namespace
}  // namespace morvane
