#pragma once
// The headless host for tests: its lines are kept in a temporary file and read back as a list. Reads take the
// bytes at their offsets (pread) and leave the stream's position alone: a read that moved it would let a line
// written meanwhile land over earlier ones.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "headless_app.hpp"

namespace tavrix::test {

class HeadlessHost {
public:
    HeadlessHost() : file_(std::tmpfile()), output_(file_, file_), app(std::make_shared<cli::HeadlessApp>(output_, nullptr)) {}
    ~HeadlessHost() {
        app.reset();
        std::fclose(file_);
    }
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    // Every whole line written since the start or the last clear() (each is flushed as it is written).
    std::vector<std::string> lines() const {
        std::string bytes;
        char buf[8192];
        for (;;) {
            const ssize_t n = ::pread(::fileno(file_), buf, sizeof buf, static_cast<off_t>(bytes.size()));
            if (n <= 0) break;
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        std::vector<std::string> out;
        for (std::size_t at = 0, end; (end = bytes.find('\n', at)) != std::string::npos; at = end + 1)
            out.push_back(bytes.substr(at, end - at));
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
    std::FILE* file_;
    cli::Output output_;
    std::size_t skip_ = 0;

public:
    std::shared_ptr<cli::HeadlessApp> app;
};

}  // namespace tavrix::test
