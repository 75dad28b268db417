// check_for_update against a fake update server, through AppState's update client.
#include <gtest/gtest.h>

#include "commands/update.hpp"
#include "state/state.hpp"
#include "update_support.hpp"

namespace tavrix::test {
namespace {

using commands::check_for_update;

class CheckForUpdateTest : public UpdateServerTest {
protected:
    void SetUp() override {
        UpdateServerTest::SetUp();
        state = std::make_unique<state::AppState>(std::filesystem::path("/nonexistent/tavrix-test"), state::AppConfig{});
        state->update_client = client;
    }

    riot::ApiResult<commands::UpdateInfo> check() { return runtime.block_on(check_for_update(*state)); }

    std::unique_ptr<state::AppState> state;
};

std::string expected_info(bool available, const std::string& version, const std::string& installer) {
    return std::string(R"({"updateAvailable":)") + (available ? "true" : "false") + R"(,"latestVersion":")" +
           version + R"(","downloadUrl":")" + build::kUpdateBase + "/downloads/" + installer +
           R"(","releaseNotes":""})";
}

struct VersionCase {
    const char* version;
    bool available;
};

TEST_F(CheckForUpdateTest, AnswersTheServersVersionComparedWithTheBuiltInOne) {
    const VersionCase cases[] = {
        {"0.13.9", false},  {"0.13.10", true},  {"0.14.0", true},       {"1.0.0", true},
        {"0.13.8", false},  {"0.12.99", false}, {"0.13", false},        {"v0.14.0", false},
        {"0.14.0-beta", false}, {"0.14.0.1", false}, {"+0.+14.+0", true}, {"4294967296.0.0", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        server.clear_routes();
        server.route(update_host(), "/version.json",
                     {Reply::json(std::string(R"({"version":")") + c.version +
                                  R"(","installerExe":"Tavrix_setup.exe","notes":[1,2]})")});
        auto r = check();
        ASSERT_TRUE(r) << r.error().to_string();
        EXPECT_EQ(json::to_compact(*r), expected_info(c.available, c.version, "Tavrix_setup.exe"));
    }
    for (const auto& req : server.requests()) {
        EXPECT_EQ(req.method, "GET");
        EXPECT_EQ(req.target, "/version.json");
        EXPECT_EQ(req.host, update_host());
    }
}

TEST_F(CheckForUpdateTest, InstallerNameGoesIntoTheAddressUnchanged) {
    server.route(update_host(), "/version.json",
                 {Reply::json(R"({"installerExe":"Tavrix Setup 0.14.0.exe","version":"0.14.0"})")});
    auto r = check();
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(json::to_compact(*r), expected_info(true, "0.14.0", "Tavrix Setup 0.14.0.exe"));
}

TEST_F(CheckForUpdateTest, FailuresAnswerTheirTexts) {
    struct Case {
        const char* name;
        Reply reply;
        std::string text;  // exact, or the prefix when `prefix`
        bool prefix;
    };
    const Case cases[] = {
        {"missing installerExe", Reply::json(R"({"version":"0.14.0"})"),
         "Internal error: Failed to parse version info: missing field `installerExe` at line 1 column 20", false},
        {"404 page", Reply::status(404, "<html><body>Not Found</body></html>").header("Content-Type", "text/html"),
         "Internal error: Failed to parse version info: expected value at line 1 column 1", false},
        {"trailing text", Reply::json(R"({"version":"0.14.0","installerExe":"a.exe"} x)"),
         "Internal error: Failed to parse version info: trailing characters at line 1 column 45", false},
        {"version not a text", Reply::json(R"({"version":14,"installerExe":"a.exe"})"),
         "Internal error: Failed to parse version info: invalid type: integer `14`, expected a string at line 1 column 13",
         false},
        {"duplicate key", Reply::json(R"({"version":"0.14.0","version":"0.15.0","installerExe":"a.exe"})"),
         "Internal error: Failed to parse version info: duplicate field `version` at line 1 column 29", false},
        {"cut body", Reply::json(R"({"version":"0.14.0","installerExe":"a.exe"})").cut(),
         "Internal error: Failed to parse version info: ", true},
        {"no answer", Reply::dropped(), "Internal error: Update check failed: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.clear_routes();
        server.route(update_host(), "/version.json", {c.reply});
        auto r = check();
        ASSERT_FALSE(r);
        const std::string text = r.error().to_string();
        if (c.prefix) {
            EXPECT_TRUE(text.starts_with(c.text)) << text;
            EXPECT_GT(text.size(), c.text.size()) << "the inner error text is missing";
        } else {
            EXPECT_EQ(text, c.text);
        }
    }
}

TEST(ParseVersion, ReadsThreeUnsignedNumbers) {
    struct Case {
        const char* text;
        std::optional<commands::Version> want;
    };
    const Case cases[] = {
        {"0.13.9", commands::Version{0, 13, 9}},
        {"1.0.0", commands::Version{1, 0, 0}},
        {"+1.+2.+3", commands::Version{1, 2, 3}},
        {"007.08.9", commands::Version{7, 8, 9}},
        {"4294967295.4294967295.4294967295", commands::Version{4294967295u, 4294967295u, 4294967295u}},
        {"4294967296.0.0", std::nullopt},
        {"0.13", std::nullopt},
        {"0.13.9.1", std::nullopt},
        {"0.13.9.", std::nullopt},
        {".0.13", std::nullopt},
        {"0..9", std::nullopt},
        {"", std::nullopt},
        {"v0.13.9", std::nullopt},
        {"0.13.9-beta", std::nullopt},
        {"0.13.9 ", std::nullopt},
        {" 0.13.9", std::nullopt},
        {"0.-1.9", std::nullopt},
        {"++1.2.3", std::nullopt},
        {"+.2.3", std::nullopt},
        {"0x1.2.3", std::nullopt},
        {"1.2.3\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(commands::parse_version(c.text), c.want);
    }
}

TEST(ParseVersion, ComparesMajorThenMinorThenPatchAsNumbers) {
    EXPECT_EQ(commands::built_in_version(), "0.13.9");
    struct Case {
        const char* offered;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"0.13.10", "0.13.9", true}, {"1.0.0", "0.99.99", true}, {"0.13.9", "0.13.9", false},
        {"0.13.8", "0.13.9", false}, {"0.14.0", "0.13.99", true}, {"0.9.0", "0.13.0", false},
        {"2.0.0", "10.0.0", false},  {"0.14.0", "bad", false},    {"bad", "0.13.9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " vs " + c.current);
        EXPECT_EQ(commands::is_newer(c.offered, c.current), c.newer);
    }
}

}  // namespace
}  // namespace tavrix::test
