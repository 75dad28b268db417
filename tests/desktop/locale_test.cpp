// The host's address and page checks under a locale whose <cctype> does not fold "I" and "i".
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop/csp.hpp"
#include "desktop/downloads.hpp"
#include "desktop/plugins.hpp"
#include "support/turkish_locale.hpp"

namespace tavrix::desktop {
namespace {

// Feeds mixed-case URLs and HTML to the host's checks while the fixture's locale is in force,
// expecting plain ASCII case folding. Under the default locale these cases would pass even if the
// checks folded case through the locale.
class HostTextUnderTurkish : public test::TurkishLocaleTest {};

// MAILTO holds the letter at risk: folding that leaves "I" alone gives "maIlto", which no longer
// equals "mailto". The two-byte UTF-8 letters must not fold to ASCII "i".
TEST_F(HostTextUnderTurkish, SchemesFoldInAscii) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"MAILTO:someone@example.com", true},
        {"MaIlTo:someone@example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"Http://example.com", true},
        {"TEL:+90212", true},
        {"MA\xC4\xB0LTO:someone@example.com", false},  // dotted capital I
        {"ma\xC4\xB1lto:someone@example.com", false},  // dotless i
        {"JAVASCRIPT:alert(1)", false},
        {"F\xC4\xB0LE:///etc/passwd", false},
    };
    for (const Case& c : cases) EXPECT_EQ(openable_url(c.url), c.ok) << c.url;
    EXPECT_TRUE(page_download_url("DATA:text/csv;base64,YQ=="));
}

// The tag with SRC adds no entry, not even an empty one, so that row expects just "c()".
TEST_F(HostTextUnderTurkish, ScriptTagsFoldInAscii) {
    struct Case {
        const char* html;
        std::vector<std::string> scripts;
    } cases[] = {
        {"<SCRIPT>a()</SCRIPT>", {"a()"}},
        {"<ScRiPt type=\"module\">b()</sCrIpT>", {"b()"}},
        {"<SCRIPT SRC=\"x.js\"></SCRIPT><SCRIPT>c()</SCRIPT>", {"c()"}},
        {"<SCR\xC4\xB0PT>d()</SCR\xC4\xB0PT>", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
}

}  // namespace
}  // namespace tavrix::desktop
