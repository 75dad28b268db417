#pragma once
// A host that ignores every event and window operation.
#include "host/app_handle.hpp"

namespace tavrix::test {

class NullApp final : public host::AppHandle {
public:
    void emit(std::string_view, std::string) override {}
    void open_window(std::string_view) override {}
    void close_window(std::string_view) override {}
    void show_window(std::string_view) override {}
    void hide_window(std::string_view) override {}
    void focus_window(std::string_view) override {}
    void set_window_position(std::string_view, host::Position) override {}
    void set_window_size(std::string_view, host::Size) override {}
    void exit(int) override {}
};

}  // namespace tavrix::test
