#include "ui/widget.hpp"

#include <algorithm>
#include <memory>
#include <variant>

#include "data/indirectobject.hpp"
#include "data/objectprint.hpp"
#include "stats/stats.hpp"
#include "util/boundedint.hpp"
#include "util/errors.hpp"

namespace morvane::widget {

namespace {

// Shows what the view shows, title and context, then draws.
void show(Widget& w, View view, std::string title, SearchContext context) {
  w.view = std::move(view);
  w.title = std::move(title);
  w.context = std::move(context);
  draw(w);
}

// A failure of a recognised kind leaves the widget as it was, drawn again since the help
// notice has been hidden, and its message in the status bar.
void report(Widget& w, const SetStatus& set_status, std::string message) {
  // The message ends a line on a terminal; the bar is one row.
  if (!message.empty() && message.back() == '\n') {
    message.pop_back();
  }
  draw(w);
  set_status(message);
}

// Runs a command, then clears the status bar or shows its failure.
template <typename Command>
void run(Widget& w, const SetStatus& set_status, Command&& command) {
  errors::catch_msg([&](std::string message) { report(w, set_status, std::move(message)); },
                    [&] {
                      command();
                      set_status("");
                    });
}

// The digits typed before the command key, as a number (none give 0).
int64_t number(const GetInput& get_input) {
  return BoundedInt::uint_of_string(get_input()).value();
}

Key object_key(int64_t n) {
  return key::make_0(BoundedInt::of_int64(n));
}

int content_height(const Widget& w) {
  return uiutils::height(w.content.get());
}

// Moves apply to the view; to the help notice only when it does not fit in the window, and
// never past its last full page.
template <typename Move>
void move(Widget& w, Move&& m) {
  if (!w.help_shown) {
    m(w.view);
    draw(w);
    return;
  }
  const auto* help = std::get_if<std::shared_ptr<Listview>>(&w.help.value);
  const int rows = content_height(w);
  if (help == nullptr || (*help)->count() <= rows) {
    return;
  }
  m(w.help);
  (*help)->offset = std::min((*help)->offset, (*help)->count() - rows);
  draw(w);
}

// What a fault at the entry highlights: the value there and, under a dictionary key, the key
// too; nothing for a fault of the object as a whole.
Selector highlight_of(const Entry& entry) {
  if (entry::is_empty(entry)) {
    return entry::no_selector();
  }
  std::vector<Entry> paths = {entry};
  if (const auto* name = std::get_if<NameStep>(&entry.steps.back())) {
    Entry key = entry;
    key.steps.back() = NameKeyStep{name->name};
    paths.push_back(std::move(key));
  }
  return entry::make_selector(std::move(paths));
}

// The trailers, the first one (the one the checks read) with the entry highlighted.
void show_trailers(Widget& w, const Entry& entry) {
  const std::vector<Dictionary> trailers = cachedfile::fetch_trailers(*w.file);
  std::string text;
  size_t marked = 0;
  for (size_t i = 0; i < trailers.size(); ++i) {
    if (i == 0) {
      text = directobject::dict_to_string_hl(trailers[0], highlight_of(entry));
      marked = text.size();
    } else {
      text += directobject::dict_to_string(trailers[i]);
    }
    text += '\n';
  }
  show(w, view::make_highlighted(text, marked, content_height(w)), "<trailer>", default_context());
}

void show_object(Widget& w, const Key& key, const Entry& entry) {
  const Indirectobject o = cachedfile::fetch_object(*w.file, key);
  const Selector selector = highlight_of(entry);
  const std::string text = indirectobject::to_string_hl(o, selector);
  // Only the dictionary of a stream is highlighted: the content that may follow it is the
  // file's own bytes, taken as they are.
  const size_t marked =
      o.stream() != nullptr
          ? directobject::dict_to_string_hl(o.stream()->dictionary(), selector).size()
          : text.size();
  show(w, view::make_highlighted(text, marked, content_height(w)),
       "<object " + key::to_string(key) + ">", make_ctxt_key(key));
}

}  // namespace

Widget make(std::string title) {
  Widget w;
  w.content = uiutils::newemptywin();
  w.top_bar = uiutils::newemptywin();
  w.bottom_bar = uiutils::newemptywin();
  w.file = cachedfile::make();
  w.title = std::move(title);
  w.view = view::make();
  return w;
}

Widget clone(const Widget& w) {
  Widget c;
  c.content = uiutils::newemptywin();
  c.top_bar = uiutils::newemptywin();
  c.bottom_bar = uiutils::newemptywin();
  c.file = w.file;
  c.title = w.title;
  c.view = w.view;
  c.help_shown = w.help_shown;
  c.context = w.context;
  c.help = w.help;
  return c;
}

void loadfile(Widget& w, const std::string& file_name) {
  w.file = cachedfile::make_file(file_name);
}

void resize(Widget& w, WINDOW* parent, int y, int x, int h, int width) {
  w.content.destroy();
  w.top_bar.destroy();
  w.bottom_bar.destroy();
  w.content = uiutils::subwindow(parent, h - 2, width, y + 1, x);
  w.top_bar = uiutils::subwindow(parent, 1, width, y, x);
  w.bottom_bar = uiutils::subwindow(parent, 1, width, y + h - 1, x);
  w.width = width;
}

void set_active(Widget& w, bool active) {
  for (WINDOW* bar : {w.top_bar.get(), w.bottom_bar.get()}) {
    if (bar != nullptr) {
      if (active) {
        wattron(bar, A_BOLD);
      } else {
        wattroff(bar, A_BOLD);
      }
    }
  }
}

void draw(Widget& w) {
  if (w.width <= 0) {
    return;
  }
  if (WINDOW* content = w.content.get()) {
    werase(content);
    view::draw(w.help_shown ? w.help : w.view, content);
    uiutils::check(wrefresh(content) == OK);
  }
  if (WINDOW* top = w.top_bar.get()) {
    werase(top);
    uiutils::reverse_wadd_inlinestr(top, 0, cachedfile::filename(*w.file), w.width);
    uiutils::check(wrefresh(top) == OK);
  }
  if (WINDOW* bottom = w.bottom_bar.get()) {
    werase(bottom);
    uiutils::reverse_wadd_inlinestr(bottom, 0, w.help_shown ? w.title + "<help>" : w.title,
                                    w.width);
    uiutils::check(wrefresh(bottom) == OK);
  }
}

std::string position(const Widget& w) {
  if (w.help_shown) {
    // The notice at its first line leaves the top line blank, as the browser has always opened;
    // its position shows once it is scrolled.
    const auto* lines = std::get_if<std::shared_ptr<Listview>>(&w.help.value);
    if (lines != nullptr && (*lines)->offset == 0) {
      return "";
    }
    return view::position(w.help, content_height(w), w.width);
  }
  return view::position(w.view, content_height(w), w.width);
}

bool find(Widget& w, std::string_view query, bool next) {
  w.help_shown = false;
  const bool found = view::find(w.view, query, next, content_height(w), w.width);
  draw(w);
  return found;
}

void fetch_file(Widget& w) {
  const Bytes bytes = cachedfile::contents(*w.file);
  show(w, view::make_hex(bytes.view, bytes.owner), "<file>", default_context());
}

void fetch_stats(Widget& w) {
  show(w, view::make_text(stats::to_string(cachedfile::fetch_stats(*w.file))), "<statistics>",
       default_context());
}

void fetch_trailer(Widget& w) {
  show_trailers(w, entry::empty());
}

void fetch_object(Widget& w, const Key& key) {
  show_object(w, key, entry::empty());
}

void decode_stream(Widget& w) {
  if (!w.context.current) {
    throw PDFError("No object currently selected, cannot decode stream");
  }
  const Key key = *w.context.current;
  const Bytes bytes = cachedfile::decode_stream(*w.file, key);
  show(w, view::make_hex(bytes.view, bytes.owner), "<stream of object " + key::to_string(key) + ">",
       default_context());
}

void fetch_refs(Widget& w, const Key& key) {
  const std::vector<Ctxt> found = cachedfile::fetch_refs(*w.file, key);
  if (found.empty()) {
    throw PDFError("No matches found", errors::make_ctxt_key(key));
  }
  std::vector<std::string> items;
  std::vector<Key> results;
  for (const Ctxt& c : found) {
    items.push_back(errors::ctxt_to_string(c));
    results.push_back(c.key.value_or(Key::trailer()));
  }
  show(w, view::make_select(std::move(items), "Search results:"),
       "<refs to object " + key::to_string(key) + ">", make_ctxt_search(std::move(results)));
}

void fetch_search(Widget& w) {
  const std::optional<int64_t> selected = view::get_selection(w.view);
  if (!selected || *selected >= static_cast<int64_t>(w.context.results.size())) {
    throw PDFError("No search results, cannot show current result");
  }
  fetch_object(w, w.context.results[static_cast<size_t>(*selected)]);
}

std::string fetch_faults(Widget& w) {
  const Faults& faults = cachedfile::check(*w.file);
  if (faults.count() == 0) {
    show(w, view::make_text("No error detected !"), "<errors>", default_context());
    return "";
  }
  std::vector<std::string> items;
  std::vector<FaultTarget> targets;
  for (const Fault& f : faults.list()) {
    items.push_back(f.text);
    targets.push_back({f.object, f.entry});
  }
  show(w, view::make_select(std::move(items), std::to_string(faults.count()) + " error(s) found:"),
       "<errors>", make_ctxt_faults(std::move(targets)));
  // As the summary of --all-errors says it.
  return faults.complete() ? "" : "Incomplete check: " + faults.stop_reason();
}

void fetch_fault(Widget& w) {
  const std::optional<int64_t> selected = view::get_selection(w.view);
  if (!selected || *selected >= static_cast<int64_t>(w.context.faults.size())) {
    throw PDFError("No search results, cannot show current result");
  }
  // A copy: showing the object replaces the context.
  const FaultTarget target = w.context.faults[static_cast<size_t>(*selected)];
  if (target.object && *target.object == Key::trailer()) {
    show_trailers(w, target.entry);
  } else if (target.object && target.object->is_object()) {
    show_object(w, *target.object, target.entry);
  } else {
    throw PDFError("No object to show for this error");
  }
}

void on_event(Widget& w, int key, const SetStatus& set_status, const GetInput& get_input) {
  const auto load = [&](const std::string& status, auto&& command) {
    w.help_shown = false;
    set_status(status);
    run(w, set_status, command);
  };
  switch (key) {
    case 'h':
      w.help_shown = !w.help_shown;
      // The notice opens at its beginning.
      view::move_home(w.help);
      draw(w);
      break;
    case 'f':
      load("Loading file...", [&] { fetch_file(w); });
      break;
    case 'i':
      load("Loading stats...", [&] { fetch_stats(w); });
      break;
    case 't':
      load("Loading trailer...", [&] { fetch_trailer(w); });
      break;
    case 'o':
    case 'r': {
      w.help_shown = false;
      // A number out of range is reported like a failed command, and nothing loads.
      const std::optional<Key> target = errors::catch_msg(
          [&](std::string message) -> std::optional<Key> {
            report(w, set_status, std::move(message));
            return std::nullopt;
          },
          [&]() -> std::optional<Key> { return object_key(number(get_input)); });
      if (!target) {
        break;
      }
      if (key == 'o') {
        load("Loading object " + key::to_string(*target) + " ...",
             [&] { fetch_object(w, *target); });
      } else {
        load("Finding references to object " + key::to_string(*target) + " ...",
             [&] { fetch_refs(w, *target); });
      }
      break;
    }
    case 'd':
      load("Decoding stream...", [&] { decode_stream(w); });
      break;
    case 'e': {
      std::string stopped;
      load("Checking file...", [&] { stopped = fetch_faults(w); });
      if (!stopped.empty()) {
        set_status(stopped);
      }
      break;
    }
    case '\n':
    case KEY_ENTER:
      if (!w.context.results.empty()) {
        load("Loading search result...", [&] { fetch_search(w); });
      } else if (!w.context.faults.empty()) {
        load("Loading object of error...", [&] { fetch_fault(w); });
      }
      break;
    case KEY_DOWN:
      move(w, [&](View& v) { view::move_down(v, w.width, 1); });
      break;
    case KEY_UP:
      move(w, [&](View& v) { view::move_up(v, w.width, 1); });
      break;
    case KEY_NPAGE:
      move(w, [&](View& v) { view::move_down(v, w.width, std::max(content_height(w) - 1, 1)); });
      break;
    case KEY_PPAGE:
      move(w, [&](View& v) { view::move_up(v, w.width, std::max(content_height(w) - 1, 1)); });
      break;
    case KEY_HOME:
      move(w, [](View& v) { view::move_home(v); });
      break;
    case KEY_END:
      move(w, [](View& v) { view::move_end(v); });
      break;
    case 'g':
      if (!w.help_shown) {
        run(w, set_status, [&] {
          view::move_to(w.view, number(get_input));
          draw(w);
        });
      }
      break;
    default:
      break;
  }
}

}  // namespace morvane::widget
