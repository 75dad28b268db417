#pragma once
// Running programs for a test: the real program under a session bus of its own, in a home of its own, in its own
// process group, with standard output and error written to a log file; shell commands whose output is read.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace tavrix::test {

// The caller's environment without its home, XDG, Tavrix and D-Bus variables; HOME and the XDG folders under home
// (data, config, state, cache, runtime) and the log filter instead.
inline std::vector<std::string> session_env(const std::filesystem::path& home, const std::string& log_filter) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.starts_with("HOME=") || v.starts_with("XDG_") || v.starts_with("TAVRIX_") || v.starts_with("DBUS_")) continue;
        env.push_back(v);
    }
    env.push_back("HOME=" + home.string());
    for (const auto& [var, dir] : {std::pair{"XDG_DATA_HOME", "data"}, {"XDG_CONFIG_HOME", "config"},
                                    {"XDG_STATE_HOME", "state"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}})
        env.push_back(std::string(var) + "=" + (home / dir).string());
    env.push_back("TAVRIX_LOG=" + log_filter);
    env.push_back("NO_COLOR=1");
    env.push_back("NO_AT_BRIDGE=1");
    return env;
}

// Starts `dbus-run-session -- args...` in a process group of its own (so the whole tree can be signalled), both
// output streams into log. Answers posix_spawnp's result.
inline int spawn_in_session(pid_t& pid, const std::filesystem::path& log, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
    std::vector<std::string> all = {"dbus-run-session", "--"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = env;
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    const int spawned = posix_spawnp(&pid, "dbus-run-session", &actions, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

// The standard output of a shell command.
inline std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

}  // namespace tavrix::test
