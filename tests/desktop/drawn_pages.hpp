#pragma once
// What the tests that measure the real program's drawn pages share: the page's reports read from the program's log
// as they come, the program's windows on the test's X display (found by title, placed, measured and pictured
// without a tool per call), the run's fontconfig with the web fonts as local faces, and the page-side steps of a
// measurement (the audit script's findings as one line). Header only.
//
//   DrawnScreen screen;                         // DISPLAY (own_screen.hpp's Xvfb)
//   ReportLog reports(log_file);
//   while (auto report = reports.next(std::chrono::seconds(60))) { ... }
//   screen.save(screen.capture(id), file);      // PNG written on a thread of its own
//
// Include it after the other headers: Xlib defines macros (None, Bool, Status) that rename words of other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "support/files.hpp"
#include "support/time_scale.hpp"

namespace tavrix::test {

// The reports a page makes through the bridge ("e2e-report:TEXT" as a command name, which the bridge logs at
// debug level), read from the program's log in the order they were made; the log is read from where the last read
// ended, one whole line at a time.
class ReportLog {
public:
    explicit ReportLog(std::filesystem::path log) : log_(std::move(log)) {}

    // The next report's text (up to the first space), or nullopt when none came within `limit` (scaled).
    std::optional<std::string> next(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + scaled(limit);
        for (;;) {
            if (auto r = take()) return r;
            if (std::chrono::steady_clock::now() > end) return take();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

private:
    std::optional<std::string> take() {
        if (pending_.empty()) read_lines();
        if (pending_.empty()) return std::nullopt;
        std::string r = std::move(pending_.front());
        pending_.erase(pending_.begin());
        return r;
    }

    void read_lines() {
        std::ifstream in(log_, std::ios::binary);
        if (!in) return;
        in.seekg(static_cast<std::streamoff>(offset_));
        std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t last = chunk.rfind('\n');
        if (last == std::string::npos) return;
        offset_ += last + 1;
        static constexpr std::string_view kKey = "command=e2e-report:";
        std::size_t at = 0;
        while ((at = chunk.find(kKey, at)) != std::string::npos && at < last) {
            const std::size_t from = at + kKey.size();
            const std::size_t stop = chunk.find_first_of(" \n", from);
            pending_.push_back(chunk.substr(from, stop - from));
            at = stop;
        }
    }

    std::filesystem::path log_;
    std::size_t offset_ = 0;
    std::vector<std::string> pending_;
};

// A window's pixels as 0xRRGGBB values, row by row.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb;

    // Whether the window shows more than a blank panel: text and pictures bring many colours (anti-aliasing alone
    // does), an empty window one or two.
    bool painted() const {
        std::unordered_set<std::uint32_t> seen;
        for (std::uint32_t p : rgb) {
            seen.insert(p);
            if (seen.size() >= 16) return true;
        }
        return false;
    }
    // The blocks of 2 by 2 pixels in the toolkit's own window background (#F6F5F4): where the web view has drawn
    // nothing (a lone pixel of that colour can be a blend of a light page's text and ground).
    std::size_t undrawn() const {
        constexpr std::uint32_t kToolkit = 0xF6F5F4;
        std::size_t n = 0;
        for (int y = 0; y + 1 < height; ++y)
            for (int x = 0; x + 1 < width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
                const std::size_t w = static_cast<std::size_t>(width);
                n += rgb[i] == kToolkit && rgb[i + 1] == kToolkit && rgb[i + w] == kToolkit && rgb[i + w + 1] == kToolkit;
            }
        return n;
    }
};

// The program's windows on the test's X display, through one connection of the test's own.
class DrawnScreen {
public:
    DrawnScreen() : display_(XOpenDisplay(nullptr)) {
        // Windows may go between listing and reading them: not a reason to exit.
        if (display_) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~DrawnScreen() {
        for (auto& f : writes_) f.wait();
        if (display_) XCloseDisplay(display_);
    }
    DrawnScreen(const DrawnScreen&) = delete;
    DrawnScreen& operator=(const DrawnScreen&) = delete;

    bool ok() const { return display_ != nullptr; }

    // The newest mapped top-level window with exactly this title (X hands a later client higher ids), or 0.
    Window find(const std::string& title) const {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &n)) return 0;
        Window best = 0;
        for (unsigned int i = 0; i < n; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            if (title_of(children[i]) == title) best = std::max(best, children[i]);
        }
        if (children) XFree(children);
        return best;
    }

    // Waits (scaled) for a mapped window of that title; 0 when none came.
    Window wait_for(const std::string& title, std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + scaled(limit);
        for (;;) {
            if (Window w = find(title)) return w;
            if (std::chrono::steady_clock::now() > end) return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // The titles of the mapped windows above this one that cover part of it, one per line; empty when none does (a
    // picture of the window would show theirs there).
    std::string covering(Window w) const {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int n = 0;
        XWindowAttributes own{};
        if (!XGetWindowAttributes(display_, w, &own) || !XQueryTree(display_, root, &root, &parent, &children, &n)) return "";
        std::string out;
        bool above = false;  // the children come bottom first
        for (unsigned int i = 0; i < n; ++i) {
            if (children[i] == w) {
                above = true;
                continue;
            }
            XWindowAttributes a;
            if (!above || !XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
            const int right = a.x + a.width + 2 * a.border_width, bottom = a.y + a.height + 2 * a.border_width;
            if (right <= own.x || a.x >= own.x + own.width || bottom <= own.y || a.y >= own.y + own.height) continue;
            out += title_of(children[i]) + " at " + std::to_string(a.x) + "," + std::to_string(a.y) + "\n";
        }
        if (children) XFree(children);
        return out;
    }

    // The window's inner size in pixels (0 by 0 when it is gone).
    std::pair<int, int> size(Window w) const {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(display_, w, &a)) return {0, 0};
        return {a.width, a.height};
    }

    // Puts the window there (no window manager on the test's display: the move is the window system's own), or
    // gives it that size.
    void move(Window w, int x, int y) const {
        XMoveWindow(display_, w, x, y);
        XSync(display_, False);
    }
    void resize(Window w, int width, int height) const {
        XResizeWindow(display_, w, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display_, False);
    }

    // Asks the program to draw the whole window again, as the window system does when a window is uncovered (a part
    // exposed while the web view was between two sizes of its picture keeps the toolkit's background until then).
    void expose(Window w) const {
        XClearArea(display_, w, 0, 0, 0, 0, True);
        XSync(display_, False);
    }

    // What the window shows now (a window covered by another shows what covers it); empty when it cannot be read.
    Pixels capture(Window w) const {
        Pixels out;
        const auto [width, height] = size(w);
        if (width <= 0 || height <= 0) return out;
        XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) return out;
        out.width = width;
        out.height = height;
        out.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                           image->blue_mask == 0xFF && image->byte_order == LSBFirst;
        for (int y = 0; y < height; ++y) {
            std::uint32_t* row = out.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            if (plain) {
                const auto* from = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line);
                for (int x = 0; x < width; ++x) row[x] = from[x] & 0xFFFFFFu;
            } else {
                for (int x = 0; x < width; ++x) {
                    const unsigned long p = XGetPixel(image, x, y);
                    row[x] = static_cast<std::uint32_t>(channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                                                        channel(p, image->blue_mask));
                }
            }
        }
        XDestroyImage(image);
        return out;
    }

    // Writes the picture as a PNG on a thread of its own (the test goes on at once); every write has ended when
    // this value is destroyed.
    void save(Pixels pixels, std::filesystem::path file) {
        writes_.push_back(std::async(std::launch::async, [pixels = std::move(pixels), file = std::move(file)]() mutable {
            if (pixels.rgb.empty()) return;
            std::filesystem::create_directories(file.parent_path());
            cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.rgb.data()),
                                                                     CAIRO_FORMAT_RGB24, pixels.width, pixels.height,
                                                                     pixels.width * 4);
            cairo_surface_write_to_png(s, file.c_str());
            cairo_surface_destroy(s);
        }));
    }

private:
    // The window's title, empty when it has none.
    std::string title_of(Window w) const {
        std::string out;
        XTextProperty p;
        if (XGetWMName(display_, w, &p) && p.value) {
            out = reinterpret_cast<const char*>(p.value);
            XFree(p.value);
        }
        return out;
    }

    static std::uint32_t channel(unsigned long pixel, unsigned long mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long max = mask >> shift;
        return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
    }

    Display* display_;
    std::vector<std::future<void>> writes_;
};

// A fontconfig file in the run's home that adds these folders of font files to the system's: the web fonts as
// local faces (the program has no network here).
inline void write_font_config(const std::filesystem::path& home, const std::vector<std::filesystem::path>& dirs) {
    std::string conf = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    for (const std::filesystem::path& dir : dirs) conf += "  <dir>" + dir.string() + "</dir>\n";
    conf += "</fontconfig>\n";
    write_file(home / "config" / "fontconfig" / "fonts.conf", conf);
}

// Page-side steps of a measurement, after the audit script (`drawn_steps()`):
// - `SCALE`: the test's time scale (waits are that many times longer under the sanitizers);
// - `drawnFrames()`: two animation frames, so that what was set has been drawn; a page that the window system has
//   taken off the screen draws none, so after 10 s (scaled) the step fails (with the page's visibility) instead of
//   waiting for ever;
// - `restingAnimations()`: endless animations (pulses, glows) put at their first frame, the look at rest;
// - `auditLine(found)`: the audit's findings as "N:FIRST-THREE" (percent-encoded), N the number of faults;
// - `faces()`: which of the web fonts' families the system draws, "ShareTechMono=local|none,Rajdhani=local|none"
//   (a face of that name, not a substitute);
// - `pauseTransitions()`: no transition, and animations held, so that a colour read after a theme change is the
//   theme's and not one on its way.
inline std::string drawn_steps() {
    return "const SCALE = " + std::to_string(time_scale()) + ";\n" + R"js(
const drawnFrames = () => new Promise((resolve, reject) => {
  const late = setTimeout(() => reject(new Error('no frame drawn, visibility ' + document.visibilityState)), 10000 * SCALE);
  requestAnimationFrame(() => requestAnimationFrame(() => { clearTimeout(late); resolve(); }));
});
const restingAnimations = () => document.getAnimations()
  .filter((a) => a.effect && a.effect.getComputedTiming().iterations === Infinity)
  .forEach((a) => { a.pause(); a.currentTime = 0; });
const auditLine = (found) => {
  const faults = [...found.contrast.map((c) => `contrast ${c.ratio} of "${c.text}" (${c.element} ${c.color} on ${c.background})`),
    ...found.overlaps.map((o) => `"${o.a}" (${o.aElement}) over "${o.b}" (${o.bElement})`),
    ...found.wraps.map((x) => `"${x.text}" on ${x.lines} lines`),
    ...found.multiline.map((m) => `the row "${m.text}" (${m.element}) on more than one line`),
    ...found.clipped.map((c) => `${c.element} cuts off "${c.text}"`),
    ...found.missing.map((m) => `no face draws ${m.char} of "${m.text}" (${m.element})`)];
  if (!found.texts) faults.push('no text');
  return faults.length + ':' + encodeURIComponent(faults.slice(0, 3).join(' | '));
};
const faces = () => ['Share Tech Mono', 'Rajdhani'].map((family) => {
  const c = document.createElement('canvas').getContext('2d');
  c.font = `40px "${family}", serif`;
  const named = c.measureText('MWmwil10').width;
  c.font = '40px serif';
  return family.replace(/ /g, '') + '=' + (Math.abs(named - c.measureText('MWmwil10').width) > 0.5 ? 'local' : 'none');
}).join(',');
const pauseTransitions = () => {
  const sheet = new CSSStyleSheet();
  sheet.replaceSync('*, *::before, *::after { transition: none !important; animation-play-state: paused !important; }');
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
};
)js";
}

// The page's steps that wait for the test (a picture to take, a window to place) ask the statistics backend for the
// detail of a champion of their own number until it is there; the test serves this detail under that number once
// it has done what the step asked.
inline const std::string kStepDone =
    R"({"champion":{"id":1,"championKey":"Step","name":"Step","title":"","imageUrl":"","roles":[]},)"
    R"("stats":{"role":"","tier":"","winRate":0,"pickRate":0,"banRate":0,"avgKda":0,"matches":0,"winRateChange":0},)"
    R"("builds":[],"runes":[],"spells":[],"skillOrders":[],"counters":[],"strongCounters":[]})";

inline const std::vector<std::string> kThemes = {"dark-cyber", "dark-blue",    "dark-green", "dark-purple", "dark-red",
                                                 "light",      "light-pink",   "light-yellow", "light-blue", "light-green"};

}  // namespace tavrix::test
