#pragma once
// A GoogleTest fixture for code that talks to the League client: a real AppState (built in a temporary data
// directory, its `local_client` the program's own loopback client) and a FakeLeagueClient whose port and password
// are in `lcu_connection`. Header only; link tavrix_state, tavrix_lcu and tavrix_testsupport.
//
//   class MyTest : public tavrix::test::LcuFixture {};
//   TEST_F(MyTest, X) {
//       lcu.route("GET", "/lol-gameflow/v1/gameflow-phase", {test::Reply::json(R"("InProgress")")});
//       auto game = run(lcu::fetch_in_progress_game(*state));
//       EXPECT_EQ(lcu.requests().size(), 1u);
//   }
//
// connect() / disconnect() / set_connection() change `lcu_connection` (as discovery would).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "runtime/runtime.hpp"
#include "state/lcu_connection.hpp"
#include "state/state.hpp"
#include "support/fake_league_client.hpp"
#include "support/files.hpp"

namespace tavrix::test {

class LcuFixture : public ::testing::Test {
protected:
    LcuFixture() {
        auto built = state::build_app_state(dir.path() / "data", "");
        if (!built) throw std::runtime_error(built.error().to_string());
        state = std::move(*built);
        connect();
    }

    // port and password of the fake, `connected` as given; region "NA1".
    void connect(bool connected = false) {
        lcu::LcuConnection c;
        c.port = lcu.port();
        c.password = lcu.password();
        c.region = "NA1";
        c.connected = connected;
        set_connection(c);
    }
    void disconnect() { set_connection(lcu::LcuConnection{}); }
    void set_connection(lcu::LcuConnection c) {
        runtime.block_on([](state::AppState& s, lcu::LcuConnection v) -> Task<void> {
            auto w = co_await s.lcu_connection.write();
            *w = std::move(v);
        }(*state, std::move(c)));
    }
    lcu::LcuConnection connection() {
        return runtime.block_on([](state::AppState& s) -> Task<lcu::LcuConnection> {
            auto r = co_await s.lcu_connection.read();
            co_return *r;
        }(*state));
    }

    template <class T>
    T run(Task<T> task) {
        return runtime.block_on(std::move(task));
    }

    rt::Runtime runtime{2};
    TempDir dir{"tavrix-lcu"};
    FakeLeagueClient lcu;
    std::shared_ptr<state::AppState> state;
};

}  // namespace tavrix::test
