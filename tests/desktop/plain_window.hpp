#pragma once
// A plain X window of another program, as a game's: no toolkit, one background colour, mapped on top of the
// others where it is put (there is no window manager on Xvfb). Lives on a display connection of its own;
// destroyed with the value. Header only.
#include <X11/Xlib.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace tavrix::test {

class PlainWindow {
public:
    PlainWindow(int x, int y, unsigned width, unsigned height, unsigned long rgb, const std::string& title = "game") {
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("no X display");
        XSetWindowAttributes a{};
        a.background_pixel = rgb;  // a 24-bit TrueColor screen, as the tests' Xvfb
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                InputOutput, CopyFromParent, CWBackPixel, &a);
        XStoreName(display_, window_, title.c_str());
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    // The size of the screen, in pixels.
    static std::pair<unsigned, unsigned> screen_size() {
        Display* d = XOpenDisplay(nullptr);
        if (!d) throw std::runtime_error("no X display");
        const auto width = static_cast<unsigned>(DisplayWidth(d, DefaultScreen(d)));
        const auto height = static_cast<unsigned>(DisplayHeight(d, DefaultScreen(d)));
        XCloseDisplay(d);
        return {width, height};
    }
    ~PlainWindow() {
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    PlainWindow(const PlainWindow&) = delete;
    PlainWindow& operator=(const PlainWindow&) = delete;

    // Puts this window out of the way (off the screen) or back.
    void move(int x, int y) {
        XMoveWindow(display_, window_, x, y);
        XSync(display_, False);
    }
    // Raises another window (by its X id) above this one, as the window system keeps always-on-top windows.
    void raise(unsigned long other) {
        XRaiseWindow(display_, other);
        XSync(display_, False);
    }

private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

}  // namespace tavrix::test
