#pragma once
// How a command body is declared and bound to its name.
//
// A body is a plain coroutine function whose parameters say what it takes:
//   state::AppState&   the managed state (the call is refused with the state-not-managed text before setup)
//   host::AppHandle&   the application handle (events, windows)
//   std::shared_ptr<state::AppState>, std::shared_ptr<host::AppHandle>
//                      the same, shared, for background tasks that outlive the call
//   rt::Runtime&       the runtime (to start background tasks)
//   anything else      a payload argument, read from the key given for it in the table, by its C++ type:
//     std::string                     text
//     std::uint32_t / std::int64_t / std::uint64_t / std::int32_t   integers in their range
//     std::optional<T>                key absent or null: none; otherwise as T
//     std::vector<std::string>        list of texts
//     a record, a list of records     the record's own reading rules (document road)
//     UniqueKeys<R>                   the record R as above, except that a declared key given twice anywhere in
//                                     it fails the read ("duplicate field `{}`"), seen in the argument's own text
// and whose result is Task<R> with R one of
//   riot::ApiResult<T>             ok: T as compact JSON; error: its display text
//   Result<T, std::string>         ok: T as compact JSON; error: the text unchanged
//   T                              always ok
// where T is anything the JSON engine writes, Unit (null), RawJson (ready-made JSON text) or json::Document.
//
//   Task<riot::ApiResult<MonitorStatus>> start_monitoring(state::AppState& state, host::AppHandle& app,
//                                                         std::string puuid, std::string platform);
//   // in the table (app/command_table.cpp):
//   dispatch::bind<&commands::start_monitoring>("start_monitoring", "puuid", "platform"),
//
// A command that only reads state in memory may also have an answer at once: bind_fast<&body, &try_body> names a
// plain function of the state alone that gives the body's result, or none when it would have to wait (a lock that
// is taken or waited for). The dispatcher tries it on the calling thread first and runs the task only when it gives
// none; the result is written by the same writer, so the answer is the same either way.
//   std::optional<MonitorStatus> try_get_monitor_status(state::AppState& state);
//   dispatch::bind_fast<&commands::get_monitor_status, &commands::try_get_monitor_status>("get_monitor_status"),
#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "dispatch/invocation.hpp"
#include "host/app_handle.hpp"
#include "json/record.hpp"
#include "json/result.hpp"
#include "riot_api/errors.hpp"
#include "runtime/runtime.hpp"
#include "state/state.hpp"

namespace tavrix::dispatch {

// A value already written as compact JSON text.
struct RawJson {
    std::string text;
};

// A record argument whose declared keys may each be given once: a parsed payload keeps only the later of two, so
// the argument's text in the payload is read as well, and a repetition fails with the reader's message.
template <class T>
struct UniqueKeys {
    UniqueKeys() = default;
    UniqueKeys(T v) : value(std::move(v)) {}  // implicit: a body may be called with the record itself
    T value;
};

// What the page receives: ok with the result's compact JSON, or not ok with the error value's JSON (a string).
struct Answer {
    bool ok = true;
    std::string json;

    static Answer value(std::string compact_json) { return {true, std::move(compact_json)}; }
    static Answer error(std::string_view text);
};

class Call;
using Handler = Task<Answer> (*)(Call&);
// The answer at once, or none when the command must run as a task.
using FastHandler = std::optional<Answer> (*)(Call&);

inline constexpr std::size_t kMaxKeys = 8;

// One row of the command table. A row without a handler (no body yet) is answered as not found.
struct CommandEntry {
    std::string_view name;
    Handler handler = nullptr;
    // The payload keys, one per payload parameter of the body, in parameter order.
    std::array<std::string_view, kMaxKeys> keys{};
    FastHandler fast = nullptr;
};

constexpr CommandEntry unbound(std::string_view name) { return CommandEntry{name, nullptr, {}}; }

// One call of a known command, as its task sees it.
class Call {
public:
    Call(const CommandEntry& entry, const Invocation& invocation, std::shared_ptr<state::AppState> state,
         std::shared_ptr<host::AppHandle> app, rt::Runtime* runtime);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    std::string_view command() const { return entry_.name; }
    // The table key of payload parameter i.
    std::string_view key(std::size_t i) const { return entry_.keys[i]; }
    state::AppState* state() const { return state_.get(); }
    const std::shared_ptr<state::AppState>& shared_state() const { return state_; }
    host::AppHandle* app() const { return app_.get(); }
    const std::shared_ptr<host::AppHandle>& shared_app() const { return app_; }
    rt::Runtime* runtime() const { return runtime_; }

    // The value of a payload key: nullptr when absent (or the payload is not an object). Fails with the
    // invalid-args text when the payload is bytes or not JSON.
    Result<const json::Document*, std::string> find(std::string_view key);
    // The value of a payload key as the payload wrote it (its later occurrence); none when absent.
    std::optional<std::string_view> text_of(std::string_view key) const;

    // "invalid args `{key}` for command `{command}`: {inner}"
    std::string invalid_args(std::string_view key, std::string_view inner) const;
    std::string missing_key(std::string_view key) const;
    std::string state_not_managed() const;

private:
    const CommandEntry& entry_;
    const Invocation& invocation_;
    std::shared_ptr<state::AppState> state_;
    std::shared_ptr<host::AppHandle> app_;
    rt::Runtime* runtime_;
    struct Parsed;
    Parsed* parsed_ = nullptr;
};

// ---- binding machinery ----
namespace detail {

std::string compact_document(const json::Document& doc);
bool is_null(const json::Document& doc);
// The error message of reading a payload value into a codec'd type.
template <class T>
Result<T, std::string> read_value(const json::Document& doc) {
    auto r = json::from_document<T>(doc);
    if (!r) return Err{r.error().to_string()};
    return std::move(*r);
}

template <class T>
struct IsUniqueKeys : std::false_type {};
template <class T>
struct IsUniqueKeys<UniqueKeys<T>> : std::true_type {
    using Inner = T;
};

// Reads a payload value as the parameter type T; the text of the key is consulted for UniqueKeys.
template <class T>
Result<T, std::string> read_argument(const Call& call, std::string_view key, const json::Document& doc) {
    if constexpr (IsUniqueKeys<T>::value) {
        using Inner = typename IsUniqueKeys<T>::Inner;
        auto r = read_value<Inner>(doc);
        if (!r) return Err{std::move(r.error())};
        // The roads agree on every text without a repeated key: a failure here is one. Its message carries no
        // position, as the document road's messages do not.
        if (auto text = call.text_of(key)) {
            auto again = json::from_text<Inner>(*text);
            if (!again) return Err{std::move(again.error().message)};
        }
        return T{std::move(*r)};
    } else {
        return read_value<T>(doc);
    }
}

// The result's compact JSON; ready-made text is moved, not copied.
template <class T>
std::string to_json(T&& v) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, Unit>) {
        return "null";
    } else if constexpr (std::is_same_v<D, RawJson>) {
        return std::forward<T>(v).text;
    } else if constexpr (std::is_same_v<D, json::Document>) {
        return compact_document(v);
    } else {
        return json::to_compact(v);
    }
}

template <class R>
struct ResultTraits {
    static Answer answer(R&& r) { return Answer::value(to_json(std::move(r))); }
};
template <class T>
struct ResultTraits<Result<T, riot::ApiError>> {
    static Answer answer(Result<T, riot::ApiError>&& r) {
        if (!r) return Answer::error(r.error().to_string());
        return Answer::value(to_json(std::move(*r)));
    }
};
template <class T>
struct ResultTraits<Result<T, std::string>> {
    static Answer answer(Result<T, std::string>&& r) {
        if (!r) return Answer::error(r.error());
        return Answer::value(to_json(std::move(*r)));
    }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

enum class Source { State, App, SharedState, SharedApp, Runtime, Payload };

template <class P>
constexpr Source source_of() {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_same_v<D, state::AppState>) return Source::State;
    else if constexpr (std::is_same_v<D, host::AppHandle>) return Source::App;
    else if constexpr (std::is_same_v<D, std::shared_ptr<state::AppState>>) return Source::SharedState;
    else if constexpr (std::is_same_v<D, std::shared_ptr<host::AppHandle>>) return Source::SharedApp;
    else if constexpr (std::is_same_v<D, rt::Runtime>) return Source::Runtime;
    else return Source::Payload;
}

// Storage of one parameter while the arguments are read.
template <class P, Source S = source_of<P>()>
struct Slot {
    std::optional<std::remove_cvref_t<P>> value;
    decltype(auto) get() { return std::move(*value); }
};
template <class P>
struct Slot<P, Source::State> {
    state::AppState* value = nullptr;
    state::AppState& get() { return *value; }
};
template <class P>
struct Slot<P, Source::App> {
    host::AppHandle* value = nullptr;
    host::AppHandle& get() { return *value; }
};
template <class P>
struct Slot<P, Source::SharedState> {
    std::shared_ptr<state::AppState> value;
    std::shared_ptr<state::AppState> get() { return value; }
};
template <class P>
struct Slot<P, Source::SharedApp> {
    std::shared_ptr<host::AppHandle> value;
    std::shared_ptr<host::AppHandle> get() { return value; }
};
template <class P>
struct Slot<P, Source::Runtime> {
    rt::Runtime* value = nullptr;
    rt::Runtime& get() { return *value; }
};

// Reads one parameter; on failure sets `error` (the page's text) and returns false.
template <class P>
bool fill(Call& call, Slot<P>& slot, std::string_view key, std::string& error) {
    constexpr Source s = source_of<P>();
    if constexpr (s == Source::State || s == Source::SharedState) {
        if (!call.state()) {
            error = call.state_not_managed();
            return false;
        }
        if constexpr (s == Source::State) slot.value = call.state();
        else slot.value = call.shared_state();
        return true;
    } else if constexpr (s == Source::SharedApp) {
        slot.value = call.shared_app();
        return true;
    } else if constexpr (s == Source::App) {
        slot.value = call.app();
        return true;
    } else if constexpr (s == Source::Runtime) {
        slot.value = call.runtime();
        return true;
    } else {
        using T = std::remove_cvref_t<P>;
        auto found = call.find(key);
        if (!found) {
            error = std::move(found.error());
            return false;
        }
        const json::Document* v = *found;
        if constexpr (IsOptional<T>::value) {
            if (!v || is_null(*v)) {
                slot.value.emplace(std::nullopt);
                return true;
            }
            auto r = read_argument<typename IsOptional<T>::Inner>(call, key, *v);
            if (!r) {
                error = call.invalid_args(key, r.error());
                return false;
            }
            slot.value.emplace(std::move(*r));
            return true;
        } else {
            if (!v) {
                error = call.invalid_args(key, call.missing_key(key));
                return false;
            }
            auto r = read_argument<T>(call, key, *v);
            if (!r) {
                error = call.invalid_args(key, r.error());
                return false;
            }
            slot.value.emplace(std::move(*r));
            return true;
        }
    }
}

template <class F>
struct FnTraits;
template <class R, class... P>
struct FnTraits<Task<R> (*)(P...)> {
    using Ret = R;
    using Params = std::tuple<P...>;
    static constexpr std::size_t payload_count = ((source_of<P>() == Source::Payload ? 1 : 0) + ... + 0);
};

// Index among the payload parameters of parameter I.
template <class Tuple, std::size_t I>
constexpr std::size_t payload_index() {
    return []<std::size_t... J>(std::index_sequence<J...>) {
        return ((source_of<std::tuple_element_t<J, Tuple>>() == Source::Payload ? 1 : 0) + ... + 0);
    }(std::make_index_sequence<I>{});
}

template <auto F>
struct Bound {
    using Params = typename FnTraits<decltype(F)>::Params;

    template <std::size_t I>
    static std::string_view key_for(const Call& call) {
        if constexpr (source_of<std::tuple_element_t<I, Params>>() == Source::Payload)
            return call.key(payload_index<Params, I>());
        else
            return {};
    }

    template <std::size_t... I>
    static Task<Answer> run(Call& call, std::index_sequence<I...>) {
        std::tuple<Slot<std::tuple_element_t<I, Params>>...> slots;
        std::string error;
        const bool ok =
            (fill<std::tuple_element_t<I, Params>>(call, std::get<I>(slots), key_for<I>(call), error) && ...);
        if (!ok) co_return Answer::error(error);
        using R = typename FnTraits<decltype(F)>::Ret;
        co_return ResultTraits<R>::answer(co_await F(std::get<I>(slots).get()...));
    }

    static Task<Answer> handle(Call& call) {
        return run(call, std::make_index_sequence<std::tuple_size_v<Params>>{});
    }
};

template <auto F, auto TryF>
struct Fast {
    using R = typename FnTraits<decltype(F)>::Ret;
    static_assert(std::is_same_v<decltype(TryF(std::declval<state::AppState&>())), std::optional<R>>,
                  "the fast body gives the task body's result");

    static std::optional<Answer> handle(Call& call) {
        if (!call.state()) return std::nullopt;
        auto r = TryF(*call.state());
        if (!r) return std::nullopt;
        return ResultTraits<R>::answer(std::move(*r));
    }
};

}  // namespace detail

// A table row binding `name` to the body F, with one key per payload parameter in parameter order.
template <auto F, class... Keys>
constexpr CommandEntry bind(std::string_view name, Keys... keys) {
    static_assert(sizeof...(Keys) == detail::FnTraits<decltype(F)>::payload_count,
                  "one key per payload parameter of the body");
    static_assert(sizeof...(Keys) <= kMaxKeys);
    return CommandEntry{name, &detail::Bound<F>::handle, {std::string_view(keys)...}};
}

// A table row of a command without payload that only reads state: the fast body first, the task when it gives none.
template <auto F, auto TryF>
constexpr CommandEntry bind_fast(std::string_view name) {
    static_assert(detail::FnTraits<decltype(F)>::payload_count == 0, "fast bodies take no payload");
    CommandEntry entry = bind<F>(name);
    entry.fast = &detail::Fast<F, TryF>::handle;
    return entry;
}

}  // namespace tavrix::dispatch
