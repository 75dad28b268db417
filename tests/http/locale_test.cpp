// Header names and charset names under a locale whose <cctype> does not fold "I" and "i".
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "http/client.hpp"
#include "support/fake_server.hpp"
#include "support/turkish_locale.hpp"

using namespace tavrix;
using test::FakeServer;
using test::Reply;

namespace {

// The route is registered under this host and the request URL is built from it, so both uses must
// keep the same string.
const std::string kTurkishTestHost = "euw1.api.riotgames.com";

// The fake server sits in an optional because it may only start once the base fixture's SetUp has
// succeeded, and it goes away before the base's TearDown.
class TurkishHttp : public test::TurkishLocaleTest {
protected:
    void SetUp() override {
        TurkishLocaleTest::SetUp();
        // A skip or fatal failure inside the base's SetUp does not leave this function by itself.
        // GoogleTest then passes over the test body but still calls TearDown, where reset() on the
        // empty optional does nothing.
        if (IsSkipped() || HasFatalFailure()) return;
        server.emplace();
    }
    void TearDown() override {
        server.reset();
        TurkishLocaleTest::TearDown();
    }

    rt::Runtime runtime{2};
    std::optional<FakeServer> server;
};

// The values of the headers whose name is `lower_name` in any letter case, in order.
std::vector<std::string> values_named(const http::Headers& headers, std::string_view lower_name) {
    std::vector<std::string> out;
    // Only the header's own name is folded, so `lower_name` must come in lower case already or
    // nothing matches. Comparing the whole list with one value also shows that no second header of
    // that name exists.
    for (const auto& h : headers.all())
        if (base::ascii_lower(h.name) == lower_name) out.push_back(h.value);
    return out;
}

TEST_F(TurkishHttp, HeaderListsFindNamesInAnyAsciiCase) {
    http::Headers h{{"X-RIOT-TOKEN", "a"}, {"x-riot-info", "1"}, {"Retry-After", "5"}};
    EXPECT_EQ(h.get("x-riot-token"), "a");
    EXPECT_EQ(h.get("X-Riot-Token"), "a");
    EXPECT_EQ(h.get("X-RIOT-INFO"), "1");
    EXPECT_TRUE(h.contains("RETRY-AFTER"));
    EXPECT_FALSE(h.contains("x-r\xC4\xB1ot-token"));  // a dotless i is no "I"
    // Replaces the entry spelled "X-RIOT-TOKEN" rather than adding one beside it, so three headers
    // stay three here and the removal below leaves two.
    h.set("x-riot-token", "b");
    EXPECT_EQ(h.get_all("X-RIOT-TOKEN"), (std::vector<std::string_view>{"b"}));
    h.remove("X-Riot-Info");
    EXPECT_FALSE(h.get("x-riot-info").has_value());
    EXPECT_EQ(h.size(), 2u);
}

TEST_F(TurkishHttp, ARequestHeaderReplacesTheDefaultOfThatNameAndAnswersAreReadByName) {
    server->route(kTurkishTestHost, "/h",
                  {Reply::status(200, "\xDD\xFD")
                       .header("X-RIOT-INFO", "seen")
                       .header("Content-Type", "text/plain; CHARSET=ISO-8859-9")});
    http::ClientOptions options;
    // The request below gives the token again in capitals. The two spellings differ in the letter
    // "I", which a fold by the Turkish locale would not bring together.
    options.default_headers.add("X-Riot-Token", "default");
    options.default_headers.add("Accept", "application/json");
    auto client = http::HttpClient::create(server->client_options(options));
    ASSERT_TRUE(client.ok()) << client.error();
    auto res = runtime.block_on(
        (*client)->send(http::Request::get("https://" + kTurkishTestHost + "/h").header("X-RIOT-TOKEN", "own")));
    ASSERT_TRUE(res.ok()) << res.error();
    ASSERT_EQ(res->status, 200);

    // The answer's header as the server wrote it, found under any case.
    EXPECT_EQ(values_named(res->headers, "x-riot-info"), std::vector<std::string>{"seen"});
    EXPECT_EQ(res->headers.get("x-riot-info"), "seen");
    EXPECT_EQ(res->headers.get("X-Riot-Info"), "seen");
    // The same two bytes read as ISO-8859-1 would give "Ýý", so this also shows that the charset
    // parameter was followed.
    EXPECT_EQ(*res->text(), "\xC4\xB0\xC4\xB1");  // Latin-5 "İı"

    const auto seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    // One value and not two: the default token must not travel beside the request's own.
    EXPECT_EQ(values_named(seen[0].headers, "x-riot-token"), std::vector<std::string>{"own"});
    EXPECT_EQ(values_named(seen[0].headers, "accept"), std::vector<std::string>{"application/json"});
}

TEST_F(TurkishHttp, CharsetNamesFoldInAscii) {
    struct Case {
        std::string content_type, in, out;
    };
    const std::string R = "\xEF\xBF\xBD";
    // The bytes DD FD are not valid UTF-8, so a Turkish charset name that went unrecognised and
    // was read as UTF-8 would give two replacement characters instead of the expected letters.
    const std::vector<Case> cases = {
        {"text/plain; charset=UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=utf-8", "a\xFF", "a" + R},
        {"text/plain; CHARSET=\"UTF-8\"", "a\xFF", "a" + R},
        {"text/plain; charset=UNICODE-1-1-UTF-8", "a\xFF", "a" + R},
        {"text/plain; charset=ISO-8859-9", "\xDD\xFD", "\xC4\xB0\xC4\xB1"},
        {"text/plain; charset=iso-8859-9", "\xDD\xFD", "\xC4\xB0\xC4\xB1"},
        {"text/plain; charset=WINDOWS-1254", "\xDD\xFD", "\xC4\xB0\xC4\xB1"},
        {"text/plain; charset=LATIN5", "\xDD\xFD", "\xC4\xB0\xC4\xB1"},
        {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content_type);
        EXPECT_EQ(http::decode_text(c.in, c.content_type), c.out);
    }
}

}  // namespace
