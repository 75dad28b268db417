#pragma once
// LcuFixture with the state's Riot client on a fake Riot server (and Data Dragon on the same server), for the
// League-client code that asks account-v1 who a puuid is.
#include <chrono>
#include <stdexcept>
#include <string>

#include "riot_api/client.hpp"
#include "support/fake_server.hpp"
#include "support/lcu_fixture.hpp"
#include "support/riot_hosts.hpp"

namespace tavrix::test {

class RiotLcuFixture : public LcuFixture {
protected:
    RiotLcuFixture() {
        riot::RiotClientOptions o;
        const auto http = riot.client_options();
        o.connect_to = http.connect_to;
        o.extra_ca_file = http.extra_ca_file;
        o.timeout = std::chrono::seconds(5);
        auto c = riot::RiotClient::create("RGAPI-00000000-0000-0000-0000-000000000000", o);
        if (!c) throw std::runtime_error(c.error().to_string());
        state->riot_client = std::move(*c);
    }

    // account-v1 by puuid on a regional host answers this Riot ID.
    void route_account(const std::string& host, const std::string& puuid, const std::string& game,
                       const std::string& tag) {
        riot.route(host, "/riot/account/v1/accounts/by-puuid/" + puuid,
                   {Reply::json(R"({"puuid":")" + puuid + R"(","gameName":")" + game + R"(","tagLine":")" + tag + "\"}")});
    }
    std::size_t account_requests() const {
        std::size_t n = 0;
        for (const auto& r : riot.requests()) n += r.path().rfind("/riot/account/v1/accounts/by-puuid/", 0) == 0;
        return n;
    }

    FakeServer riot;
};


}  // namespace tavrix::test
