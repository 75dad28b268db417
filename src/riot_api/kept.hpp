#pragma once
// What the response caches keep of a record read from a body: the record written compact, shared with the cache.
#include "cache/ttl_cache.hpp"

namespace tavrix::riot {

using KeptText = cache::SharedText;

// A record with its kept text.
template <class T>
struct Kept {
    T value;
    KeptText text;
};

}  // namespace tavrix::riot
