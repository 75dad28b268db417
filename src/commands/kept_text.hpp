#pragma once
// A text that a client's cache keeps (a record written compact), as a command's answer.
#include <memory>
#include <string>

#include "cache/ttl_cache.hpp"
#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"

namespace tavrix::commands {

// The answer is a copy while the cache holds the text on; a text the cache did not keep is moved.
inline riot::ApiResult<dispatch::RawJson> kept_text_answer(riot::ApiResult<cache::SharedText> text) {
    if (!text) return Err{std::move(text.error())};
    return dispatch::RawJson{cache::release_text(std::move(*text))};
}

}  // namespace tavrix::commands
