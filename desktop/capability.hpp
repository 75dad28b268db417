#pragma once
// Which framework operations ("plugin:window|close", …) the pages may call, from which windows.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::desktop {

// The labels of every window of the program.
std::span<const std::string_view> window_labels();

// The operations the capability grants (before the bridge's own set limits them).
std::span<const std::string_view> granted_operations();

// The operations the bridge implements.
std::span<const std::string_view> bridge_operations();

class Capability {
public:
    // Granted ∩ implemented, for the known window labels.
    static Capability standard();
    Capability(std::vector<std::string> operations, std::vector<std::string> windows);

    bool window_allowed(std::string_view label) const;
    // A framework operation from a page: the page must be one of ours and the window one of the listed labels.
    bool allows(std::string_view operation, std::string_view label, bool app_page) const;
    const std::vector<std::string>& operations() const { return operations_; }

private:
    std::vector<std::string> operations_;  // sorted
    std::vector<std::string> windows_;
};

}  // namespace tavrix::desktop
