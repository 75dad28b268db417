/*
 * Checks which operations a window may call and from where. The standard capability allows an
 * operation only if it is granted and the bridge has it, and a call must also come from a known
 * window and an application page. The window labels are compared with the program's own window
 * table, so the two lists cannot drift apart unnoticed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "desktop/app_context.hpp"
#include "desktop/capability.hpp"

namespace tavrix::desktop {
namespace {

TEST(CapabilityTest, GrantsTheHundredOperationsOnce) {
    auto granted = granted_operations();
    EXPECT_EQ(granted.size(), 100u);
    // A set drops repeats, so equal sizes mean that no operation is listed twice.
    std::set<std::string_view> unique(granted.begin(), granted.end());
    EXPECT_EQ(unique.size(), granted.size());
}

TEST(CapabilityTest, OnlyOperationsTheBridgeHasAreAllowed) {
    Capability c = Capability::standard();
    const std::vector<std::string> expected = {
        "plugin:autostart|disable", "plugin:autostart|enable",  "plugin:autostart|is_enabled",
        "plugin:event|listen",      "plugin:event|unlisten",    "plugin:shell|open",
        "plugin:window|close",      "plugin:window|internal_toggle_maximize",
        "plugin:window|minimize",   "plugin:window|start_dragging", "plugin:window|toggle_maximize"};
    // The vectors are compared in order, so operations() must return the names sorted as they are
    // above.
    EXPECT_EQ(c.operations(), expected);
    // The bridge offers nothing that the capability does not grant.
    for (std::string_view op : bridge_operations())
        EXPECT_NE(std::find(granted_operations().begin(), granted_operations().end(), op), granted_operations().end()) << op;
}

TEST(CapabilityTest, ChecksOperationWindowAndPage) {
    Capability c = Capability::standard();
    struct Case {
        const char* op;
        const char* label;
        bool app_page;
        bool allowed;
    } cases[] = {
        {"plugin:window|close", "main", true, true},
        {"plugin:window|close", "postgame", true, true},
        {"plugin:event|listen", "loading-insights", true, true},
        {"plugin:window|close", "main", false, false},          // not one of our pages
        {"plugin:window|close", "settings", true, false},       // unknown window
        {"plugin:window|close", "Main", true, false},           // labels are exact
        {"plugin:window|hide", "main", true, false},            // granted, but the bridge lacks it
        {"plugin:menu|new", "main", true, false},
        {"plugin:window|frobnicate", "main", true, false},      // never granted
        {"plugin:window|close ", "main", true, false},
    };
    // Each refused case differs from an allowed call in one respect, so it shows which check
    // refused it. The trailing blank in the last one shows that operation names are exact too.
    for (const Case& x : cases) EXPECT_EQ(c.allows(x.op, x.label, x.app_page), x.allowed) << x.op << " " << x.label;
}

TEST(CapabilityTest, WindowsAreTheProgramsWindowTable) {
    std::set<std::string_view> labels(window_labels().begin(), window_labels().end());
    std::set<std::string_view> defs;
    for (const WindowDef& s : window_defs()) defs.insert(s.label);
    // Comparing sets ignores order but finds a label missing on either side.
    EXPECT_EQ(labels, defs);
    EXPECT_EQ(labels.size(), 7u);
}

}  // namespace
}  // namespace tavrix::desktop
