/*
 * Turns an encryption dictionary into CryptParams and throws at the first entry that does not fit.
 * parse_encrypt_dict reads entries through the typed accessors of directobject: an absent entry
 * arrives as Null, which takes the default, or fails where std::nullopt is passed as the default.
 * For V 4 it calls parse_crypt_filters, which resolves the stream and string filter names through
 * fetch_cfm.
 */
#include "crypto/cryptoparse.hpp"

#include <utility>

#include "data/dictops.hpp"

namespace morvane::cryptoparse {

namespace {

namespace dobj = directobject;

constexpr std::string_view kExpectedName = "Expected name";
constexpr std::string_view kExpectedInt = "Expected integer";
constexpr std::string_view kExpectedString = "Expected string";
constexpr std::string_view kExpectedDict = "Expected dictionary";
constexpr size_t kStringLength = 32;

Ctxt at(const Ctxt& ctxt, std::string name) {
  return errors::ctxt_append_name(ctxt, std::move(name));
}

// The entry is mandatory. A missing or non-string value fails with the general type message, a
// string of another size with wrong_length; both errors carry the same context.
std::string get_32_bytes(const Dictionary& dict, const Ctxt& ctxt, const std::string& entry,
                         const char* wrong_length) {
  const Ctxt c = at(ctxt, entry);
  std::string s = dobj::get_string(std::nullopt, kExpectedString, c, dobj::dict_find(dict, entry));
  if (s.size() != kStringLength) {
    throw PDFError(wrong_length, c);
  }
  return s;
}

}  // namespace

CryptMethod fetch_cfm(std::string_view name, const Dictionary& cf, const Ctxt& cf_ctxt) {
  // This test precedes the lookup, so an entry called Identity inside CF has no effect.
  if (name == "Identity") {
    return CryptMethod::None;
  }
  const Ctxt filter_ctxt = at(cf_ctxt, std::string(name));
  const Dictionary filter =
      dobj::get_dict(Dictionary{}, kExpectedDict, filter_ctxt, dobj::dict_find(cf, name));
  const Ctxt cfm_ctxt = at(filter_ctxt, "CFM");
  const std::string cfm =
      dobj::get_name(std::string("None"), kExpectedName, cfm_ctxt, dobj::dict_find(filter, "CFM"));
  if (cfm == "None") {
    return CryptMethod::None;
  }
  if (cfm == "V2") {
    return CryptMethod::Rc4;
  }
  if (cfm == "AESV2") {
    return CryptMethod::Aes128Cbc;
  }
  // An unknown method is refused, since treating it as None would pass encrypted bytes on as
  // plaintext. The context spells out the path: CF, the filter name, CFM.
  throw PDFError("Invalid encryption algorithm", cfm_ctxt);
}

CryptFilters parse_crypt_filters(const Dictionary& dict, const Ctxt& ctxt) {
  const Ctxt cf_ctxt = at(ctxt, "CF");
  const Dictionary cf =
      dobj::get_dict(Dictionary{}, kExpectedDict, cf_ctxt, dobj::dict_find(dict, "CF"));
  // Resolves one selector entry: its value names a filter, which is then looked up in the cf
  // dictionary shared by both calls.
  const auto method = [&](const char* entry) {
    const std::string name = dobj::get_name(std::string("Identity"), kExpectedName, at(ctxt, entry),
                                            dobj::dict_find(dict, entry));
    return fetch_cfm(name, cf, cf_ctxt);
  };
  CryptFilters filters;
  filters.stream = method("StmF");
  filters.string = method("StrF");
  return filters;
}

CryptParams parse_encrypt_dict(std::string file_id, const Dictionary& dict, const Ctxt& ctxt) {
  const auto entry = [&dict](std::string_view key) -> const Directobject& {
    return dobj::dict_find(dict, key);
  };
  CryptParams p;

  const Ctxt filter_ctxt = at(ctxt, "Filter");
  // There is no default, so a missing Filter fails as "Expected name", while a different name
  // reaches the throw below.
  if (dobj::get_name(std::nullopt, kExpectedName, filter_ctxt, entry("Filter")) != "Standard") {
    throw PDFError("Only /Standard encryption filter is supported", filter_ctxt);
  }

  const Ctxt v_ctxt = at(ctxt, "V");
  const int64_t v =
      dobj::get_nonnegative_int(std::nullopt, kExpectedInt, v_ctxt, entry("V")).value();
  // V selects the algorithm only; the steps of the key derivation depend on R, read further down.
  if (v == 1 || v == 2) {
    p.algorithm = CryptRc4{};
  } else if (v == 4) {
    p.algorithm = parse_crypt_filters(dict, ctxt);
  } else {
    throw PDFError("Only encryption algorithms 1, 2 and 4 are supported", v_ctxt);
  }

  // Length only describes V 2 and 3; crypt filters (V 4) always use 128-bit keys, so a V 4
  // dictionary without Length must not fall back to 40 bits, which no password would open.
  const Ctxt length_ctxt = at(ctxt, "Length");
  const BoundedInt default_length = BoundedInt::of_int(v == 4 ? 128 : 40);
  const int64_t length =
      dobj::get_nonnegative_int(default_length, kExpectedInt, length_ctxt, entry("Length")).value();
  // Length counts bits. 40 becomes 5 bytes and 128 becomes 16, which is the range key_length_of
  // insists on; 44 lies inside the limits but is refused because it is not a whole number of
  // bytes.
  if (length % 8 != 0 || length < 40 || length > 128) {
    throw PDFError("Encryption key length must be a multiple of 8 in range [40, 128]", length_ctxt);
  }
  p.key_length = static_cast<int>(length / 8);

  const Ctxt r_ctxt = at(ctxt, "R");
  const int64_t r =
      dobj::get_nonnegative_int(std::nullopt, kExpectedInt, r_ctxt, entry("R")).value();
  if (r < 2 || r > 4) {
    throw PDFError("Only revisions 2-4 of encryption standard security handler are supported",
                   r_ctxt);
  }
  p.revision = static_cast<int>(r);

  p.owner = get_32_bytes(dict, ctxt, "O", "Owner string must be 32 bytes");
  p.user = get_32_bytes(dict, ctxt, "U", "User string must be 32 bytes");
  // The permissions may be negative, so this uses get_int where the other numbers use
  // get_nonnegative_int.
  p.permissions = dobj::get_int(std::nullopt, kExpectedInt, at(ctxt, "P"), entry("P")).value();
  // When the entry is absent, metadata counts as encrypted, and make_user_key then adds no extra
  // bytes to its input.
  p.encrypt_metadata = dobj::get_bool(true, "Expected boolean", at(ctxt, "EncryptMetadata"),
                                      entry("EncryptMetadata"));
  p.file_id = std::move(file_id);
  return p;
}

}  // namespace morvane::cryptoparse
