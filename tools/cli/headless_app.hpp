#pragma once
// The application handle of the headless runner: events and window operations become lines on stderr.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "host/app_handle.hpp"

namespace tavrix::cli {

// Whole lines to stdout and stderr, never interleaved.
class Output {
public:
    void out(std::string_view line);
    void err(std::string_view line);

private:
    std::mutex m_;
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
