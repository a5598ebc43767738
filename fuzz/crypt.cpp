// The encryption dictionary of the standard security handler, key derivation and per-object
// decryption. Layout: the length of the file identifier, a password choice, the identifier, then
// the dictionary's text up to the last NUL byte, then the bytes decrypted as strings and streams
// of two objects (even when no password is valid, with the key the user password gives).
#include <memory>
#include <string>

#include "crypto/crypto.hpp"
#include "crypto/cryptoparse.hpp"
#include "data/dictops.hpp"
#include "fuzz/fuzz.hpp"
#include "parser/relaxed/parser.hpp"
#include "stream/pdfstream.hpp"

namespace morvane {
namespace {

void decrypt_all(const CryptoContext& c, std::string_view payload) {
  for (const Key& k : {Key::object(1, 0), Key::object(70000, 3)}) {
    for (const CryptTarget t :
         {CryptTarget::String, CryptTarget::Stream, CryptTarget::MetadataStream}) {
      fuzz::guarded([&] { (void)crypto::decrypt_for_object(c, t, k)(payload); });
    }
    fuzz::guarded([&] {
      Dictionary d;
      directobject::dict_set(d, "Type", Directobject{Name{"Metadata"}});
      directobject::dict_set(d, "Title", Directobject{String{std::string(payload)}});
      (void)pdfstream::decrypt(c, k, Pdfstream(d, std::string(payload)));
    });
  }
}

}  // namespace
}  // namespace morvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvane;
  fuzz::reset_params();
  if (size < 2 || size - 2 < data[0]) {
    return 0;
  }
  const std::string_view in = fuzz::view(data, size);
  const std::string file_id(in.substr(2, data[0]));
  const std::string_view user = (data[1] & 1) != 0 ? "user" : "";
  const std::string_view owner = (data[1] & 2) != 0 ? "owner" : "";
  std::string_view text = in.substr(2 + data[0]);
  std::string_view payload;
  if (const size_t nul = text.rfind('\0'); nul != std::string_view::npos) {
    payload = text.substr(nul + 1);
    text = text.substr(0, nul);
  }
  fuzz::guarded([&] {
    const Ctxt ctxt = errors::make_ctxt_key(Key::object(8, 0));
    const Directobject o = parser::one_object(text, BoundedInt(), ctxt);
    const Dictionary* d = o.as<Dictionary>();
    if (d == nullptr) {
      return;
    }
    const CryptParams params = cryptoparse::parse_encrypt_dict(file_id, *d, ctxt);
    fuzz::guarded([&] {
      const CryptoResult r = crypto::make_crypto(params, user, owner, Key::object(8, 0));
      decrypt_all(r.context, payload);
    });
    const CryptoContext c{params, crypto::make_user_key(params, user), std::nullopt};
    decrypt_all(c, payload);
  });
  return 0;
}
