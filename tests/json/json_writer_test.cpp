/*
 * Pins the exact text that numbers, strings, tuples and records are written as, and reads much of
 * it back to show that nothing is lost. The record tests each take a fresh value from one helper
 * and may change it, so no test depends on another or on their order. The same record is checked
 * along two paths: written directly, its members keep their declared order, while through a
 * Document they come out sorted by key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/turkish_locale.hpp"
#include "test_records.hpp"

namespace tavrix::json::testing {
namespace {

TEST(JsonWriter, ShortestFloatsWithFractionOrExponent) {
    // The rows on either side of a switch in notation matter most: 1e15 is written out in full but
    // 1e16 takes an exponent, and 1e-5 is written out but 1e-6 is not. A whole number without an
    // exponent still gets ".0", so 300 becomes 300.0.
    const std::pair<double, const char*> cases[] = {
        {300.0, "300.0"},  {0.85, "0.85"},          {1.0, "1.0"},       {-2.5, "-2.5"},
        {0.0, "0.0"},      {-0.0, "-0.0"},          {0.1 + 0.2, "0.30000000000000004"},
        {1e15, "1000000000000000.0"},               {1e16, "1e16"},     {1e21, "1e21"},
        {1.5e300, "1.5e300"}, {0.0001, "0.0001"},   {1e-5, "0.00001"}, {1e-6, "1e-6"},     {1.25e-7, "1.25e-7"},
        {123456.789, "123456.789"}, {5e-324, "5e-324"},
    };
    for (const auto& [v, text] : cases) {
        EXPECT_EQ(format_double(v), text) << v;
        // the text reads back as the same value
        auto back = from_text<double>(text);
        ASSERT_TRUE(back);
        // Negative zero compares equal to zero, so its sign is held only by the text comparison
        // above.
        EXPECT_EQ(*back, v);
    }
    // JSON has no form for NaN or infinity, so both become null and still take their place in the
    // array.
    Writer w;
    w.begin_array();
    w.number(std::numeric_limits<double>::quiet_NaN());
    w.number(std::numeric_limits<double>::infinity());
    w.end_array();
    EXPECT_EQ(w.str(), "[null,null]");
}

class JsonNumbersUnderTurkish : public tavrix::test::TurkishLocaleTest {};

// The Turkish locale writes numbers with a decimal comma; JSON keeps its point either way.
TEST_F(JsonNumbersUnderTurkish, FloatsKeepTheirPoint) {
    EXPECT_EQ(format_double(1.5), "1.5");
    EXPECT_EQ(format_double(-0.25), "-0.25");
    EXPECT_EQ(format_double(1.25e-7), "1.25e-7");
    auto back = from_text<double>("1.5");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, 1.5);
    // A reader that followed the locale would take this as one and a half.
    EXPECT_FALSE(from_text<double>("1,5"));
    auto doc = parse(R"({"a":[2.75,-1e-3]})");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["a"][0].get<double>(), 2.75);
    EXPECT_EQ((*doc)["a"][1].get<double>(), -1e-3);
    EXPECT_EQ(to_compact(std::vector<double>{0.5, 2.0}), "[0.5,2.0]");
}

TEST(JsonWriter, StringEscapes) {
    // The control character row passes its length, as a string built from the bare literal would
    // end at the leading zero byte. Byte 7f, the slash and UTF-8 sequences go through unescaped.
    const std::pair<std::string, const char*> cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
        {"Zo\xc3\xab \xf0\x9f\x98\x80", "\"Zo\xc3\xab \xf0\x9f\x98\x80\""},
    };
    for (const auto& [in, out] : cases) {
        std::string s;
        append_escaped(s, in);
        EXPECT_EQ(s, out);
    }
}

// Leaves tag and inner unset so that they are written as null, and adds "b" before "a" so that the
// expected text shows key order rather than insertion order.
Sample sample() {
    Sample s;
    s.name = "n";
    s.small = -3;
    s.count = 7;
    s.ratio = 300;
    s.flag = true;
    s.list = {1, 2};
    s.by_name["b"] = Inner{2};
    s.by_name["a"] = Inner{1};
    s.raw = Document::object();
    return s;
}

TEST(JsonWriter, CompactRecordInDeclarationOrder) {
    EXPECT_EQ(to_compact(sample()),
              R"({"name":"n","tag":null,"small":-3,"count":7,"ratio":300.0,"flag":true,"list":[1,2],)"
              R"("byName":{"a":{"id":1},"b":{"id":2}},"inner":null,"raw":{}})");
    EXPECT_EQ(to_compact(std::vector<Inner>{}), "[]");
}

TEST(JsonWriter, PrettyTwoSpacesNoFinalNewline) {
    Sample s = sample();
    // Emptied so that the expected text covers an empty list staying on one line as [], as the
    // empty raw object does.
    s.list.clear();
    s.by_name.erase("b");
    EXPECT_EQ(to_pretty(s),
              "{\n"
              "  \"name\": \"n\",\n"
              "  \"tag\": null,\n"
              "  \"small\": -3,\n"
              "  \"count\": 7,\n"
              "  \"ratio\": 300.0,\n"
              "  \"flag\": true,\n"
              "  \"list\": [],\n"
              "  \"byName\": {\n"
              "    \"a\": {\n"
              "      \"id\": 1\n"
              "    }\n"
              "  },\n"
              "  \"inner\": null,\n"
              "  \"raw\": {}\n"
              "}");
}

TEST(JsonWriter, TuplesAsArrays) {
    const std::vector<std::tuple<std::string, std::int32_t>> v{{"a", 1}, {"b\n", -2}};
    EXPECT_EQ(to_compact(v), R"([["a",1],["b\n",-2]])");
    EXPECT_EQ(to_pretty(std::pair<std::string, bool>{"x", true}), "[\n  \"x\",\n  true\n]");
    EXPECT_EQ(to_compact_text(to_document(v)), R"([["a",1],["b\n",-2]])");
    auto back = from_text<std::vector<std::tuple<std::string, std::int32_t>>>(to_pretty(v));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, v);
}

TEST(JsonWriter, DocumentFormOrdersKeysByBytes) {
    Sample s = sample();
    s.tag = "t";
    const Document d = to_document(s);
    // Bytes decide between shared prefixes too: "ratio" comes before "raw" because t sorts before
    // w.
    EXPECT_EQ(to_compact_text(d),
              R"({"byName":{"a":{"id":1},"b":{"id":2}},"count":7,"flag":true,"inner":null,"list":[1,2],)"
              R"("name":"n","ratio":300.0,"raw":{},"small":-3,"tag":"t"})");
}

TEST(JsonWriter, RoundTrip) {
    const Sample s = sample();
    for (const std::string& text : {to_compact(s), to_pretty(s)}) {
        auto back = from_text<Sample>(text);
        ASSERT_TRUE(back) << back.error().to_string();
        // Compares the records through their compact text, so a difference that the writer doesn't
        // show would go unnoticed here.
        EXPECT_EQ(to_compact(*back), to_compact(s));
    }
}

}  // namespace
}  // namespace tavrix::json::testing
