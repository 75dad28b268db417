#pragma once
// Pointing the game client's fixed address (127.0.0.1:2999) at a test server, or at a port nothing listens on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace tavrix::test {

inline const std::string kLiveHost = "127.0.0.1";
inline const std::string kLivePath = "/liveclientdata/allgamedata";

// A loopback port that nothing listens on (bound once and closed again).
inline std::uint16_t closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    std::uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// "127.0.0.1:2999:127.0.0.1:PORT": the game client's address sent to a port.
inline std::string live_client_to(std::uint16_t port) { return "127.0.0.1:2999:127.0.0.1:" + std::to_string(port); }

}  // namespace tavrix::test
