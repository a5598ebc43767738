#include "data/xref.hpp"

#include "util/algo.hpp"
#include "util/errors.hpp"

namespace morvane::xref {

void add(XrefTable& table, const Key& key, const XrefEntry& entry) {
  auto& list = table.map[key];
  if (list.empty()) {
    list.push_back(entry);
  } else {
    list.insert(list.begin() + 1, entry);
  }
}

bool mem(const XrefTable& table, const Key& key) {
  return table.map.contains(key);
}

std::vector<XrefEntry> find_list(const XrefTable& table, const Key& key) {
  const auto it = table.map.find(key);
  return it == table.map.end() ? std::vector<XrefEntry>{} : it->second;
}

XrefEntry find(const XrefTable& table, const Key& key, const std::string& message) {
  const auto it = table.map.find(key);
  if (it == table.map.end() || it->second.empty()) {
    throw PDFError(message, errors::make_ctxt_key(key));
  }
  return it->second.front();
}

void compare(const XrefTable& found, const XrefTable& declared) {
  for (const auto& [key, list] : found.map) {
    for (const XrefEntry& e : list) {
      const Ctxt ctxt = errors::make_ctxt(key, errors::make_pos_file(e.offset));
      const auto it = declared.map.find(key);
      if (it == declared.map.end()) {
        throw PDFError("Xref table does not contain object", ctxt);
      }
      const std::vector<XrefEntry>& l = it->second;
      // The free head of the list of free objects: its offset field is not a position.
      if (key.num == 0 && l.size() == 1 && l.front().kind == e.kind) {
        continue;
      }
      if (l.size() != 1) {
        throw PDFError("Xref table does not match position of object", ctxt);
      }
      if (l.front() != e) {
        throw PDFError(
            "Xref table states position " + l.front().offset.to_string() + ", which does not match",
            ctxt);
      }
    }
  }
  for (const auto& [key, list] : declared.map) {
    if (found.map.contains(key)) {
      continue;
    }
    for (const XrefEntry& e : list) {
      throw PDFError("Xref table contains object that does not exist",
                     errors::make_ctxt(key, errors::make_pos_file(e.offset)));
    }
  }
}

namespace {

void entry_line(std::string& buf, const Key& key, const XrefEntry& e, bool shadowed) {
  const auto [num, gen] = key::get_obj_ref(key);
  if (shadowed) {
    buf += '*';
  }
  buf += "(" + std::to_string(num) + ", " + std::to_string(gen) + ") ";
  const std::string offset = e.offset.to_string();
  if (std::holds_alternative<InUse>(e.kind)) {
    buf += "at " + offset + " [0x" + algo::hex(e.offset.value()) + "]";
  } else if (std::holds_alternative<Free>(e.kind)) {
    buf += "[not used, next is " + offset + "]";
  } else if (const auto* c = std::get_if<Compressed>(&e.kind)) {
    buf += "in (" + c->stream.to_string() + ", 0) [at " + offset + "]";
  }
  buf += '\n';
}

}  // namespace

std::string to_string(const XrefTable& table) {
  std::string buf;
  int64_t total = 0;
  int64_t free = 0;
  int64_t compressed = 0;
  int64_t shadowed_count = 0;
  for (const auto& [key, list] : table.map) {
    bool shadowed = false;
    for (const XrefEntry& e : list) {
      entry_line(buf, key, e, shadowed);
      ++total;
      free += std::holds_alternative<Free>(e.kind) ? 1 : 0;
      compressed += std::holds_alternative<Compressed>(e.kind) ? 1 : 0;
      shadowed_count += shadowed ? 1 : 0;
      shadowed = true;
    }
  }
  buf += "\n" + std::to_string(total) + " object(s) in total\n" + std::to_string(free) +
         " free object(s)\n" + std::to_string(compressed) + " compressed object(s)\n" +
         std::to_string(shadowed_count) + " shadowed object(s)\n";
  return buf;
}

void print(std::FILE* channel, const XrefTable& table) {
  const std::string text = to_string(table);
  std::fwrite(text.data(), 1, text.size(), channel);
}

void cleanup_zero_offsets(XrefTable& table) {
  for (auto& [key, list] : table.map) {
    for (XrefEntry& e : list) {
      if (std::holds_alternative<InUse>(e.kind) && e.offset.value() == 0) {
        e = XrefEntry{BoundedInt::of_int(0), Free{}};
        errors::write_stderr("Warning : in-use object " + key::to_string(key) +
                             " is at offset 0, it should be marked as free instead\n");
      }
    }
  }
}

}  // namespace morvane::xref
