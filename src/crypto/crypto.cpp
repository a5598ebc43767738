/*
 * Derives the file key from a password, checks it against U and builds decryptors for single
 * objects. make_crypto computes two candidate keys, one from the user password and one from the
 * password that user_of_owner recovers out of O, and passes both through make_user_key and
 * verify_user. The accepted key is stored in the CryptoContext. decrypt_for_object later takes it
 * from there, asks get_cipher for the method and mixes in object_salt.
 */
#include "crypto/crypto.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "crypto/aes.hpp"
#include "crypto/md5.hpp"
#include "crypto/rc4.hpp"
#include "params/print.hpp"
#include "util/errors.hpp"

namespace morvane::crypto {

namespace {

constexpr char kPadding[kPaddedLength + 1] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

std::string_view padding() {
  return {kPadding, kPaddedLength};
}

// Key derivation repeats the digest 50 times from revision 3 on.
constexpr int kRehashCount = 50;
// Revisions 3 and 4 run RC4 twenty times, with keys XORed by 0 to 19.
constexpr int kRc4Rounds = 20;

// The upper bound is the digest length because keys are cut from a single MD5 digest.
size_t key_length_of(const CryptParams& params) {
  if (params.key_length < 5 || params.key_length > static_cast<int>(md5::kDigestLength)) {
    throw std::logic_error("Internal error: encryption key length out of range");
  }
  return static_cast<size_t>(params.key_length);
}

// The lowest byte comes first: value 0x0102 with count 3 appends 02 01 00. Bits above count bytes
// are dropped.
void append_le(std::string& buf, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    buf.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

std::string xor_each(std::string_view key, int value) {
  std::string out(key);
  for (char& c : out) {
    c = static_cast<char>(static_cast<unsigned char>(c) ^ static_cast<unsigned char>(value));
  }
  return out;
}

}  // namespace

std::string pad_to_buf(std::string_view password) {
  const std::string_view head = password.substr(0, std::min(password.size(), kPaddedLength));
  std::string out(head);
  out += padding().substr(0, kPaddedLength - head.size());
  return out;
}

std::string make_user_key(const CryptParams& params, std::string_view password) {
  const size_t length = key_length_of(params);
  std::string input = pad_to_buf(password);
  input += params.owner;
  // Only the low 32 bits of the permissions enter the hash. The cast keeps the two's complement
  // form, so -4 is appended as FC FF FF FF.
  append_le(input, static_cast<uint64_t>(params.permissions), 4);
  input += params.file_id;
  // Clear metadata changes the key itself. Without these four bytes, a correct password would give
  // another key and fail the check.
  if (params.revision >= 4 && !params.encrypt_metadata) {
    input += "\xFF\xFF\xFF\xFF";
  }
  std::string key = md5::hash(input).substr(0, length);
  if (params.revision >= 3) {
    for (int i = 0; i < kRehashCount; ++i) {
      // Each round hashes only the first length bytes of the previous digest, unlike
      // make_owner_key, which feeds back all 16 and cuts at the end.
      key = md5::hash(key).substr(0, length);
    }
  }
  return key;
}

std::string user_checksum(const CryptParams& params, std::string_view key) {
  if (params.revision == 2) {
    // Revision 2 encrypts the bare padding once; the file identifier plays no part here, only in
    // the key.
    return rc4::crypt(key, padding());
  }
  std::string input(padding());
  input += params.file_id;
  std::string sum = rc4::crypt(key, md5::hash(input));
  // The pass above used the unchanged key, which equals XOR with 0, so the loop starts at 1 and
  // makes the remaining 19 passes.
  for (int i = 1; i < kRc4Rounds; ++i) {
    sum = rc4::crypt(xor_each(key, i), sum);
  }
  // Only the first 16 bytes carry information. The zeros fill the result up to the 32 bytes of U,
  // and verify_user leaves them out of the comparison.
  sum.append(16, '\0');
  return sum;
}

bool verify_user(const CryptParams& params, std::string_view key) {
  const size_t compared = params.revision == 2 ? kPaddedLength : 16;
  const std::string expected = user_checksum(params, key);
  // The size test comes first so that a U shorter than the compared part is a mismatch.
  return params.user.size() >= compared && std::string_view(expected).substr(0, compared) ==
                                               std::string_view(params.user).substr(0, compared);
}

std::string make_owner_key(const CryptParams& params, std::string_view owner_password) {
  const size_t length = key_length_of(params);
  std::string digest = md5::hash(pad_to_buf(owner_password));
  if (params.revision >= 3) {
    for (int i = 0; i < kRehashCount; ++i) {
      digest = md5::hash(digest);
    }
  }
  return digest.substr(0, length);
}

std::string user_of_owner(const CryptParams& params, std::string_view owner_password) {
  const std::string key = make_owner_key(params, owner_password);
  if (params.revision == 2) {
    return rc4::crypt(key, params.owner);
  }
  std::string user = params.owner;
  // The keys run from XOR 19 down to XOR 0. Each pass is an XOR with a keystream, so running the
  // same keys again cancels the encryption of O.
  for (int i = kRc4Rounds - 1; i >= 0; --i) {
    user = rc4::crypt(xor_each(key, i), user);
  }
  return user;
}

CryptoResult make_crypto(CryptParams params, std::string_view user_password,
                         std::string_view owner_password, std::optional<Key> encrypt_key) {
  std::string user_key = make_user_key(params, user_password);
  // With a 32-byte O the recovered password is already at full length, so the padding step in
  // make_user_key leaves it unchanged.
  std::string owner_key = make_user_key(params, user_of_owner(params, owner_password));
  const bool user_valid = verify_user(params, user_key);
  const bool owner_valid = verify_user(params, owner_key);
  // Only the verdicts are traced: passwords and keys never reach any output.
  print::debug(
      [&] { return std::string("User password is ") + (user_valid ? "valid!" : "invalid..."); });
  print::debug(
      [&] { return std::string("Owner password is ") + (owner_valid ? "valid!" : "invalid..."); });
  if (!user_valid && !owner_valid) {
    throw PDFError(std::string(kInvalidPasswords), errors::ctxt_none);
  }
  // The user key wins when both passwords are valid. The verdicts were computed above, before
  // either key is moved from.
  std::string file_key = user_valid ? std::move(user_key) : std::move(owner_key);
  return CryptoResult{CryptoContext{std::move(params), std::move(file_key), encrypt_key},
                      user_valid, owner_valid};
}

CryptMethod get_cipher(const CryptoContext& context, CryptTarget target, const Key& key) {
  if (context.encrypt_key && *context.encrypt_key == key) {
    return CryptMethod::None;
  }
  const CryptParams& params = context.params;
  if (target == CryptTarget::MetadataStream && params.revision >= 4 && !params.encrypt_metadata) {
    return CryptMethod::None;
  }
  if (const auto* filters = std::get_if<CryptFilters>(&params.algorithm)) {
    return target == CryptTarget::String ? filters->string : filters->stream;
  }
  return CryptMethod::Rc4;
}

std::string object_salt(const Key& key) {
  const auto [num, gen] = key::get_obj_ref(key);
  std::string salt;
  // Object 10 of generation 0 gives 0A 00 00 00 00.
  append_le(salt, static_cast<uint64_t>(num), 3);
  append_le(salt, static_cast<uint64_t>(gen), 2);
  return salt;
}

Decryptor decrypt_for_object(const CryptoContext& context, CryptTarget target, const Key& key) {
  const CryptMethod method = get_cipher(context, target, key);
  if (method == CryptMethod::None) {
    return [](std::string_view data) { return std::string(data); };
  }
  std::string input = context.file_key + object_salt(key);
  if (method == CryptMethod::Aes128Cbc) {
    input += "sAlT";
  }
  // The object key is five bytes longer than the file key, capped at the digest length: 5 bytes
  // give 10, and 16 bytes stay at 16.
  const size_t length = std::min(context.file_key.size() + 5, md5::kDigestLength);
  std::string object_key = md5::hash(input).substr(0, length);
  if (method == CryptMethod::Rc4) {
    return [object_key = std::move(object_key)](std::string_view data) {
      return rc4::crypt(object_key, data);
    };
  }
  // The key and the error context are captured by value, so the decryptor does not depend on
  // context staying alive. A file key under 11 bytes gives an object key under 16, which
  // decrypt_cbc refuses when the decryptor is called, not here.
  return [object_key = std::move(object_key), ctxt = errors::make_ctxt_key(key)](
             std::string_view data) { return aes::decrypt_cbc(object_key, ctxt, data); };
}

}  // namespace morvane::crypto
