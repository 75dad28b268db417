/*
 * Checks how JSON text becomes C++ records, containers and whole documents, mostly through tables
 * of inputs paired with exact error messages. The macros at the top bind each record's members to
 * keys, and the tests then read the same input straight from text with from_text, and through a
 * parsed document with from_text_as_document or with parse followed by from_document. The two
 * roads must agree on values and wording, but differ on repeated keys, visiting order and
 * positions, so an expectation names its road or is compared without the position. Later tests
 * cover nesting depth, the document parser itself, slicing an array into its elements and parsing
 * a chosen part of a document.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "test_records.hpp"

namespace tavrix::json::testing {

// The order of the members here is part of what the tests expect. The array form fills them in
// this order, so ["p",1,2,3] gives puuid "p", icon 1, revision 2 and level 3. A missing member is
// also looked for in this order: with icon and revision both absent, the message names icon.
TAVRIX_JSON_DEFINE(Player, "Player", json::required<&Player::puuid>("puuid"),
                   json::required<&Player::icon>("icon"), json::required<&Player::revision>("revision"),
                   json::required<&Player::level>("level"))
TAVRIX_JSON_DEFINE(Inner, "Inner", json::member<&Inner::id>("id"))
TAVRIX_JSON_DEFINE(ById, "ById", json::member<&ById::by_id>("byId"))
TAVRIX_JSON_DEFINE(Sample, "Sample", json::required<&Sample::name>("name"), json::member<&Sample::tag>("tag"),
                   json::member<&Sample::small>("small"), json::member<&Sample::count>("count"),
                   json::member<&Sample::ratio>("ratio"), json::member<&Sample::flag>("flag"),
                   json::member<&Sample::list>("list"), json::member<&Sample::by_name>("byName"),
                   json::member<&Sample::inner>("inner"), json::member<&Sample::raw>("raw"))
TAVRIX_JSON_DEFINE(Single, "Single", json::required<&Single::only>("only"))
TAVRIX_JSON_DEFINE(NullableName, "NullableName", json::required_null_is_absent<&NullableName::name>("name"),
                   json::member<&NullableName::n>("n"))
TAVRIX_JSON_DEFINE_OBJECT(Loose, "Loose", json::required<&Loose::name>("name"),
                          json::text_if_string<&Loose::alias>("alias"))
TAVRIX_JSON_DEFINE(Gapped, "Gapped", json::required<&Gapped::first>("first"), json::member<&Gapped::middle>("middle"),
                   json::required<&Gapped::last>("last"))

// Members of one type with long keys alike but for their last bytes: a key taken for another reads silently.
struct Totals {
    // All three are 64-bit integers, so a value stored in the wrong member raises no type error.
    // The tests can notice a mix-up only because they give each key a different number.
    std::int64_t gold_earned_first = 0, gold_earned_second = 0, xp = 0;
    TAVRIX_JSON_RECORD(Totals)
};
// The two long keys are 22 bytes each and differ in the 22nd, so a comparison that stops short of
// the end takes one for the other. The lists in ListElementsReadAsEachAlone use both this declared
// order and one that starts with xp.
TAVRIX_JSON_DEFINE(Totals, "Totals", json::member<&Totals::gold_earned_first>("totalGoldEarnedInGameA"),
                   json::member<&Totals::gold_earned_second>("totalGoldEarnedInGameB"),
                   json::member<&Totals::xp>("xp"))

namespace {

// Text decodes the record while reading the characters, so a type error carries a line and column.
// Document parses everything first and then decodes, so type errors have lost their position,
// while syntax errors still have one because they arise in the parse.
enum class Road { Text, Document };

// One row of a table for read_player or read_sample. The error is the full message, position
// included where the road gives one, and it is compared exactly. A change of wording or of a
// reported column therefore breaks rows even when the same inputs are still refused.
struct Case {
    const char* name;
    Road road;
    std::string input;
    const char* error;  // nullptr: the read succeeds
};

// Reduces a read to one comparable string: empty for success, otherwise the formatted error. The
// record's values are dropped, so tables using this prove acceptance or the message, not what was
// stored.
std::string read_player(Road road, const std::string& in) {
    auto r = road == Road::Text ? from_text<Player>(in) : from_text_as_document<Player>(in);
    return r ? std::string() : r.error().to_string();
}

// The same reduction for Sample, whose optional members, list, map, nested record and raw document
// reach decoders that Player lacks. The wide-integer and recursion tests call it too, outside the
// Case tables.
std::string read_sample(Road road, const std::string& in) {
    auto r = road == Road::Text ? from_text<Sample>(in) : from_text_as_document<Sample>(in);
    return r ? std::string() : r.error().to_string();
}

// Gives balanced empty arrays: a depth of 3 gives [[[]]]. The depth must not be negative, since it
// is converted to an unsigned length. The result holds twice the depth in characters, and opening
// bracket number n is at column n.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, PlayerCases) {
    // Columns count from 1 and mark where the reader stood. A wrong number or string is reported
    // at its last character: 400 nines that start at column 34 end at 433. A wrong array or object
    // is reported one column before its opening bracket, so [1] opening at column 21 gives 20. A
    // missing member is reported at the closing brace, a repeated one at the closing quote of its
    // second key.
    const Case cases[] = {
        {"complete object", Road::Text, R"({"puuid":"p","icon":1,"revision":2,"level":3})", nullptr},
        {"keys in any order", Road::Text, R"({"level":3,"icon":1,"puuid":"p","revision":2})", nullptr},
        {"unknown keys skipped whatever they hold", Road::Text,
         R"({"x":{"a":[1,{"b":null}]},"puuid":"p","icon":1,"revision":2,"level":3,"y":"z"})", nullptr},
        {"first missing required member in declaration order", Road::Text, R"({"puuid":"p","level":1})",
         "missing field `icon` at line 1 column 23"},
        {"missing field on the document road has no position", Road::Document, R"({"puuid":"p","level":1})",
         "missing field `icon`"},
        {"duplicate field", Road::Text, R"({"puuid":"a","puuid":"b","icon":1,"revision":2,"level":3})",
         "duplicate field `puuid` at line 1 column 20"},
        {"duplicate keeps the later value on the document road", Road::Document,
         R"({"puuid":5,"puuid":"b","icon":1,"revision":2,"level":3})", nullptr},
        {"string for a text member only", Road::Text, R"({"puuid":5})",
         "invalid type: integer `5`, expected a string at line 1 column 10"},
        {"null for a required text", Road::Text, R"({"puuid":null})",
         "invalid type: null, expected a string at line 1 column 13"},
        {"whole float for an integer", Road::Text, R"({"puuid":"p","icon":3.0})",
         "invalid type: floating point `3.0`, expected i32 at line 1 column 23"},
        {"exponent for an integer", Road::Text, R"({"puuid":"p","icon":1e2})",
         "invalid type: floating point `100.0`, expected i32 at line 1 column 23"},
        {"integer above i32", Road::Text, R"({"puuid":"p","icon":3000000000})",
         "invalid value: integer `3000000000`, expected i32 at line 1 column 30"},
        {"integer below i32", Road::Text, R"({"puuid":"p","icon":-2147483649})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 31"},
        {"i32 bounds", Road::Text, R"({"puuid":"p","icon":-2147483648,"revision":2147483648,"level":9223372036854775807})",
         nullptr},
        {"integer above i64", Road::Text, R"({"puuid":"p","icon":1,"revision":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 52"},
        {"integer too wide for 64 bits, as written", Road::Text, R"({"puuid":"p","icon":1,"revision":99999999999999999999})",
         "invalid value: integer `99999999999999999999`, expected i64 at line 1 column 53"},
        {"negative integer too wide for 64 bits", Road::Text, R"({"puuid":"p","icon":1,"revision":-99999999999999999999})",
         "invalid value: integer `-99999999999999999999`, expected i64 at line 1 column 54"},
        {"integer just below i64", Road::Text, R"({"puuid":"p","icon":1,"revision":-9223372036854775809})",
         "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 53"},
        {"integer too wide for an i32", Road::Text, R"({"puuid":"p","icon":18446744073709551616})",
         "invalid value: integer `18446744073709551616`, expected i32 at line 1 column 40"},
        {"integer too wide for a string", Road::Text, R"({"puuid":99999999999999999999})",
         "invalid type: floating point `100000000000000000000.0`, expected a string at line 1 column 29"},
        {"integer beyond every float", Road::Text, R"({"puuid":"p","icon":1,"revision":)" + std::string(400, '9') + "}",
         "number out of range at line 1 column 433"},
        {"integer too wide on the document road, as written", Road::Document,
         R"({"puuid":"p","icon":1,"revision":99999999999999999999})",
         "invalid value: integer `99999999999999999999`, expected i64"},
        {"string for an integer", Road::Text, R"({"puuid":"p","icon":"3"})",
         "invalid type: string \"3\", expected i32 at line 1 column 23"},
        {"boolean for an integer", Road::Text, R"({"puuid":"p","icon":true})",
         "invalid type: boolean `true`, expected i32 at line 1 column 24"},
        {"array for an integer", Road::Text, R"({"puuid":"p","icon":[1]})",
         "invalid type: sequence, expected i32 at line 1 column 20"},
        {"object for an integer", Road::Text, R"({"puuid":"p","icon":{}})",
         "invalid type: map, expected i32 at line 1 column 20"},
        {"not a record", Road::Text, "5", "invalid type: integer `5`, expected struct Player at line 1 column 1"},
        {"null is not a record", Road::Document, "null", "invalid type: null, expected struct Player"},
        {"html page", Road::Text, "<html></html>", "expected value at line 1 column 1"},
        {"html page on the document road", Road::Document, "<html></html>", "expected value at line 1 column 1"},
        {"empty text: columns count from 1", Road::Text, "", "EOF while parsing a value at line 1 column 1"},
        {"nothing read on the last line", Road::Text, "\n", "EOF while parsing a value at line 2 column 1"},
        {"a list where a record is", Road::Text, "\n[", "EOF while parsing a list at line 2 column 1"},
        {"trailing characters", Road::Text, R"({"puuid":"p","icon":1,"revision":2,"level":3} x)",
         "trailing characters at line 1 column 47"},
        {"whitespace around the value", Road::Text, " \t\r\n{\"puuid\":\"p\",\"icon\":1,\"revision\":2,\"level\":3}\n ",
         nullptr},
        {"form feed is not whitespace", Road::Text, "\f{}", "expected value at line 1 column 1"},
        {"array form", Road::Text, R"(["p",1,2,3])", nullptr},
        {"array form too short", Road::Text, R"(["p",1])",
         "invalid length 2, expected struct Player with 4 elements at line 1 column 7"},
        {"array form too long, text", Road::Text, R"(["p",1,2,3,4])", "trailing characters at line 1 column 12"},
        {"array form too long, document", Road::Document, R"(["p",1,2,3,4])",
         "invalid length 5, expected fewer elements in array"},
        {"position on a later line", Road::Text, "{\n  \"puuid\": \"p\",\n  \"icon\": \"x\"\n}",
         "invalid type: string \"x\", expected i32 at line 3 column 13"},
        {"syntax: missing colon", Road::Text, R"({"puuid" "p"})", "expected `:` at line 1 column 10"},
        {"syntax: missing comma", Road::Text, R"({"puuid":"p" "icon":1})", "expected `,` or `}` at line 1 column 14"},
        {"syntax: trailing comma", Road::Text, R"({"puuid":"p",})", "trailing comma at line 1 column 14"},
        {"syntax: key not a string", Road::Text, R"({puuid:1})", "key must be a string at line 1 column 2"},
        {"syntax: open object", Road::Text, R"({"puuid":"p")", "EOF while parsing an object at line 1 column 12"},
        {"syntax: open string", Road::Text, R"({"puuid":"p)", "EOF while parsing a string at line 1 column 11"},
        {"syntax: bad escape", Road::Text, R"({"puuid":"\q"})", "invalid escape at line 1 column 12"},
        {"syntax: control character in string", Road::Text, "{\"puuid\":\"a\tb\"}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
        {"syntax: leading zero", Road::Text, R"({"puuid":"p","icon":01})", "invalid number at line 1 column 22"},
        {"syntax: bare minus", Road::Text, R"({"puuid":"p","icon":-})", "invalid number at line 1 column 22"},
        {"syntax: fraction without digits", Road::Text, R"({"puuid":"p","icon":1.})", "invalid number at line 1 column 23"},
        {"syntax: number out of range", Road::Text, R"({"puuid":"p","icon":1e999})", "number out of range at line 1 column 25"},
        {"syntax: bad literal", Road::Text, R"({"puuid":nul})", "expected ident at line 1 column 13"},
        {"syntax: lone trailing surrogate", Road::Text, R"({"puuid":"\udc00"})",
         "lone leading surrogate in hex escape at line 1 column 16"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed. The null pointer that marks success has to become "" first, because
    // a std::string must not be compared with a null pointer.
    for (const auto& c : cases) {
        EXPECT_EQ(read_player(c.road, c.input), c.error ? c.error : "") << c.name;
    }
}

TEST(JsonReader, ValuesOfEveryKind) {
    // One object gives a value to every member of Sample. The count is 4294967295, the largest
    // 32-bit unsigned value, so a decoder going through a signed 32-bit integer would fail here.
    // The key "b" occurs twice inside byName.
    auto r = from_text<Sample>(
        R"({"name":"n\u00e9\n","tag":null,"small":-5,"count":4294967295,"ratio":1,"flag":true,)"
        R"("list":[1,-2],"byName":{"b":{"id":2},"a":{"id":1},"b":{"id":3}},"inner":{"id":7},"raw":{"z":[null,1.5]}})");
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->name, "n\xc3\xa9\n");
    EXPECT_FALSE(r->tag.has_value());
    EXPECT_EQ(r->small, -5);
    EXPECT_EQ(r->count, 4294967295u);
    EXPECT_EQ(r->ratio, 1.0);  // a float member takes any number
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->list, (std::vector<std::int64_t>{1, -2}));
    // Three entries were written but two names remain. The size is asserted first because the
    // lookup that follows throws when the name is absent. A map takes a repeated name that a
    // record read from text refuses as a duplicate field.
    ASSERT_EQ(r->by_name.size(), 2u);
    EXPECT_EQ(r->by_name.at("b").id, 3);  // a map keeps a repeated name's last value
    ASSERT_TRUE(r->inner.has_value());
    EXPECT_EQ(r->inner->id, 7);
    EXPECT_EQ(to_compact_text(r->raw), R"({"z":[null,1.5]})");

    // an integer too wide for 64 bits is a float to a float member; a document keeps it as written
    auto wide = from_text<Sample>(R"({"name":"n","ratio":99999999999999999999,"raw":[-99999999999999999999]})");
    ASSERT_TRUE(wide) << wide.error().to_string();
    // Exact equality holds for the float because neighbouring doubles near 1e20 are 16384 apart,
    // so 99999999999999999999 rounds to precisely 1e20.
    EXPECT_EQ(wide->ratio, 1e20);
    // Asserted before the numeric value is checked: the element must still be the kept digits and
    // not a float that has already been rounded. The compact text below could not show twenty
    // nines again otherwise.
    ASSERT_TRUE(is_wide_integer(wide->raw[0]));
    EXPECT_EQ(number_value(wide->raw[0]), -1e20);
    EXPECT_EQ(to_compact_text(wide->raw), "[-99999999999999999999]");
}

// An integer outside 64 bits on the document road: parsed documents keep its text, so every message equals the
// text road's but for the position.
TEST(JsonReader, WideIntegersOnTheDocumentRoad) {
    // There is no road in a row, because each input goes down every road and the single message is
    // the one without a position.
    struct WideCase {
        const char* name;
        std::string input;
        const char* error;  // nullptr: the read succeeds
    };
    // The wording depends on what the member wanted. Integer members report an invalid value with
    // the digits as written, while a string or record member reports an invalid type and shows the
    // number as a float, so twenty nines appear as 100000000000000000000.0. The u32 row uses 2 to
    // the power 64, the first integer that no unsigned 64-bit value can hold.
    const WideCase cases[] = {
        {"i32 member", R"({"name":"n","small":99999999999999999999})",
         "invalid value: integer `99999999999999999999`, expected i32"},
        {"u32 member", R"({"name":"n","count":18446744073709551616})",
         "invalid value: integer `18446744073709551616`, expected u32"},
        {"negative, in a list of i64", R"({"name":"n","list":[1,-99999999999999999999]})",
         "invalid value: integer `-99999999999999999999`, expected i64"},
        {"i64 inside a nested record", R"({"name":"n","inner":{"id":123456789012345678901234567890}})",
         "invalid value: integer `123456789012345678901234567890`, expected i64"},
        {"string member: a float in value", R"({"name":99999999999999999999})",
         "invalid type: floating point `100000000000000000000.0`, expected a string"},
        {"record: a float in value", R"({"name":"n","inner":-99999999999999999999})",
         "invalid type: floating point `-100000000000000000000.0`, expected struct Inner"},
        {"float member takes it", R"({"name":"n","ratio":99999999999999999999})", nullptr},
        {"document member keeps it", R"({"name":"n","raw":{"a":[99999999999999999999]}})", nullptr},
    };
    for (const auto& c : cases) {
        auto doc = parse(c.input);
        ASSERT_TRUE(doc) << c.name;
        // Decoding the document in a separate step must give the same message as
        // from_text_as_document does below, which takes the same input in one call.
        auto from_doc = from_document<Sample>(*doc);
        EXPECT_EQ(from_doc ? std::string() : from_doc.error().to_string(), c.error ? c.error : "") << c.name;
        EXPECT_EQ(read_sample(Road::Document, c.input), c.error ? c.error : "") << c.name;
        // the text road gives the same message with its position
        const std::string text_error = read_sample(Road::Text, c.input);
        // Cuts the position off so that one expected message serves both roads. On success the
        // error text is empty and find returns npos; substr then yields the empty string, which
        // matches the "" used for a null expectation.
        EXPECT_EQ(text_error.substr(0, text_error.find(" at line ")), c.error ? c.error : "") << c.name;
    }

    auto doc = parse(R"({"name":"n","ratio":-99999999999999999999,"raw":[99999999999999999999,1e20]})");
    ASSERT_TRUE(doc);
    auto read = from_document<Sample>(*doc);
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->ratio, -1e20);
    // The two elements are equal as doubles, yet the document keeps them apart: the integer comes
    // back digit for digit and the float as 1e20. Storing the wide integer as a double would make
    // both print alike.
    EXPECT_EQ(to_compact_text(read->raw), "[99999999999999999999,1e20]");
    EXPECT_EQ(to_pretty_text(*doc), "{\n  \"name\": \"n\",\n  \"ratio\": -99999999999999999999,\n  \"raw\": [\n"
                                     "    99999999999999999999,\n    1e20\n  ]\n}");
    // the text written reads back to the same document
    auto back = parse(to_compact_text(*doc));
    ASSERT_TRUE(back);
    // Equality of the documents, not of their texts, shows that a wide integer is recognised again
    // after being written. If it were written as a quoted string, for example, the reparsed value
    // would be of another kind.
    EXPECT_EQ(*back, *doc);
}

TEST(JsonReader, AbsentValuesAndArrayForm) {
    // An empty string is a value, so it satisfies the required name. The other members are absent
    // and must show their defaults: no tag, zero, an empty list and a null document.
    auto empty = from_text<Sample>(R"({"name":""})");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->tag);
    EXPECT_EQ(empty->small, 0);
    EXPECT_TRUE(empty->list.empty());
    EXPECT_TRUE(empty->raw.is_null());

    // Three elements fill name, tag and small, the first three members in declaration order. The
    // array may stop there because no later member is required; count and the rest keep their
    // defaults.
    auto arr = from_text<Sample>(R"(["n","t",3])");
    ASSERT_TRUE(arr) << arr.error().to_string();
    EXPECT_EQ(arr->tag, "t");
    EXPECT_EQ(arr->small, 3);
    EXPECT_EQ(arr->count, 0u);

    EXPECT_EQ(from_text<Single>("[]").error().to_string(),
              "invalid length 0, expected struct Single with 1 element at line 1 column 2");
    // the position of the first missing required member, not the array's length
    EXPECT_EQ(from_text<Gapped>(R"(["a"])").error().to_string(),
              "invalid length 2, expected struct Gapped with 3 elements at line 1 column 5");
    // The required last member has index 2, counted from 0, and that index is the length reported
    // although the array holds one element. The document road must give the same number, so it
    // cannot simply report the array's size.
    EXPECT_EQ(from_text_as_document<Gapped>(R"(["a"])").error().to_string(),
              "invalid length 2, expected struct Gapped with 3 elements");
    EXPECT_TRUE(from_text<Gapped>(R"(["a",1,"b"])"));
}

// A key that is no integer fails alike on every road: the text road with its position, the document road and the
// document rules over the text without one.
TEST(JsonReader, IntegerMapKeysOnEveryRoad) {
    // The bad key is reported at its closing quote: "x" covers columns 16 to 18, hence 18. Twenty
    // nines are all digits but do not fit 64 bits, and as a key they fail as a string of the wrong
    // type, not as an integer out of range.
    const struct {
        const char* input;
        const char* text_error;  // nullptr: read
        const char* document_error;
    } cases[] = {
        {R"({"byId":{"1":2,"-3":4}})", nullptr, nullptr},
        {R"({"byId":{"1":2,"x":4}})", "invalid type: string \"x\", expected i64 at line 1 column 18",
         "invalid type: string \"x\", expected i64"},
        {R"({"byId":{"99999999999999999999":1}})",
         "invalid type: string \"99999999999999999999\", expected i64 at line 1 column 31",
         "invalid type: string \"99999999999999999999\", expected i64"},
    };
    for (const auto& c : cases) {
        const auto text = from_text<ById>(c.input);
        const auto over_text = from_text_as_document<ById>(c.input);
        const auto doc = parse(c.input);
        // The parse has to succeed even for the bad keys. To a document an object key is just a
        // string, and it is turned into an integer only when the map is decoded.
        ASSERT_TRUE(doc) << c.input;
        const auto from_doc = from_document<ById>(*doc);
        if (!c.text_error) {
            // The results are dereferenced below, so all three must hold a value first. The text
            // road's map is compared with a literal and the other two with that map, which ties
            // the three roads together.
            ASSERT_TRUE(text && over_text && from_doc) << c.input;
            EXPECT_EQ(text->by_id, (std::map<std::int64_t, std::int32_t>{{-3, 4}, {1, 2}}));
            EXPECT_EQ(over_text->by_id, text->by_id);
            EXPECT_EQ(from_doc->by_id, text->by_id);
            continue;
        }
        ASSERT_FALSE(text) << c.input;
        EXPECT_EQ(text.error().to_string(), c.text_error);
        ASSERT_FALSE(over_text) << c.input;
        EXPECT_EQ(over_text.error().to_string(), c.document_error);
        ASSERT_FALSE(from_doc) << c.input;
        EXPECT_EQ(from_doc.error().to_string(), c.document_error);
    }
}

TEST(JsonReader, SampleErrors) {
    // Two rows feed the same object with three bad values to both roads. Documents hold keys in
    // byte order, so count comes before flag and small and its "z" is reported; the text road
    // meets small first and reports "x" at column 12. Neither mentions the missing name, since a
    // bad value stops the read before missing members are looked for.
    const Case cases[] = {
        {"unsigned from negative", Road::Text, R"({"name":"","count":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 21"},
        {"minus zero is the integer zero", Road::Text, R"({"name":"","small":-0,"count":-0})", nullptr},
        {"minus zero on the document road", Road::Document, R"({"name":"","small":-0,"count":-0})", nullptr},
        {"minus zero with a fraction is a float", Road::Text, R"({"name":"","small":-0.0})",
         "invalid type: floating point `-0.0`, expected i32 at line 1 column 23"},
        {"list must be an array", Road::Text, R"({"name":"","list":{}})",
         "invalid type: map, expected a sequence at line 1 column 18"},
        {"element type", Road::Text, R"({"name":"","list":[1,"x"]})",
         "invalid type: string \"x\", expected i64 at line 1 column 24"},
        {"unknown members of nested records are skipped", Road::Text, R"({"name":"","byName":{"a":{"x":1}},"y":2})",
         nullptr},
        {"nested record type", Road::Text, R"({"name":"","inner":"x"})",
         "invalid type: string \"x\", expected struct Inner at line 1 column 22"},
        {"optional takes null", Road::Text, R"({"name":"","inner":null,"tag":null})", nullptr},
        {"bool only true or false", Road::Text, R"({"name":"","flag":1})",
         "invalid type: integer `1`, expected a boolean at line 1 column 19"},
        {"document road visits keys in byte order", Road::Document, R"({"small":"x","flag":"y","count":"z"})",
         "invalid type: string \"z\", expected u32"},
        {"text road visits keys in text order", Road::Text, R"({"small":"x","flag":"y","count":"z"})",
         "invalid type: string \"x\", expected i32 at line 1 column 12"},
        {"document road: a repeated key's earlier bad value is gone", Road::Document,
         R"({"name":"","small":"x","small":4})", nullptr},
        {"document road keeps nulls unless asked", Road::Document, R"({"name":null})",
         "invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_sample(c.road, c.input), c.error ? c.error : "") << c.name;
    }
}

TEST(JsonReader, RequiredMemberWhoseNullIsAbsent) {
    for (const Road road : {Road::Text, Road::Document}) {
        // Gives both roads the same call, so each expectation below is written once. The checks on
        // failures compare the message field and not to_string, which would add a position on the
        // text road.
        auto read = [&](const std::string& in) {
            return road == Road::Text ? from_text<NullableName>(in) : from_text_as_document<NullableName>(in);
        };
        auto null_name = read(R"({"name":null,"n":1})");
        ASSERT_TRUE(null_name) << null_name.error().to_string();
        // The word "unset" occurs in none of the inputs, so a null must leave the member as the
        // record initialises it. Storing an empty string instead would fail here.
        EXPECT_EQ(null_name->name, "unset");
        EXPECT_EQ(read(R"(["x",2])")->name, "x");
        EXPECT_EQ(read(R"([null,2])")->name, "unset");
        // Null counts as given and a missing key does not. An implementation that merely skipped
        // nulls, without noting that the key had been seen, would report the field as missing in
        // the case above.
        auto missing = read(R"({"n":1})");
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().message, "missing field `name`");
        EXPECT_EQ(read(R"({"name":5})").error().message, "invalid type: integer `5`, expected a string");
    }
}

TEST(JsonReader, TextIfStringAndObjectsOnly) {
    // The two messages are separate because the roads may disagree on success as well as on
    // position: a repeated name fails on the text road but has a null doc_error, as parsing keeps
    // the later value. The alias is looked at only when a read succeeds.
    struct LooseCase {
        const char* name;
        std::string input;
        std::optional<std::string> alias;  // expected when the read succeeds
        const char* error;                 // text road message (the document roads carry no position)
        const char* doc_error;
    };
    // The alias takes a string and treats other shapes as absent, and the last occurrence decides:
    // "a" followed by false ends with no alias, not with "a". It may be repeated without a
    // duplicate error, unlike name in the last row. A value passed over must still be valid JSON,
    // so [1,] fails on both roads.
    const LooseCase cases[] = {
        {"string", R"({"name":"n","alias":"a"})", "a", nullptr, nullptr},
        {"absent", R"({"name":"n"})", std::nullopt, nullptr, nullptr},
        {"null", R"({"name":"n","alias":null})", std::nullopt, nullptr, nullptr},
        {"number passed over", R"({"name":"n","alias":7})", std::nullopt, nullptr, nullptr},
        {"nested value passed over", R"({"alias":{"x":[1,{"y":null}]},"name":"n"})", std::nullopt, nullptr, nullptr},
        {"repeated key: the last occurrence decides", R"({"name":"n","alias":"a","alias":"b"})", "b", nullptr,
         nullptr},
        {"repeated key ending in another shape", R"({"name":"n","alias":"a","alias":false})", std::nullopt, nullptr,
         nullptr},
        {"syntax inside a passed-over value still fails", R"({"name":"n","alias":[1,]})", std::nullopt,
         "trailing comma at line 1 column 24", "trailing comma at line 1 column 24"},
        {"array form refused", R"(["n","a"])", std::nullopt, "invalid type: sequence, expected struct Loose at line 1 column 1",
         "invalid type: sequence, expected struct Loose"},
        {"other members stay strict", R"({"name":"n","name":"m"})", std::nullopt,
         "duplicate field `name` at line 1 column 18", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = from_text<Loose>(c.input);
        if (c.error) {
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().to_string(), c.error);
        } else {
            ASSERT_TRUE(text) << text.error().to_string();
            EXPECT_EQ(text->alias, c.alias);
        }
        // the document road (a repeated key keeps its later value), with nulls kept or removed
        for (const Nulls nulls : {Nulls::Keep, Nulls::Remove}) {
            // Both null modes share one expectation, which works because a null alias and a
            // removed one both read as absent. No row has a null name, where the two modes would
            // part.
            auto doc = from_text_as_document<Loose>(c.input, nulls);
            if (c.doc_error) {
                ASSERT_FALSE(doc);
                EXPECT_EQ(doc.error().to_string(), c.doc_error);
            } else {
                ASSERT_TRUE(doc) << doc.error().to_string();
                EXPECT_EQ(doc->alias, c.alias);
            }
        }
    }
    // Repeats two of the rules on a document parsed by the caller: an array as alias is passed
    // over, and an array in place of the whole record is refused.
    auto parsed = parse(R"({"name":"n","alias":["x"]})");
    ASSERT_TRUE(parsed);
    auto from_doc = from_document<Loose>(*parsed);
    ASSERT_TRUE(from_doc) << from_doc.error().to_string();
    EXPECT_EQ(from_doc->alias, std::nullopt);
    auto array_doc = parse(R"(["n"])");
    ASSERT_TRUE(array_doc);
    EXPECT_EQ(from_document<Loose>(*array_doc).error().to_string(), "invalid type: sequence, expected struct Loose");
}

// A list of records reads as its elements read one at a time (their values as their parsed documents hold them),
// whatever the keys of the elements before them: the reader takes keys in declaration order, and keys in the order
// of a list's first element, by their bytes.
TEST(JsonReader, ListElementsReadAsEachAlone) {
    struct ListCase {
        const char* name;
        std::vector<std::string> elements;
    };
    // This order starts with level, the last declared member, so a reader that expects declaration
    // order misses at the first key. The other string follows the declaration exactly. The lists
    // below mix the two, with small departures in later elements.
    const std::string in_text_order = R"({"level":1,"icon":2,"puuid":"a","revision":3})";
    const std::string declared = R"({"puuid":"a","icon":2,"revision":3,"level":1})";
    // Each list sets up an order of keys and then departs from it. The near misses matter most:
    // "levels" and "leve" are unknown keys with the value 9, so level must still end as 4. A guess
    // based on a prefix or on length alone would store 9 or report a duplicate.
    const ListCase cases[] = {
        {"keys in the first element's order", {in_text_order, R"({"level":4,"icon":5,"puuid":"b","revision":6})",
                                               R"({"level":7,"icon":8,"puuid":"c","revision":9})"}},
        {"a later element without a key", {in_text_order, R"({"level":4,"puuid":"b","revision":6})"}},
        {"a later element with a key more", {in_text_order, R"({"level":4,"x":[1],"icon":5,"puuid":"b","revision":6})"}},
        {"a later element with a longer key", {in_text_order, R"({"levels":9,"level":4,"icon":5,"puuid":"b","revision":6})"}},
        {"a later element with a shorter key", {in_text_order, R"({"leve":9,"level":4,"icon":5,"puuid":"b","revision":6})"}},
        {"a later element with a repeated key", {in_text_order, R"({"level":4,"level":5,"icon":5,"puuid":"b","revision":6})"}},
        {"a later element with space before a colon", {in_text_order, R"({"level" :4,"icon":5,"puuid":"b","revision":6})"}},
        {"a later element with a wrong type", {in_text_order, R"({"level":4,"icon":"5","puuid":"b","revision":6})"}},
        {"keys with escapes", {R"({"\u006cevel":1,"icon":2,"puuid":"a","revision":3})",
                               R"({"level":4,"ic\u006fn":5,"puuid":"b","revision":6})", in_text_order}},
        {"declaration order", {declared, declared, R"({"puuid":"b","icon":5,"revision":6,"level":4})"}},
        {"declaration order with a repeated key", {declared, R"({"puuid":"b","puuid":"c","icon":5,"revision":6,"level":4})"}},
        {"declaration order with a longer key", {declared, R"({"puuid":"b","icons":9,"icon":5,"revision":6,"level":4})"}},
        {"declaration order, then another", {declared, in_text_order, declared}},
    };
    const std::string a = R"("totalGoldEarnedInGameA":)", b = R"("totalGoldEarnedInGameB":)";
    // Adjacent values differ so that a swap shows. In the second list the first element has B
    // before A and the next has A as 5 and B as 6; a reader trusting the earlier order without
    // comparing the last byte would store 5 under B and still succeed.
    const ListCase totals[] = {
        {"long keys in the first element's order", {"{\"xp\":1," + b + "2," + a + "3}", "{\"xp\":4," + b + "5," + a + "6}"}},
        {"long keys swapped in a later element", {"{\"xp\":1," + b + "2," + a + "3}", "{\"xp\":4," + a + "5," + b + "6}"}},
        {"a later element without a long key", {"{\"xp\":1," + b + "2," + a + "3}", "{\"xp\":4," + a + "5}"}},
        {"long keys swapped in declaration order", {"{" + a + "1," + b + "2,\"xp\":3}", "{" + b + "4," + a + "5,\"xp\":6}"}},
    };
    // The record argument serves only to deduce T, so one body checks both Player and Totals.
    // Being a lambda that returns nothing, it can use ASSERT: a failure leaves this list's check
    // and the loops below go on to the next list.
    const auto check = [](const auto& record, const ListCase& c) {
        using T = std::decay_t<decltype(record)>;
        SCOPED_TRACE(c.name);
        std::string list = "[", expected = "[";
        std::string expected_error;
        // the first element again at the end, so that the keys before it have room for the reader's wide loads
        std::vector<std::string> elements = c.elements;
        elements.push_back(c.elements.front());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (i > 0) list += ",";
            // Taken after the comma is added and before the element, so it is the number of
            // characters in front of the element. For a second element after the 45-character
            // first one it is 47: the bracket, 45 characters and a comma.
            const std::size_t at = list.size();
            list += elements[i];
            auto one = from_text<T>(elements[i]);
            // Only the first failure is kept, because the list read stops at the first bad element
            // and can report no other. With "icon":"5" in the second element the error alone is at
            // column 21, so the list must report 21 plus 47, which is 68.
            if (!one && expected_error.empty()) {
                Error e = one.error();
                e.column += at;  // one line: the element's columns shifted by its place in the list
                expected_error = e.to_string();
            }
            if (one) {
                // what the element holds, from its parsed document
                auto doc = parse(elements[i]);
                ASSERT_TRUE(doc);
                auto from_doc = from_document<T>(*doc);
                ASSERT_TRUE(from_doc);
                // Comparing compact texts avoids needing equality on the record types. It also
                // checks the element read on its own against the slower path through a document
                // before the list is judged by it.
                EXPECT_EQ(to_compact(*one), to_compact(*from_doc));
                expected += (i > 0 ? "," : "") + to_compact(*from_doc);
            }
        }
        list += "]";
        expected += "]";
        // The whole list is read in one call, the read in which knowledge of earlier elements'
        // keys can come into play. Its result must equal the joined single reads, or its error the
        // shifted single error.
        auto read = from_text<std::vector<T>>(list);
        if (expected_error.empty()) {
            ASSERT_TRUE(read) << read.error().to_string();
            EXPECT_EQ(to_compact(*read), expected);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().to_string(), expected_error);
        }
    };
    for (const ListCase& c : cases) check(Player{}, c);
    for (const ListCase& c : totals) check(Totals{}, c);
}

TEST(JsonReader, RemovedNullsReadAsAbsent) {
    // Removal happens before decoding, so small is as good as unwritten and stays 0. It reaches
    // into nested values too: the inner object loses its member and becomes {}, while the null
    // directly in the array stays, since taking it out would shift the elements after it.
    auto r = from_text_as_document<Sample>(R"({"name":"n","small":null,"list":[1],"raw":[null,{"a":null}]})",
                                           Nulls::Remove);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->small, 0);
    EXPECT_EQ(to_compact_text(r->raw), "[null,{}]");  // array elements stay, members go
    // With nulls kept, the same input fails as a null where a string is expected. Once the null is
    // removed the required member is simply not there, so the message changes to a missing field.
    auto missing = from_text_as_document<Sample>(R"({"name":null})", Nulls::Remove);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "missing field `name`");
}

TEST(JsonReader, TuplesOfFixedSize) {
    using Pair = std::tuple<std::string, std::string>;
    using Pairs = std::vector<Pair>;
    // A row holds one message per road because they can differ in wording, not just in position.
    // The text road meets a surplus element while reading, whereas a document already knows the
    // array's full length.
    struct TupleCase {
        const char* name;
        std::string input;
        const char* text_error;  // straight from text; nullptr: the read succeeds
        const char* doc_error;   // from the parsed document (the road of command arguments)
    };
    // Elements are decoded in order and the length is judged afterwards, so [1,"b","c"] reports
    // the integer and not the extra element. For three strings the text road stops at "c", column
    // 11, with trailing characters, while the document road reports a length of 3.
    const TupleCase cases[] = {
        {"two texts", R"([["Faker","KR1"],["a b","#"]])", nullptr, nullptr},
        {"empty list", "[]", nullptr, nullptr},
        {"one element", R"([["Faker"]])", "invalid length 1, expected a tuple of size 2 at line 1 column 10",
         "invalid length 1, expected a tuple of size 2"},
        {"no element", "[[]]", "invalid length 0, expected a tuple of size 2 at line 1 column 3",
         "invalid length 0, expected a tuple of size 2"},
        {"three elements", R"([["a","b","c"]])", "trailing characters at line 1 column 11",
         "invalid length 3, expected fewer elements in array"},
        {"a bad element is found before the length", R"([[1,"b","c"]])",
         "invalid type: integer `1`, expected a string at line 1 column 3", "invalid type: integer `1`, expected a string"},
        {"a text in place of the pair", R"(["a#b"])",
         "invalid type: string \"a#b\", expected a tuple of size 2 at line 1 column 6",
         "invalid type: string \"a#b\", expected a tuple of size 2"},
        {"an object is no tuple", R"([{"0":"a","1":"b"}])", "invalid type: map, expected a tuple of size 2 at line 1 column 1",
         "invalid type: map, expected a tuple of size 2"},
        {"null element", R"([["a",null]])", "invalid type: null, expected a string at line 1 column 10",
         "invalid type: null, expected a string"},
        {"not a list", R"({"a":"b"})", "invalid type: map, expected a sequence at line 1 column 1",
         "invalid type: map, expected a sequence"},
        {"trailing comma inside", R"([["a","b",]])", "trailing comma at line 1 column 11", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = from_text<Pairs>(c.input);
        EXPECT_EQ(text ? std::string() : text.error().to_string(), c.text_error ? c.text_error : "");
        auto doc = parse(c.input);
        // Input that does not parse leaves no document to decode, so the rest of the loop cannot
        // run. The null doc_error in such a row means that nothing is expected from the document
        // road, not that it succeeds.
        if (!doc) {
            EXPECT_EQ(c.doc_error, nullptr);  // the syntax error is the text road's
            continue;
        }
        auto read = from_document<Pairs>(*doc);
        EXPECT_EQ(read ? std::string() : read.error().to_string(), c.doc_error ? c.doc_error : "");
        // Parsing and decoding in one call must match the two separate steps above. The failing
        // result is asked for its error only after the same read is known to have failed.
        EXPECT_EQ(from_text_as_document<Pairs>(c.input) ? std::string() : from_text_as_document<Pairs>(c.input).error().to_string(),
                  c.doc_error ? c.doc_error : "");
    }
    auto ok = from_text<Pairs>(R"([["Faker","KR1"],["a b","#"]])");
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, (Pairs{{"Faker", "KR1"}, {"a b", "#"}}));

    // elements of their own kinds; a pair reads like a tuple of two
    using Mixed = std::pair<std::string, std::int32_t>;
    auto mixed = from_text<Mixed>(R"(["x",-4])");
    ASSERT_TRUE(mixed) << mixed.error().to_string();
    EXPECT_EQ(*mixed, (Mixed{"x", -4}));
    // The number is 2 to the power 32, whose low 32 bits are all zero, so a decoder that cut it
    // down without a range check would return 0 and succeed. The column is that of the last digit.
    EXPECT_EQ(from_text<Mixed>(R"(["x",4294967296])").error().to_string(),
              "invalid value: integer `4294967296`, expected i32 at line 1 column 15");
    using Three = std::tuple<bool, bool, bool>;
    EXPECT_EQ(from_text<Three>("[true,false]").error().to_string(),
              "invalid length 2, expected a tuple of size 3 at line 1 column 12");
}

TEST(JsonReader, RecursionLimit) {
    // 127 levels are read; the 128th fails. The record itself is the first level.
    const std::string ok = R"({"name":"","raw":)" + nested_arrays(126) + "}";
    EXPECT_TRUE(from_text<Sample>(ok)) << from_text<Sample>(ok).error().to_string();
    const std::string deep = R"({"name":"","raw":)" + nested_arrays(127) + "}";
    // The object is the first level, so 127 arrays inside it make 128. The prefix up to the colon
    // takes 17 characters, the first bracket is at column 18 and the 127th at 18 + 126 = 144,
    // where the read stops.
    EXPECT_EQ(read_sample(Road::Text, deep), "recursion limit exceeded at line 1 column 144");
    // The document road has a position here as well, because the limit is reached while the text
    // is still being parsed and before any decoding.
    EXPECT_EQ(read_sample(Road::Document, deep), "recursion limit exceeded at line 1 column 144");
    // skipped values count too
    const std::string skipped = R"({"name":"","x":)" + nested_arrays(127) + "}";
    // The unknown key is two characters shorter than raw, so the same bracket is at column 142.
    // Skipping has to count levels as decoding does, or an ignored member could nest without
    // bound.
    EXPECT_EQ(read_sample(Road::Text, skipped), "recursion limit exceeded at line 1 column 142");
    // a very deep input fails without exhausting the stack
    EXPECT_FALSE(parse(std::string(1000000, '[')));
    EXPECT_TRUE(parse(nested_arrays(127)));
    // With no object around them the brackets alone make the levels: 127 pass, and the 128th is
    // refused at its own column.
    EXPECT_EQ(parse(nested_arrays(128)).error().to_string(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonDocument, ParseKeepsLaterDuplicateAndOrdersKeys) {
    auto d = parse(R"({"b":1,"a":[true,null,-1,2.5,18446744073709551615],"b":{"\u00e9":"\ud83d\ude00"}})");
    ASSERT_TRUE(d) << d.error().to_string();
    EXPECT_EQ(to_compact_text(*d),
              "{\"a\":[true,null,-1,2.5,18446744073709551615],\"b\":{\"\xc3\xa9\":\"\xf0\x9f\x98\x80\"}}");
}

TEST(JsonDocument, BigIntegersKeptAsWritten) {
    // The three numbers sit at the edges of 64 bits: 2 to the power 64, one below the smallest
    // signed value, and that smallest value itself. The first two fit no 64-bit integer and stay
    // as text; the third is an ordinary integer.
    auto d = parse("[18446744073709551616,-9223372036854775809,-9223372036854775808]");
    ASSERT_TRUE(d);
    EXPECT_TRUE(is_wide_integer((*d)[0]));
    EXPECT_TRUE(is_wide_integer((*d)[1]));
    EXPECT_TRUE((*d)[2].is_number_integer());
    EXPECT_EQ(number_value((*d)[0]), 18446744073709551616.0);
    EXPECT_EQ(number_value((*d)[1]), -9223372036854775809.0);
    EXPECT_EQ(from_document<std::int32_t>((*d)[0]).error().to_string(),
              "invalid value: integer `18446744073709551616`, expected i32");
    // A double cannot hold this number exactly, so both the element and the literal round to the
    // same neighbour, minus 2 to the power 63. The comparison is therefore exact without a
    // tolerance.
    EXPECT_EQ(from_document<double>((*d)[1]).value(), -9223372036854775809.0);
}

TEST(JsonDocument, InvalidUtf8IsRefused) {
    // The quote and the letter take columns 1 and 2, so the error points at the bad byte itself in
    // column 3. The byte ff cannot occur anywhere in UTF-8.
    EXPECT_EQ(parse("\"a\xff\"").error().to_string(), "invalid unicode code point at line 1 column 3");
    EXPECT_EQ(parse("\"\xed\xa0\x80\"").error().message, "invalid unicode code point");  // encoded surrogate
    // The counterpart to the refusals: a well-formed three-byte sequence, the euro sign, must
    // pass, so rejecting every high byte would not satisfy this test.
    EXPECT_TRUE(parse("\"\xe2\x82\xac\""));
}

// The list read of the backend's stored matches: each element a slice of the text, the failures of the list of
// documents.
TEST(JsonDocument, ArrayElementsAsSlices) {
    // A slice covers the element exactly as written, without the whitespace around it. The object
    // with b given twice keeps both entries in its slice, though a document of it would keep the
    // later one; commas and brackets inside strings or nested values must not end an element.
    const struct {
        const char* input;
        std::vector<std::string_view> elements;
    } ok[] = {
        {" [] ", {}},
        {R"([1, {"a":[2,{}]} ,"x\"y",null,[],-0.5e3])", {"1", R"({"a":[2,{}]})", R"("x\"y")", "null", "[]", "-0.5e3"}},
        {"[\n  {\"b\":1,\"b\":2}\n]\n", {R"({"b":1,"b":2})"}},
    };
    for (const auto& c : ok) {
        SCOPED_TRACE(c.input);
        auto got = array_elements(c.input);
        ASSERT_TRUE(got) << got.error().to_string();
        EXPECT_EQ(*got, c.elements);
        auto docs = from_text<std::vector<Document>>(c.input);
        ASSERT_TRUE(docs);
        ASSERT_EQ(docs->size(), got->size());
        // Every slice must be valid JSON by itself and parse to the document found at the same
        // index of the full list read. That ties the boundaries to the reader's own idea of an
        // element. The sizes are asserted first, so the index is valid for both.
        for (std::size_t i = 0; i < got->size(); ++i) EXPECT_EQ(*parse((*got)[i]), (*docs)[i]);
    }
    for (const std::string& bad : std::vector<std::string>{"", "  ", "{}", "5", "\"a\"", "[1,]", "[1 2]", "[1", "[{\"a\":}]", "[1] x",
                                  "[\"\\ud800\"]", "[01]", "[1e400]", std::string(128, '[') + std::string(128, ']'),
                                  "[" + std::string(127, '[') + std::string(127, ']') + "]", "[nul]"}) {
        SCOPED_TRACE(bad);
        auto got = array_elements(bad);
        auto want = from_text<std::vector<Document>>(bad);
        // The expectation is whatever the list read says, so no message is written out here. That
        // covers errors deep inside an element, such as a lone surrogate, a leading zero or 128
        // levels of nesting: finding the slices must validate their contents too.
        ASSERT_EQ(got.ok(), want.ok());
        if (!want) {
            EXPECT_EQ(got.error(), want.error());
        }
    }
}

// A parse that keeps only what a selection names: the parse's messages, and the rest left out.
TEST(JsonDocument, ParseSelected) {
    // The selection is built from the inside out, each part filled before it goes into the one
    // that holds it. Unlisted keys at the top stay in the result with null as their value, which
    // shows that they were present without keeping what they held.
    Selection top;
    top.other_keys = true;
    Selection list;
    list.key = "list";
    Selection item;
    Selection id;
    id.key = "id";
    item.members.push_back(id);
    // Applies to every element of the list. In each object it keeps id and, as other_keys is not
    // set here, drops the other keys entirely: {"id":1,"x":[1,2]} becomes {"id":1}, and {"y":{}}
    // becomes {}.
    list.elements.push_back(item);
    Selection all;
    all.key = "all";
    // Keeps everything under this key, nested nulls included, without naming its members.
    all.keep_all = true;
    top.members = {list, all};
    // Where a selection names nothing inside a value, a scalar stays and a container is emptied: 5
    // remains 5, [7] becomes [], and an id holding {"a":1} becomes {}. Repeated keys follow the
    // usual rule, so the later list replaces the earlier one and id ends as 3.
    const struct {
        const char* input;
        const char* kept;
    } cases[] = {
        {R"({"list":[{"id":1,"x":[1,2]},{"y":{}},5,[7]],"z":{"deep":[1]},"all":{"a":[null,{"b":1}]}})",
         R"({"all":{"a":[null,{"b":1}]},"list":[{"id":1},{},5,[]],"z":null})"},
        {R"({"list":{"id":1},"list":[{"id":{"a":1}}]})", R"({"list":[{"id":{}}]})"},
        {R"({"list":1,"list":[{"id":2,"id":3}],"b":2,"a":1})", R"({"a":null,"b":null,"list":[{"id":3}]})"},
        {R"([{"list":[]}])", "[]"},
        {R"("text")", R"("text")"},
        {R"({"list":[{"id":99999999999999999999}]})", R"({"list":[{"id":99999999999999999999}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto got = parse_selected(c.input, top);
        ASSERT_TRUE(got) << got.error().to_string();
        EXPECT_EQ(to_compact_text(*got), c.kept);
    }
    // Several of these errors sit in parts that the selection leaves out, such as 1e400 under x or
    // the missing comma under z. Leaving a value out must not mean leaving it unchecked.
    for (const std::string& bad : std::vector<std::string>{"", "{", R"({"list":[{"id":1,}]})", R"({"z":[1 2]})", R"({"z":"\ud800"})",
                                  R"({"all":[tru]})", R"({"list":[{"x":1e400}]})", R"({} {})",
                                  std::string(128, '[') + std::string(128, ']')}) {
        SCOPED_TRACE(bad);
        auto got = parse_selected(bad, top);
        auto want = parse(bad);
        // Confirms first that the plain parse refuses the input, so that a row which became valid
        // would be noticed. The selective parse must then report an equal error.
        ASSERT_FALSE(want);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error(), want.error());
    }
}

}  // namespace
}  // namespace tavrix::json::testing
