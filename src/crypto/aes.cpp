#include "crypto/aes.hpp"

#include <openssl/evp.h>

#include <memory>

namespace morvane::aes {

namespace {

constexpr const char* kUnavailable = "AES-128-CBC decryption is not available";

struct CipherCtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const unsigned char* bytes(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Raw CBC decryption of whole blocks; the padding is checked by the caller so that a bad one
// gets our own message. EVP counts in int, so the data goes through in bounded chunks.
std::string decrypt_blocks(std::string_view key, std::string_view iv, std::string_view blocks) {
  constexpr size_t kChunk = size_t{1} << 20;
  const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) {
    throw UnexpectedError(kUnavailable);
  }
  std::string out(blocks.size(), '\0');
  size_t done = 0;
  for (size_t at = 0; at < blocks.size(); at += kChunk) {
    const std::string_view part = blocks.substr(at, kChunk);
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + done, &written,
                          bytes(part), static_cast<int>(part.size())) != 1 ||
        written < 0 || static_cast<size_t>(written) != part.size()) {
      throw UnexpectedError(kUnavailable);
    }
    done += part.size();
  }
  // Without padding and with whole blocks, the final step has nothing left to write.
  unsigned char tail[kBlockLength];
  int tail_written = 0;
  if (EVP_DecryptFinal_ex(ctx.get(), tail, &tail_written) != 1 || tail_written != 0) {
    throw UnexpectedError(kUnavailable);
  }
  return out;
}

}  // namespace

std::string decrypt_cbc(std::string_view key, const Ctxt& ctxt, std::string_view data) {
  if (data.size() % kBlockLength != 0) {
    throw PDFError("Expected a multiple of 16 bytes for encrypted data in AES-CBC mode", ctxt);
  }
  if (data.size() < 2 * kBlockLength) {
    throw PDFError("Expected at least two blocks for encrypted data in AES-CBC mode", ctxt);
  }
  if (key.size() != kKeyLength) {
    throw PDFError("Expected a 16-byte key for encrypted data in AES-CBC mode", ctxt);
  }
  std::string plain = decrypt_blocks(key, data.substr(0, kBlockLength), data.substr(kBlockLength));
  const auto pad = static_cast<unsigned char>(plain.back());
  bool valid = pad >= 1 && pad <= kBlockLength;
  for (size_t i = 0; valid && i < pad; ++i) {
    valid = static_cast<unsigned char>(plain[plain.size() - 1 - i]) == pad;
  }
  if (!valid) {
    throw PDFError("Invalid PKCS#5 padding for encrypted data in AES-CBC mode", ctxt);
  }
  plain.resize(plain.size() - pad);
  return plain;
}

}  // namespace morvane::aes
