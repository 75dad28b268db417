// The two update commands as the pages reach them: through the dispatcher and the program's command table.
#include <gtest/gtest.h>

#include <future>

#include "app/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "state/state.hpp"
#include "update_support.hpp"

namespace tavrix::test {
namespace {

// Sends commands by name with a JSON payload, as a page would, and compares the JSON text that
// comes back. SetUp stores an AppState whose client leads to the fake server, and call() turns the
// dispatcher's callback into a value the test can wait for. The flag in the returned pair tells
// success from error.
class UpdateCommandTableTest : public UpdateServerTest {
protected:
    void SetUp() override {
        UpdateServerTest::SetUp();
        auto state = std::make_shared<state::AppState>(std::filesystem::path("/nonexistent/tavrix-test"),
                                                       state::AppConfig{});
        state->update_client = client;
        ASSERT_TRUE(managed.manage(state));
    }

    std::pair<bool, std::string> call(std::string name, std::string payload) {
        // Shared with the callback, so an answer arriving after the wait has given up still finds
        // a live promise.
        auto p = std::make_shared<std::promise<std::pair<bool, std::string>>>();
        auto f = p->get_future();
        dispatch::Invocation inv{std::move(name), std::move(payload), false,
                                 [p](bool ok, std::string json) { p->set_value({ok, std::move(json)}); }};
        if (!dispatcher.invoke_handler(std::move(inv))) return {false, "<not found>"};
        if (f.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return {false, "<no answer>"};
        return f.get();
    }

    state::Managed managed;
    // Built with the fixture, before SetUp puts the state into managed, which must therefore be
    // declared first.
    dispatch::Dispatcher dispatcher{runtime, managed, nullptr, app::command_table()};
};

TEST_F(UpdateCommandTableTest, CheckForUpdateAnswersTheRecordAsCompactJson) {
    server.route(update_host(), "/version.json", {Reply::json(R"({"version":"0.14.0","installerExe":"T.exe"})")});
    // The unknown key must not disturb the command.
    const auto [ok, json] = call("check_for_update", "{\"extra\":1}");
    EXPECT_TRUE(ok) << json;
    // installerExe T.exe becomes an address under /downloads/, and the releaseNotes absent from
    // the record come out as an empty string.
    EXPECT_EQ(json, std::string(R"({"updateAvailable":true,"latestVersion":"0.14.0","downloadUrl":")") +
                        build::kUpdateBase + R"(/downloads/T.exe","releaseNotes":""})");
}

TEST_F(UpdateCommandTableTest, DownloadTakesDownloadUrlAndAnswersErrorsAsText) {
    ScopedTmpdir tmp;
    struct Case {
        std::string payload;
        std::string answer;
    };
    // Errors arrive as JSON strings, quotes included. The cases fail at successive stages: reading
    // the arguments, checking the address, and downloading.
    const Case cases[] = {
        {R"({})", R"("invalid args `downloadUrl` for command `download_and_install_update`: )"
                  R"(command download_and_install_update missing required key downloadUrl")"},
        {R"({"downloadUrl":"https://evil.example/downloads/T.exe"})",
         R"("Internal error: Refused update address outside the update server's downloads")"},
        {R"({"downloadUrl":")" + std::string(build::kUpdateBase) + R"(/downloads/missing.exe"})",
         R"("Internal error: Failed to download update: HTTP 404")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        const auto [ok, json] = call("download_and_install_update", c.payload);
        EXPECT_FALSE(ok);
        EXPECT_EQ(json, c.answer);
    }
    EXPECT_TRUE(tmp.entries().empty());
    // Only the third case may reach the server; the first two fail before any request.
    for (const auto& r : server.requests()) EXPECT_EQ(r.target, "/downloads/missing.exe");
}

}  // namespace
}  // namespace tavrix::test
