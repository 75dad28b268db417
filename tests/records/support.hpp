#pragma once
// Helpers of the record tests: fixture files and the message of a failed read.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/error.hpp"
#include "json/result.hpp"

#include "support/files.hpp"

namespace tavrix::test {

// The real documents folder, or none when it is not there.
std::optional<std::filesystem::path> real_dir();
// Files of the real documents folder whose names start with prefix, sorted.
std::vector<std::filesystem::path> real_files(const std::string& prefix);

// The position part of a read error's text on the first line.
inline std::string at(std::size_t column) { return " at line 1 column " + std::to_string(column); }

// "" for a successful read, else the error's display text.
template <class T>
std::string message(const Result<T, json::Error>& r) {
    return r ? std::string() : r.error().to_string();
}

}  // namespace tavrix::test
