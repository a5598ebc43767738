// Small PDF files for the browser tests, built in the test so that each shows what it is about.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "fixtures/reading/pdfbuilder.hpp"
#include "stream/pdfstream.hpp"
#include "util/errors.hpp"

namespace morvane::testing {

// The content of the page: numbered lines, long enough to fill several screens of hex.
inline std::string page_content() {
  std::string text;
  for (int i = 0; i < 60; ++i) {
    text += "BT /F1 12 Tf 20 " + std::to_string(700 - 10 * i) + " Td (Line " + std::to_string(i) +
            ") Tj ET\n";
  }
  return text;
}

// A dictionary of n integer entries /K0 0 ... : one line each in its text form.
inline std::string long_dictionary(int n) {
  std::string body = "<<";
  for (int i = 0; i < n; ++i) {
    body += " /K" + std::to_string(i) + " " + std::to_string(i);
  }
  return body + " >>";
}

// Catalog 1, page tree 2, page 3 with the Flate content stream 4 and the font 5, information
// dictionary 6, and the unreferenced dictionary 7 of 60 entries.
inline std::string browse_pdf() {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  b.obj(3,
        "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 612 792 ] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R >> >> >>");
  b.stream(4, " /Filter /FlateDecode",
           pdfstream::encode_filter(page_content(), errors::ctxt_none, "FlateDecode"));
  b.obj(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  b.obj(6, "<< /Producer (morvane tests) /CreationDate (D:20240101000000Z) >>");
  b.obj(7, long_dictionary(60));
  return b.finish(b.xref(" /Root 1 0 R /Info 6 0 R /ID [ (first) (second) ]"));
}

// The files of a browser run on browse_pdf().
inline std::vector<std::pair<std::string, std::string>> browse_files() {
  return {{"browse.pdf", browse_pdf()}};
}

// A file that the full parse rejects (object 3 never ends) while its cross-reference section
// and its other objects are sound; object 4 is free.
inline std::string rejected_pdf() {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R");
  b.stream(5, "", "raw stream data");
  return b.finish(b.xref(" /Root 1 0 R"));
}

// A catalog whose keys hold a line feed, a carriage return and a tab (written #0A, #0D, #09),
// each referring to object 4, and the stream 5 whose filter name holds the escape sequence that
// clears a terminal.
inline std::string control_pdf() {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /LF#0Aname 4 0 R /CR#0Dname 4 0 R /Bad#09Tab 4 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [ ] /Count 0 >>");
  b.obj(4, "<< /Note (four) >>");
  b.stream(5, " /Filter /Bad#1B#5B2Jfilter", "data");
  return b.finish(b.xref(" /Root 1 0 R"));
}

// A file that breaks three rules: the page tree root has an entry its class lacks (object 2),
// the outline root a negative count (object 5, entry /Count), and the page's content ends a text
// object it never began (object 4).
inline std::string faulty_pdf() {
  PdfBuilder b("%PDF-1.4\n");
  b.obj(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 5 0 R >>");
  b.obj(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Foo 1 >>");
  b.obj(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
  b.stream(4, "", "ET");
  b.obj(5, "<< /Type /Outlines /Count -1 >>");
  return b.finish(b.xref(" /Root 1 0 R"));
}

}  // namespace morvane::testing
