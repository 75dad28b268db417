/*
 * Answers window calls from a map of modelled windows and reports each call as a line of text, so
 * no display is needed. A window method takes the app's lock, reads or changes the map, writes its
 * line through Output and, if it has a callback, runs it after the lock is released. Output has a
 * lock of its own, taken inside the app's lock and never the other way round. Events and exit
 * write their line without the app's lock. The test hooks change what later builds and questions
 * answer and write nothing.
 */
#include "headless_app.hpp"

#include <cstdio>
#include <string>

#include "json/writer.hpp"

namespace tavrix::cli {

namespace {

// Writes the keys in a fixed order, with null for an absent minimum size or position, so the set
// of keys is the same for every window. The label is not among them, as it stands in the line
// before the JSON.
std::string options_json(const host::WindowOptions& o) {
    json::Writer w;
    w.begin_object();
    w.key("page");
    w.string(o.page);
    w.key("title");
    w.string(o.title);
    w.key("width");
    w.integer(o.inner_size.width);
    w.key("height");
    w.integer(o.inner_size.height);
    w.key("minWidth");
    o.min_inner_size ? w.integer(o.min_inner_size->width) : w.null();
    w.key("minHeight");
    o.min_inner_size ? w.integer(o.min_inner_size->height) : w.null();
    w.key("x");
    o.position ? w.integer(o.position->x) : w.null();
    w.key("y");
    o.position ? w.integer(o.position->y) : w.null();
    // std::pair stores the names as const char*, so the entries share one type despite their
    // different lengths, which the braced list needs.
    for (auto [key, value] : {std::pair{"center", o.center}, std::pair{"decorations", o.decorations},
                              std::pair{"transparent", o.transparent}, std::pair{"alwaysOnTop", o.always_on_top},
                              std::pair{"skipTaskbar", o.skip_taskbar}, std::pair{"resizable", o.resizable},
                              std::pair{"takesFocus", o.takes_focus}}) {
        w.key(key);
        w.boolean(value);
    }
    w.end_object();
    return w.take();
}

// Makes an object with a single member. The callback must write exactly one value, because the key
// is already out and the object is closed right after it.
std::string one_member(std::string_view key, const std::function<void(json::Writer&)>& value) {
    json::Writer w;
    w.begin_object();
    w.key(key);
    value(w);
    w.end_object();
    return w.take();
}

}  // namespace

void Output::out(std::initializer_list<std::string_view> parts) {
    // Only these lines go to stdout, so the parts of one stay together under the lock.
    std::lock_guard l(m_);
    // The explicit size writes each view as it is, with no need for a terminating zero.
    for (const std::string_view part : parts) std::fwrite(part.data(), 1, part.size(), out_);
    std::fputc('\n', out_);
    // A stream to a pipe or file is usually buffered in blocks; flushing lets a waiting reader see
    // the answer at once.
    std::fflush(out_);
}

void Output::write(std::FILE* f, std::string_view line) {
    // One fwrite per line: the log writes to stderr too, and stdio keeps each call whole.
    std::string whole(line);
    whole += '\n';
    std::lock_guard l(m_);
    std::fwrite(whole.data(), 1, whole.size(), f);
    std::fflush(f);
}

// The payload goes in unchanged, so it must already be JSON, and without line breaks if the event
// is to stay on one line.
void HeadlessApp::emit(std::string_view event, std::string payload_json) {
    std::string line = "event ";
    line += event;
    line += ' ';
    line += payload_json;
    out_.err(line);
}

// Callers hold the app's lock, so window lines appear in the order in which the map was used.
// Empty details add no trailing space, as in "window show main".
void HeadlessApp::line(std::string_view op, std::string_view label, std::string_view details) {
    std::string line = "window ";
    line += op;
    line += ' ';
    line += label;
    if (!details.empty()) {
        line += ' ';
        line += details;
    }
    out_.err(line);
}

void HeadlessApp::build_window(host::WindowOptions options, std::function<void(std::optional<std::string>)> done) {
    std::optional<std::string> error;
    {
        std::lock_guard l(m_);
        line("build", options.label, options_json(options));
        // A label already in use is refused before planned failures are looked at, so such an
        // attempt does not use one up.
        if (windows_.contains(options.label)) {
            error = "a window with the label `" + options.label + "` already exists";
        } else if (auto f = failures_.find(options.label); f != failures_.end() && f->second.count > 0) {
            // With a count of 2, two builds fail and the third succeeds. The used-up entry stays
            // in the map with a count of 0 and has no effect.
            --f->second.count;
            error = f->second.error;
        } else {
            HeadlessWindow w;
            w.outer_position = options.position.value_or(host::Position{});
            w.inner_size = options.inner_size;
            // Copied, not moved, because the label is still needed as the map key on the next
            // line.
            w.options = options;
            windows_.emplace(options.label, std::move(w));
        }
        // Written under the same lock as the build line, so no other window line can come between
        // them; an event line can.
        if (error) line("build_failed", options.label, one_member("error", [&](json::Writer& w) { w.string(*error); }));
    }
    // The lock is not recursive. Calling back after its release lets the callback use this app
    // again, for example to show the window it just built, without a deadlock. The questions below
    // do the same.
    done(std::move(error));
}

void HeadlessApp::window_exists(std::string_view label, std::function<void(bool)> done) {
    bool exists = false;
    {
        std::lock_guard l(m_);
        exists = windows_.contains(label);
        line("exists", label, one_member("exists", [&](json::Writer& w) { w.boolean(exists); }));
    }
    done(exists);
}

void HeadlessApp::window_visible(std::string_view label, std::function<void(std::optional<bool>)> done) {
    std::optional<bool> visible;
    {
        std::lock_guard l(m_);
        if (auto it = windows_.find(label); it != windows_.end()) visible = it->second.visible;
        // An unknown label gives null here and an empty optional to the callback, which keeps it
        // apart from a hidden window's false.
        line("visible", label, one_member("visible", [&](json::Writer& w) { visible ? w.boolean(*visible) : w.null(); }));
    }
    done(visible);
}

void HeadlessApp::window_scale_factor(std::string_view label, std::function<void(std::optional<double>)> done) {
    std::optional<double> scale;
    {
        std::lock_guard l(m_);
        // The stored value is itself optional, so an unknown window and one whose scale factor was
        // taken away by set_geometry give the same empty answer.
        if (auto it = windows_.find(label); it != windows_.end()) scale = it->second.scale_factor;
        line("scale_factor", label, one_member("scaleFactor", [&](json::Writer& w) { scale ? w.number(*scale) : w.null(); }));
    }
    done(scale);
}

void HeadlessApp::window_outer_position(std::string_view label, std::function<void(std::optional<host::Position>)> done) {
    std::optional<host::Position> pos;
    {
        std::lock_guard l(m_);
        if (auto it = windows_.find(label); it != windows_.end()) pos = it->second.outer_position;
        // Here a missing answer is a bare null in place of the whole object, not a null member.
        line("outer_position", label,
             pos ? "{\"x\":" + std::to_string(pos->x) + ",\"y\":" + std::to_string(pos->y) + "}" : std::string("null"));
    }
    done(pos);
}

void HeadlessApp::window_inner_size(std::string_view label, std::function<void(std::optional<host::Size>)> done) {
    std::optional<host::Size> size;
    {
        std::lock_guard l(m_);
        if (auto it = windows_.find(label); it != windows_.end()) size = it->second.inner_size;
        line("inner_size", label,
             size ? "{\"width\":" + std::to_string(size->width) + ",\"height\":" + std::to_string(size->height) + "}"
                  : std::string("null"));
    }
    done(size);
}

void HeadlessApp::show_window(std::string_view label) {
    std::lock_guard l(m_);
    // The line records the request, so it is written even when no such window exists and nothing
    // changes.
    line("show", label);
    if (auto it = windows_.find(label); it != windows_.end()) it->second.visible = true;
}

void HeadlessApp::hide_window(std::string_view label) {
    std::lock_guard l(m_);
    line("hide", label);
    if (auto it = windows_.find(label); it != windows_.end()) it->second.visible = false;
}

void HeadlessApp::close_window(std::string_view label) {
    std::lock_guard l(m_);
    line("close", label);
    // Erasing the entry frees the label, so a later build may use it again and starts with fresh
    // visibility and geometry.
    if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

// Holds no lock while the callback runs, and an empty callback is skipped.
void HeadlessApp::exit(int code) {
    out_.err("exit " + std::to_string(code));
    if (on_exit_) on_exit_(code);
}

// Replaces an earlier plan for the label and does not add to it; a count of 0 cancels it.
void HeadlessApp::fail_builds(std::string label, int count, std::string error) {
    std::lock_guard l(m_);
    failures_[std::move(label)] = Failure{count, std::move(error)};
}

// Works only on a window that is already built and is ignored otherwise. All three values are
// replaced together, so one passed as empty is cleared, not kept.
void HeadlessApp::set_geometry(std::string_view label, std::optional<double> scale_factor,
                               std::optional<host::Position> outer_position, std::optional<host::Size> inner_size) {
    std::lock_guard l(m_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return;
    it->second.scale_factor = scale_factor;
    it->second.outer_position = outer_position;
    it->second.inner_size = inner_size;
}

// Returns a copy, which stays valid after the lock is released and does not follow later changes
// to the window.
std::optional<HeadlessWindow> HeadlessApp::window(std::string_view label) const {
    std::lock_guard l(m_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavrix::cli
