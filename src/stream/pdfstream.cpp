/*
 * Turns the stored bytes of a PDF stream into its content and back. Decoding reads the filter
 * names and their parameters from the dictionary, then runs the stored bytes through one codec
 * after another, within the limits of one stream and of the document's shared budget. The record
 * keeps the content and its length; the bytes may be dropped while the length stays, and are then
 * made again from the stored bytes and the dictionary. A step whose new bytes or filters would no
 * longer give that content takes it over from the source record. Encoding applies one filter and
 * rewrites the dictionary to match.
 */
#include "stream/pdfstream.hpp"

#include <vector>

#include "crypto/crypto.hpp"
#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "data/traversal.hpp"
#include "params/params.hpp"
#include "stream/ascii85.hpp"
#include "stream/asciihex.hpp"
#include "stream/budget.hpp"
#include "stream/lzw.hpp"
#include "stream/predictor.hpp"
#include "stream/runlength.hpp"
#include "stream/zlib.hpp"
#include "util/printable.hpp"

namespace morvane {

// Lets the free functions below change a record's private fields, for which the class has no
// public setters. Two fields give three states: size -1 with null bytes is not decoded, a size
// from 0 up with a pointer is held, and a size from 0 up with null bytes is dropped.
struct PdfstreamAccess {
  static void set_decoded(Pdfstream& s, std::string content) {
    // The length is read first, because the move on the next line may leave content empty.
    s.decoded_size_ = static_cast<int64_t>(content.size());
    s.decoded_ = hold(s, std::move(content));
  }

  // Decoded bytes held under the record's budget, when it has one.
  static std::shared_ptr<const std::string> hold(const Pdfstream& s, std::string content) {
    return s.budget_ ? budget::hold(s.budget_, std::move(content))
                     : std::make_shared<const std::string>(std::move(content));
  }

  static const std::shared_ptr<DecodeBudget>& get_budget(const Pdfstream& s) { return s.budget_; }

  static void set_budget(Pdfstream& s, std::shared_ptr<DecodeBudget> b) {
    s.budget_ = std::move(b);
  }

  // Decoded content of that length, not held.
  static void set_decoded_size(Pdfstream& s, size_t size) {
    // From here on is_decoded answers true, so decode returns at once and decoded makes the bytes
    // only when asked.
    s.decoded_size_ = static_cast<int64_t>(size);
    s.decoded_.reset();
  }

  // Held content of length 0 still has a pointer, to an empty string, so an empty stream is not
  // mistaken for a dropped one.
  static bool is_dropped(const Pdfstream& s) { return s.is_decoded() && s.decoded_ == nullptr; }

  static void drop(Pdfstream& s) { s.decoded_.reset(); }

  static bool holds(const Pdfstream& s) { return s.decoded_ != nullptr; }

  // A copy whose stored bytes or filters differ from its source's cannot make the source's
  // dropped content again: it gets that content now.
  static void keep_content(const Pdfstream& source, Pdfstream& copy) {
    // copy must have been copied from source, since its decoded length comes from there. The
    // source is const but decoded_ is mutable: decoded fills it and the move hands it over, which
    // leaves the source dropped as before. A source that still holds its bytes needs nothing, as
    // the copy already shares them.
    if (is_dropped(source)) {
      source.decoded();
      copy.decoded_ = std::move(source.decoded_);
    }
  }

  static void set_dict(Pdfstream& s, Dictionary d) { s.dictionary_ = std::move(d); }

  static void set_encoded(Pdfstream& s, std::string bytes) {
    // The view must point into the string owned by the shared pointer, whose characters stay put
    // when the pointer is moved; a view of the parameter would dangle on return.
    auto owned = std::make_shared<const std::string>(std::move(bytes));
    s.encoded_ = *owned;
    s.encoded_owner_ = std::move(owned);
  }
};

// The dictionary is stored as given: Length is not set from the bytes here.
Pdfstream::Pdfstream(Dictionary dictionary, std::string encoded)
    : dictionary_(std::move(dictionary)) {
  PdfstreamAccess::set_encoded(*this, std::move(encoded));
}

Pdfstream::Pdfstream(Dictionary dictionary, std::string_view encoded,
                     std::shared_ptr<const void> owner)
    : dictionary_(std::move(dictionary)), encoded_(encoded), encoded_owner_(std::move(owner)) {}

bool operator==(const Pdfstream& a, const Pdfstream& b) {
  // Decoded content and budget take no part, so a decoded record equals an undecoded copy of
  // itself.
  return a.dictionary_ == b.dictionary_ && a.encoded_ == b.encoded_;
}

namespace pdfstream {

namespace {

using directobject::dict_find;

// Filter names that PDF defines but that have no codec here; they get a different message from
// names that are no filter at all.
bool is_not_implemented(const std::string& filter) {
  return filter == "CCITTFaxDecode" || filter == "JBIG2Decode" || filter == "DCTDecode" ||
         filter == "JPXDecode" || filter == "Crypt";
}

std::string codec_result(std::optional<std::string> out, const char* message, const Ctxt& ctxt) {
  if (!out) {
    throw PDFError(message, ctxt);
  }
  return std::move(*out);
}

// Answers the names in the order in which decoding applies them. A missing Filter and an empty
// array both give an empty list, which means that the stored bytes are the content.
std::vector<std::string> read_filters(const Dictionary& d, const Ctxt& ctxt) {
  const Directobject& f = dict_find(d, "Filter");
  const Ctxt c = errors::ctxt_append_name(ctxt, "Filter");
  const char* message = "Expected name or array of names";
  if (f.is<Null>()) {
    return {};
  }
  if (const Name* n = f.as<Name>()) {
    return {n->name.str()};
  }
  const Array* a = f.as<Array>();
  if (a == nullptr) {
    throw PDFError(message, c);
  }
  std::vector<std::string> names;
  for (const Directobject& item : a->items) {
    const Name* n = item.as<Name>();
    if (n == nullptr) {
      throw PDFError(message, c);
    }
    names.push_back(n->name.str());
  }
  return names;
}

// Answers exactly n dictionaries, so params[i] belongs to filters[i] and callers index both
// without a check. A single dictionary counts as a list of one: it suits one filter, but with two
// filters the sizes 1 and 2 differ and the call throws.
std::vector<Dictionary> read_params(const Dictionary& d, const Ctxt& ctxt, size_t n) {
  const Directobject& p = dict_find(d, "DecodeParms");
  const Ctxt c = errors::ctxt_append_name(ctxt, "DecodeParms");
  if (p.is<Null>()) {
    return std::vector<Dictionary>(n);
  }
  std::vector<const Directobject*> items;
  if (const Array* a = p.as<Array>()) {
    for (const Directobject& item : a->items) {
      items.push_back(&item);
    }
  } else {
    items.push_back(&p);
  }
  const char* message = "Expected dictionary or array of dictionaries";
  if (items.size() != n) {
    throw PDFError(message, c);
  }
  std::vector<Dictionary> out;
  for (const Directobject* item : items) {
    if (const Dictionary* dict = item->as<Dictionary>()) {
      out.push_back(*dict);
    } else if (item->is<Null>()) {
      // The empty dictionary keeps the positions aligned: with two filters, a null followed by a
      // dictionary gives the first filter no parameters and the second its own.
      out.emplace_back();
    } else {
      throw PDFError(message, c);
    }
  }
  return out;
}

// Hands over a lookup instead of the dictionary. A missing key and a value that is not an integer
// get different answers, so extract_predictor can tell them apart.
predictor::Params read_predictor(const Ctxt& param_ctxt, const Dictionary& params) {
  return predictor::extract_predictor(param_ctxt, [&params](std::string_view key) {
    const Directobject& v = dict_find(params, key);
    if (v.is<Null>()) {
      return predictor::ParamValue(predictor::Absent{});
    }
    if (const Int* i = v.as<Int>()) {
      return predictor::ParamValue(i->value);
    }
    return predictor::ParamValue(predictor::NotInteger{});
  });
}

// The output of one filter may hold at most max_size bytes: passing it is the budget's failure.
std::string limited(std::optional<std::string> out, bool over_limit, std::size_t max_size,
                    const char* message, const Ctxt& ctxt) {
  // The ASCII codecs take no limit, so their finished output is measured here; exactly max_size
  // bytes still pass. This test comes first because a codec stopped by the limit also answers
  // nothing, which codec_result would report as an error in the stream.
  if (over_limit || (out && out->size() > max_size)) {
    budget::exceeded(ctxt);
  }
  return codec_result(std::move(out), message, ctxt);
}

// report: whether warnings are written (not when bytes dropped earlier are made again).
std::string decode_flate(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                         const Dictionary& params, bool report, std::size_t max_size) {
  // A bad parameter fails before any inflation.
  const predictor::Params pred = read_predictor(param_ctxt, params);
  bool over = false;
  std::optional<std::string> out = zlib::decode(in, max_size, &over);
  // One more attempt is made without a final line feed. Passing the limit is excluded, since that
  // is no sign of a stray byte, and the empty test must come before back, which needs at least one
  // character.
  if (!out && !over && !in.empty() && in.back() == '\n') {
    if (report) {
      errors::warning("Flate/Zlib stream with appended newline", stream_ctxt);
    }
    out = zlib::decode(in.substr(0, in.size() - 1), max_size, &over);
  }
  // Either attempt may have set this.
  if (over) {
    budget::exceeded(stream_ctxt);
  }
  const std::string inflated =
      codec_result(std::move(out), "Error in Flate/Zlib stream", stream_ctxt);
  return predictor::decode_predictor(inflated, stream_ctxt, param_ctxt, pred);
}

// The length decode_flate answers, without keeping the content when there is no predictor.
size_t flate_size(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                  const Dictionary& params) {
  const predictor::Params pred = read_predictor(param_ctxt, params);
  // Undoing a predictor needs the inflated bytes, so only predictor 1, which means none, can be
  // measured by counting. For other values the whole content is built, measured and discarded.
  if (pred.predictor.value() != 1) {
    return decode_flate(in, stream_ctxt, param_ctxt, params, true, zlib::kMaxDecodedSize).size();
  }
  std::optional<size_t> size = zlib::decoded_size(in);
  // The same retry as in decode_flate, so that measuring a stream gives the same warning as
  // decoding it.
  if (!size && !in.empty() && in.back() == '\n') {
    errors::warning("Flate/Zlib stream with appended newline", stream_ctxt);
    size = zlib::decoded_size(in.substr(0, in.size() - 1));
  }
  if (!size) {
    throw PDFError("Error in Flate/Zlib stream", stream_ctxt);
  }
  return *size;
}

// Sets Length, sets or removes Filter, removes DecodeParms.
void reset_stream_dict(Dictionary& d, size_t length, const std::string& filter) {
  directobject::dict_set(d, "Length",
                         Directobject{Int{BoundedInt::of_int64(static_cast<int64_t>(length))}});
  directobject::dict_set(d, "Filter",
                         filter.empty() ? Directobject{Null{}} : Directobject{Name{filter}});
  // The encoders here apply no predictor, so old parameters would make a later decode undo one
  // that was never applied. Without a filter, a dictionary left here would also fail the count
  // test of read_params.
  directobject::dict_set(d, "DecodeParms", Directobject{Null{}});
}

// One filter whose output may hold at most max_size bytes.
std::string decode_one(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                       const std::string& filter, const Dictionary& params, bool report,
                       std::size_t max_size) {
  bool over = false;
  if (filter == "FlateDecode") {
    return decode_flate(in, stream_ctxt, param_ctxt, params, report, max_size);
  }
  if (filter == "RunLengthDecode") {
    std::optional<std::string> out = runlength::decode(in, max_size, &over);
    return limited(std::move(out), over, max_size, "Error in RunLength stream", stream_ctxt);
  }
  if (filter == "ASCIIHexDecode") {
    return limited(asciihex::decode(in), false, max_size, "Error in ASCIIHex stream", stream_ctxt);
  }
  if (filter == "ASCII85Decode") {
    return limited(ascii85::decode(in), false, max_size, "Error in ASCII85 stream", stream_ctxt);
  }
  if (filter == "LZWDecode") {
    std::optional<std::string> out = lzw::decode(in, max_size, &over);
    return limited(std::move(out), over, max_size, "Error in LZW stream", stream_ctxt);
  }
  const Ctxt filter_ctxt = errors::ctxt_append_name(stream_ctxt, "Filter");
  if (is_not_implemented(filter)) {
    throw PDFError("Not implemented decoding of stream filter : " + filter, filter_ctxt);
  }
  throw PDFError("Invalid stream filter : " + printable::name(filter), filter_ctxt);
}

// How much one more filter output may hold: the limit of one stream, and what the budget leaves
// beside the output of the filter before it (`transient`), which is held until it is replaced.
std::size_t room_for(const Pdfstream& s, std::size_t transient) {
  const std::shared_ptr<DecodeBudget>& b = PdfstreamAccess::get_budget(s);
  // Without a budget only the limit of one stream applies; with one, the smaller of the two
  // numbers does.
  return b ? std::min(zlib::kMaxDecodedSize, budget::room(*b, transient)) : zlib::kMaxDecodedSize;
}

// The filters applied in order to the stored bytes.
std::string decode_filters(const Pdfstream& s, const std::vector<std::string>& filters,
                           const std::vector<Dictionary>& params, const Ctxt& ctxt, bool report) {
  if (filters.empty()) {
    if (s.encoded().size() > room_for(s, 0)) {
      budget::exceeded(ctxt);
    }
    return std::string(s.encoded());
  }
  const Ctxt param_ctxt = errors::ctxt_append_name(ctxt, "DecodeParms");
  // The first filter reads the stored bytes in place; they are not the output of a filter, so
  // transient is 0.
  std::string bytes =
      decode_one(s.encoded(), ctxt, param_ctxt, filters[0], params[0], report, room_for(s, 0));
  for (size_t i = 1; i < filters.size(); ++i) {
    // decode_one reads the old bytes through a view while it builds a new string, so both exist
    // until the assignment; that is why the old size is passed as transient. For ASCII85Decode
    // followed by FlateDecode, the call above turns text into zlib data and this loop runs once to
    // inflate it.
    bytes = decode_one(bytes, ctxt, param_ctxt, filters[i], params[i], report,
                       room_for(s, bytes.size()));
  }
  return bytes;
}

std::string redecode(const Pdfstream& s) {
  // The same bytes and filters decoded once without failure, so this run succeeds too; its
  // warnings were written then.
  const std::vector<std::string> filters = read_filters(s.dictionary(), errors::ctxt_none);
  const std::vector<Dictionary> params =
      read_params(s.dictionary(), errors::ctxt_none, filters.size());
  return decode_filters(s, filters, params, errors::ctxt_none, false);
}

}  // namespace

Pdfstream make_encoded(Dictionary dictionary, std::string encoded) {
  return Pdfstream(std::move(dictionary), std::move(encoded));
}

Pdfstream with_budget(Pdfstream s, std::shared_ptr<DecodeBudget> budget) {
  // Only later decodings are counted: content the record already holds stays as it was kept.
  PdfstreamAccess::set_budget(s, std::move(budget));
  return s;
}

bool has_budget(const Pdfstream& s) {
  return PdfstreamAccess::get_budget(s) != nullptr;
}

Pdfstream set_dict(const Pdfstream& s, Dictionary dictionary) {
  Pdfstream out = s;
  // Compared before dictionary is moved from below. With equal entries a dropped copy can make its
  // content again by itself, so a change to some other key costs no decoding.
  const bool same_filters =
      dict_find(dictionary, "Filter") == dict_find(s.dictionary(), "Filter") &&
      dict_find(dictionary, "DecodeParms") == dict_find(s.dictionary(), "DecodeParms");
  PdfstreamAccess::set_dict(out, std::move(dictionary));
  if (!same_filters) {
    PdfstreamAccess::keep_content(s, out);
  }
  return out;
}

Pdfstream decrypt(const CryptoContext& crypto, const Key& key, const Pdfstream& s) {
  // Metadata may be left in the clear by the handler's EncryptMetadata setting.
  const bool metadata =
      directobject::dict_find(s.dictionary(), "Type") == Directobject{Name{"Metadata"}};
  // Streams and strings get separate decryptors, because a PDF encryption dictionary can name a
  // different crypt filter for each.
  const Decryptor stream_fn = crypto::decrypt_for_object(
      crypto, metadata ? CryptTarget::MetadataStream : CryptTarget::Stream, key);
  const Decryptor string_fn = crypto::decrypt_for_object(crypto, CryptTarget::String, key);
  std::string plain = stream_fn(s.encoded());
  Dictionary d = directobject::decrypt_dict(string_fn, s.dictionary());
  // Taken from the plain bytes, because encryption can lengthen data, as AES does with its
  // initialisation vector and padding.
  directobject::dict_set(
      d, "Length", Directobject{Int{BoundedInt::of_int64(static_cast<int64_t>(plain.size()))}});
  Pdfstream out = s;
  PdfstreamAccess::set_dict(out, std::move(d));
  PdfstreamAccess::set_encoded(out, std::move(plain));
  PdfstreamAccess::keep_content(s, out);
  return out;
}

std::string decode_filter(std::string_view in, const Ctxt& stream_ctxt, const Ctxt& param_ctxt,
                          const std::string& filter, const Dictionary& params) {
  // There is no record here and so no budget: only the limit of one stream applies.
  return decode_one(in, stream_ctxt, param_ctxt, filter, params, true, zlib::kMaxDecodedSize);
}

// Filters go by their decoding names, as the Filter entry will hold them, so FlateDecode here
// means to compress.
std::string encode_filter(std::string_view in, const Ctxt& ctxt, const std::string& filter) {
  if (filter.empty()) {
    return std::string(in);
  }
  if (filter == "FlateDecode") {
    return zlib::encode(in);
  }
  if (filter == "RunLengthDecode") {
    return runlength::encode(in);
  }
  if (filter == "ASCIIHexDecode") {
    return asciihex::encode(in);
  }
  if (filter == "ASCII85Decode") {
    return ascii85::encode(in);
  }
  if (filter == "LZWDecode") {
    return lzw::encode(in);
  }
  if (is_not_implemented(filter)) {
    throw PDFError("Not implemented encoding of stream filter : " + filter, ctxt);
  }
  throw PDFError("Invalid stream filter : " + filter, ctxt);
}

bool decode(Pdfstream& s, const Ctxt& ctxt, bool relax) {
  // Also true for dropped content: decode does not bring the bytes back, Pdfstream::decoded does.
  if (s.is_decoded()) {
    return true;
  }
  // Both entries are read outside run, out of reach of catch_, so a malformed one throws even with
  // relax.
  const std::vector<std::string> filters = read_filters(s.dictionary(), ctxt);
  const std::vector<Dictionary> params = read_params(s.dictionary(), ctxt, filters.size());
  const auto run = [&] {
    // The record changes only after the last filter has succeeded, so a failure leaves it
    // undecoded and a later call runs the filters again.
    PdfstreamAccess::set_decoded(s, decode_filters(s, filters, params, ctxt, true));
    return true;
  };
  if (!relax) {
    return run();
  }
  return errors::catch_([] { return false; }, run);
}

std::optional<std::string_view> unfiltered_content(const Pdfstream& s) {
  // The entries themselves must be null, so an empty Filter array is turned away here although
  // decode treats it as no filter. The size test is the one decode_filters makes before it copies
  // plain bytes.
  if (!dict_find(s.dictionary(), "Filter").is<Null>() ||
      !dict_find(s.dictionary(), "DecodeParms").is<Null>() || s.encoded().size() > room_for(s, 0)) {
    return std::nullopt;
  }
  return s.encoded();
}

bool is_plain_flate(const Dictionary& d) {
  const Directobject& filter = dict_find(d, "Filter");
  const auto* name = filter.as<Name>();
  // An array of one name counts as that name. With any other number of items name stays null,
  // since an array is no Name, and the answer is false.
  if (const auto* a = filter.as<Array>(); a != nullptr && a->items.size() == 1) {
    name = a->items.front().as<Name>();
  }
  // Without parameters the predictor is none: the inflated bytes are the content.
  return name != nullptr && name->name == "FlateDecode" && dict_find(d, "DecodeParms").is<Null>();
}

bool decode_inflated(Pdfstream& s, std::string& inflated) {
  // All tests come before the move, so on false the caller still has inflated intact.
  if (s.is_decoded() || !is_plain_flate(s.dictionary()) || inflated.size() > room_for(s, 0)) {
    return false;
  }
  PdfstreamAccess::set_decoded(s, std::move(inflated));
  return true;
}

namespace {

// f(decoded content) for a decoded record; dropped bytes are made again for this call only, so
// that a pass over every stream does not bring them all back into memory.
template <typename F>
auto with_decoded(const Pdfstream& s, F&& f) {
  // The bytes made here live only until f returns, so f must not answer a view into its argument.
  if (PdfstreamAccess::is_dropped(s)) {
    const std::string content = redecode(s);
    return f(std::string_view(content));
  }
  return f(s.decoded());
}

}  // namespace

bool check_decoding(Pdfstream& s, const Ctxt& ctxt, bool relax) {
  if (s.is_decoded()) {
    drop_decoded(s);
    return true;
  }
  const std::vector<std::string> filters = read_filters(s.dictionary(), ctxt);
  const std::vector<Dictionary> params = read_params(s.dictionary(), ctxt, filters.size());
  const auto run = [&] {
    // Only the length is wanted: plain bytes are measured in place, a lone FlateDecode goes
    // through flate_size, and any other chain is decoded in full and its result discarded.
    size_t size = 0;
    if (filters.empty()) {
      size = s.encoded().size();
    } else if (filters.size() == 1 && filters[0] == "FlateDecode") {
      size =
          flate_size(s.encoded(), ctxt, errors::ctxt_append_name(ctxt, "DecodeParms"), params[0]);
    } else {
      size = decode_filters(s, filters, params, ctxt, true).size();
    }
    PdfstreamAccess::set_decoded_size(s, size);
    return true;
  };
  if (!relax) {
    return run();
  }
  return errors::catch_([] { return false; }, run);
}

// The view points into the content the record holds and ends when the last record sharing it lets
// go. Content dropped earlier is made again and stays held after the call.
std::string_view get_decoded(Pdfstream& s, const Ctxt& ctxt) {
  decode(s, ctxt, false);
  if (!s.is_decoded()) {
    throw UnexpectedError("Stream was not decoded after a call to function decode");
  }
  return s.decoded();
}

void drop_decoded(Pdfstream& s) {
  PdfstreamAccess::drop(s);
}

bool holds_decoded(const Pdfstream& s) {
  return PdfstreamAccess::holds(s);
}

Pdfstream make_contents(std::string content, const Ctxt& ctxt, const std::string& filter) {
  // Encoding comes first because content is moved into the record below. That record has no
  // budget, so its bytes are not counted.
  std::string encoded = encode_filter(content, ctxt, filter);
  Dictionary d;
  reset_stream_dict(d, encoded.size(), filter);
  Pdfstream out(std::move(d), std::move(encoded));
  PdfstreamAccess::set_decoded(out, std::move(content));
  return out;
}

std::pair<Pdfstream, bool> reencode(Pdfstream& s, const Ctxt& ctxt, bool relax,
                                    const std::string& filter) {
  // This decodes the caller's record too, which stays decoded afterwards.
  if (!decode(s, ctxt, relax)) {
    return {s, false};
  }
  // relax covers the decoding only: an unknown or unimplemented filter to encode with throws in
  // either mode.
  std::string encoded = with_decoded(
      s, [&](std::string_view content) { return encode_filter(content, ctxt, filter); });
  Dictionary d = s.dictionary();
  reset_stream_dict(d, encoded.size(), filter);
  // Dropped bytes stay dropped: decoding the new bytes gives the same content back.
  Pdfstream out = s;
  PdfstreamAccess::set_dict(out, std::move(d));
  PdfstreamAccess::set_encoded(out, std::move(encoded));
  return {std::move(out), true};
}

std::string to_string_hl(const Pdfstream& s, const Selector& selector) {
  std::string buf;
  directobject::dict_to_string_impl(selector, "", buf, s.dictionary());
  const size_t size = s.is_decoded() ? s.decoded_size() : s.encoded().size();
  buf += "\nstream <";
  buf += s.is_decoded() ? "decoded" : "encoded";
  buf += " stream of length " + std::to_string(size) + ">";
  // Without a limit every length passes, and the limit itself is still allowed: with 100, a stream
  // of 100 bytes can be printed, while one of 101 gets only its dictionary and summary.
  const bool within_limit =
      !global.stream_limit || static_cast<int64_t>(size) <= *global.stream_limit;
  if (global.expand_streams && within_limit) {
    buf += '\n';
    if (s.is_decoded()) {
      with_decoded(s, [&buf](std::string_view content) { buf += content; });
    } else {
      buf += s.encoded();
    }
    buf += "\nendstream\n";
  }
  return buf;
}

std::string to_string(const Pdfstream& s) {
  return to_string_hl(s, entry::no_selector());
}

// Writes the stored bytes, decoded or not, so Length and Filter must already describe them. The
// line feed before endstream is not part of the data and does not count in Length. The text is
// appended to whatever buf holds.
void to_pdf_buf(std::string& buf, const Pdfstream& s) {
  directobject::dict_to_pdf_buf(buf, s.dictionary());
  buf += "stream\n";
  buf += s.encoded();
  buf += "\nendstream";
}

std::string to_pdf(const Pdfstream& s) {
  std::string buf;
  to_pdf_buf(buf, s);
  return buf;
}

}  // namespace pdfstream

std::string_view Pdfstream::decoded() const {
  // Null has two meanings here: an undecoded record answers an empty view, while a dropped one is
  // filled again through hold, so its bytes count against the budget once more.
  if (decoded_ == nullptr) {
    if (!is_decoded()) {
      return "";
    }
    decoded_ = PdfstreamAccess::hold(*this, pdfstream::redecode(*this));
  }
  return *decoded_;
}

}  // namespace morvane
