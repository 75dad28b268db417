// The text of one member of an object text, as written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/member_text.hpp"

namespace tavrix::json {
namespace {

TEST(MemberText, Table) {
    struct Case {
        std::string text, key;
        std::optional<std::string> want;
    } cases[] = {
        {R"({"a":1})", "a", "1"},
        {R"( { "a" : {"x":[1,"}",{"y":"\"]"}]} , "b":2 } )", "a", R"({"x":[1,"}",{"y":"\"]"}]})"},
        {R"({"a":1,"b":[true, null],"c":"t"})", "b", "[true, null]"},
        {R"({"a":1,"b":[],"c":"t\\"})", "c", R"("t\\")"},
        {R"({"a":{"b":1}})", "b", std::nullopt},  // only the top level
        {R"({"page":{"name":"a","name":"b"}})", "page", R"({"name":"a","name":"b"})"},
        {R"({"a":1,"a":-2.5e3})", "a", "-2.5e3"},  // the later of two, as a parsed document keeps it
        {R"({"p\u0061ge":{"x":1}})", "page", R"({"x":1})"},
        {R"({"pag":1})", "page", std::nullopt},
        {"{}", "a", std::nullopt},
        {"[1]", "a", std::nullopt},
        {R"("a")", "a", std::nullopt},
        {"", "a", std::nullopt},
        {R"({"a":1)", "a", std::nullopt},
        {R"({"a":)", "a", std::nullopt},
        {R"({"a":[1})", "a", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = member_text(c.text, c.key);
        EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.want) << c.text;
    }
}

}  // namespace
}  // namespace tavrix::json
