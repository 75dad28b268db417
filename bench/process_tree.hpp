#pragma once
// The processes of one start of the program under dbus-run-session (the program and the web view's processes
// below it, not the session's bus), read from /proc. The host tests find their own web processes with it too.
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace tavrix::bench {

// The name of a process and the fields of /proc/PID/stat after it, from the state on.
inline bool read_stat(pid_t pid, std::string& name, std::vector<std::string>& fields) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const std::size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) return false;
    name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    fields.clear();
    for (std::string s; rest >> s;) fields.push_back(s);
    return fields.size() >= 2;
}

// Calls f(pid, name, fields) for every process that can be read, fields as read_stat gives them.
template <class F>
void for_each_process(F&& f) {
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator("/proc", error)) {
        const std::string n = e.path().filename().string();
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string name;
        std::vector<std::string> fields;
        const pid_t pid = static_cast<pid_t>(std::stol(n));
        if (read_stat(pid, name, fields)) f(pid, name, fields);
    }
}

// pid -> name of every process below `session` but its bus daemon.
inline std::map<pid_t, std::string> program_tree(pid_t session) {
    std::map<pid_t, std::pair<pid_t, std::string>> all;  // pid -> parent, name
    for_each_process([&](pid_t pid, const std::string& name, const std::vector<std::string>& f) {
        all[pid] = {static_cast<pid_t>(std::stol(f[1])), name};
    });
    std::vector<pid_t> open;
    for (const auto& [pid, p] : all)
        if (p.first == session && p.second != "dbus-daemon") open.push_back(pid);
    std::map<pid_t, std::string> out;
    while (!open.empty()) {
        const pid_t p = open.back();
        open.pop_back();
        out[p] = all[p].second;
        for (const auto& [pid, q] : all)
            if (q.first == p) open.push_back(pid);
    }
    return out;
}

}  // namespace tavrix::bench
