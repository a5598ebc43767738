// Reading and checking the encryption dictionary of the standard security handler: which
// algorithm, key length and revision, the O and U strings, the permissions, and the crypt filters.
#pragma once

#include <string>
#include <string_view>

#include "crypto/crypto.hpp"
#include "data/directobject.hpp"
#include "util/errors.hpp"

namespace morvane::cryptoparse {

// The encryption parameters of dict, whose context is ctxt, for the document's file identifier.
// Entries are read in a fixed order (Filter, V and the crypt filters, Length, R, O, U, P,
// EncryptMetadata); the first refusal is a PDFError with ctxt extended by the entry's name.
CryptParams parse_encrypt_dict(std::string file_id, const Dictionary& dict, const Ctxt& ctxt);

// The stream and string methods of a V 4 dictionary (StmF and StrF, Identity by default).
CryptFilters parse_crypt_filters(const Dictionary& dict, const Ctxt& ctxt);

// The method of the crypt filter name in the CF dictionary cf, whose context is cf_ctxt.
// Identity needs no entry; an absent entry is an empty dictionary, whose CFM is None.
CryptMethod fetch_cfm(std::string_view name, const Dictionary& cf, const Ctxt& cf_ctxt);

}  // namespace morvane::cryptoparse
