#pragma once
// The real program (the test build of the host, TAVRIX_TEST_HOST) during a made-up game, on the test's own X
// display (Xvfb): a fake game client on the game's fixed address and the fake Riot and Data Dragon servers in one
// FakeServer, a fresh home and data directory, a private session bus, and a page script that runs in every window
// after the page API (`label` is the window's label; `window.tavrix.core.invoke('e2e-report:TEXT')` puts
// "command=e2e-report:TEXT" into the log). Header only.
//
//   FakeServer server;
//   serve_running_game(server, ten_players());
//   GameProgram program(server, "if (label === 'main') window.tavrix.core.invoke('start_monitoring', ...);");
//   ASSERT_TRUE(program.wait_logged("command=e2e-report:...", std::chrono::seconds(90)));
//
// The program's stdout and stderr go to TAVRIX_ARTIFACTS_DIR/NAME.log; destroying the value ends the program's
// process group. The program runs as the child of dbus-run-session (`program_pid`), which exits with the program's
// status once it ends (`wait_exit`).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game_client/live_client_hooks.hpp"
#include "session_spawn.hpp"
#include "game_monitor/game_documents.hpp"
#include "ranked_players.hpp"
#include "support/fake_server.hpp"
#include "support/files.hpp"
#include "support/test_ca.hpp"
#include "support/time_scale.hpp"
#include "tavrix/build_config.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace tavrix::test {

// Polls `done` every 50 ms until it holds or `limit` (scaled) has passed.
inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + scaled(limit);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// Starts a program found on PATH; its process, 0 when it could not be started.
inline pid_t start_tool(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

// Waits for a started program; whether it exited with 0.
inline bool tool_succeeded(pid_t pid) {
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs a program found on PATH to its end; whether it exited with 0.
inline bool run_tool(std::vector<std::string> args) { return tool_succeeded(start_tool(std::move(args))); }

inline bool have_tool(const std::string& name) { return run_tool({"sh", "-c", "command -v " + name + " >/dev/null"}); }

// The children of a process that run `executable`, from /proc.
inline std::vector<pid_t> children_running(pid_t parent, const std::filesystem::path& executable) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted = fs::canonical(executable, ec);
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
        const std::string stat = read_file(entry.path() / "stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        const std::size_t ppid_at = stat.find(' ', close + 3);
        if (ppid_at == std::string::npos || std::stol(stat.substr(ppid_at + 1)) != parent) continue;
        std::error_code link_ec;
        if (fs::read_symlink(entry.path() / "exe", link_ec) == wanted && !link_ec) found.push_back(std::stoi(name));
    }
    return found;
}

// The value of `name` in a process's environment, from /proc; empty when it has none.
inline std::string process_env(pid_t pid, const std::string& name) {
    const std::string all = read_file(std::filesystem::path("/proc") / std::to_string(pid) / "environ");
    const std::string key = name + "=";
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find('\0', at), all.size());
        if (all.compare(at, key.size(), key) == 0) return all.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return "";
}

// Whether a top-level window with this title is mapped.
inline bool window_mapped(Display* d, const std::string& title) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned int i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        XTextProperty p;
        if (XGetWMName(d, children[i], &p) && p.value) {
            found = title == reinterpret_cast<const char*>(p.value);
            XFree(p.value);
        }
    }
    if (children) XFree(children);
    return found;
}

// A game of these players runs on this computer (the game client's document; no League client), and the Riot
// side knows it: Data Dragon 14.10.1, accounts, ranks (Faker Challenger solo, FlexOnly Silver flex, Unranked none,
// the others Platinum solo); the spectator says 404 for me, as when a game has not reached it yet.
inline void serve_running_game(FakeServer& server, const std::vector<Player>& players) {
    const std::string ddragon = host_of_url(build::kDdragonBase);
    const std::string platform_host = "euw1." + std::string(build::kRiotBaseDomain);
    const std::string regional_host = "europe." + std::string(build::kRiotBaseDomain);
    server.route(kLiveHost, kLivePath, {Reply::json(live_document(players))});
    server.route(ddragon, "/api/versions.json", {Reply::json(R"(["14.10.1"])")});
    server.route(ddragon, "/cdn/14.10.1/data/en_US/champion.json", {Reply::json(champion_table(players))});
    server.route(ddragon, "/cdn/14.10.1/data/en_US/summoner.json", {Reply::json(kSpellTable)});
    server.route(platform_host, "/lol/spectator/v5/active-games/by-summoner/" + kMe, {Reply::status(404)});
    for (const Player& p : players) {
        server.route(regional_host, "/riot/account/v1/accounts/by-puuid/" + p.puuid,
                     {Reply::json(R"({"puuid":")" + p.puuid + R"(","gameName":")" + p.name + R"(","tagLine":"EUW"})")});
        server.route(platform_host, "/lol/league/v4/entries/by-puuid/" + p.puuid, {Reply::json(ranked_entries(p.name))});
    }
}

class GameProgram {
public:
    // Starts the program against `server` (whose hosts and the game client's address it reaches) with the page
    // script; `name` names the log file; `extra_env` holds further NAME=value settings of its environment.
    GameProgram(FakeServer& server, const std::string& page_script, const std::string& name = "game-program",
                const std::vector<std::string>& extra_env = {})
        : home_("tavrix-" + name), log_(std::filesystem::path(TAVRIX_ARTIFACTS_DIR) / (name + ".log")) {
        namespace fs = std::filesystem;
        for (const char* dir : {"data", "config", "state", "cache", "runtime", "app"}) fs::create_directories(home_.path() / dir);
        fs::permissions(home_.path() / "runtime", fs::perms::owner_all);
        write_file(home_.path() / "page.js", page_script);
        fs::create_directories(log_.parent_path());

        std::vector<std::string> env = session_env(home_.path(), "tavrix=debug,warn");
        env.insert(env.end(), extra_env.begin(), extra_env.end());

        std::vector<std::string> args = {TAVRIX_TEST_HOST, "--data-dir", (home_.path() / "app").string(),
                                         "--riot-key", "RGAPI-00000000-0000-0000-0000-000000000000", "--ca-file",
                                         server.ca_file(), "--page-script", (home_.path() / "page.js").string(),
                                         "--connect-to", live_client_to(server.port())};
        for (const std::string& c : server.test_hooks().connect_to) {
            args.push_back("--connect-to");
            args.push_back(c);
        }
        const int spawned = spawn_in_session(pid_, log_, args, env);
        if (spawned != 0) throw std::runtime_error("cannot start dbus-run-session");
    }
    ~GameProgram() {
        if (!status_) {
            kill(-pid_, SIGTERM);
            for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) != pid_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(-pid_, SIGKILL);  // whatever of the group is left
        if (!status_) waitpid(pid_, nullptr, WNOHANG);
    }
    GameProgram(const GameProgram&) = delete;
    GameProgram& operator=(const GameProgram&) = delete;

    std::string log() const { return read_file(log_); }
    bool logged(const std::string& text) const { return log().find(text) != std::string::npos; }
    bool wait_logged(const std::string& text, std::chrono::milliseconds limit) const {
        return wait_until([&] { return logged(text); }, limit);
    }
    const std::filesystem::path& home() const { return home_.path(); }

    // The program's own process: the child of dbus-run-session running the test host; 0 when none is found within
    // `limit` (scaled).
    pid_t program_pid(std::chrono::milliseconds limit) const {
        pid_t found = 0;
        wait_until(
            [&] {
                const std::vector<pid_t> children = children_running(pid_, TAVRIX_TEST_HOST);
                found = children.size() == 1 ? children.front() : 0;
                return found != 0;
            },
            limit);
        return found;
    }
    // Waits at most `limit` (not scaled) for dbus-run-session, which ends with the program's exit status, to end;
    // its wait status, or none when it runs on.
    std::optional<int> wait_exit(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
            else if (std::chrono::steady_clock::now() >= end) break;
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return status_;
    }

private:
    TempDir home_;
    std::filesystem::path log_;
    pid_t pid_ = 0;
    std::optional<int> status_;  // once dbus-run-session has been waited for
};

}  // namespace tavrix::test
