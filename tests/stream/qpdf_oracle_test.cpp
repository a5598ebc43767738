// Cross-checks the stream pipeline and the PDF writer against an independent reader: a file
// written by document::print_pdf, whose streams use every filter we decode, is read back by the
// qpdf command, and its decoded stream data must equal ours and the original content byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/dictops.hpp"
#include "data/document.hpp"
#include "stream/pdfstream.hpp"
#include "support/objects.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using namespace testing;  // NOLINT(google-build-using-namespace)

const Ctxt kCtxt = errors::make_ctxt_key(Key::object(1, 0));

// ---- Running qpdf ----

// Equality of two byte strings, failing with their sizes and the first differing offset rather
// than kilobytes of binary.
::testing::AssertionResult same_bytes(std::string_view a, std::string_view b) {
  if (a == b) {
    return ::testing::AssertionSuccess();
  }
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    ++i;
  }
  return ::testing::AssertionFailure()
         << "sizes " << a.size() << " and " << b.size() << ", first difference at offset " << i;
}

// ---- Payloads ----

// Random bytes with stretches that the encoders treat specially: runs of one byte, and zero
// groups that ASCII85 writes as 'z'.
std::string random_payload(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < size) {
    const uint32_t pick = rng() % 16;
    if (pick == 0) {
      s.append(4 + rng() % 200, '\0');
    } else if (pick == 1) {
      s.append(2 + rng() % 300, static_cast<char>(rng()));
    } else {
      for (int i = 0; i < 64; ++i) {
        s += static_cast<char>(rng());
      }
    }
  }
  s.resize(size);
  return s;
}

// Content-stream-like text, with a final partial group for the ASCII filters.
std::string text_payload(uint32_t seed, size_t size) {
  std::mt19937 rng(seed);
  const char* const ops[] = {" m\n", " l\n", " Td\n", " re\nf\n", " cm\n", " w\n"};
  std::string s;
  while (s.size() < size) {
    s += std::to_string(rng() % 612) + "." + std::to_string(rng() % 100) + " " +
         std::to_string(rng() % 792) + ops[rng() % 6];
    if (rng() % 6 == 0) {
      s += "BT /F1 12 Tf (Line " + std::to_string(rng() % 90) + " of the page) Tj ET\n";
    }
  }
  s.resize(size);
  return s;
}

// A smooth image of rows x columns pixels of `colors` 8-bit components.
std::string image_payload(uint32_t seed, int rows, int columns, int colors) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      for (int k = 0; k < colors; ++k) {
        s += static_cast<char>(r * 3 + c * (k + 1) + static_cast<int>(rng() % 5));
      }
    }
  }
  return s;
}

// ---- Encodings built here rather than by our encoders ----

// PNG rows of 8-bit samples: each row is a filter-type byte then the row predicted from the
// previous one. types lists the filter type of each row, cycling.
std::string png_rows(std::string_view raw, int colors, int columns, const std::vector<int>& types) {
  const size_t bpp = static_cast<size_t>(colors);
  const size_t rowlen = bpp * static_cast<size_t>(columns);
  const auto at = [&](size_t r, size_t i) -> int {
    return static_cast<unsigned char>(raw[r * rowlen + i]);
  };
  std::string out;
  for (size_t r = 0; r * rowlen < raw.size(); ++r) {
    const int type = types[r % types.size()];
    out += static_cast<char>(type);
    for (size_t i = 0; i < rowlen; ++i) {
      const int left = i >= bpp ? at(r, i - bpp) : 0;
      const int up = r > 0 ? at(r - 1, i) : 0;
      const int up_left = r > 0 && i >= bpp ? at(r - 1, i - bpp) : 0;
      int guess = 0;
      switch (type) {
        case 1:
          guess = left;
          break;
        case 2:
          guess = up;
          break;
        case 3:
          guess = (left + up) / 2;
          break;
        case 4: {
          const int p = left + up - up_left;
          const int pa = std::abs(p - left);
          const int pb = std::abs(p - up);
          const int pc = std::abs(p - up_left);
          guess = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
          break;
        }
        default:
          break;
      }
      out += static_cast<char>((at(r, i) - guess) & 0xFF);
    }
  }
  return out;
}

// A dictionary-based LZW encoder (early change, 9 to 12 bits, a clear code before the table
// fills), so that decoders see table codes and width changes, which our literal-only encoder
// never writes.
std::string lzw_with_table(std::string_view in) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  std::string out;
  uint32_t acc = 0;
  int acc_bits = 0;
  int width = 9;
  const auto put = [&](int code) {
    acc = (acc << width) | static_cast<uint32_t>(code);
    acc_bits += width;
    while (acc_bits >= 8) {
      out += static_cast<char>((acc >> (acc_bits - 8)) & 0xFF);
      acc_bits -= 8;
    }
  };
  std::map<std::string, int, std::less<>> table;
  int next = 258;
  // Both sides count one entry per code written; the width grows when that count reaches it.
  const auto count_entry = [&] {
    ++next;
    if (next == (1 << width) && width < 12) {
      ++width;
    }
  };
  put(kClear);
  std::string w;
  for (const char c : in) {
    std::string wc = w + c;
    if (w.empty() || table.contains(wc)) {
      w = std::move(wc);
      continue;
    }
    put(w.size() == 1 ? static_cast<unsigned char>(w[0]) : table.at(w));
    table.emplace(std::move(wc), next);
    count_entry();
    if (next >= 4000) {
      put(kClear);
      table.clear();
      next = 258;
      width = 9;
    }
    w = std::string(1, c);
  }
  if (!w.empty()) {
    put(w.size() == 1 ? static_cast<unsigned char>(w[0]) : table.at(w));
    count_entry();
  }
  put(kEnd);
  if (acc_bits > 0) {
    out += static_cast<char>((acc << (8 - acc_bits)) & 0xFF);
  }
  return out;
}

// RunLength with repeat runs (our encoder writes literal runs only).
std::string runlength_with_repeats(std::string_view in) {
  std::string out;
  std::string literal;
  const auto flush = [&] {
    if (!literal.empty()) {
      out += static_cast<char>(literal.size() - 1);
      out += literal;
      literal.clear();
    }
  };
  size_t i = 0;
  while (i < in.size()) {
    size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) {
      ++run;
    }
    if (run >= 2) {
      flush();
      out += static_cast<char>(257 - run);
      out += in[i];
      i += run;
      continue;
    }
    literal += in[i++];
    if (literal.size() == 128) {
      flush();
    }
  }
  flush();
  out += static_cast<char>(128);
  return out;
}

// ---- The document ----

struct Case {
  std::string what;
  // In Filter order: the last one is the first applied when encoding.
  std::vector<std::string> filters;
  // Parameters of each filter (empty for none).
  std::vector<Dictionary> params;
  std::string payload;
  // The stored bytes, built by the caller.
  std::string encoded;
};

Dictionary predictor_params(int predictor, int colors, int columns) {
  return dict({{"Predictor", integer(predictor)},
               {"Colors", integer(colors)},
               {"Columns", integer(columns)}});
}

// Stored bytes from our encoders, innermost (last-listed) filter first.
std::string encode_chain(std::string bytes, const std::vector<std::string>& filters) {
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    bytes = pdfstream::encode_filter(bytes, kCtxt, *it);
  }
  return bytes;
}

Case ours(std::string what, std::vector<std::string> filters, std::string payload) {
  std::string encoded = encode_chain(payload, filters);
  std::vector<Dictionary> params(filters.size());
  return {std::move(what), std::move(filters), std::move(params), std::move(payload),
          std::move(encoded)};
}

// A chain whose last filter is FlateDecode with PNG prediction of the payload.
Case predicted(std::string what, std::vector<std::string> filters, int predictor, int colors,
               int columns, const std::vector<int>& types, std::string payload) {
  const std::string rows = png_rows(payload, colors, columns, types);
  std::string encoded = encode_chain(rows, filters);
  std::vector<Dictionary> params(filters.size());
  params.back() = predictor_params(predictor, colors, columns);
  return {std::move(what), std::move(filters), std::move(params), std::move(payload),
          std::move(encoded)};
}

std::vector<Case> make_cases() {
  const std::string random = random_payload(1, 5003);
  const std::string text = text_payload(2, 6001);
  std::vector<Case> cases = {
      ours("LZW random", {"LZWDecode"}, random),
      ours("LZW text", {"LZWDecode"}, text),
      ours("RunLength random", {"RunLengthDecode"}, random),
      ours("ASCII85 random", {"ASCII85Decode"}, random),
      ours("ASCII85 text", {"ASCII85Decode"}, text),
      ours("ASCIIHex random", {"ASCIIHexDecode"}, random),
      ours("Flate random", {"FlateDecode"}, random),
      ours("Flate text", {"FlateDecode"}, text),
      ours("ASCII85 over Flate", {"ASCII85Decode", "FlateDecode"}, text),
      ours("three filters", {"ASCIIHexDecode", "LZWDecode", "RunLengthDecode"},
           random_payload(3, 3001)),
      predicted("PNG Up rows, predictor 12", {"FlateDecode"}, 12, 3, 100, {2},
                image_payload(4, 20, 100, 3)),
      predicted("PNG rows of every type, predictor 15", {"FlateDecode"}, 15, 4, 37, {0, 1, 2, 3, 4},
                image_payload(5, 31, 37, 4)),
      predicted("ASCIIHex over predicted Flate", {"ASCIIHexDecode", "FlateDecode"}, 15, 1, 64,
                {4, 3, 1, 2, 0}, image_payload(6, 40, 64, 1)),
  };
  const auto handmade = [&cases](std::string what, std::string filter, std::string payload,
                                 std::string encoded) {
    cases.push_back({std::move(what),
                     {std::move(filter)},
                     {Dictionary()},
                     std::move(payload),
                     std::move(encoded)});
  };
  handmade("LZW with table codes", "LZWDecode", text, lzw_with_table(text));
  const std::string long_text = text_payload(7, 40000);
  handmade("LZW past a clear code", "LZWDecode", long_text, lzw_with_table(long_text));
  handmade("RunLength with repeat runs", "RunLengthDecode", random, runlength_with_repeats(random));
  return cases;
}

Directobject filter_entry(const std::vector<std::string>& filters) {
  if (filters.size() == 1) {
    return name(filters[0]);
  }
  Array a;
  for (const std::string& f : filters) {
    a.items.push_back(name(f));
  }
  return Directobject{std::move(a)};
}

// Null when no filter has parameters.
Directobject params_entry(const std::vector<Dictionary>& params) {
  bool any = false;
  for (const Dictionary& p : params) {
    any = any || !p.empty();
  }
  if (!any) {
    return null();
  }
  if (params.size() == 1) {
    return Directobject{params[0]};
  }
  Array a;
  for (const Dictionary& p : params) {
    a.items.push_back(p.empty() ? null() : Directobject{p});
  }
  return Directobject{std::move(a)};
}

Pdfstream case_stream(const Case& c) {
  Dictionary d = dict({{"Length", integer(static_cast<int64_t>(c.encoded.size()))},
                       {"Filter", filter_entry(c.filters)}});
  directobject::dict_set(d, "DecodeParms", params_entry(c.params));
  return pdfstream::make_encoded(std::move(d), c.encoded);
}

constexpr int64_t kFirstCase = 5;

// A one-page document: catalog, page tree, page, its content stream, then one stream per case
// from object kFirstCase on.
Document make_document(const std::vector<Case>& cases) {
  Document doc = document::create();
  const auto add = [&doc](int64_t n, Indirectobject o) {
    document::add(doc, Key::object(n, 0), std::move(o));
  };
  add(1, indirectobject::make_direct(dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}})));
  add(2, indirectobject::make_direct(dict_object(
             {{"Type", name("Pages")}, {"Kids", array({ref(3)})}, {"Count", integer(1)}})));
  add(3, indirectobject::make_direct(
             dict_object({{"Type", name("Page")},
                          {"Parent", ref(2)},
                          {"MediaBox", array({integer(0), integer(0), integer(612), integer(792)})},
                          {"Resources", dict_object({})},
                          {"Contents", ref(4)}})));
  add(4, indirectobject::make_stream(
             pdfstream::make_contents("0 0 m 612 792 l S\n", kCtxt, "FlateDecode")));
  int64_t n = kFirstCase;
  for (const Case& c : cases) {
    add(n++, indirectobject::make_stream(case_stream(c)));
  }
  document::add_trailer(doc, dict({{"Root", ref(1)}, {"Size", integer(n)}}));
  return doc;
}

class QpdfOracle : public ::testing::Test {
 protected:
  void SetUp() override {
    qpdf_ = find_on_path("qpdf");
    if (!qpdf_) {
      GTEST_SKIP() << "the qpdf command is not on PATH, so there is no independent reader to "
                      "compare with";
    }
    pdf_path_ = tmp_.write("oracle.pdf", document::print_pdf(make_document(cases_)));
  }

  std::optional<std::string> qpdf_;
  TempDir tmp_;
  std::vector<Case> cases_ = make_cases();
  std::string pdf_path_;
};

TEST_F(QpdfOracle, DecodesEveryFilterAsWeDo) {
  int64_t n = kFirstCase;
  for (const Case& c : cases_) {
    SCOPED_TRACE(c.what + ", object " + std::to_string(n));
    Pdfstream s = case_stream(c);
    const std::string_view decoded =
        pdfstream::get_decoded(s, errors::make_ctxt_key(Key::object(n, 0)));
    EXPECT_TRUE(same_bytes(decoded, c.payload)) << "ours against the payload";

    const RunResult r =
        run_program(*qpdf_, {"--show-object=" + std::to_string(n), "--filtered-stream-data",
                             "--decode-level=specialized", pdf_path_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(same_bytes(r.out, decoded)) << "qpdf against ours";
    ++n;
  }
}

TEST_F(QpdfOracle, WrittenFilePassesCheck) {
  const RunResult r = run_program(*qpdf_, {"--check", pdf_path_});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace morvane
