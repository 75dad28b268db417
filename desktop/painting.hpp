#pragma once
// Where the web views paint: on the GPU where the machine has one, else straight on the CPU.
#include <filesystem>

namespace tavrix::desktop {

// The folder of the machine's DRM devices.
inline constexpr const char* kDriDir = "/dev/dri";

// Whether `dri_dir` holds a render node ("renderD128", ...) that this user may open. Without one, GL is a software
// rasterizer: compositing a page through it costs more than painting it on the CPU, and a window's first paint
// waits until its shaders are compiled.
bool gpu_painting(const std::filesystem::path& dri_dir);

}  // namespace tavrix::desktop
