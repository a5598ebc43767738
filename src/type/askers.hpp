// Who asked for the kind of each object (the context of the reference whose kind the object
// took), kept for the report of an inconsistent inference, small enough for a million objects.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>

#include "util/errors.hpp"
#include "util/key.hpp"
#include "util/keystore.hpp"

namespace morvane {

// Per object, the asking object's key and a pointer to its place: the position and entry path,
// each distinct one stored once (a document repeats a few paths, /Parent, /Kids/3, /Next, over
// all its objects).
class Askers {
 public:
  Askers() = default;
  Askers(const Askers&) = delete;
  Askers& operator=(const Askers&) = delete;
  Askers(Askers&&) = delete;
  Askers& operator=(Askers&&) = delete;
  ~Askers() = default;

  // Room for the objects numbered below n (KeyStore::reserve).
  void reserve(size_t n) { by_key_.reserve(n); }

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

  struct Asker {
    std::optional<Key> object;
    const Ctxt* place = nullptr;
  };

  KeyStore<Asker> by_key_;
  // Contexts without their key; the set's elements never move, so askers point at them.
  std::unordered_set<Ctxt, PlaceHash, PlaceEqual> places_;
};

}  // namespace morvane
