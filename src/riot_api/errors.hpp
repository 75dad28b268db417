#pragma once
// The one error value of the Riot web API client and of most commands.
#include <cstdint>
#include <string>
#include <variant>

#include "json/error.hpp"
#include "json/result.hpp"

namespace tavrix::riot {

class ApiError {
public:
    struct Http { std::string text; };
    struct Api { std::uint16_t status; std::string message; };
    struct NotFound {};
    struct RateLimited { std::uint64_t seconds; };
    struct NotInGame {};
    struct Json { std::string text; };
    struct Internal { std::string text; };
    using Variant = std::variant<Http, Api, NotFound, RateLimited, NotInGame, Json, Internal>;

    template <class V, class = std::enable_if_t<std::is_constructible_v<Variant, V>>>
    ApiError(V v) : v_(std::move(v)) {}

    static ApiError http(std::string text) { return Http{std::move(text)}; }
    static ApiError api(std::uint16_t status, std::string message) { return Api{status, std::move(message)}; }
    static ApiError not_found() { return NotFound{}; }
    static ApiError rate_limited(std::uint64_t seconds) { return RateLimited{seconds}; }
    static ApiError not_in_game() { return NotInGame{}; }
    static ApiError json(std::string text) { return Json{std::move(text)}; }
    static ApiError internal(std::string text) { return Internal{std::move(text)}; }

    const Variant& variant() const { return v_; }
    template <class V>
    bool is() const { return std::holds_alternative<V>(v_); }
    template <class V>
    const V* get_if() const { return std::get_if<V>(&v_); }

    // The display text of the variant.
    std::string to_string() const;

private:
    Variant v_;
};

// A JSON reader error as ApiError::Json holding the error's display text.
ApiError json_error(json::Error err);

template <class T>
using ApiResult = Result<T, ApiError>;

}  // namespace tavrix::riot
