/*
 * Checks that gpu_painting says yes for a folder holding a render node the user may open, and no
 * otherwise. The tests build their folders from empty ordinary files in a TempDir, so no graphics
 * device is needed and the answer rests on names and permissions.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "desktop/painting.hpp"
#include "support/files.hpp"

namespace tavrix::desktop {
namespace {

TEST(PaintingTest, OnTheGpuOnlyWithARenderNode) {
    struct Case {
        std::vector<std::string> devices;
        bool gpu;
    };
    // The name must begin with renderD, not just contain it: xrenderD128 gives false, while
    // renderD129 gives true even beside two card nodes.
    const std::vector<Case> cases = {
        {{}, false},
        {{"card0"}, false},
        {{"card0", "by-path"}, false},
        {{"xrenderD128"}, false},
        {{"renderD128"}, true},
        {{"card0", "card1", "renderD129"}, true},
    };
    for (const Case& c : cases) {
        test::TempDir dri("tavrix-dri");
        std::string listed;
        for (const std::string& d : c.devices) {
            test::write_file(dri.path() / d, "");
            listed += d + " ";
        }
        EXPECT_EQ(gpu_painting(dri.path()), c.gpu) << listed;
    }
}

TEST(PaintingTest, NoDeviceFolderPaintsOnTheCpu) {
    test::TempDir t("tavrix-dri");
    EXPECT_FALSE(gpu_painting(t.path() / "dri"));
    // A file where the folder should be.
    test::write_file(t.path() / "file", "");
    EXPECT_FALSE(gpu_painting(t.path() / "file"));
}

TEST(PaintingTest, ARenderNodeTheUserMayNotOpenPaintsOnTheCpu) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may open any node";
    test::TempDir dri("tavrix-dri");
    test::write_file(dri.path() / "renderD128", "");
    ASSERT_EQ(::chmod((dri.path() / "renderD128").c_str(), 0), 0);
    EXPECT_FALSE(gpu_painting(dri.path()));
    // The same file with access restored must flip the answer, which shows that permission alone
    // caused the refusal.
    ASSERT_EQ(::chmod((dri.path() / "renderD128").c_str(), 0600), 0);
    EXPECT_TRUE(gpu_painting(dri.path()));
}

}  // namespace
}  // namespace tavrix::desktop
