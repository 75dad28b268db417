#pragma once
// What the asset generator emits (one namespace per generated table).
#include <span>
#include <string_view>

#include "desktop/assets.hpp"

namespace tavrix::desktop::generated {
AssetTable asset_table();
// The page-side API, injected into every page of our own scheme.
std::string_view page_api_script();
// The application icon (PNG), for the tray and the windows.
std::span<const unsigned char> app_icon_png();
}  // namespace tavrix::desktop::generated
