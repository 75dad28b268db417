/*
 * Scans a device folder and stops at the first render node that this process may both read and
 * write.
 */
#include "desktop/painting.hpp"

#include <unistd.h>

#include <string>
#include <system_error>

namespace tavrix::desktop {

bool gpu_painting(const std::filesystem::path& dri_dir) {
    std::error_code ec;
    // A missing folder sets ec, which gives false.
    for (std::filesystem::directory_iterator it(dri_dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.starts_with("renderD") && ::access(it->path().c_str(), R_OK | W_OK) == 0) return true;
    }
    return false;
}

}  // namespace tavrix::desktop
