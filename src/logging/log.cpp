/*
 * Filters log records by level and target, renders each as one line of text and hands it to an
 * spdlog sink. Records from write and those sent to spdlog's default logger meet in write, which
 * checks a cheap global level floor, then the current logger's filter, then builds the line; the
 * formatter adds time and level. The current logger is a shared pointer swapped atomically, so
 * writers take no lock of this module, while install and Capture serialise their swaps on one
 * mutex. Until one of them has run there is no logger and records are dropped.
 */
#include "logging/log.hpp"

#include "base/ascii.hpp"
#include "base/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <sstream>

#include <spdlog/formatter.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace tavrix::log {

namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kItalic = "\x1b[3m";

// Case is ignored, so "WARN" and "warn" are the same level. An unknown word gives nullopt, which
// Filter::parse uses to tell a level from a target.
std::optional<Level> parse_level(std::string_view s) {
    static constexpr std::pair<std::string_view, Level> kNames[] = {
        {"trace", Level::Trace}, {"debug", Level::Debug}, {"info", Level::Info},
        {"warn", Level::Warn},   {"error", Level::Error}, {"off", Level::Off},
    };
    for (const auto& [name, level] : kNames)
        if (base::ascii_iequals(s, name)) return level;
    return std::nullopt;
}

// Spaces, commas and '=' are excluded, so a target cannot be confused with the filter syntax
// around it.
bool valid_target(std::string_view s) {
    if (s.empty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == ':' || c == '-' || c == '.';
    });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Whether `target` is `prefix` or a module path below it.
bool target_matches(std::string_view prefix, std::string_view target) {
    if (prefix.empty()) return true;
    // The prefix must end at a module boundary: "app::net" covers "app::net::tcp" but not
    // "app::network", whose remainder "work" does not begin with "::".
    if (target.size() < prefix.size() || target.compare(0, prefix.size(), prefix) != 0) return false;
    return target.size() == prefix.size() || target.substr(prefix.size()).starts_with("::");
}


// Names are padded to five characters so that the targets after them line up.
std::string_view level_name(Level l) {
    switch (l) {
        case Level::Trace: return "TRACE";
        case Level::Debug: return "DEBUG";
        case Level::Info: return " INFO";
        case Level::Warn: return " WARN";
        case Level::Error: return "ERROR";
        case Level::Off: break;
    }
    return "  OFF";
}

std::string_view level_color(Level l) {
    switch (l) {
        case Level::Trace: return "\x1b[35m";
        case Level::Debug: return "\x1b[34m";
        case Level::Info: return "\x1b[32m";
        case Level::Warn: return "\x1b[33m";
        case Level::Error: return "\x1b[31m";
        case Level::Off: break;
    }
    return "";
}

spdlog::level::level_enum to_spdlog(Level l) {
    switch (l) {
        case Level::Trace: return spdlog::level::trace;
        case Level::Debug: return spdlog::level::debug;
        case Level::Info: return spdlog::level::info;
        case Level::Warn: return spdlog::level::warn;
        case Level::Error: return spdlog::level::err;
        case Level::Off: break;
    }
    return spdlog::level::off;
}

// Levels without a counterpart here, such as spdlog's critical, become Error through the default
// case.
Level from_spdlog(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace: return Level::Trace;
        case spdlog::level::debug: return Level::Debug;
        case spdlog::level::info: return Level::Info;
        case spdlog::level::warn: return Level::Warn;
        default: return Level::Error;
    }
}

// Time stamp (UTC, microseconds) and level; the payload already holds target, message and fields.
class LineFormatter final : public spdlog::formatter {
public:
    explicit LineFormatter(bool color) : color_(color) {}

    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        const auto since = msg.time.time_since_epoch();
        const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since);
        // Only the part below a whole second is kept: a time 1.25 seconds after the epoch gives
        // secs 1 and micros 250000.
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since - secs).count();
        const std::time_t t = static_cast<std::time_t>(secs.count());
        std::tm tm{};
        gmtime_r(&t, &tm);
        char stamp[40];
        const int n = std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", tm.tm_year + 1900,
                                    tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                                    static_cast<int>(micros));
        const Level level = from_spdlog(msg.level);
        if (color_) append(dest, kDim);
        dest.append(stamp, stamp + (n > 0 ? n : 0));
        if (color_) append(dest, kReset);
        dest.push_back(' ');
        if (color_) append(dest, level_color(level));
        append(dest, level_name(level));
        if (color_) append(dest, kReset);
        dest.push_back(' ');
        dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
        dest.push_back('\n');
    }

    // spdlog needs a separate formatter for each sink and obtains it through clone, so the colour
    // choice has to be carried over.
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(color_); }

private:
    static void append(spdlog::memory_buf_t& dest, std::string_view s) { dest.append(s.data(), s.data() + s.size()); }
    bool color_;
};

// One complete configuration: filter, colour and output. It is not changed after being published
// in g_logger; a new setting means a new Logger, so concurrent writers can read it without
// locking.
struct Logger {
    Filter filter;
    bool color;
    std::shared_ptr<spdlog::logger> out;

    Logger(Filter f, bool c, std::shared_ptr<spdlog::sinks::sink> sink)
        : filter(std::move(f)), color(c), out(std::make_shared<spdlog::logger>("tavrix", std::move(sink))) {
        out->set_formatter(std::make_unique<LineFormatter>(color));
        // spdlog's own threshold is opened fully because Filter has already decided. Flushing from
        // trace upward pushes each line out at once, so that little is lost if the process dies.
        out->set_level(spdlog::level::trace);
        out->flush_on(spdlog::level::trace);
    }
};

// Loading yields an owning pointer, so a writer keeps its logger and sink alive even when another
// thread swaps them during the write.
std::atomic<std::shared_ptr<Logger>> g_logger;
// Lowest level the current logger passes for any target: the fast rejection.
std::atomic<std::uint8_t> g_lowest{static_cast<std::uint8_t>(Level::Off)};
// Set by the first install and not reset afterwards. A Capture leaves it alone, so install still
// works after one.
std::atomic<bool> g_installed{false};
// Held around each change of the current logger, so that reading the previous one and publishing
// the next is a single step. Readers do not take it.
std::mutex g_swap;

// Call with g_swap held, since the floor and the logger are two separate stores. A null logger
// sets the floor to Off. Writers that see one store before the other still go through the filter
// of the logger they loaded.
void set_logger(std::shared_ptr<Logger> l) {
    g_lowest.store(static_cast<std::uint8_t>(l ? l->filter.lowest() : Level::Off), std::memory_order_relaxed);
    g_logger.store(std::move(l));
}

// Keeps a record on one line and stops text from sending terminal control sequences: a newline
// becomes backslash and n, and an escape byte becomes \x1b spelled out. Bytes from 0x80 up pass
// unchanged, which preserves UTF-8.
void append_escaped_text(std::string& out, std::string_view s) {
    for (const char c : s) {
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Without the cast, a platform with signed char would see UTF-8 bytes as negative,
                // thus below 0x20, and escape them.
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
}

// Records written straight to spdlog's default logger (by code that does not use this module) pass through the
// same filter and line layout: a leading "[target] " names their target, otherwise the target is "spdlog".
class ForwardSink final : public spdlog::sinks::base_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        std::string_view text(msg.payload.data(), msg.payload.size());
        std::string_view target = "spdlog";
        if (text.starts_with('[')) {
            const auto close = text.find("] ");
            // For "[net] up", close is 4, the target is "net" and the text left is "up". If the
            // bracketed part is not a valid target, as in "[two words] up", the text stays whole
            // under "spdlog".
            if (close != std::string_view::npos && valid_target(text.substr(1, close - 1))) {
                target = text.substr(1, close - 1);
                text.remove_prefix(close + 2);
            }
        }
        const std::string copy(text);
        const std::string target_copy(target);
        // This goes to the logger in g_logger, which has a sink of its own, and not back to
        // spdlog's default logger; otherwise the record would return here while this sink's mutex
        // is held.
        write(from_spdlog(msg.level), target_copy, copy);
    }
    void flush_() override {}
};

// Makes spdlog's default logger forward into the current logger (once).
void route_spdlog() {
    // Both install and Capture call this, in either order. The sink looks up the current logger
    // for each record, so later swaps need no new routing.
    static std::once_flag once;
    std::call_once(once, [] {
        auto forward = std::make_shared<spdlog::logger>("", std::make_shared<ForwardSink>());
        forward->set_level(spdlog::level::trace);
        spdlog::set_default_logger(std::move(forward));
    });
}

}  // namespace

void Field::append_value(std::string& out) const {
    switch (kind_) {
        case Kind::Text: append_escaped_text(out, text_); break;
        case Kind::Bool: out += u_ ? "true" : "false"; break;
        case Kind::Signed: out += std::to_string(i_); break;
        case Kind::Unsigned: out += std::to_string(u_); break;
        case Kind::Float: {
            // to_chars writes the shortest text that reads back as the same value and ignores the
            // locale, so the decimal separator is a point everywhere.
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, f_);
            out.append(buf, r.ptr);
            break;
        }
    }
}

// Splits at commas and skips empty pieces. "info,app::net=debug" gives an Info directive with an
// empty target, which matches everything, and a Debug one for "app::net". One malformed piece
// rejects the whole text. Empty text yields a filter without directives, which enables nothing.
std::optional<Filter> Filter::parse(std::string_view text) {
    Filter f;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // Clamping to the text's size makes the last piece end there; pos then becomes size + 1
        // and ends the loop.
        const std::size_t comma = std::min(text.find(',', pos), text.size());
        const std::string_view piece = trim(text.substr(pos, comma - pos));
        pos = comma + 1;
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) {
            // A lone word is tried as a level first, so a target that is itself called "debug" has
            // to be written with '='. Any other lone target is opened down to Trace.
            if (auto level = parse_level(piece)) {
                f.directives_.push_back({"", *level});
            } else if (valid_target(piece)) {
                f.directives_.push_back({std::string(piece), Level::Trace});
            } else {
                return std::nullopt;
            }
            continue;
        }
        const std::string_view target = trim(piece.substr(0, eq));
        const auto level = parse_level(trim(piece.substr(eq + 1)));
        if (!valid_target(target) || !level) return std::nullopt;
        f.directives_.push_back({std::string(target), *level});
    }
    return f;
}

// The result is dereferenced unchecked, so kDefaultFilter must stay a text that parse accepts.
Filter Filter::default_filter() { return *parse(kDefaultFilter); }

bool Filter::enabled(Level level, std::string_view target) const {
    // Off is a threshold, not a level for records; it would otherwise pass the comparison below.
    if (level == Level::Off) return false;
    const Directive* best = nullptr;
    for (const auto& d : directives_) {
        // The longest matching target decides; of equal ones the later.
        if (target_matches(d.target, target) && (!best || d.target.size() >= best->target.size())) best = &d;
    }
    // With "info,app=warn", an Info record for "app::net" is refused: "app" is longer than the
    // empty target and its Warn decides. A target that no directive matches is disabled.
    return best && level >= best->level;
}

// A lower bound over all directives, Off when there are none. Rejecting below it cannot lose a
// record that the filter would pass.
Level Filter::lowest() const {
    Level l = Level::Off;
    for (const auto& d : directives_) l = std::min(l, d.level);
    return l;
}

Filter filter_from_env(const char* value) {
    // An unset variable, invalid UTF-8 and a text that parse refuses all fall back to the default
    // filter.
    if (!value || !base::is_valid_utf8(value)) return Filter::default_filter();
    auto f = Filter::parse(value);
    return f ? std::move(*f) : Filter::default_filter();
}

// Colour is turned off by any non-empty UTF-8 value, even "0"; an empty value leaves it on.
bool color_from_env(const char* no_color) { return !(no_color && *no_color && base::is_valid_utf8(no_color)); }

Options options_from_env(Output output) {
    Options o;
    o.color = color_from_env(std::getenv("NO_COLOR"));
    o.filter = filter_from_env(std::getenv(kFilterVariable));
    o.output = output;
    return o;
}

bool install(const Options& options) {
    std::lock_guard lock(g_swap);
    // The first call wins. Later ones return false and their options are ignored.
    if (g_installed.exchange(true)) return false;
    std::shared_ptr<spdlog::sinks::sink> sink;
    if (options.output == Output::Stderr)
        sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    else
        sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    set_logger(std::make_shared<Logger>(options.filter, options.color, std::move(sink)));
    route_spdlog();
    return true;
}

bool enabled(Level level, std::string_view target) {
    if (static_cast<std::uint8_t>(level) < g_lowest.load(std::memory_order_relaxed)) return false;
    const auto l = g_logger.load();
    return l && l->filter.enabled(level, target);
}

void write(Level level, std::string_view target, std::string_view message, Fields fields) {
    if (static_cast<std::uint8_t>(level) < g_lowest.load(std::memory_order_relaxed)) return;
    // Loaded once, so that the filter, the colour and the sink used for this record belong to the
    // same logger.
    const auto l = g_logger.load();
    if (!l || !l->filter.enabled(level, target)) return;
    std::string line;
    // Only an estimate to save reallocations; longer fields still fit because the string grows.
    line.reserve(target.size() + message.size() + 16 * (fields.size() + 1));
    if (l->color) line += kDim;
    line += target;
    line += ':';
    if (l->color) line += kReset;
    line += ' ';
    append_escaped_text(line, message);
    for (const auto& f : fields) {
        line += ' ';
        if (l->color) line += kItalic;
        line += f.name();
        if (l->color) line += kReset;
        line += '=';
        f.append_value(line);
    }
    // Passing a string view selects spdlog's plain-text overload, so braces in a message are not
    // read as format placeholders.
    l->out->log(to_spdlog(level), spdlog::string_view_t(line.data(), line.size()));
}

namespace {
class StringSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    std::string contents() {
        // The base sink holds this same mutex while sink_it_ runs, so the copy never sees a
        // half-appended line.
        std::lock_guard lock(mutex_);
        return text_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        spdlog::memory_buf_t buf;
        formatter_->format(msg, buf);
        text_.append(buf.data(), buf.size());
    }
    void flush_() override {}

private:
    std::string text_;
};
}  // namespace

// The previous logger is null when nothing was installed before the capture; restoring it then
// switches logging off again.
struct Capture::Impl {
    std::shared_ptr<StringSink> sink;
    std::shared_ptr<Logger> previous;
};

// Replaces the current logger for the whole process, not just for this thread. Nested captures
// must end in reverse order, since each puts back the logger it found.
Capture::Capture(Filter filter, bool color) : impl_(new Impl) {
    impl_->sink = std::make_shared<StringSink>();
    std::lock_guard lock(g_swap);
    impl_->previous = g_logger.load();
    set_logger(std::make_shared<Logger>(std::move(filter), color, impl_->sink));
    route_spdlog();
}

Capture::~Capture() {
    {
        std::lock_guard lock(g_swap);
        set_logger(std::move(impl_->previous));
    }
    // The sink may outlive this: a writer that loaded the captured logger before the swap still
    // shares ownership of it.
    delete impl_;
}

std::string Capture::text() const { return impl_->sink->contents(); }

std::vector<std::string> Capture::lines() const {
    const std::string all = text();
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < all.size()) {
        const std::size_t nl = all.find('\n', pos);
        // Text after the last newline is kept as a line of its own. "a\nb\n" gives "a" and "b"
        // with no empty entry at the end.
        if (nl == std::string::npos) {
            out.push_back(all.substr(pos));
            break;
        }
        out.push_back(all.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return out;
}

}  // namespace tavrix::log
