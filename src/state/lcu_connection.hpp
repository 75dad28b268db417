#pragma once
// The running League client as discovery last saw it (AppState::lcu_connection). Plain data: the state holds it
// behind its read-write lock; discovery (lcu/discovery.hpp) is its only writer, every other user copies `port`
// and `password` (lcu/request.hpp). Nobody holds the lock through a pause or a request: a reader never waits
// longer than a copy or an assignment.
#include <cstdint>
#include <optional>
#include <string>

namespace tavrix::lcu {

struct LcuConnection {
    // The lockfile's fourth field; absent until the first lockfile read.
    std::optional<std::string> password;
    // The client's "--region=" value, or "NA1" when it has none.
    std::optional<std::string> region;
    // The port for which "lcu-summoner-detected" was last emitted.
    std::optional<std::uint16_t> announced_port;
    // The lockfile's third field.
    std::optional<std::uint16_t> port;
    // True once the current summoner was fetched and announced for `announced_port`.
    bool connected = false;

    friend bool operator==(const LcuConnection&, const LcuConnection&) = default;
};

}  // namespace tavrix::lcu
