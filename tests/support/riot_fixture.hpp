#pragma once
// A GoogleTest fixture: a RiotClient wired to the fake server, on a manual clock that jumps through every pause
// (and records it). Header only; link tavrix_riot_api and tavrix_testsupport.
//
//   class MyTest : public tavrix::test::RiotFixture {};
//   TEST_F(MyTest, X) { server.route(host, path, {test::Reply::json(body)}); auto r = run(fetch_x(*client, ...)); }
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "riot_api/client.hpp"
#include "runtime/runtime.hpp"
#include "support/fake_server.hpp"

namespace tavrix::test {

inline constexpr const char* kApiKey = "RGAPI-01234567-89ab-cdef-0123-456789abcdef";

class RiotFixture : public ::testing::Test {
protected:
    RiotFixture() {
        clock->set_auto_advance(true);
        client = fresh_client();
    }

    std::shared_ptr<riot::RiotClient> fresh_client() {
        riot::RiotClientOptions o;
        o.clock = clock;
        auto http = server.client_options();
        o.connect_to = http.connect_to;
        o.extra_ca_file = http.extra_ca_file;
        o.timeout = std::chrono::seconds(2);
        auto c = riot::RiotClient::create(kApiKey, o);
        if (!c.ok()) throw std::runtime_error(c.error().to_string());
        return *c;
    }

    template <class T>
    T run(Task<T> task) {
        return runtime.block_on(std::move(task));
    }
    // The time the manual clock moved since the fixture began.
    rt::Clock::duration elapsed() const { return clock->now() - start; }

    rt::Runtime runtime{2};
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>();
    rt::Clock::time_point start = clock->now();
    FakeServer server;
    std::shared_ptr<riot::RiotClient> client;
};

}  // namespace tavrix::test
