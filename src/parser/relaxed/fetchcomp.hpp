// Fetching compressed objects from their object streams: reading, checking, parsing and caching
// each object stream once.
#pragma once

#include "parser/relaxed/fetchcommon.hpp"

namespace morvane::fetchcomp {

// The object stored at index in object stream number stream; the reference is traverse_object's.
const Indirectobject& fetchcompressed(const Key& key, BoundedInt stream, BoundedInt index,
                                      FetchContext& fc);

// The parsed content of object stream key, read, decoded and parsed once. Each value leaves it
// for the document when its object is fetched (at most once).
ParsedObjstm& fetchobjstm(const Key& key, FetchContext& fc);

// Parses decoded object-stream bytes holding n objects whose data starts at first.
ParsedObjstm parseobjstm(const Key& key, std::string_view bytes, BoundedInt n, BoundedInt first,
                         Document& document);

}  // namespace morvane::fetchcomp
