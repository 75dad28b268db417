#pragma once
// Structured logging: an event has a level, a target (a module path such as "tavrix::state"), a message and named
// fields. The process-wide logger writes one line per event:
//
//   2026-01-01T12:00:00.000000Z  INFO tavrix::state: Migrating config from old app data directory old=/a new=/b
//
//   tavrix::log::info("tavrix::state", "Migrating config from old app data directory",
//                     {{"old", old_dir.string()}, {"new", new_dir.string()}});
//   tavrix::log::debug("tavrix::riot_api::client", "Response", {{"url", url}, {"status", 200}});
//
// Events that the filter does not pass cost one atomic load and a short directive scan; check
// log::enabled(level, target) before building expensive field values.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::log {

enum class Level : std::uint8_t { Trace = 0, Debug, Info, Warn, Error, Off };

// One named field. The value is referenced, not copied: keep it alive for the call (temporaries in the call's
// argument list are fine).
class Field {
public:
    Field(std::string_view name, std::string_view value) : name_(name), kind_(Kind::Text), text_(value), u_(0) {}
    Field(std::string_view name, const std::string& value) : Field(name, std::string_view(value)) {}
    Field(std::string_view name, const char* value) : Field(name, std::string_view(value ? value : "")) {}
    Field(std::string_view name, bool value) : name_(name), kind_(Kind::Bool), u_(value ? 1 : 0) {}
    template <std::signed_integral I>
    Field(std::string_view name, I value) : name_(name), kind_(Kind::Signed), i_(value) {}
    template <std::unsigned_integral I>
        requires(!std::same_as<I, bool>)
    Field(std::string_view name, I value) : name_(name), kind_(Kind::Unsigned), u_(value) {}
    Field(std::string_view name, double value) : name_(name), kind_(Kind::Float), f_(value) {}

    std::string_view name() const { return name_; }
    // Appends the value as text; control characters are escaped so that an event stays on one line.
    void append_value(std::string& out) const;

private:
    enum class Kind : std::uint8_t { Text, Bool, Signed, Unsigned, Float };
    std::string_view name_;
    Kind kind_;
    std::string_view text_;
    union {
        std::int64_t i_;
        std::uint64_t u_;
        double f_;
    };
};

using Fields = std::initializer_list<Field>;

// One filter directive: events of `target` and the module paths below it (every target when empty) pass at
// `level` and above.
struct Directive {
    std::string target;
    Level level = Level::Trace;
    friend bool operator==(const Directive&, const Directive&) = default;
};

// The filter: comma-separated directives "target=level", "level" (every target) or "target" (every level).
// Levels: trace, debug, info, warn, error, off (any letter case). The most specific directive that names an
// event's target decides; an event that no directive names does not pass.
class Filter {
public:
    Filter() = default;  // no directives: nothing passes
    // Every directive must read, or there is no filter.
    static std::optional<Filter> parse(std::string_view text);
    static Filter default_filter();

    bool enabled(Level level, std::string_view target) const;
    // The lowest level any directive passes (Off when none does).
    Level lowest() const;
    const std::vector<Directive>& directives() const { return directives_; }

private:
    std::vector<Directive> directives_;
};

inline constexpr std::string_view kDefaultFilter = "tavrix=info,warn";
inline constexpr const char* kFilterVariable = "TAVRIX_LOG";

// The filter for the log-filter variable's value (nullptr when unset): unset, not valid UTF-8 or holding a
// directive that does not read gives the default filter; the empty text gives a filter that passes nothing.
Filter filter_from_env(const char* value);
// Colours stay on unless NO_COLOR holds a non-empty valid text.
bool color_from_env(const char* no_color);

enum class Output : std::uint8_t { Stdout, Stderr };

struct Options {
    Filter filter = Filter::default_filter();
    bool color = true;
    Output output = Output::Stdout;
};

// Options from TAVRIX_LOG and NO_COLOR.
Options options_from_env(Output output = Output::Stdout);

// Installs the process-wide logger. False when one is installed already (the first one stays).
bool install(const Options& options);

bool enabled(Level level, std::string_view target);
void write(Level level, std::string_view target, std::string_view message, Fields fields = {});

inline void trace(std::string_view target, std::string_view message, Fields fields = {}) {
    write(Level::Trace, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message, Fields fields = {}) {
    write(Level::Debug, target, message, fields);
}
inline void info(std::string_view target, std::string_view message, Fields fields = {}) {
    write(Level::Info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message, Fields fields = {}) {
    write(Level::Warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message, Fields fields = {}) {
    write(Level::Error, target, message, fields);
}

// Captures every event into memory while it lives, in place of the process-wide logger (for tests).
class Capture {
public:
    explicit Capture(Filter filter = Filter::default_filter(), bool color = false);
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string text() const;
    std::vector<std::string> lines() const;

    struct Impl;

private:
    Impl* impl_;
};

}  // namespace tavrix::log
