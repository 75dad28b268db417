#pragma once
// What the asset generator emits (one namespace per generated table).
#include <span>
#include <string_view>

#include "desktop/assets.hpp"

namespace tavrix::desktop::generated {
AssetTable asset_table();
// The page-side API, injected into every page of our own scheme.
std::string_view page_api_script();
// The application icon (PNG, 512 by 512), for the tray.
std::span<const unsigned char> app_icon_png();
// The default window icon, for every window that sets none of its own: 16 by 16 pixels, four bytes a pixel (red,
// green, blue, alpha not premultiplied), rows from the top.
std::span<const unsigned char> window_icon_rgba();
}  // namespace tavrix::desktop::generated
