#pragma once
// The window questions of AppHandle as awaitable operations for tasks: the task waits for the host's answer
// without holding a worker.
//
//   if (!co_await host::window_exists(app, "overlay")) ...
//   std::optional<std::string> error = co_await host::build_window(app, options);
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "host/app_handle.hpp"
#include "runtime/runtime.hpp"

namespace tavrix::host {

namespace detail {
// Starts a question with a callback and suspends the task until the callback has run.
template <class T, class Start>
Task<T> ask(Start start) {
    auto slot = std::make_shared<std::optional<T>>();
    co_await rt::detail::suspend([&](rt::detail::WaiterPtr w) {
        std::shared_ptr<rt::detail::Waiter> waiter(std::move(w));
        start([slot, waiter](T value) {
            *slot = std::move(value);
            waiter->fire();
        });
    });
    co_return std::move(**slot);
}
}  // namespace detail

inline Task<std::optional<std::string>> build_window(AppHandle& app, WindowOptions options) {
    co_return co_await detail::ask<std::optional<std::string>>(
        [&](auto done) { app.build_window(std::move(options), std::move(done)); });
}

inline Task<bool> window_exists(AppHandle& app, std::string label) {
    co_return co_await detail::ask<bool>([&](auto done) { app.window_exists(label, std::move(done)); });
}

inline Task<std::optional<bool>> window_visible(AppHandle& app, std::string label) {
    co_return co_await detail::ask<std::optional<bool>>([&](auto done) { app.window_visible(label, std::move(done)); });
}

inline Task<std::optional<double>> window_scale_factor(AppHandle& app, std::string label) {
    co_return co_await detail::ask<std::optional<double>>(
        [&](auto done) { app.window_scale_factor(label, std::move(done)); });
}

inline Task<std::optional<Position>> window_outer_position(AppHandle& app, std::string label) {
    co_return co_await detail::ask<std::optional<Position>>(
        [&](auto done) { app.window_outer_position(label, std::move(done)); });
}

inline Task<std::optional<Size>> window_inner_size(AppHandle& app, std::string label) {
    co_return co_await detail::ask<std::optional<Size>>(
        [&](auto done) { app.window_inner_size(label, std::move(done)); });
}

}  // namespace tavrix::host
