#pragma once
// The application handle of the headless runner: events and window operations become lines on stderr.
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "host/app_handle.hpp"

namespace tavrix::cli {

// Whole lines to stdout and stderr, never interleaved.
class Output {
public:
    explicit Output(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
    void out(std::string_view line) { write(out_, line); }
    void err(std::string_view line) { write(err_, line); }

private:
    void write(std::FILE* f, std::string_view line);
    std::mutex m_;
    std::FILE* out_;
    std::FILE* err_;
};

class HeadlessApp final : public host::AppHandle {
public:
    // on_exit runs after the exit line is written.
    HeadlessApp(Output& output, std::function<void(int)> on_exit) : out_(output), on_exit_(std::move(on_exit)) {}

    void emit(std::string_view event, std::string payload_json) override;
    void open_window(std::string_view label) override;
    void close_window(std::string_view label) override;
    void show_window(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void focus_window(std::string_view label) override;
    void set_window_position(std::string_view label, host::Position pos) override;
    void set_window_size(std::string_view label, host::Size size) override;
    void exit(int code) override;

private:
    void window(std::string_view op, std::string_view label, std::string_view details = {});

    Output& out_;
    std::function<void(int)> on_exit_;
};

}  // namespace tavrix::cli
