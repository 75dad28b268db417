#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/assets.hpp"

namespace tavrix::desktop::test_assets {
// The table generated from tests/desktop/fixtures/ui.
AssetTable asset_table();

inline std::string fixture(const std::string& name) {
    std::ifstream f(std::string(TAVRIX_SOURCE_DIR) + "/tests/desktop/fixtures/ui/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
}  // namespace tavrix::desktop::test_assets
