// Output speed of the document printers on a large dictionary-heavy document: the text form of
// every object (--dump), the same with sorted dictionaries, and the PDF writer, each also into a
// reused buffer to separate formatting from the growth of one large string. Throughput is
// counted in bytes of output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/dictops.hpp"
#include "data/document.hpp"
#include "data/objectprint.hpp"
#include "params/params.hpp"

namespace {

using namespace morvane;  // NOLINT(google-build-using-namespace)

constexpr int64_t kPages = 50000;

Directobject integer(int64_t v) {
  return Directobject{Int{BoundedInt::of_int64(v)}};
}

Directobject real(std::string text) {
  return Directobject{Real{std::move(text)}};
}

Directobject name(std::string n) {
  return Directobject{Name{std::move(n)}};
}

Directobject ref(int64_t n) {
  return Directobject{Reference{Key::object(n, 0)}};
}

Directobject str(std::string s) {
  return Directobject{String{std::move(s)}};
}

Directobject array(std::vector<Directobject> items) {
  return Directobject{Array{std::move(items)}};
}

Dictionary dict(std::vector<std::pair<std::string, Directobject>> entries) {
  Dictionary d;
  for (auto& [k, v] : entries) {
    directobject::dict_set(d, std::move(k), std::move(v));
  }
  return d;
}

Directobject dict_object(std::vector<std::pair<std::string, Directobject>> entries) {
  return Directobject{dict(std::move(entries))};
}

// A page as real files write them: nested resource dictionaries, arrays of numbers and names,
// references, text and binary strings. Keys are deliberately unsorted.
Directobject page(int64_t i) {
  const int64_t font = kPages + 3 + i % 40;
  std::string title = "Page (" + std::to_string(i) + ") of the report\\";
  std::string id = {static_cast<char>(i & 0xFF),
                    '\x01',
                    '\xFE',
                    static_cast<char>((i >> 8) & 0xFF),
                    '\x7F',
                    'q',
                    '\0',
                    '\x9C'};
  return dict_object({
      {"Type", name("Page")},
      {"Parent", ref(2)},
      {"MediaBox", array({integer(0), integer(0), integer(612), integer(792)})},
      {"CropBox", array({real("8.5"), real("8.5"), real("603.5"), real("783.5")})},
      {"Resources",
       dict_object({
           {"Font", dict_object({{"F1", ref(font)}, {"F2", ref(font + 1)}, {"F3", ref(font + 2)}})},
           {"XObject", dict_object({{"Im" + std::to_string(i % 7), ref(kPages + 50 + i % 7)}})},
           {"ProcSet", array({name("PDF"), name("Text"), name("ImageB"), name("ImageC")})},
           {"ExtGState", dict_object({{"GS1", dict_object({{"Type", name("ExtGState")},
                                                           {"LW", integer(1)},
                                                           {"CA", real("0.5")},
                                                           {"ca", real("0.75")},
                                                           {"BM", name("Normal")}})}})},
           {"ColorSpace", dict_object({{"CS0", array({name("ICCBased"), ref(kPages + 60)})}})},
       })},
      {"Contents", array({ref(kPages + 100 + 2 * i), ref(kPages + 101 + 2 * i)})},
      {"Annots", array({ref(3 * kPages + 200 + i), ref(3 * kPages + 201 + i)})},
      {"Group", dict_object({{"S", name("Transparency")},
                             {"CS", name("DeviceRGB")},
                             {"I", Directobject{Bool{true}}}})},
      {"Rotate", integer(i % 4 * 90)},
      {"StructParents", integer(i)},
      {"Tabs", name("S")},
      {"UserUnit", real("1.0")},
      {"PieceInfo",
       dict_object({{"Producer#Data", dict_object({{"LastModified", str("D:20240102030405+01'00'")},
                                                   {"Private", str(std::move(id))}})}})},
      {"Title", str(std::move(title))},
  });
}

// Catalog, page tree over every page, then the pages from object 3 on: about 50 MB of text form.
const Document& large_document() {
  static const Document doc = [] {
    Document d = document::create();
    const auto add = [&d](int64_t n, Directobject o) {
      document::add(d, Key::object(n, 0), indirectobject::make_direct(std::move(o)));
    };
    add(1, dict_object({{"Type", name("Catalog")}, {"Pages", ref(2)}}));
    std::vector<Directobject> kids;
    for (int64_t i = 0; i < kPages; ++i) {
      kids.push_back(ref(3 + i));
    }
    add(2, dict_object({{"Type", name("Pages")},
                        {"Kids", array(std::move(kids))},
                        {"Count", integer(kPages)}}));
    for (int64_t i = 0; i < kPages; ++i) {
      add(3 + i, page(i));
    }
    document::add_trailer(d, dict({{"Size", integer(kPages + 3)}, {"Root", ref(1)}}));
    return d;
  }();
  return doc;
}

void report(benchmark::State& state, size_t out_size) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(out_size));
  state.counters["output_MB"] = static_cast<double>(out_size) / 1e6;
}

// The text form object by object, as the inspection commands print single objects.
void BM_DirectobjectToString(benchmark::State& state) {
  const Document& doc = large_document();
  size_t out_size = 0;
  for (auto _ : state) {
    out_size = 0;
    for (const auto& [k, o] : doc.objects) {
      const std::string text = directobject::to_string(*o.direct());
      out_size += text.size();
      benchmark::DoNotOptimize(text.data());
    }
  }
  report(state, out_size);
}

BENCHMARK(BM_DirectobjectToString)->Unit(benchmark::kMillisecond);

// The same formatting appended to one buffer whose capacity survives the iterations, so that
// the growth of a whole-document string (copies and fresh pages) is left out.
void BM_DirectobjectToStringReusedBuffer(benchmark::State& state) {
  const Document& doc = large_document();
  std::string buf;
  const auto fill = [&] {
    buf.clear();
    for (const auto& [k, o] : doc.objects) {
      directobject::to_string_impl(Selector{}, "", buf, *o.direct());
      buf += "\n\n";
    }
  };
  // An untimed first pass leaves the buffer at its final capacity with its pages mapped.
  fill();
  for (auto _ : state) {
    fill();
    benchmark::DoNotOptimize(buf.data());
  }
  report(state, buf.size());
}

BENCHMARK(BM_DirectobjectToStringReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_DirectobjectToPdfReusedBuffer(benchmark::State& state) {
  const Document& doc = large_document();
  std::string buf;
  const auto fill = [&] {
    buf.clear();
    for (const auto& [k, o] : doc.objects) {
      indirectobject::to_pdf_buf(buf, o);
      buf += '\n';
    }
  };
  fill();
  for (auto _ : state) {
    fill();
    benchmark::DoNotOptimize(buf.data());
  }
  report(state, buf.size());
}

BENCHMARK(BM_DirectobjectToPdfReusedBuffer)->Unit(benchmark::kMillisecond);

void BM_DocumentPrint(benchmark::State& state) {
  const Document& doc = large_document();
  size_t out_size = 0;
  for (auto _ : state) {
    const std::string text = document::print(doc);
    out_size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  report(state, out_size);
}

BENCHMARK(BM_DocumentPrint)->Unit(benchmark::kMillisecond);

void BM_DocumentPrintSorted(benchmark::State& state) {
  const Document& doc = large_document();
  const bool saved = global.sort_dicts;
  global.sort_dicts = true;
  size_t out_size = 0;
  for (auto _ : state) {
    const std::string text = document::print(doc);
    out_size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  global.sort_dicts = saved;
  report(state, out_size);
}

BENCHMARK(BM_DocumentPrintSorted)->Unit(benchmark::kMillisecond);

void BM_DocumentPrintPdf(benchmark::State& state) {
  const Document& doc = large_document();
  size_t out_size = 0;
  for (auto _ : state) {
    const std::string pdf = document::print_pdf(doc);
    out_size = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  report(state, out_size);
}

BENCHMARK(BM_DocumentPrintPdf)->Unit(benchmark::kMillisecond);

}  // namespace
