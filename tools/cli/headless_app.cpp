#include "headless_app.hpp"

#include <cstdio>
#include <string>

namespace tavrix::cli {

void Output::write(std::FILE* f, std::string_view line) {
    // One fwrite per line: the log writes to stderr too, and stdio keeps each call whole.
    std::string whole(line);
    whole += '\n';
    std::lock_guard l(m_);
    std::fwrite(whole.data(), 1, whole.size(), f);
    std::fflush(f);
}

void HeadlessApp::emit(std::string_view event, std::string payload_json) {
    std::string line = "event ";
    line += event;
    line += ' ';
    line += payload_json;
    out_.err(line);
}

void HeadlessApp::window(std::string_view op, std::string_view label, std::string_view details) {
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

void HeadlessApp::open_window(std::string_view label) { window("open", label); }
void HeadlessApp::close_window(std::string_view label) { window("close", label); }
void HeadlessApp::show_window(std::string_view label) { window("show", label); }
void HeadlessApp::hide_window(std::string_view label) { window("hide", label); }
void HeadlessApp::focus_window(std::string_view label) { window("focus", label); }

void HeadlessApp::set_window_position(std::string_view label, host::Position pos) {
    window("set_position", label, "{\"x\":" + std::to_string(pos.x) + ",\"y\":" + std::to_string(pos.y) + "}");
}

void HeadlessApp::set_window_size(std::string_view label, host::Size size) {
    window("set_size", label,
           "{\"width\":" + std::to_string(size.width) + ",\"height\":" + std::to_string(size.height) + "}");
}

void HeadlessApp::exit(int code) {
    out_.err("exit " + std::to_string(code));
    if (on_exit_) on_exit_(code);
}

}  // namespace tavrix::cli
