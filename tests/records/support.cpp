/*
 * Finds the fixture files for the record tests: real_files lists the folder that real_dir
 * confirms, and gives an empty list when there is none.
 */
#include "support.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace tavrix::test {

std::optional<std::filesystem::path> real_dir() {
    std::filesystem::path p(TAVRIX_FIXTURES_DIR);
    // With an error code, is_directory returns false on failure instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_directory(p, ec)) return std::nullopt;
    return p;
}

std::vector<std::filesystem::path> real_files(const std::string& prefix) {
    std::vector<std::filesystem::path> out;
    auto dir = real_dir();
    if (!dir) return out;
    for (const auto& e : std::filesystem::directory_iterator(*dir)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    // Directory order is unspecified; sorting keeps runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace tavrix::test
