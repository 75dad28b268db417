/*
 * Offers the UI fixtures in two forms, as a generated asset table and as single files read from
 * disk.
 */
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "desktop/assets.hpp"
#include "support/files.hpp"

namespace tavrix::desktop::test_assets {
// The table generated from tests/desktop/fixtures/ui.
AssetTable asset_table();

// Reads the source tree at run time, so an edited fixture differs from the table until that is
// regenerated.
inline std::string fixture(const std::string& name) {
    return tavrix::test::read_file(std::string(TAVRIX_SOURCE_DIR) + "/tests/desktop/fixtures/ui/" + name);
}
}  // namespace tavrix::desktop::test_assets
