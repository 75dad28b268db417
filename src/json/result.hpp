/*
 * Holds either a success value or an error in one variant, whose index tells which; Err wraps an
 * error so that `return Err{...}` picks the error side, while a plain value picks the other.
 */
#pragma once
// A value or an error: the return type of every fallible operation of the core.
#include <type_traits>
#include <utility>
#include <variant>

namespace tavrix {

template <class E>
struct Err {
    E error;
};
template <class E>
Err(E) -> Err<E>;

template <class T, class E>
class [[nodiscard]] Result {
public:
    // Chosen by index, not by type, so T and E may be the same type, as in Result<std::string,
    // std::string>.
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    template <class E2, class = std::enable_if_t<std::is_convertible_v<E2, E>>>
    Result(Err<E2> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const noexcept { return v_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // Throws std::bad_variant_access when an error is held, so test ok() first.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(v_); }
    const E& error() const& { return std::get<1>(v_); }
    E&& error() && { return std::get<1>(std::move(v_)); }

private:
    std::variant<T, E> v_;
};

// Result of an operation without a value.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

}  // namespace tavrix
