#pragma once
// For the functions that C code calls (GLib sources, GTK and WebKit signal handlers, Xlib callbacks): an exception
// must not unwind through C frames, so it ends here, logged as an ERROR under the caller's target with its text,
// and the function gives its neutral answer instead.
//
//   gboolean on_configure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
//       return log::guarded(kHostTarget, "configure-event", gboolean{FALSE}, [&] { ...; return FALSE; });
//   }
//
// The neutral answer is a value, or a function that makes it (run after the log line, also guarded).
#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tavrix::log {

// The ERROR line "Exception in a callback" with callback=`where` and error=`what`; never throws.
void callback_exception(std::string_view target, std::string_view where, std::string_view what) noexcept;

namespace detail {
inline void log_current(std::string_view target, std::string_view where) noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        callback_exception(target, where, e.what());
    } catch (...) {
        callback_exception(target, where, "an exception of an unknown type");
    }
}
}  // namespace detail

template <class Neutral, class Body>
auto guarded(std::string_view target, std::string_view where, Neutral&& neutral, Body&& body) noexcept {
    using R = std::invoke_result_t<Body&>;
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        detail::log_current(target, where);
    }
    if constexpr (std::is_invocable_v<Neutral&>) {
        try {
            return static_cast<R>(std::forward<Neutral>(neutral)());
        } catch (...) {
            detail::log_current(target, where);
        }
        if constexpr (!std::is_void_v<R>) return R{};
    } else {
        return static_cast<R>(std::forward<Neutral>(neutral));
    }
}

// A callback without an answer.
template <class Body>
void guarded(std::string_view target, std::string_view where, Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
        detail::log_current(target, where);
    }
}

}  // namespace tavrix::log
