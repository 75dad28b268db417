#pragma once
// What the core asks of the desktop host: events to the pages, window operations, exit.
// The GTK host implements it in desktop/; tavrix-cli prints each call to stderr.
//
// Every call may come from any thread; the host carries it over to its UI thread. Operations run in the order
// they were called. Questions answer through `done`, on the host's UI thread or at once, exactly once; keep the
// callbacks short. Awaitable forms for tasks are in host/windows.hpp.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::host {

struct Position {
    int x = 0;
    int y = 0;
    friend bool operator==(const Position&, const Position&) = default;
};
struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A window built while the program runs. Sizes and positions in logical pixels.
struct WindowOptions {
    std::string label;
    // An embedded page, relative to the program's own origin, with an optional query ("postgame.html?matchId=1").
    std::string page;
    std::string title;
    Size inner_size{800, 600};
    std::optional<Size> min_inner_size;
    std::optional<Position> position;  // outer position; none: the system's choice (or centred)
    bool center = false;
    bool decorations = true;
    // The window and the web view's background; where the screen cannot show it, the window is built opaque.
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool resizable = true;
    // Whether the window takes the keyboard focus when it is shown; one that does not keeps off it altogether.
    bool takes_focus = true;
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Emits a named event with a JSON payload (compact text) to every window.
    virtual void emit(std::string_view event, std::string payload_json) = 0;

    // Builds and shows a window; `done` gets nothing on success, else the host's error text (a window with that
    // label exists already, or the host could not build it).
    virtual void build_window(WindowOptions options, std::function<void(std::optional<std::string> error)> done) = 0;
    // Whether a window with this label exists.
    virtual void window_exists(std::string_view label, std::function<void(bool)> done) = 0;
    // Whether it is visible; nothing when there is no such window or the question failed.
    virtual void window_visible(std::string_view label, std::function<void(std::optional<bool>)> done) = 0;
    // Its scale factor (physical pixels per logical pixel).
    virtual void window_scale_factor(std::string_view label, std::function<void(std::optional<double>)> done) = 0;
    // Its outer position and inner size, in physical pixels.
    virtual void window_outer_position(std::string_view label, std::function<void(std::optional<Position>)> done) = 0;
    virtual void window_inner_size(std::string_view label, std::function<void(std::optional<Size>)> done) = 0;

    // Shows, hides or closes a window; nothing happens when there is none.
    virtual void show_window(std::string_view label) = 0;
    virtual void hide_window(std::string_view label) = 0;
    virtual void close_window(std::string_view label) = 0;

    // Ends the process's event loop with this exit code.
    virtual void exit(int code) = 0;
};

}  // namespace tavrix::host
