/*
 * Starts a child process under a chosen command line and environment, and lays out an install
 * directory with a lockfile for it. The process object owns its child from spawn to reaping, and
 * its constructor returns only once /proc shows the new command line. The directory and lockfile
 * are independent of the process, so a test can write, replace or remove the lockfile while the
 * child runs.
 */
#include "support/league_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavrix::test {

std::string unique_client_tag() {
    // The pid separates test processes running at once, the counter separates calls within one:
    // process 812 gets t812-0, then t812-1.
    static std::atomic<int> next{0};
    std::string tag = "t";
    tag += std::to_string(::getpid());
    tag += '-';
    tag += std::to_string(next++);
    return tag;
}

LeagueProcess::LeagueProcess(LeagueProcessOptions options) {
    std::vector<std::string> argv_s{options.argv0};
    for (auto& a : options.args) argv_s.push_back(a);
    // The child gets only these entries, not the test's whole environment.
    std::vector<std::string> env_s;
    if (const char* path = std::getenv("PATH")) env_s.push_back(std::string("PATH=") + path);
    if (const char* home = std::getenv("HOME")) env_s.push_back(std::string("HOME=") + home);
    if (!options.tag.empty()) env_s.push_back("TAVRIX_TEST_CLIENT_TAG=" + options.tag);
    for (auto& e : options.env) env_s.push_back(e);
    // These pointers refer into the strings above, so both string vectors must be complete before
    // any are taken.
    std::vector<char*> argv, envp;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (::posix_spawn(&pid_, TAVRIX_FAKE_LEAGUE_PROCESS, nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start the fake League client process");
    // Until exec has happened, /proc shows the parent's command line.
    const std::string proc = "/proc/" + std::to_string(pid_) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        // Arguments in cmdline end with a NUL; including it rejects a longer name that merely
        // begins with argv0.
        if (read_file(proc).rfind(options.argv0 + '\0', 0) == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A constructor that throws gets no destructor call, so the child must be ended here.
    kill();
    throw std::runtime_error("the fake League client process did not start");
}

LeagueProcess::~LeagueProcess() { kill(); }

void LeagueProcess::kill() {
    // Makes a second call harmless, and keeps -1 from reaching ::kill, where it would signal every
    // process it may.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

ClientInstall::ClientInstall(Form form) {
    namespace fs = std::filesystem;
    if (form == Posix) {
        directory_ = dir_.path() / "League of Legends";
        fs::create_directories(directory_);
        return;
    }
    prefix_ = dir_.path() / "prefix";
    directory_ = prefix_ / "drive_c" / "Riot Games" / "League of Legends";
    fs::create_directories(directory_);
    fs::create_directories(prefix_ / "dosdevices");
    // The link target is relative to dosdevices, so it resolves to prefix/drive_c.
    fs::create_directory_symlink("../drive_c", prefix_ / "dosdevices" / "c:");
}

void ClientInstall::write_lockfile(std::uint16_t port, const std::string& password) const {
    // The pid field is a fixed 4321, not the child's real pid.
    write_lockfile_text("LeagueClient:4321:" + std::to_string(port) + ":" + password + ":https");
}

void ClientInstall::write_lockfile_text(std::string_view text) const { write_file(directory_ / "lockfile", text); }

void ClientInstall::remove_lockfile() const {
    // With the error code, a failed removal does not throw.
    std::error_code ec;
    std::filesystem::remove(directory_ / "lockfile", ec);
}

}  // namespace tavrix::test
