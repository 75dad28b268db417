// The compact text of a record read straight from its text (no record in between), and the indented form made
// from a compact text: each against what the records and the writers give.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "json/writer.hpp"
#include "support/files.hpp"
#include "test_records.hpp"

namespace tavrix::json::testing {
namespace {

namespace fs = std::filesystem;

// Gives a failed read as text too, in the same form as text_of(), so one string comparison covers
// both results and failures.
template <class T>
std::string written(const Result<T, Error>& r) {
    return r ? to_compact(*r) : "error: " + r.error().to_string();
}
std::string text_of(const Result<std::string, Error>& r) { return r ? *r : "error: " + r.error().to_string(); }

// Two ways from one input text to one output string: `record` reads a record and writes it,
// `compact` makes the compact text directly. The first serves as the expected value for the
// second.
struct CompactRoad {
    const char* name;
    std::function<std::string(std::string_view)> record;
    std::function<std::string(std::string_view)> compact;
};

template <class T>
std::vector<CompactRoad> roads() {
    // Each row pairs functions that read by the same rules. The null handling has to match within
    // a row, or the two sides would differ for a reason that is no fault of the direct form.
    return {
        {"text", [](std::string_view t) { return written(from_text<T>(t)); },
         [](std::string_view t) { return text_of(compact_from_text<T>(t)); }},
        {"document", [](std::string_view t) { return written(from_text_as_document<T>(t)); },
         [](std::string_view t) { return text_of(compact_from_text_as_document<T>(t)); }},
        {"document without nulls", [](std::string_view t) { return written(from_text_as_document<T>(t, Nulls::Remove)); },
         [](std::string_view t) { return text_of(compact_from_text_as_document<T>(t, Nulls::Remove)); }},
    };
}

template <class T>
void expect_roads_agree(const std::vector<std::string>& texts) {
    for (const CompactRoad& road : roads<T>()) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(road.name) + " road: " + text);
            // No expected text is written down in the tables: whatever the record gives is right,
            // including the message of a failed read. A new input therefore needs only its text.
            EXPECT_EQ(road.compact(text), road.record(text));
        }
    }
}

TEST(CompactText, SameTextAndFailuresAsTheRecords) {
    // members out of order, absent, null, repeated, in the array form; maps with repeated and null entries;
    // documents with nulls inside; escapes; numbers of every form; failures at every depth
    expect_roads_agree<Sample>({
        R"({"name":"a"})",
        R"({"raw":{"b":null,"a":[1,null,{"c":null}]},"inner":{"id":7},"byName":{"z":{"id":1},"a":{}},"list":[3,2,1],)"
        R"("flag":true,"ratio":2,"count":4294967295,"small":-5,"tag":null,"name":"n"})",
        R"({"name":"a","ratio":1e3,"list":[],"byName":{},"raw":[]})",
        R"({"name":"\u00e9\n\"\\\/","tag":"t\u0000","byName":{"\u00e9":{"id":-1}}})",
        R"( {"name":"a","extra":{"deep":[[[{"x":1}]]]},"inner":null} )",
        R"({"name":"a","name":"b"})",
        R"({"name":"a","small":1,"small":null})",
        R"({"name":"a","byName":{"k":{"id":1},"k":{"id":2}}})",
        R"({"name":"a","byName":{"k":{"id":1},"k":null}})",
        R"({"name":"a","byName":{"k":null}})",
        R"({"name":"a","inner":{"id":1,"id":2}})",
        R"({"name":null})",
        R"({"tag":"no name"})",
        R"({"name":"a","small":2147483648})",
        R"({"name":"a","count":-1})",
        R"({"name":"a","list":[1,2.5]})",
        R"({"name":"a","list":{}})",
        R"({"name":"a","byName":{"k":[]}})",
        R"(["a","t",1,2,0.5,true,[1],{"k":{"id":3}},{"id":4},{"x":null}])",
        R"(["a"])",
        R"([])",
        R"(["a","t",1,2,0.5,true,[1],{},{},null,"extra"])",
        R"({"name":"a"} x)",
        R"({"name":"a",})",
        R"({"name":"a","list":[1,]})",
        "",
        "[{\"name\":\"a\"}]",
        R"({"name":"a","raw":99999999999999999999,"ratio":-99999999999999999999})",
    });
    // In the second and third texts the first element is fine and a later one fails. The answer
    // must then be the failure alone, without the part of the array that was already good.
    expect_roads_agree<std::vector<Sample>>({
        R"([{"name":"a"},{"name":"b","list":[1,2]},["c"]])",
        R"([{"name":"a"},{"tag":"missing name"}])",
        R"([{"name":"a"},{"name":"b","name":"c"}])",
        R"([])",
        R"([null])",
        R"({"name":"a"})",
    });
    // `alias` comes as a text, a number, an array and null, and twice in one object, both with two
    // texts and with a text followed by an array.
    expect_roads_agree<Loose>({
        R"({"name":"a","alias":"x"})",
        R"({"name":"a","alias":1})",
        R"({"alias":"x","name":"a","alias":[2]})",
        R"({"name":"a","alias":"x","alias":"y"})",
        R"({"name":"a","alias":null})",
        R"(["a","x"])",
    });
    expect_roads_agree<NullableName>({R"({"name":null,"n":1})", R"({"n":1})", R"([null,2])", R"({"name":"x"})"});
    expect_roads_agree<Gapped>({R"(["a"])", R"(["a",1,"b"])", R"({"last":"z","first":"a"})"});
    // Keys are read as numbers, so "01" and "1" are one key. The last two texts must fail the same
    // way on both sides: "x" is no number, and 9223372036854775808 is one past the largest 64-bit
    // signed integer.
    expect_roads_agree<std::vector<std::map<std::int64_t, Inner>>>({
        R"([{"2":{"id":2},"1":{"id":1},"-3":{}}])",
        R"([{"01":{"id":1},"1":{"id":2}}])",
        R"([{"1":{"id":1},"1":{"id":2},"1":{"id":3}}])",
        R"([{"x":{}}])",
        R"([{"9223372036854775808":{}}])",
    });
}

// Maps get their own test because a direct writer has no map to settle repeated keys for it: it
// must drop the losing entries and put the rest in the order in which std::map would give them.
TEST(CompactText, MapsKeepTheEntriesTheReadKeeps) {
    // repeated keys (the later wins), nulls as the last or an earlier occurrence (with and without removal), keys
    // with escapes among plain ones (the same key in both forms), bytes past ASCII, the empty key, maps in maps
    expect_roads_agree<std::map<std::string, std::optional<std::int32_t>>>({
        R"({})",
        R"({"b":1,"a":2,"c":3})",
        R"({"a":1,"a":2,"a":3})",
        R"({"a":1,"a":null})",
        R"({"a":null,"a":1})",
        R"({"a":1,"a":null,"a":2,"b":null})",
        R"({"b":null,"a":null})",
        R"({"a":1,"\u0061":2})",
        R"({"\u0061":1,"a":2,"a\"b":3,"a\\":4,"\u00e9":5,"z":6,"":7,"\n":8})",
        R"({"\u00e9":1,"\u00e9":null,"é":2,"é":null,"ab":3,"a\u0062":null})",
        R"({"a":1,"b":"x"})",
    });
    expect_roads_agree<std::vector<std::map<std::string, std::map<std::string, std::int32_t>>>>({
        R"([{"o":{"b":1,"a":2},"i":{},"o":{"c":3,"c":4}},{"x\ty":{"\u0041":1,"A":2}}])",
        R"([{"o":{"a":1},"o":null}])",
        R"([{"o":{"a":1,"b":null}}])",
    });
    // integer keys: the text road by their numbers (the later of two forms wins), the document road by their texts
    // in byte order (the later of two forms in that order wins); a null member sends the read without nulls there
    expect_roads_agree<std::map<std::int64_t, std::optional<Inner>>>({
        R"({"2":{"id":2},"-1":{"id":-1},"10":{"id":10}})",
        R"({"1":{"id":1},"01":{"id":2}})",
        R"({"01":{"id":1},"1":{"id":2}})",
        R"({"1":{"id":1},"01":{"id":2},"5":null})",
        R"({"01":{"id":1},"1":{"id":2},"5":null})",
        R"({"0":{"id":1},"-0":{"id":2},"00":{"id":3},"0":null})",
        R"({"-0":{"id":1},"0":{"id":2},"00":{"id":3},"7":null,"7":{"id":7}})",
        R"({"3":{"id":1},"3":null})",
        R"({"\u0031":{"id":1},"1":{"id":2},"2":null})",
        R"({"-9223372036854775808":{},"9223372036854775807":{}})",
        R"({"1":{"id":1},"x":{}})",
    });
    // large texts, measured before they are written: many entries of each kind
    std::string many = "{";
    std::string many_numbers = "{";
    for (int i = 0; many.size() < (std::size_t{9} << 17); ++i) {
        const std::string k = std::to_string(i % 40000);
        many += "\"" + k + "\":" + (i % 7 == 0 ? "null" : std::to_string(i)) + ",\"\\u0041" + k + "\":" +
                std::to_string(i) + ",";
        // Both keys of a pair are the same number: i = 5 adds "5":{"id":5} and "05":{}, so a
        // choice between two forms has to be made throughout the map.
        many_numbers += "\"" + k + "\":{\"id\":" + std::to_string(i) + "},\"0" + k + "\":{},";
    }
    // The loop leaves a comma at the end, which becomes the closing brace. The other text keeps
    // its comma, because one more entry follows.
    many.back() = '}';
    // The null member at the end sends the read without nulls to the document road, so the large
    // map is tried there as well as on the text road.
    many_numbers += "\"1\":null}";
    // Guards the size the case depends on: the loop runs to at least 9 << 17, that is 1,179,648
    // bytes, and 1 MiB is 1,048,576.
    ASSERT_GT(many.size(), std::size_t{1} << 20);
    expect_roads_agree<std::map<std::string, std::optional<std::int32_t>>>({many});
    expect_roads_agree<std::map<std::int64_t, std::optional<Inner>>>({many_numbers});
}

TEST(CompactText, LongerThanTheLimitIsRefused) {
    const std::string text = R"([{"name":"a"},{"name":"b"}])";
    // Read without a limit argument first, to learn the exact written size from which the limits
    // below are taken.
    auto whole = compact_from_text<std::vector<Sample>>(text);
    ASSERT_TRUE(whole) << whole.error().to_string();
    // The limit is inclusive: a text of exactly that many bytes is still given.
    EXPECT_TRUE(compact_from_text<std::vector<Sample>>(text, whole->size()));
    // Nothing allowed, a stop midway, and one byte too few. The message must name the limit that
    // was passed in, not the size that would have been needed.
    for (const std::size_t limit : {std::size_t{0}, whole->size() / 2, whole->size() - 1}) {
        SCOPED_TRACE(limit);
        auto refused = compact_from_text<std::vector<Sample>>(text, limit);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().to_string(), "written record larger than " + std::to_string(limit) + " bytes");
        EXPECT_FALSE(compact_from_text_as_document<std::vector<Sample>>(text, Nulls::Keep, limit));
    }
    // a large text (measured before it is written) whose written form is longer than the text: absent members
    std::string large = "[";
    while (large.size() < (std::size_t{3} << 20)) large += R"({"name":"a","list":[1,2,3]},)";
    // Turns the last comma into the closing bracket, which makes the text a valid array.
    large.back() = ']';
    auto record = from_text<std::vector<Sample>>(large);
    ASSERT_TRUE(record) << record.error().to_string();
    const std::string expected = to_compact(*record);
    // The rest of the test leans on this: the written form must outgrow the input, so that a
    // buffer sized by the input would be too small and large.size() is a limit that has to refuse.
    ASSERT_GT(expected.size(), large.size());
    for (const bool as_document : {false, true}) {
        SCOPED_TRACE(as_document ? "document road" : "text road");
        // Nulls::Keep makes the document road keep what the text road keeps, so one expected text
        // and one set of limits serve both.
        const auto compact = [&](std::size_t limit) {
            return as_document ? compact_from_text_as_document<std::vector<Sample>>(large, Nulls::Keep, limit)
                               : compact_from_text<std::vector<Sample>>(large, limit);
        };
        auto exact = compact(expected.size());
        ASSERT_TRUE(exact) << exact.error().to_string();
        EXPECT_EQ(*exact, expected);
        // A string that grew by steps would usually hold far more spare room than 64 bytes, so the
        // capacity shows whether the final size was known before writing.
        EXPECT_LE(exact->capacity(), expected.size() + 64) << "the buffer made once at the text's size";
        // Both limits lie below the written size, the first by all that the absent members add and
        // the second by a single byte.
        for (const std::size_t limit : {large.size(), expected.size() - 1}) {
            auto refused = compact(limit);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().to_string(), "written record larger than " + std::to_string(limit) + " bytes");
        }
    }
    // one long text with escapes of every form, counted without being written when measured
    std::string long_name;
    while (long_name.size() < (std::size_t{2} << 20)) long_name += R"(ab\"\\\n\u0001\u00e9\/\t)";
    const std::string one = R"({"name":")" + long_name + R"(","list":[1]})";
    auto one_record = from_text<Sample>(one);
    ASSERT_TRUE(one_record) << one_record.error().to_string();
    auto one_compact = compact_from_text<Sample>(one);
    ASSERT_TRUE(one_compact) << one_compact.error().to_string();
    EXPECT_EQ(*one_compact, to_compact(*one_record));
    // Together with the refusal one byte lower, this holds the measured size to the real one: no
    // large surplus in the buffer, and no byte missing from the count.
    EXPECT_LE(one_compact->capacity(), one_compact->size() + 64);
    EXPECT_FALSE(compact_from_text<Sample>(one, one_compact->size() - 1));
    // a text that fails to read gives its own failure, whatever the limit
    EXPECT_EQ(text_of(compact_from_text<Sample>(R"({"tag":1})", 0)),
              "error: invalid type: integer `1`, expected a string at line 1 column 8");
}

TEST(IndentedText, SameAsTheIndentedWriter) {
    // Joins the pieces back into one text for comparison, and counts them so that a writer calling
    // out for every few characters would fail.
    const auto indented = [](const std::string& compact) {
        std::string out;
        std::size_t pieces = 0;
        write_indented(compact, [&](std::string_view piece) {
            out.append(piece);
            ++pieces;
        });
        // The bound is taken from the compact text, though the pieces carry the longer indented
        // one. Dividing by 32 KiB rather than 64 leaves room for an indented form of about twice
        // the size: 1 MiB of compact text may come in up to 34 pieces, a short one in 2.
        EXPECT_LE(pieces, compact.size() / 32768 + 2) << "pieces of about 64 KiB";
        return out;
    };
    // Empty arrays and objects appear alone and nested, as they take no line breaks inside.
    // Brackets, commas, colons and escaped quotes also appear within strings and keys, where they
    // must not be taken for structure.
    const std::vector<std::string> texts = {
        "1", "\"a\"", "null", "[]", "{}", "[[]]", "[{}]", R"({"a":{}})", R"({"a":[],"b":[[],{}]})",
        R"({"a":1,"b":[1,2,{"c":null}],"d":{"e":"f"}})",
        R"(["{","}","[","]",",",":","\"","\\","\u00e9\n"])",
        R"({"key,with:brackets{}[]":"and \"quotes\""})",
        R"([1.5,-2,1e+21,true,false])",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        auto doc = parse(text);
        ASSERT_TRUE(doc) << doc.error().to_string();
        // Both sides start from the same document, so a difference can only come from the
        // indenting or from the two writers.
        EXPECT_EQ(indented(to_compact_text(*doc)), to_pretty_text(*doc));
    }
    // records as their writers write them
    Sample s;
    s.name = "n";
    s.list = {1, 2};
    s.by_name["k"] = Inner{3};
    EXPECT_EQ(indented(to_compact(s)), to_pretty(s));
    // The same record three times in an array puts each of its lines one level deeper than in the
    // check before.
    EXPECT_EQ(indented(to_compact(std::vector<Sample>(3, s))), to_pretty(std::vector<Sample>(3, s)));

    // the real documents, large ones in several pieces
    const fs::path dir = TAVRIX_FIXTURES_DIR;
    // Returns instead of skipping, because the checks above have already run and still count
    // without the fixtures.
    if (!fs::is_directory(dir)) return;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().filename().string());
        auto doc = parse(tavrix::test::read_file(entry.path()));
        ASSERT_TRUE(doc);
        EXPECT_EQ(indented(to_compact_text(*doc)), to_pretty_text(*doc));
    }
}

TEST(EscapedText, SizeIsWhatTheEscapesAppend) {
    // The lengths are given where the text holds control bytes; for "\0a" the length is needed,
    // since the string would otherwise be empty.
    for (const std::string& text : {std::string(), std::string("plain"), std::string("\"\\/"),
                                   std::string("\b\f\n\r\t"), std::string("\x01\x1f\x7f", 3),
                                   std::string("\0a", 2), std::string("\xc3\xa9 \xe2\x82\xac")}) {
        std::string out;
        append_escaped_content(out, text);
        // `out` starts empty for each text, so its size is exactly what the escaping appended,
        // without any surrounding quotes.
        EXPECT_EQ(escaped_content_size(text), out.size()) << out;
    }
}

TEST(IndentedText, EscapedPieceByPieceAsOneString) {
    // the export's answer: the indented text as one JSON string, escaped in pieces
    auto doc = parse(R"({"a":["x\"y",{"b":"\\n"}],"c":"\u00e9"})");
    ASSERT_TRUE(doc);
    // The quotes are added by hand around the pieces, because append_escaped_content() writes only
    // what stands between them, while append_escaped() below gives the whole string.
    std::string out = "\"";
    // Each piece is escaped without knowledge of its neighbours, so the joined result has to equal
    // escaping the text in one go, wherever the pieces are cut.
    write_indented(to_compact_text(*doc), [&](std::string_view piece) { append_escaped_content(out, piece); });
    out += '"';
    std::string expected;
    append_escaped(expected, to_pretty_text(*doc));
    EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace tavrix::json::testing
