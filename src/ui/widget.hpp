// One column of the browser: a top bar with the file name, a content window showing a view or
// the help notice, a bottom bar with the title; the content commands and moves of one key.
#pragma once

#include <curses.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/cachedfile.hpp"
#include "ui/uiutils.hpp"
#include "ui/view.hpp"
#include "util/entry.hpp"
#include "util/key.hpp"

namespace morvane {

// Where an item of the fault list leads: the object at fault (the trailer key for the trailer),
// when the fault has one, and the entry to highlight in it.
struct FaultTarget {
  std::optional<Key> object;
  Entry entry;
};

// What the last loading left to act on: the object a decode reads, the keys behind the items of
// a reference search, the targets behind the items of the fault list.
struct SearchContext {
  std::optional<Key> current;
  std::vector<Key> results;
  std::vector<FaultTarget> faults;
};

struct Widget {
  Window content;
  Window top_bar;
  Window bottom_bar;
  // Columns; 0 until the first resize.
  int width = 0;
  // Shared by a widget and its clones.
  std::shared_ptr<Cachedfile> file;
  std::string title;
  View view;
  bool help_shown = true;
  SearchContext context;
  // The help notice as this widget scrolls it (shared with its clones, as the view is).
  View help = view::make_help();
};

namespace widget {

inline SearchContext default_context() {
  return {};
}

inline SearchContext make_ctxt_key(const Key& key) {
  return {key, {}, {}};
}

inline SearchContext make_ctxt_search(std::vector<Key> results) {
  return {std::nullopt, std::move(results), {}};
}

inline SearchContext make_ctxt_faults(std::vector<FaultTarget> faults) {
  return {std::nullopt, {}, std::move(faults)};
}

// Placeholder windows, the placeholder file, an empty view under the help notice.
Widget make(std::string title);
// New placeholder windows; the same file, title, view (shared), help flag and context.
Widget clone(const Widget& w);
// A FileError when the file cannot be read.
void loadfile(Widget& w, const std::string& file_name);
// New sub-windows of parent for a widget of h rows and width columns at (y, x).
void resize(Widget& w, WINDOW* parent, int y, int x, int h, int width);
// Bold bars for the active widget.
void set_active(Widget& w, bool active);
void draw(Widget& w);

// Where the content window stands (view::position of the help notice while it is shown and
// scrolled from its first line; nothing while it shows from its start).
std::string position(const Widget& w);

// Searches the view for the query (view::find), hiding the help notice, and draws; answers
// whether there was a match.
bool find(Widget& w, std::string_view query, bool next);

void fetch_file(Widget& w);
void fetch_stats(Widget& w);
void fetch_trailer(Widget& w);
void fetch_object(Widget& w, const Key& key);
void decode_stream(Widget& w);
void fetch_refs(Widget& w, const Key& key);
void fetch_search(Widget& w);
// The faults of the file (cachedfile::check), one item each, or "No error detected !"; answers
// "Incomplete check: " and why when the check stopped before its end, else nothing.
std::string fetch_faults(Widget& w);
// The object of the selected fault with its entry highlighted, the trailers for a fault of the
// trailer; "No object to show for this error" for a fault of neither.
void fetch_fault(Widget& w);

using SetStatus = std::function<void(const std::string&)>;
using GetInput = std::function<std::string()>;

// Handles one key that the main window leaves to the active widget.
void on_event(Widget& w, int key, const SetStatus& set_status, const GetInput& get_input);

}  // namespace widget

}  // namespace morvane
