#pragma once
// The headless host for tests: its lines are kept in a temporary file and read back as a list. The host writes
// through a stream of its own and each read opens the file anew: a read that moved a shared stream's position
// would let a line written meanwhile land over earlier ones.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "headless_app.hpp"

namespace tavrix::test {

class HeadlessHost {
public:
    HeadlessHost() : file_(open_file(path_)), output_(file_, file_), app(std::make_shared<cli::HeadlessApp>(output_, nullptr)) {}
    ~HeadlessHost() {
        app.reset();
        std::fclose(file_);
        ::unlink(path_.c_str());
    }
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Every whole line written since the start or the last clear().
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::FILE* in = std::fopen(path_.c_str(), "rb");
        if (!in) return out;
        std::string line;
        for (int c; (c = std::fgetc(in)) != EOF;) {
            if (c == '\n') {
                out.push_back(std::move(line));
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        std::fclose(in);
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(skip_, out.size())));
        return out;
    }
    // The lines that change windows (build, build_failed, show, hide, close), without their details.
    std::vector<std::string> changes() const {
        std::vector<std::string> out;
        for (const std::string& l : lines()) {
            if (!l.starts_with("window ")) continue;
            const std::size_t op_end = l.find(' ', 7);
            const std::string op = l.substr(7, op_end - 7);
            if (op != "build" && op != "build_failed" && op != "show" && op != "hide" && op != "close") continue;
            const std::size_t label_end = l.find(' ', op_end + 1);
            out.push_back(op + " " + l.substr(op_end + 1, label_end == std::string::npos ? std::string::npos : label_end - op_end - 1));
        }
        return out;
    }
    void clear() { skip_ += lines().size(); }

private:
    static std::FILE* open_file(std::string& path) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/tavrix-headless-XXXXXX";
        const int fd = ::mkstemp(path.data());
        std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
        if (!f) std::abort();
        return f;
    }

    std::string path_;
    std::FILE* file_;
    cli::Output output_;
    std::size_t skip_ = 0;

public:
    std::shared_ptr<cli::HeadlessApp> app;
};

}  // namespace tavrix::test
