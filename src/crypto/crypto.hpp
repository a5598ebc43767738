// The standard security handler: file-key derivation from the user or owner password, the
// password checks, and the per-object decryption of strings and streams (RC4 or AES-128-CBC).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/key.hpp"

namespace morvane {

// How one crypt filter transforms data.
enum class CryptMethod : uint8_t { None, Rc4, Aes128Cbc };

// V 1 or 2: RC4 for every string and stream.
struct CryptRc4 {
  friend bool operator==(const CryptRc4&, const CryptRc4&) = default;
};

// V 4: one method for streams, one for strings.
struct CryptFilters {
  CryptMethod stream = CryptMethod::None;
  CryptMethod string = CryptMethod::None;
  friend bool operator==(const CryptFilters&, const CryptFilters&) = default;
};

using CryptAlgorithm = std::variant<CryptRc4, CryptFilters>;

// The checked content of an encryption dictionary plus the document's file identifier.
struct CryptParams {
  CryptAlgorithm algorithm;
  int key_length = 5;  // in bytes, 5 to 16
  int revision = 2;    // 2, 3 or 4
  std::string owner;   // O, 32 bytes
  std::string user;    // U, 32 bytes
  int64_t permissions = 0;
  bool encrypt_metadata = true;
  std::string file_id;  // first string of the trailer's ID
};

// What every decryption needs; the file key never leaves this record in any printed form.
struct CryptoContext {
  CryptParams params;
  std::string file_key;  // key_length bytes
  // The encryption dictionary's own key when it is an indirect object: its strings stay as they
  // are.
  std::optional<Key> encrypt_key;
};

struct CryptoResult {
  CryptoContext context;
  bool user_valid = false;
  bool owner_valid = false;
};

// Which kind of data of an object is decrypted (V 4 may treat them differently). A stream whose
// dictionary has /Type /Metadata is a MetadataStream: when EncryptMetadata is false (revision 4),
// writers leave it in the clear, and decrypting it anyway would destroy it.
enum class CryptTarget : uint8_t { String, Stream, MetadataStream };

// Turns the stored bytes of one string or stream into its plaintext.
using Decryptor = std::function<std::string(std::string_view)>;

namespace crypto {

// The message when neither password opens the document: a caller that can ask for another one
// recognises it by this text.
inline constexpr std::string_view kInvalidPasswords =
    "Invalid user and owner passwords for encrypted document";

inline constexpr size_t kPaddedLength = 32;

// The password's first 32 bytes, or, when shorter, followed by the start of the fixed padding.
std::string pad_to_buf(std::string_view password);

// The file key from a user password (the password is padded here). The key length of params must
// be 5 to 16 (std::logic_error otherwise: the parser never lets another length through).
std::string make_user_key(const CryptParams& params, std::string_view password);

// The expected U value (32 bytes) for a file key.
std::string user_checksum(const CryptParams& params, std::string_view key);

// Whether key is the file key: all 32 bytes of U for revision 2, the first 16 otherwise.
bool verify_user(const CryptParams& params, std::string_view key);

// The RC4 key that protects O, derived from the owner password.
std::string make_owner_key(const CryptParams& params, std::string_view owner_password);

// The padded user password recovered from O with the owner password.
std::string user_of_owner(const CryptParams& params, std::string_view owner_password);

// Derives the file key from the user password, or else through the owner password, and tells
// which password was valid. Neither valid: PDFError "Invalid user and owner passwords for
// encrypted document" with the empty context. Writes one debug line per password that says only
// whether it was valid.
CryptoResult make_crypto(CryptParams params, std::string_view user_password,
                         std::string_view owner_password, std::optional<Key> encrypt_key);

// The method for target of the object key: none for the encryption dictionary's own object and
// for a clear metadata stream; RC4 for V 1 and 2; the StmF or StrF method for V 4.
CryptMethod get_cipher(const CryptoContext& context, CryptTarget target, const Key& key);

// The decryption of target for the object key (an object key, std::logic_error otherwise). AES
// failures are PDFError with the object's key as context.
Decryptor decrypt_for_object(const CryptoContext& context, CryptTarget target, const Key& key);

// The bytes the object key adds to the file key before hashing: the object number's low three
// bytes and the generation's low two, least significant first.
std::string object_salt(const Key& key);

}  // namespace crypto

}  // namespace morvane
