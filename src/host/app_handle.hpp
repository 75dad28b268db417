#pragma once
// What the core asks of the desktop host: events to the pages, window operations, exit.
// The GTK host implements it in desktop/; tavrix-cli prints each call to stderr.
#include <string>
#include <string_view>

namespace tavrix::host {

struct Position {
    int x = 0;
    int y = 0;
};
struct Size {
    int width = 0;
    int height = 0;
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Emits a named event with a JSON payload (compact text) to every window. Callable from any thread.
    virtual void emit(std::string_view event, std::string payload_json) = 0;

    // Window operations by label; callable from any thread (the host marshals them to its UI thread).
    // Opening a window that exists shows it.
    virtual void open_window(std::string_view label) = 0;
    virtual void close_window(std::string_view label) = 0;
    virtual void show_window(std::string_view label) = 0;
    virtual void hide_window(std::string_view label) = 0;
    virtual void focus_window(std::string_view label) = 0;
    virtual void set_window_position(std::string_view label, Position pos) = 0;
    virtual void set_window_size(std::string_view label, Size size) = 0;

    // Ends the process's event loop with this exit code.
    virtual void exit(int code) = 0;
};

}  // namespace tavrix::host
