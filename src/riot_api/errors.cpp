/*
 * Turns errors into display text: to_string picks the wording by the variant's alternative, and
 * json_error flattens a JSON reader error into the Json alternative.
 */
#include "riot_api/errors.hpp"

#include <string>

namespace tavrix::riot {

namespace {
// Joins several lambdas into one overloaded callable for std::visit; an alternative of Variant
// without a matching lambda fails to compile.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;
}  // namespace

std::string ApiError::to_string() const {
    // std::visit needs one return type from all lambdas, so the fixed texts are wrapped in
    // std::string.
    return std::visit(
        Overload{
            [](const Http& e) { return "HTTP request failed: " + e.text; },
            [](const Api& e) { return "Riot API returned " + std::to_string(e.status) + ": " + e.message; },
            [](const NotFound&) { return std::string("Player not found"); },
            [](const RateLimited& e) {
                return "Rate limited, retry after " + std::to_string(e.seconds) + " seconds";
            },
            [](const NotInGame&) { return std::string("Player is not currently in a game"); },
            [](const Json& e) { return "JSON parsing failed: " + e.text; },
            [](const Internal& e) { return "Internal error: " + e.text; },
        },
        v_);
}

ApiError json_error(json::Error err) { return ApiError::json(err.to_string()); }

}  // namespace tavrix::riot
