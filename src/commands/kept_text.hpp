#pragma once
// A text that a client's cache keeps (a record written compact), as a command's answer; and the end of a large
// record read back from one.
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>

#include "cache/ttl_cache.hpp"
#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"
#include "riot_api/kept.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::commands {

// The answer is a copy while the cache holds the text on; a text the cache did not keep is moved.
inline riot::ApiResult<dispatch::RawJson> kept_text_answer(riot::ApiResult<cache::SharedText> text) {
    if (!text) return Err{std::move(text.error())};
    return dispatch::RawJson{cache::release_text(std::move(*text))};
}

// Hands the allocator's free pages of every arena back to the system, on the blocking pool.
inline Task<void> trim_allocator(rt::Runtime& runtime) {
    co_await runtime.run_blocking([] { ::malloc_trim(0); });
}

// Drops a record read back from a kept text of `text_bytes`. A large one's many small blocks then go back to the
// system rather than wait in the allocator of the thread that made them, beside what the next answer makes on
// another thread. The trim is started on the blocking pool and not waited for, so the caller goes on on its own
// worker at once.
inline constexpr std::size_t kReleaseFromBytes = std::size_t{8} << 20;
template <class T>
void drop_record(rt::Runtime& runtime, T& value, std::size_t text_bytes) {
    value = T{};
    if (text_bytes >= kReleaseFromBytes) runtime.spawn(trim_allocator(runtime));
}

// The same for a record with its kept text, which goes too.
template <class T>
void drop_kept(rt::Runtime& runtime, riot::Kept<T>& kept) {
    const std::size_t size = kept.text ? kept.text->size() : 0;
    kept.text.reset();
    drop_record(runtime, kept.value, size);
}

}  // namespace tavrix::commands
