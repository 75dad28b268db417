// Secrets masked in every text of a parsed document.
#include <gtest/gtest.h>

#include "json/document.hpp"
#include "json/redact.hpp"

namespace tavrix::json {
namespace {

TEST(RedactStrings, TextsAndKeysAtEveryDepth) {
    base::Secrets secrets("s3-cret");
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"("s3-cret")", R"("[redacted]")"},
        {R"({"a":[1,"x s3-cret y",{"b":"s3\\u002dcret"}],"s3-cret":true,"c":null,"d":2.5})",
         R"({"[redacted]":true,"a":[1,"x [redacted] y",{"b":"[redacted]"}],"c":null,"d":2.5})"},
        {R"({"k":{"xs3-cret":{"s3-cret":1}}})", R"({"k":{"x[redacted]":{"[redacted]":1}}})"},
        {R"([true,false,null,0,-1,"plain"])", R"([true,false,null,0,-1,"plain"])"},
    };
    // In the second case b still holds a backslash and u002d after parsing, because the raw string
    // doubles the backslash, and that spelling of the secret is masked too. The masked key comes
    // first in the output since '[' sorts before 'a'.
    for (const auto& c : cases) {
        auto doc = parse(c.in);
        ASSERT_TRUE(doc) << c.in;
        redact_strings(*doc, secrets);
        EXPECT_EQ(to_compact_text(*doc), c.out) << c.in;
    }
    // Without a secret to look for, the same document comes back unchanged.
    auto doc = parse(R"({"s3-cret":1})");
    redact_strings(*doc, base::Secrets());
    EXPECT_EQ(to_compact_text(*doc), R"({"s3-cret":1})");
}

}  // namespace
}  // namespace tavrix::json
