#pragma once
// The application handle of the headless runner: events and window operations become lines on stderr,
// "event NAME PAYLOAD_JSON" and "window OP LABEL [DETAILS_JSON]". Windows are kept as a model (label, options,
// visibility, geometry), so the program's window logic runs as with a display.
//
//   window build LABEL {"page":…,"title":…,"width":…,"height":…,"minWidth":…,"minHeight":…,"x":…,"y":…,
//                       "center":…,"decorations":…,"transparent":…,"alwaysOnTop":…,"skipTaskbar":…,"resizable":…,
//                       "takesFocus":…}
//   window build_failed LABEL {"error":…}          after a build line, when the build failed
//   window exists LABEL {"exists":…}   window visible LABEL {"visible":…}   window scale_factor LABEL {"scaleFactor":…}
//   window outer_position LABEL {"x":…,"y":…}|null   window inner_size LABEL {"width":…,"height":…}|null
//   window show|hide|close LABEL
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/app_handle.hpp"

namespace tavrix::cli {

// Whole lines to stdout and stderr, never interleaved.
class Output {
public:
    explicit Output(std::FILE* out = stdout, std::FILE* err = stderr) : out_(out), err_(err) {}
    // One stdout line made of these parts, written as they are (a large answer is not copied into a line first).
    void out(std::initializer_list<std::string_view> parts);
    void out(std::string_view line) { out({line}); }
    void err(std::string_view line) { write(err_, line); }

private:
    void write(std::FILE* f, std::string_view line);
    std::mutex m_;
    std::FILE* out_;
    std::FILE* err_;
};

// One modelled window. A built window is visible, at its given position (else 0, 0), with its inner size as
// physical pixels at scale factor 1. An absent question answer makes that question fail.
struct HeadlessWindow {
    host::WindowOptions options;
    bool visible = true;
    std::optional<double> scale_factor = 1.0;
    std::optional<host::Position> outer_position;
    std::optional<host::Size> inner_size;
};

class HeadlessApp final : public host::AppHandle {
public:
    // on_exit runs after the exit line is written.
    HeadlessApp(Output& output, std::function<void(int)> on_exit) : out_(output), on_exit_(std::move(on_exit)) {}

    void emit(std::string_view event, std::string payload_json) override;
    void build_window(host::WindowOptions options, std::function<void(std::optional<std::string>)> done) override;
    void window_exists(std::string_view label, std::function<void(bool)> done) override;
    void window_visible(std::string_view label, std::function<void(std::optional<bool>)> done) override;
    void window_scale_factor(std::string_view label, std::function<void(std::optional<double>)> done) override;
    void window_outer_position(std::string_view label, std::function<void(std::optional<host::Position>)> done) override;
    void window_inner_size(std::string_view label, std::function<void(std::optional<host::Size>)> done) override;
    void show_window(std::string_view label) override;
    void hide_window(std::string_view label) override;
    void close_window(std::string_view label) override;
    void exit(int code) override;

    // Test hooks. The next `count` builds of `label` fail with `error`.
    void fail_builds(std::string label, int count, std::string error);
    // Replaces what a window answers about its geometry (none: that question fails).
    void set_geometry(std::string_view label, std::optional<double> scale_factor,
                      std::optional<host::Position> outer_position, std::optional<host::Size> inner_size);
    std::optional<HeadlessWindow> window(std::string_view label) const;

private:
    void line(std::string_view op, std::string_view label, std::string_view details = {});

    Output& out_;
    std::function<void(int)> on_exit_;
    mutable std::mutex m_;
    std::map<std::string, HeadlessWindow, std::less<>> windows_;
    struct Failure {
        int count = 0;
        std::string error;
    };
    std::map<std::string, Failure, std::less<>> failures_;
};

}  // namespace tavrix::cli
