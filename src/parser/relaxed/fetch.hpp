// Fetching an in-use object at its offset, resolving references through the cross-reference
// table, and fetching a stream decoded.
#pragma once

#include "parser/relaxed/fetchcommon.hpp"

namespace morvane::fetch {

// The object declared at offset for key, checked against the key, its byte range recorded. A
// stream gets its Length, Filter and DecodeParms resolved and its data read (not decoded).
// The reference is traverse_object's.
const Indirectobject& fetchobject(const Key& key, BoundedInt offset, FetchContext& fc);

// The object the table declares for key (in use or compressed); a free or undeclared key fails.
const Indirectobject& dereference_key(const Key& key, FetchContext& fc);

// The value with every reference to a direct object replaced by that object (resolved in turn);
// references to streams stay.
Directobject dereference_rec(const Directobject& value, FetchContext& fc);

// fetchobject, then a stream not decoded yet is decoded (relaxed or not) and stored decoded; the
// answer is the stored object. A stream read ahead whose stored bytes are the record's gives its
// inflated bytes instead of a decoding, where that is the same (pdfstream::decode_inflated).
const Indirectobject& fetchdecodestream(const Key& key, BoundedInt offset, FetchContext& fc,
                                        bool relax, ParsedAhead* ahead = nullptr);

}  // namespace morvane::fetch
