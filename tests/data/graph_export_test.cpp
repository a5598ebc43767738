// The reference graph exports of extract, drawn by the tools that read them: graphviz for the dot
// file, a headless browser with the viewer page for the vis.js file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/corpus.hpp"
#include "support/run.hpp"

namespace morvane {
namespace {

using testing::find_on_path;
using testing::run_morvane;
using testing::run_program;
using testing::TempDir;

const std::string kSample = std::string(MORVANE_FIXTURES) + "/sample.pdf";
const std::string kShare = std::string(MORVANE_FIXTURES) + "/../../share";
constexpr std::string_view kTitle = "<title>morvane reference graph: ";

// The viewer page and its library, copied into a directory that holds an export.
void copy_page(const std::string& dir) {
  for (const char* f : {"morvane-graph.html", "vis-network.min.js"}) {
    std::filesystem::copy_file(kShare + "/" + f, dir + "/" + f);
  }
}

// Whether the page's title says it is done: drawn, or told why not.
bool settled(const std::string& dom) {
  const size_t at = dom.find(kTitle);
  return at != std::string::npos && dom.compare(at + kTitle.size(), 8, "drawing ") != 0 &&
         dom.compare(at + kTitle.size(), 8, "loading ") != 0;
}

// The page in dir, opened with the query, its DOM as it stands once it has settled. File access
// lets it read the type dump beside the export, which a page opened from a file is otherwise
// refused. The budget is the browser's virtual time, which stands still while the page computes:
// a loaded machine can still keep the export from loading within it, so a second try has a longer
// one.
testing::RunResult open_page(const std::string& chromium, const std::string& dir,
                             const std::string& query, bool file_access) {
  testing::RunResult r;
  for (const char* budget : {"20000", "60000"}) {
    std::vector<std::string> args = {"--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + dir + "/profile-" + budget};
    if (file_access) {
      args.emplace_back("--allow-file-access-from-files");
    }
    args.push_back(std::string("--virtual-time-budget=") + budget);
    args.emplace_back("--dump-dom");
    args.push_back("file://" + dir);
    args.back() += "/morvane-graph.html" + query;
    r = run_program(chromium, args, "", 240);
    if (r.status == 0 && settled(r.out)) {
      break;
    }
  }
  return r;
}

// The legend row of a colour: its swatch, its kinds and their count.
std::string legend_row(const std::string& color, const std::string& kinds, int count) {
  std::string row = R"(<span class="swatch" style="background: )";
  row += color + R"(;"></span>)" + kinds + R"( <span class="count">)";
  row += std::to_string(count) + "</span>";
  return row;
}

class GraphExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::program_built()) {
      GTEST_SKIP() << "no program in this build";
    }
    const auto r =
        run_morvane({"extract", "--dot", dir_.path() + "/g.dot", "--visjs",
                     dir_.path() + "/graph.js", "--types", dir_.path() + "/graph.types", kSample});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  // The page drawing the sample's export, with or without file access; none without chromium.
  std::optional<testing::RunResult> sample_page(bool file_access) {
    const auto chromium = find_on_path("chromium");
    if (!chromium) {
      return std::nullopt;
    }
    copy_page(dir_.path());
    auto r = open_page(*chromium, dir_.path(), "", file_access);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(kTitle) + "drawn 6 nodes, 6 edges in "), std::string::npos)
        << r.out.substr(0, 3000);
    return r;
  }

  TempDir dir_;
};

TEST_F(GraphExport, DotDrawsWithoutWarning) {
  const auto dot = find_on_path("dot");
  if (!dot) {
    GTEST_SKIP() << "no graphviz";
  }
  const auto r = run_program(*dot, {"-Tsvg", dir_.path() + "/g.dot"}, "", 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Six nodes (the trailer and five objects), coloured by type.
  EXPECT_NE(r.out.find("<title>R_5</title>"), std::string::npos);
  EXPECT_NE(r.out.find("stroke=\"red\""), std::string::npos);
}

// The viewer page draws the export placed beside it and says so in its title. Opened from a file
// as a user does, it cannot read the type dump by itself and asks for it.
TEST_F(GraphExport, ViewerPageDrawsTheExport) {
  const auto r = sample_page(false);
  if (!r) {
    GTEST_SKIP() << "no chromium";
  }
  EXPECT_NE(r->out.find("pick the type dump to colour the nodes by type"), std::string::npos);
  EXPECT_NE(r->out.find("<div id=\"legend\" hidden=\"\">"), std::string::npos);
}

// With the type dump beside the export the nodes take the colours of the dot export, and the
// legend names every kind with its count; the trailer has no type.
TEST_F(GraphExport, ViewerPageColoursByTypeDump) {
  const auto r = sample_page(true);
  if (!r) {
    GTEST_SKIP() << "no chromium";
  }
  EXPECT_NE(r->out.find("types: graph.types"), std::string::npos);
  for (const std::string& row :
       {legend_row("red", "page, pageroot", 2), legend_row("purple", "font_type1_standard", 1),
        legend_row("blue", "content_stream", 1), legend_row("olive", "catalog", 1),
        legend_row("rgb(255, 255, 255)", "no type", 1)}) {
    EXPECT_NE(r->out.find(row), std::string::npos) << row << "\n" << r->out.substr(0, 6000);
  }
}

// A real file's graph of some 1,500 objects: the layout is bounded, so the page gets to the end.
TEST_F(GraphExport, ViewerPageDrawsALargeExport) {
  const auto chromium = find_on_path("chromium");
  if (!chromium) {
    GTEST_SKIP() << "no chromium";
  }
  if (!testing::corpus_present()) {
    GTEST_SKIP() << "no corpus";
  }
  TempDir dir;
  const auto x =
      run_morvane({"extract", "--visjs", dir.path() + "/graph.js", "--types",
                   dir.path() + "/graph.types", testing::corpus_dir() + "/public/freeculture.pdf"});
  ASSERT_EQ(x.status, 0) << x.err;
  copy_page(dir.path());
  const auto r = open_page(*chromium, dir.path(), "", true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(kTitle) + "drawn 1481 nodes, 4124 edges in "), std::string::npos)
      << r.out.substr(0, 3000);
  EXPECT_NE(r.out.find(legend_row("red", "page, pagenode, pageroot", 395)), std::string::npos);
  EXPECT_NE(r.out.find(legend_row("blue", "content_stream", 352)), std::string::npos);
}

// An export too big to draw whole waits for an object number, and draws the objects within two
// references of it, in and out, cut at the size it would not draw whole.
TEST(GraphPage, DrawsTheNeighbourhoodOfAnObjectInATooBigGraph) {
  const auto chromium = find_on_path("chromium");
  if (!chromium) {
    GTEST_SKIP() << "no chromium";
  }
  // The trailer refers to 1; k to 2k and 2k+1 up to 6000; every object to 6001, a shared one.
  TempDir dir;
  std::string js = "var nodes = [\n    {id: 0, label: 'trailer'},\n";
  for (int k = 1; k <= 6001; ++k) {
    js += "    {id: " + std::to_string(k) + ", label: '" + std::to_string(k) + "'},\n";
  }
  js += "];\n\nvar edges = [\n    {from: 0, to: 1},\n";
  for (int k = 1; k <= 6000; ++k) {
    for (int child : {2 * k, 2 * k + 1}) {
      if (child <= 6000) {
        js += "    {from: " + std::to_string(k) + ", to: " + std::to_string(child) + "},\n";
      }
    }
    js += "    {from: " + std::to_string(k) + ", to: 6001},\n";
  }
  js +=
      "];\n\nvar container = document.getElementById('graph');\n"
      "var data = {nodes: nodes, edges: edges};\n"
      "var options = {edges: {style: 'arrow'}};\n"
      "var graph = new vis.Network(container, data, options);\n";
  dir.write("graph.js", js);
  dir.write("graph.types", "not a type dump\n");
  copy_page(dir.path());

  struct Case {
    std::string query;
    std::string title;
  };

  const Case cases[] = {
      {"",
       "6002 nodes: too many to draw at once; type an object number to draw its "
       "neighbourhood</title>"},
      // 200, 201 and 6001 out, then 400 to 403; 50 and 25 in; the edges between them.
      {"?object=100", "drawn 10 of 6002 nodes around 100, 17 edges in "},
      {"?object=6001", "drawn 5000 of 6002 nodes around 6001, "},
      {"?object=6002", "no object 6002 in this graph</title>"},
  };
  for (const Case& c : cases) {
    const auto r = open_page(*chromium, dir.path(), c.query, true);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(kTitle) + c.title), std::string::npos)
        << c.query << "\n"
        << r.out.substr(0, 3000);
    EXPECT_NE(r.out.find("graph.types is not a type dump (extract --types)"), std::string::npos)
        << c.query;
    if (c.query == "?object=6001") {
      EXPECT_NE(r.out.find(" (cut at 5000 nodes) in "), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace morvane
