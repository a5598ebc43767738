// The stream record of every PDF stream object (dictionary, stored bytes, decoded content
// cached once), the filter table, and the decoding and re-encoding pipeline.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "data/directobject.hpp"
#include "util/entry.hpp"
#include "util/errors.hpp"

namespace morvane {

struct CryptoContext;
class DecodeBudget;

// A value: copies share the stored bytes. `decode` fills the decoded content of the record it is
// given, once; copies made later start with what the source holds at that time.
//
// Decoded bytes that no later step reads may be dropped (pdfstream::drop_decoded): the record
// still counts as decoded, with the same length, and the bytes are made again from the stored
// ones, silently, when something asks for them.
class Pdfstream {
 public:
  Pdfstream() = default;
  Pdfstream(Dictionary dictionary, std::string encoded);
  // Stored bytes that stay where they are (in the mapped input file); owner keeps them alive.
  Pdfstream(Dictionary dictionary, std::string_view encoded, std::shared_ptr<const void> owner);

  const Dictionary& dictionary() const { return dictionary_; }

  std::string_view encoded() const { return encoded_; }

  bool is_decoded() const { return decoded_size_ >= 0; }

  // Length of the decoded content, 0 when not decoded.
  size_t decoded_size() const { return decoded_size_ < 0 ? 0 : static_cast<size_t>(decoded_size_); }

  // Empty when not decoded. Dropped bytes are decoded again and kept.
  std::string_view decoded() const;

  friend bool operator==(const Pdfstream& a, const Pdfstream& b);

 private:
  friend struct PdfstreamAccess;
  Dictionary dictionary_;
  std::string_view encoded_;
  std::shared_ptr<const void> encoded_owner_;
  // Null when not decoded or dropped; filled again on request.
  mutable std::shared_ptr<const std::string> decoded_;
  // -1 until a decoding succeeds.
  int64_t decoded_size_ = -1;
  // The document's count of decoded bytes held at once; none for a record outside a document.
  std::shared_ptr<DecodeBudget> budget_;
};

namespace pdfstream {

Pdfstream make_encoded(Dictionary dictionary, std::string encoded);

// The record whose decoding counts against the budget (a document's); copies share it.
Pdfstream with_budget(Pdfstream s, std::shared_ptr<DecodeBudget> budget);
bool has_budget(const Pdfstream& s);

inline const Dictionary& get_dict(const Pdfstream& s) {
  return s.dictionary();
}

Pdfstream set_dict(const Pdfstream& s, Dictionary dictionary);

inline std::string_view get_encoded(const Pdfstream& s) {
  return s.encoded();
}

inline bool is_decoded(const Pdfstream& s) {
  return s.is_decoded();
}

// Decrypts the stored bytes and every string of the dictionary for the object key, and sets
// Length to the decrypted length.
Pdfstream decrypt(const CryptoContext& crypto, const Key& key, const Pdfstream& s);

// Applies the filters once and keeps the result in s. A malformed Filter or DecodeParms always
// throws; with relax, a failing filter prints its error and the answer is false. Decoding that
// would make the record's budget hold more than `max_decoded_bytes` fails like a filter, with
// "Decoded streams exceed the limit of %d bytes held at once".
bool decode(Pdfstream& s, const Ctxt& ctxt, bool relax);

// Whether a stream dictionary names one filter, FlateDecode, and no parameters: its content is
// then what zlib::decode gives for its stored bytes.
bool is_plain_flate(const Dictionary& d);

// Sets the decoded content of a record not decoded yet from `inflated`, what zlib::decode gives
// for its stored bytes, where decode would take exactly that: its one filter is FlateDecode,
// without parameters, and its budget leaves room. Answers whether it did (and then `inflated` is
// moved from); otherwise nothing changed and decode is still to be run.
bool decode_inflated(Pdfstream& s, std::string& inflated);

// The decoded content of a record without Filter and DecodeParms, what decode would keep: its
// stored bytes, read where they are; nullopt for any other record, and where decode would fail
// (the budget has no room for them).
std::optional<std::string_view> unfiltered_content(const Pdfstream& s);

// The decoded content, decoding strictly first when needed.
std::string_view get_decoded(Pdfstream& s, const Ctxt& ctxt);

// decode followed by drop_decoded, without holding the whole content where it can be avoided
// (a Flate stream without predictor is inflated through a small window): the same answer,
// errors and warnings, and the record ends as decode leaves it, without its bytes.
bool check_decoding(Pdfstream& s, const Ctxt& ctxt, bool relax);

// Lets go of the decoded bytes of a decoded record (freed once no copy shares them); the record
// stays decoded, and its bytes are made again on request.
void drop_decoded(Pdfstream& s);
// Whether the decoded bytes are held in memory now.
bool holds_decoded(const Pdfstream& s);

// One filter applied to bytes, as the pipeline does (exposed for inline data and tests).
std::string decode_filter(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                          const std::string& filter, const Dictionary& params);
// The empty name is the identity.
std::string encode_filter(std::string_view in, const Ctxt& ctxt, const std::string& filter);

// A new record holding content encoded with one filter, already decoded.
Pdfstream make_contents(std::string content, const Ctxt& ctxt, const std::string& filter);

// Encodes the decoded content again with one filter (the empty name stores it plainly). When
// decoding fails in relaxed mode, answers the record unchanged and false.
std::pair<Pdfstream, bool> reencode(Pdfstream& s, const Ctxt& ctxt, bool relax,
                                    const std::string& filter);

// Dictionary, line feed, "stream <decoded|encoded stream of length N>", and the content when
// --expand-streams asks for it and --stream-limit allows it.
std::string to_string(const Pdfstream& s);
std::string to_string_hl(const Pdfstream& s, const Selector& selector);
// Dictionary, "stream", LF, the stored bytes, LF, "endstream".
std::string to_pdf(const Pdfstream& s);
void to_pdf_buf(std::string& buf, const Pdfstream& s);

}  // namespace pdfstream

}  // namespace morvane
