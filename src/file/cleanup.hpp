// The rewrite of the cleanup command: read a document, optionally merge each page's content
// streams and re-encode every stream, simplify references, renumber the reachable objects and
// write them as a new file with one body and one cross-reference section.
#pragma once

#include <string>

#include "data/document.hpp"
#include "params/openfile.hpp"

namespace morvane::file {

// Writes the cleaned copy of in_name to out_name (as outfile::replace does: a regular or new
// file appears only complete, a failure leaves no partial file; a terminal, a pipe or a name
// under /dev or /proc is written directly). An encrypted document read without decryption
// (strict reading, ignore-crypt) is refused with a PDFError: its rewrite would lose the content.
void cleanup(const std::string& in_name, const std::string& out_name);

// The writing step alone: the document's PDF form into out_name, as above. Bytes written from
// `source` (the input the document was read from) are released from memory once written.
void write_pdf(const std::string& out_name, const Document& doc, const InputFile* source = nullptr);

}  // namespace morvane::file
