#include "logging/guard.hpp"

#include "logging/log.hpp"

namespace tavrix::log {

void callback_exception(std::string_view target, std::string_view where, std::string_view what) noexcept {
    try {
        error(target, "Exception in a callback", {{"callback", where}, {"error", what}});
    } catch (...) {
        // Nothing more can be said: the logger itself failed.
    }
}

}  // namespace tavrix::log
