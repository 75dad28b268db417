#pragma once
#include <cstddef>
#include <string>

namespace tavrix::json {

// A reader failure: the message and, when the input was text, where reading stopped (both from 1; 0 = none).
struct Error {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;

    // "{message}" or "{message} at line {line} column {column}".
    std::string to_string() const;
    friend bool operator==(const Error&, const Error&) = default;
};

// What a read holds in memory by default, and the message of a read that passes its limit: "record larger than
// {limit} bytes in memory".
inline constexpr std::size_t kMaxRecordBytes = std::size_t{128} << 20;
std::string memory_limit_message(std::size_t limit);

}  // namespace tavrix::json
