// The static-data commands over the Data Dragon service, against a fake Data Dragon (loopback HTTPS, test CA).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/static_data.hpp"
#include "ddragon/service.hpp"
#include "json/document.hpp"
#include "state/state.hpp"
#include "support/files.hpp"
#include "support/riot_fixture.hpp"
#include "support/test_ca.hpp"
#include "tavrix/build_config.hpp"

using namespace tavrix;
using test::Reply;

namespace {

const std::string kDdragonHost = test::host_of_url(build::kDdragonBase);

class StaticDataCommands : public test::RiotFixture {
protected:
    StaticDataCommands() : state(dir.path(), state::AppConfig{}) {
        state.riot_client = client;
        state.ddragon_cache = std::make_shared<ddragon::DdragonService>();
    }

    // The command's answer as the page reads it, or "err:" and the error's display text.
    std::string version() {
        auto r = run(commands::get_ddragon_version(state));
        return r ? *r : "err:" + r.error().to_string();
    }
    std::string names() {
        auto r = run(commands::get_champion_names_map(state));
        return r ? r->text : "err:" + r.error().to_string();
    }

    test::TempDir dir{"tavrix-static-data"};
    state::AppState state;
};

}  // namespace

TEST_F(StaticDataCommands, FailuresAreAnsweredAndTheNextCallFetchesAgain) {
    server.route(kDdragonHost, "/api/versions.json",
                 {Reply::status(404), Reply::status(404), Reply::json(R"(["14.10.1","14.9.1"])")});
    server.route(kDdragonHost, "/cdn/14.10.1/data/en_US/champion.json",
                 {Reply::json(R"({"data":{"MonkeyKing":{"key":"62","id":"MonkeyKing","name":"Wukong"},)"
                              R"("Neg":{"key":"-5","id":"Neg"},"Zeros":{"key":"007","id":"Bond"},)"
                              R"("Bad":{"key":"x","id":"Bad"}}})")});
    // a document the host does not have
    const std::string down = "err:Player not found";
    EXPECT_EQ(version(), down);
    EXPECT_EQ(names(), down);

    const auto want = json::parse(R"({"62":"MonkeyKing","-5":"Neg","7":"Bond"})").value();
    const std::string first = names();
    auto a = json::parse(first);
    ASSERT_TRUE(a) << first;
    EXPECT_EQ(*a, want);
    EXPECT_EQ(version(), "14.10.1");
    // a second answer may list the members in another order; it holds the same ones
    auto b = json::parse(names());
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, want);
    EXPECT_EQ(server.request_count(), 4u);
}
