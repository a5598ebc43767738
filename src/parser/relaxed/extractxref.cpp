/*
 * Reads the cross-reference sections of a PDF and follows the links between them. parsexref()
 * takes one offset, tries a textual table there and falls back to a cross-reference stream; either
 * way the entries go into the shared table of the XrefReader and the section's dictionary is
 * returned. parsetrailer() takes such a dictionary and visits the sections named by its XRefStm
 * and Prev entries, calling parsexref() for each. Two sets in the reader steer the walk: `visited`
 * holds sections whose reading has begun, `finished` those whose whole chain is done.
 */
#include "parser/relaxed/extractxref.hpp"

#include <cstdio>
#include <vector>

#include "data/dictops.hpp"
#include "data/objectprint.hpp"
#include "params/params.hpp"
#include "params/print.hpp"
#include "parser/convert.hpp"
#include "parser/relaxed/fetchcommon.hpp"
#include "parser/relaxed/parser.hpp"
#include "parser/relaxed/xrefparser.hpp"
#include "stream/budget.hpp"
#include "util/algo.hpp"

namespace morvane::extractxref {

namespace {

using directobject::dict_find;

Ctxt at_file(BoundedInt offset) {
  return errors::make_ctxt_pos(errors::make_pos_file(offset));
}

std::string_view from(const XrefReader& r, BoundedInt offset) {
  return r.input.substr(static_cast<size_t>(offset.value()));
}

void seek_xref(const XrefReader& r, BoundedInt offset) {
  // Must run before from(), whose conversion to size_t would turn a negative offset into a huge
  // index. An offset equal to the length is refused too, as no byte is left to read there.
  if (offset >= r.length || offset.value() < 0) {
    throw PDFError("Invalid startxref", at_file(offset));
  }
}

// The textual section after "xref": subsections up to "trailer", then the trailer dictionary.
// The range recorded runs from the "xref" keyword at `section`, so that the keyword is no hole.
std::pair<BoundedInt, Dictionary> parsexref_table(XrefReader& r, BoundedInt section,
                                                  BoundedInt start) {
  BoundedInt pos = start;
  for (;;) {
    print::debug(
        [&] { return "Parsing xref table section" + errors::ctxt_to_string(at_file(pos)); });
    Xreflexer trailer_lexer(from(r, pos), pos);
    // Each round first tries to read "trailer" with a lexer of its own. On failure that lexer is
    // dropped and `pos` has not moved, so the same bytes are read again as a subsection header.
    const bool at_trailer = errors::catch_msg([](const std::string&) { return false; },
                                              [&] {
                                                xrefparser::trailer(trailer_lexer, at_file(pos));
                                                return true;
                                              });
    if (at_trailer) {
      pos = trailer_lexer.buf().offset_of(trailer_lexer.buf().pos);
      break;
    }
    Xreflexer lexer(from(r, pos), pos);
    const auto [first, count] = xrefparser::xrefsection(lexer, at_file(pos));
    for (int64_t i = 0; i < count.value(); ++i) {
      const BoundedInt at = lexer.buf().offset_of(lexer.buf().pos);
      const auto [gen, entry] =
          xrefparser::xrefentry(lexer, errors::make_ctxt_pos(errors::make_pos_file(pos)));
      (void)at;
      // Entries carry no object number; it follows from their place. A subsection with first 5 and
      // count 3 describes objects 5, 6 and 7.
      const Key key = key::make_gen(first + BoundedInt::of_int64(i), gen);
      xref::add(
          r.table, key,
          xref::make_value(entry.offset, entry.in_use ? XrefKind{InUse{}} : XrefKind{Free{}}));
    }
    // Moves past the subsection just read, so that the next round looks for a trailer or another
    // header there.
    pos = lexer.buf().offset_of(lexer.buf().pos);
  }
  const Ctxt ctxt = errors::make_ctxt(Key::trailer(), errors::make_pos_file(pos));
  auto [dict, end] = parser::trailerdict(from(r, pos), pos, ctxt);
  r.intervals.add(Interval{section, end - BoundedInt::of_int(1)}, Key::trailer());
  // The position returned is the one just after the "trailer" keyword, not the start of the
  // section; the caller uses it as the context of the dictionary.
  return {pos, std::move(dict)};
}

BoundedInt nonnegative(const Ctxt& ctxt, const char* entry, const Dictionary& d,
                       const char* message) {
  return directobject::get_nonnegative_int(
      std::nullopt, message, errors::ctxt_append_name(ctxt, entry), dict_find(d, entry));
}

void parsexrefstm_subsection(XrefReader& r, const Key& stream_key, std::string_view data,
                             BoundedInt& cursor, const std::vector<int>& w, BoundedInt width,
                             BoundedInt first, BoundedInt count) {
  for (int64_t i = 0; i < count.value(); ++i) {
    // The generation is not known until the third field is read, so this key with generation 0
    // serves for messages and for compressed entries.
    const Key key = key::make_0(first + BoundedInt::of_int64(i));
    const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_stream(stream_key, cursor));
    try {
      // An entry is three big-endian fields, of w[0], w[1] and w[2] bytes. With W [1 2 1], the
      // bytes 01 00 10 00 give type 1, offset 16 and generation 0. When w[0] is zero the type
      // defaults to 1, an in-use object.
      const BoundedInt type = convert::int_of_bytes(data, cursor, w[0], BoundedInt::of_int(1));
      print::debug([&] {
        return "Xref stream entry : type = " + type.to_string() + errors::ctxt_to_string(ctxt);
      });
      if (type.value() > 2) {
        throw PDFError("Error in xref stream", ctxt);
      }
      // A missing third field is read as 0 below. For types 0 and 2 that is reported as a warning
      // or an error, depending on the global setting; for type 1 it silently means generation 0.
      if (w[2] == 0 && type.value() == 0) {
        errors::warning_or_pdf_error(
            global.xref_stream_default_zero,
            "Free object entry in xref stream has no next generation number", ctxt);
      } else if (w[2] == 0 && type.value() == 2) {
        errors::warning_or_pdf_error(global.xref_stream_default_zero,
                                     "Compressed object entry in xref stream has no index", ctxt);
      }
      // Has no default, so a zero w[1] raises ConvertError, which the handler below turns into a
      // PDFError naming this entry.
      const BoundedInt f2 = convert::int_of_bytes(data, cursor + BoundedInt::of_int(w[0]), w[1]);
      const BoundedInt f3 =
          convert::int_of_bytes(data, cursor + BoundedInt::of_int(w[0] + w[1]), w[2], BoundedInt());
      if (type.value() == 0) {
        xref::add(r.table, key::make_gen(first + BoundedInt::of_int64(i), f3),
                  xref::make_value(f2, Free{}));
      } else if (type.value() == 1) {
        xref::add(r.table, key::make_gen(first + BoundedInt::of_int64(i), f3),
                  xref::make_value(f2, InUse{}));
      } else {
        // The fields change roles here: f2 is the object stream that holds the object and f3 its
        // index there, which is stored in the place of the offset.
        xref::add(r.table, key, xref::make_value(f3, Compressed{f2}));
      }
      budget::charge_entries(*r.document.budget, 1, ctxt);
    } catch (const ConvertError& e) {
      throw PDFError("Convert error in xref stream : " + e.message, ctxt);
    }
    // `cursor` is a reference to the caller's variable, so the next subsection continues at the
    // byte where this one ends.
    cursor = cursor + width;
  }
}

std::pair<BoundedInt, Dictionary> parsexref_stm(XrefReader& r, BoundedInt offset) {
  print::debug("Parsing xref stream");
  seek_xref(r, offset);
  const parser::Indirect read = parser::indirectobj(from(r, offset), offset, at_file(offset));
  const Ctxt ctxt = errors::make_ctxt(read.key, errors::make_pos_file(offset));
  const auto* start = std::get_if<parser::StreamStart>(&read.value);
  if (start == nullptr) {
    throw PDFError("Expected stream for xref but got non-stream object", ctxt);
  }
  const Dictionary& d = start->dictionary;
  const BoundedInt length = nonnegative(ctxt, "Length", d, "Expected non-negative integer");
  auto [stream, last] =
      fetchcommon::parsestream(read.key, start->data, length, r.input, r.length, d);
  (void)last;
  // The budget has to be attached before get_decoded() below, so that the decoding runs on a
  // stream that carries it.
  stream = pdfstream::with_budget(std::move(stream), r.document.budget);
  print::debug("Decoding xref stream");
  const std::string_view data = pdfstream::get_decoded(stream, ctxt);

  print::debug([&] { return "\t/W = " + directobject::to_string(dict_find(d, "W")); });
  const std::vector<BoundedInt> w_values = directobject::get_array_of(
      [](std::string_view m, const Ctxt& c, const Directobject& o) {
        return directobject::get_nonnegative_int(std::nullopt, m, c, o);
      },
      std::nullopt, "Expected array of 3 non-negative ints", errors::ctxt_append_name(ctxt, "W"),
      dict_find(d, "W"), false, 3);
  print::debug([&] { return "\t/Size = " + directobject::to_string(dict_find(d, "Size")); });
  const BoundedInt size = nonnegative(ctxt, "Size", d, "Expected non-negative integer");
  print::debug([&] { return "\t/Index = " + directobject::to_string(dict_find(d, "Index")); });
  const Ctxt index_ctxt = errors::ctxt_append_name(ctxt, "Index");
  // Without Index there is one subsection that starts at 0 and has Size entries: a Size of 20
  // covers objects 0 to 19.
  const std::vector<BoundedInt> index = directobject::get_array_of(
      [](std::string_view m, const Ctxt& c, const Directobject& o) {
        return directobject::get_nonnegative_int(std::nullopt, m, c, o);
      },
      std::vector<Directobject>{Directobject{Int{BoundedInt()}}, Directobject{Int{size}}},
      "Expected array of non-negative ints", index_ctxt, dict_find(d, "Index"));
  if (index.empty() || index.size() % 2 != 0) {
    throw PDFError("Expected pairs of ints", index_ctxt);
  }
  BoundedInt total;
  for (size_t j = 0; j < index.size(); j += 2) {
    // The sum is the first number after the previous subsection. [0 5 5 3] passes and so does a
    // gap, as in [0 5 9 1], but [0 5 3 2] is refused because 3 lies inside the first range.
    if (j > 0 && index[j] < index[j - 2] + index[j - 1]) {
      throw PDFError("Xref stream subsections must come in ascending order", index_ctxt);
    }
    total = total + index[j + 1];
  }
  const std::vector<int> w = {w_values[0].to_int(), w_values[1].to_int(), w_values[2].to_int()};
  const BoundedInt width = w_values[0] + w_values[1] + w_values[2];
  // int_of_bytes() does not check its reads against the data, so this equality is what keeps them
  // inside it. With W [1 2 1] and 20 entries, the decoded data must be exactly 80 bytes.
  if (BoundedInt::of_int64(static_cast<int64_t>(data.size())) != total * width) {
    throw PDFError("Xref stream length does not match parameters",
                   errors::ctxt_append_name(ctxt, "W"));
  }
  // With a width of zero, empty data matches any declared count, so the count says nothing about
  // the real size and must not drive the reservation.
  if (width.value() > 0) {
    // Exactly the entries that the decoded data holds.
    xref::reserve(r.table, static_cast<size_t>(total.value()));
  }
  // Declared outside the loop because the entries of all subsections lie end to end in the data.
  BoundedInt cursor;
  for (size_t j = 0; j < index.size(); j += 2) {
    parsexrefstm_subsection(r, read.key, data, cursor, w, width, index[j], index[j + 1]);
  }
  document::add_xrefstm(r.document, read.key);
  return {offset, d};
}

}  // namespace

std::pair<Ctxt, Dictionary> parsexref(XrefReader& r, BoundedInt offset) {
  const Ctxt ctxt = at_file(offset);
  print::debug([&] { return "Parsing xref table" + errors::ctxt_to_string(ctxt); });
  // parsetrailer() skips finished sections before it calls this, so an offset met again from there
  // belongs to a chain still being followed, which is a cycle.
  if (!r.visited.add(offset)) {
    throw PDFError("Cyclic xref tables detected", ctxt);
  }
  seek_xref(r, offset);
  Xreflexer lexer(from(r, offset), offset);
  // Not finding "xref" is no error yet: the section is read again from the same offset as a
  // stream, and a failure there is the one reported.
  const bool textual = errors::catch_msg([](const std::string&) { return false; },
                                         [&] {
                                           xrefparser::xref(lexer, ctxt);
                                           return true;
                                         });
  if (textual) {
    auto [at, dict] = parsexref_table(r, offset, lexer.buf().offset_of(lexer.buf().pos));
    return {errors::make_ctxt(Key::trailer(), errors::make_pos_file(at)), std::move(dict)};
  }
  auto [at, dict] = parsexref_stm(r, offset);
  return {errors::make_ctxt(Key::trailer(), errors::make_pos_file(at)), std::move(dict)};
}

void parsetrailer(XrefReader& r, BoundedInt start, const Ctxt& ctxt, const Dictionary& trailer) {
  // An explicit stack instead of recursion: a file may chain any number of sections. Each trailer
  // follows XRefStm (with everything reached from it) before Prev; once both are done, the
  // section's chain is finished (entry nullptr).
  struct Follow {
    Dictionary trailer;
    const char* entry;
    BoundedInt section;
  };

  std::vector<Follow> pending;
  const auto visit = [&](BoundedInt at, const Ctxt& c, const Dictionary& t) {
    r.stats.updates += 1;
    print::debug([&] { return "Parsing trailer" + errors::ctxt_to_string(c); });
    // The stack is last in, first out, so these go in backwards: XRefStm is taken first, then
    // Prev, then the marker. If A has XRefStm B and Prev C, the order is B with all it leads to, C
    // with all it leads to, and only then is A finished.
    pending.push_back({{}, nullptr, at});
    pending.push_back({t, "Prev", at});
    pending.push_back({t, "XRefStm", at});
  };
  visit(start, ctxt, trailer);
  while (!pending.empty()) {
    // Taken out of the vector before visit() can push and reallocate it; `v` below refers into
    // this copy.
    const Follow f = std::move(pending.back());
    pending.pop_back();
    if (f.entry == nullptr) {
      r.finished.add(f.section);
      continue;
    }
    const Directobject& v = dict_find(f.trailer, f.entry);
    // Null means that the trailer has nothing to follow under this name.
    if (v.is<Null>()) {
      continue;
    }
    const BoundedInt offset =
        directobject::get_positive_int(std::nullopt, "Expected positive integer",
                                       errors::make_ctxt_name(Key::trailer(), f.entry), v);
    print::debug([&] {
      return std::string("Trailer has /") + f.entry + " = " + offset.to_string() + " [0x" +
             algo::hex(offset.value()) + "]";
    });
    // Lets two sections point to the same older one: it is read once, and the second link is not
    // mistaken for a cycle.
    if (r.finished.mem(offset)) {
      print::debug(
          [&] { return "Xref section already read" + errors::ctxt_to_string(at_file(offset)); });
      continue;
    }
    auto [c, t] = parsexref(r, offset);
    // Appends only trailers reached through links; the one passed in by the caller is not added
    // here.
    r.document.trailers.push_back(t);
    visit(offset, c, t);
  }
}

}  // namespace morvane::extractxref
