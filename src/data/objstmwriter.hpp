// The PDF writer of `cleanup --object-streams`: objects packed into Flate-compressed object
// streams and indexed by a compressed cross-reference stream, the form of PDF 1.5 and later.
#pragma once

#include <cstddef>
#include <string>

#include "data/document.hpp"

namespace morvane::objstmwriter {

// An object stream is closed once it holds this many objects, or this many bytes of object
// text. A reader inflates a whole object stream to reach any one of its objects, so it must stay
// small; every stream costs its dictionary, a fresh start of the compressor and the entries
// that name it. On the large manuals of our corpus, 1,000 objects or 128 KiB write 1.2 % less
// than 200 objects, and larger streams gain less than 0.5 % more.
inline constexpr std::size_t kObjectsPerStream = 1000;
inline constexpr std::size_t kBytesPerStream = std::size_t{1} << 17;

// Writes the document as one PDF file: the header the classic writer writes, every stream and
// every object of a non-zero generation as an indirect object of its own, every other object in
// an object stream, and last the cross-reference stream, whose dictionary holds the entries of
// the main trailer. The object streams and the cross-reference stream take the numbers after the
// document's largest, in the order written. The object that the trailer's Encrypt refers to, if
// any, stays out of the object streams (ISO 32000-1, 7.5.7); nothing is encrypted. Objects are
// packed in key order, so a document renumbered from 1 is written the same way each time.
// UnexpectedError when there is no trailer, or when an object number is 0 or has objects of two
// generations (the cross-reference stream has one entry per number).
void print_pdf(const document::Sink& sink, const Document& doc);
// The same file as one string.
std::string print_pdf(const Document& doc);

}  // namespace morvane::objstmwriter
