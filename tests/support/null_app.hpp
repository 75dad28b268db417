#pragma once
// A host without windows that ignores every event: builds succeed and leave nothing behind, every question
// finds no window.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/app_handle.hpp"

namespace tavrix::test {

// The window side of a host that has no windows: builds succeed and leave nothing behind, every question finds no
// window, every operation does nothing. What happens to events is left to the host built on it.
class WindowlessApp : public host::AppHandle {
public:
    void build_window(host::WindowOptions, std::function<void(std::optional<std::string>)> done) override {
        done(std::nullopt);
    }
    void window_exists(std::string_view, std::function<void(bool)> done) override { done(false); }
    void window_visible(std::string_view, std::function<void(std::optional<bool>)> done) override { done(std::nullopt); }
    void window_scale_factor(std::string_view, std::function<void(std::optional<double>)> done) override {
        done(std::nullopt);
    }
    void window_outer_position(std::string_view, std::function<void(std::optional<host::Position>)> done) override {
        done(std::nullopt);
    }
    void window_inner_size(std::string_view, std::function<void(std::optional<host::Size>)> done) override {
        done(std::nullopt);
    }
    void show_window(std::string_view) override {}
    void hide_window(std::string_view) override {}
    void close_window(std::string_view) override {}
    void exit(int) override {}
};

class NullApp final : public WindowlessApp {
public:
    void emit(std::string_view, std::string) override {}
};

}  // namespace tavrix::test
