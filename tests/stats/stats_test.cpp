/*
 * Checks the plain-text report built from a Stats record. Each case starts from an empty record or
 * from clean_run, sets a few fields, and compares the whole output of to_string, so both the order
 * of lines and the absence of lines are tested. Fields left unset make their lines disappear, and
 * a record without a version reduces the report to one line. Separate tests cover print_version
 * and the printing to standard output.
 */
#include "stats/stats.hpp"

#include <gtest/gtest.h>

#include <string>

namespace morvane {
namespace {

// A record as a completed run on a clean, unencrypted file with 10 objects leaves it.
Stats clean_run() {
  // Each caller gets its own copy, so a case built on it differs from the clean report only
  // through the fields it changes.
  Stats s = stats::create();
  s.version = Version1{4};
  s.updates = 0;
  s.object_count = 10;
  // The reports list the filters by name, DCTDecode first, whatever the order here.
  s.filter_counts = {{"FlateDecode", 3}, {"DCTDecode", 1}};
  // Equal to object_count: the rate is 10 / 10, and the line saying all types were fully checked
  // can appear.
  s.known_type_count = 10;
  s.graph_ok = true;
  s.content_streams_ok = true;
  return s;
}

// The first of the pair is false for a record without a version. An unknown version still counts
// as a PDF file.
TEST(Stats, Version) {
  Stats s = stats::create();
  EXPECT_EQ(stats::print_version(s), std::make_pair(false, std::string("Not a PDF file\n")));
  s.version = VersionUnknown{};
  EXPECT_EQ(stats::print_version(s), std::make_pair(true, std::string("Version : unknown\n")));
  s.version = Version1{7};
  EXPECT_EQ(stats::print_version(s), std::make_pair(true, std::string("Version : 1.7\n")));
}

TEST(Stats, Reports) {
  struct Case {
    const char* what;
    Stats s;
    std::string report;
  };

  Stats not_pdf = stats::create();
  not_pdf.updates = 0;  // ignored while the file is not recognised

  // With updates and object_count unset, the report goes straight from the version to the
  // information strings.
  Stats xref_failed = stats::create();
  xref_failed.version = VersionUnknown{};
  xref_failed.producer = "Writer";
  // These bytes are not printable text, so the ID is expected in hex as <01AB>, while the ID x
  // further down is expected as (x).
  xref_failed.document_id = std::string("\x01\xAB", 2);

  // Encryption shortens the report: the object, filter, type and graph lines are left out although
  // clean_run set their fields. The owner password flag is not set, so that password is reported
  // as invalid.
  Stats encrypted = clean_run();
  encrypted.encrypted = true;
  encrypted.user_password_valid = true;
  encrypted.encrypt_v = 2;
  encrypted.encrypt_r = 3;
  // The parenthesis must come out escaped, since the report puts the string in parentheses.
  encrypted.encrypt_u = "u(";
  encrypted.encrypt_o = "o";
  encrypted.document_id = "id";

  // An update or an object stream removes the line that begins with Neither. No object count is
  // set, so the report ends after the object stream line.
  Stats updated = stats::create();
  updated.version = Version1{5};
  updated.updates = 1;
  updated.has_object_streams = true;

  // known_type_count stays unset, so no type lines follow the object count.
  Stats free_objects = stats::create();
  free_objects.version = Version1{3};
  free_objects.updates = 0;
  free_objects.has_free_objects = true;
  free_objects.object_count = 4;

  Stats info = stats::create();
  info.version = Version1{2};
  info.updates = 0;
  info.object_count = 2;
  info.producer = "P";
  info.creator = "C";
  info.creation_date = "D:2020";
  // The line feed must be printed as a backslash and an n, or it would split the report line.
  info.mod_date = "D:2021\n";
  info.document_id = "x";

  // 9 / 10 gives 0.900000. One untyped object is enough to drop both the line on fully checked
  // types and the closing No error found.
  Stats untyped = clean_run();
  untyped.known_type_count = 9;

  // A rate of 1 does not suffice: this flag alone changes the line on types and drops the closing
  // one.
  Stats incomplete = clean_run();
  incomplete.types_incomplete = true;

  // A false flag prints nothing. The failure shows only in the missing graph, content stream and
  // closing lines.
  Stats graph_failed = clean_run();
  graph_failed.graph_ok = false;
  graph_failed.content_streams_ok = false;

  // 0 / 0 is printed as nan, yet 0 typed out of 0 passes as fully checked. The graph fields are
  // left as created, so no graph lines appear.
  Stats empty = stats::create();
  empty.version = Version1{0};
  empty.updates = 0;
  empty.object_count = 0;
  empty.known_type_count = 0;

  // 12 / 10 is not capped at 1, and the unequal counts drop the line on fully checked types.
  // Without filters there are no Filter lines.
  Stats more_typed = clean_run();
  more_typed.filter_counts.clear();
  more_typed.known_type_count = 12;

  const Case cases[] = {
      {"not a PDF file", not_pdf, "Not a PDF file\n"},
      {"cross-reference reading failed", xref_failed,
       "Version : unknown\n/Producer : (Writer)\n/ID : <01AB>\n"},
      {"encrypted", encrypted,
       "Version : 1.4\nIncremental updates : 0\nEncrypted\nUser password is valid\n"
       "Owner password is invalid\n/Encrypt/V : 2\n/Encrypt/R : 3\n/Encrypt/U : (u\\()\n"
       "/Encrypt/O : (o)\n/Encrypt/ID : (id)\nNo error found\n"},
      {"one update with object streams", updated,
       "Version : 1.5\nIncremental updates : 1\nContains object stream(s)\n"},
      {"free objects, types not inferred", free_objects,
       "Version : 1.3\nIncremental updates : 0\nContains free object(s)\nObject count : 4\n"},
      {"information strings", info,
       "Version : 1.2\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 2\n"
       "/Producer : (P)\n/Creator : (C)\n/CreationDate : (D:2020)\n/ModDate : (D:2021\\n)\n"
       "/ID : (x)\n"},
      {"clean run", clean_run(),
       "Version : 1.4\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 10\n"
       "Filter : DCTDecode -> 1 times\nFilter : FlateDecode -> 3 times\n"
       "Objects of known type : 10\nKnown type rate : 1.000000\nAll types were fully checked\n"
       "Graph has no known error\nContent streams have no known error\nNo error found\n"},
      {"one object untyped", untyped,
       "Version : 1.4\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 10\n"
       "Filter : DCTDecode -> 1 times\nFilter : FlateDecode -> 3 times\n"
       "Objects of known type : 9\nKnown type rate : 0.900000\n"
       "Graph has no known error\nContent streams have no known error\n"},
      {"types incomplete", incomplete,
       "Version : 1.4\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 10\n"
       "Filter : DCTDecode -> 1 times\nFilter : FlateDecode -> 3 times\n"
       "Objects of known type : 10\nKnown type rate : 1.000000\n"
       "Some types were not fully checked\n"
       "Graph has no known error\nContent streams have no known error\n"},
      {"structure check failed", graph_failed,
       "Version : 1.4\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 10\n"
       "Filter : DCTDecode -> 1 times\nFilter : FlateDecode -> 3 times\n"
       "Objects of known type : 10\nKnown type rate : 1.000000\nAll types were fully checked\n"},
      {"zero objects", empty,
       "Version : 1.0\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 0\n"
       "Objects of known type : 0\nKnown type rate : nan\nAll types were fully checked\n"},
      {"more typed than counted", more_typed,
       "Version : 1.4\nIncremental updates : 0\n"
       "Neither updates nor object streams nor free objects nor encryption\nObject count : 10\n"
       "Objects of known type : 12\nKnown type rate : 1.200000\n"
       "Graph has no known error\nContent streams have no known error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stats::to_string(c.s), c.report);
  }
}

// print must send the same text to standard output that to_string returns.
TEST(Stats, PrintWritesTheReport) {
  testing::internal::CaptureStdout();
  stats::print(stats::create());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not a PDF file\n");
}

}  // namespace
}  // namespace morvane
