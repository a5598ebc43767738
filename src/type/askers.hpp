// Who asked for the kind of each object (the context of the reference whose kind the object
// took), kept for the report of an inconsistent inference, small enough for a million objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "util/errors.hpp"
#include "util/key.hpp"

namespace morvane {

// Per object, the asking object's key and its place: the position and entry path, each distinct
// one stored once (a document repeats a few paths, /Parent, /Kids/3, /Next, over all its
// objects). An object key is found by its number in a table of 12-byte records, without a key
// of its own; other keys, and numbers far past the objects recorded, wait beside it.
class Askers {
 public:
  Askers() = default;
  Askers(const Askers&) = delete;
  Askers& operator=(const Askers&) = delete;
  Askers(Askers&&) = delete;
  Askers& operator=(Askers&&) = delete;
  ~Askers() = default;

  // Room for the objects numbered below n.
  void reserve(size_t n);

  // Records c as the asker of key, replacing any earlier one.
  void set(const Key& key, const Ctxt& c);

  // The context recorded for key, if any.
  std::optional<Ctxt> get(const Key& key) const;

 private:
  // A place (position and entry path) seen in a context, without copying it.
  struct PlaceView {
    const std::optional<Pos>& pos;
    const Entry& entry;
  };

  // Stored places and views hash and compare alike, so that a place already stored is found
  // without a copy.
  struct PlaceHash {
    using is_transparent = void;

    size_t operator()(const Ctxt& c) const { return (*this)(PlaceView{c.pos, c.entry}); }

    size_t operator()(const PlaceView& v) const;
  };

  struct PlaceEqual {
    using is_transparent = void;

    bool operator()(const Ctxt& a, const Ctxt& b) const { return a == b; }

    bool operator()(const PlaceView& a, const Ctxt& b) const {
      return a.pos == b.pos && a.entry == b.entry;
    }

    bool operator()(const Ctxt& a, const PlaceView& b) const { return (*this)(b, a); }
  };

  // The asking object's key, packed with its place: 1 + the place's index in place_list_ (0:
  // nothing recorded).
  struct Asker {
    static constexpr uint32_t kMaxPlaces = (uint32_t{1} << 29) - 2;

    int32_t num = 0;
    int32_t gen = 0;
    uint32_t place : 29 = 0;
    uint32_t kind : 2 = 0;
    uint32_t has_object : 1 = 0;
  };

  // The table record of key, an object of generation 0 (nearly all objects) whose number is near
  // enough, growing the table for it when `grow`; nullptr when key belongs beside the table.
  Asker* table_record(const Key& key, bool grow);
  const Asker* table_record(const Key& key) const;

  std::vector<Asker> by_num_;
  std::map<Key, Asker> others_;
  size_t count_ = 0;
  // Contexts without their key, to their index in place_list_. The map's elements never move,
  // so the list points at them.
  std::unordered_map<Ctxt, uint32_t, PlaceHash, PlaceEqual> places_;
  std::vector<const Ctxt*> place_list_;
};

}  // namespace morvane
