/*
 * Formats doubles with std::to_chars and upper-cases UTF-8 through ICU, with neither result
 * depending on the process locale.
 */
#include "analytics/text.hpp"

#include <charconv>
#include <cmath>

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tavrix::analytics {

std::string fixed(double value, int decimals) {
    // Non-finite values leave here, so the buffer below only has to hold finite digits.
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
    // a double has at most 309 integer digits
    char buf[400];
    // Sign, 309 digits and the point take 311 of the 400 chars, so up to 89 decimals fit whatever
    // the value.
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

std::string unicode_upper(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    // The root locale keeps "i" becoming "I"; under a Turkish locale it would become a dotted
    // capital.
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace tavrix::analytics
