// The page-speed benchmark's watcher: starts a program in a process group of its own and watches the X display for
// its window (a viewable top-level window of the given title) until the window's pixel at (x, y) has the given
// colour. Prints "painted <ms> cpu <ms> pid <pid>": the time from the spawn to that moment, and the processor time
// that the processes of the group spent up to it; or "timeout <last seen>" after the given number of seconds. The
// group is left running for the caller to end.
//
//   bench_pages_paint_watch TITLE X Y RRGGBB TIMEOUT_S PROGRAM [ARGS...]
//
// One 1x1 image read through the open display connection per poll (every 2 ms), so the paint is seen within a few
// milliseconds and the watching itself costs the measured program almost nothing.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../process_tree.hpp"

extern char** environ;

namespace {

bool has_title(Display* d, Window w, const char* title) {
    bool match = false;
    XTextProperty p;
    if (XGetWMName(d, w, &p) && p.value) {
        match = std::strcmp(reinterpret_cast<const char*>(p.value), title) == 0;
        XFree(p.value);
    }
    return match;
}

// The first viewable top-level window (a child of the root, or one level below it) of the title.
Window find_window(Display* d, const char* title) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (has_title(d, children[i], title)) found = children[i];
    }
    if (children) XFree(children);
    return found;
}

// Processor time (ms) of the processes of group `pgid` so far.
double group_cpu_ms(pid_t pgid) {
    double ticks = 0;
    // The fields from the state on: pgrp is the third, utime and stime the twelfth and thirteenth.
    tavrix::bench::for_each_process([&](pid_t, const std::string&, const std::vector<std::string>& f) {
        if (f.size() >= 13 && std::stol(f[2]) == pgid) ticks += std::stod(f[11]) + std::stod(f[12]);
    });
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int x_error(Display*, XErrorEvent*) { return 0; }  // a window gone between listing and reading it

}  // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s TITLE X Y RRGGBB TIMEOUT_S PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const unsigned long want = std::strtoul(argv[4], nullptr, 16);
    const auto timeout = std::chrono::seconds(std::atoi(argv[5]));
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(x_error);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    // The program's own output goes nowhere: ours is the report alone.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    const auto t0 = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, argv[6], &files, &attr, argv + 6, environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[6]);
        return 2;
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    std::printf("pid %d\n", static_cast<int>(pid));
    std::fflush(stdout);

    std::string seen = "no window";
    while (std::chrono::steady_clock::now() - t0 < timeout) {
        if (Window w = find_window(d, title)) {
            seen = "window";
            if (XImage* img = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long px = XGetPixel(img, 0, 0) & 0xffffff;
                XDestroyImage(img);
                char text[16];
                std::snprintf(text, sizeof text, "#%06lx", px);
                seen = text;
                if (px == want) {
                    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                    std::printf("painted %.1f cpu %.0f\n", ms, group_cpu_ms(pid));
                    std::fflush(stdout);
                    XCloseDisplay(d);
                    return 0;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("timeout %s\n", seen.c_str());
    std::fflush(stdout);
    XCloseDisplay(d);
    return 1;
}
