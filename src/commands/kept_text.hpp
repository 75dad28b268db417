#pragma once
// A text that a client's cache keeps (a record written compact), as a command's answer.
#include <memory>
#include <string>

#include "dispatch/command.hpp"
#include "riot_api/errors.hpp"

namespace tavrix::commands {

// The answer is a copy: the cache holds the text on.
inline riot::ApiResult<dispatch::RawJson> kept_text_answer(riot::ApiResult<std::shared_ptr<const std::string>> text) {
    if (!text) return Err{std::move(text.error())};
    return dispatch::RawJson{std::string(**text)};
}

}  // namespace tavrix::commands
