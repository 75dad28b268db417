// The memory a value read from text may take: lists, maps, texts and documents of every road count towards it,
// and a read past it fails, whatever its shape.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "json/document.hpp"
#include "test_records.hpp"

namespace tavrix::json::testing {
namespace {

// `count` items made by `item`, separated by commas, between `open` and `close`.
std::string repeated(std::string_view open, std::size_t count, const std::function<std::string(std::size_t)>& item,
                     std::string_view close) {
    std::string s(open);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) s += ',';
        s += item(i);
    }
    return s.append(close);
}

constexpr std::size_t kLimit = std::size_t{1} << 20;

std::string too_large(std::size_t limit) { return "record larger than " + std::to_string(limit) + " bytes in memory"; }

template <class T>
std::string outcome(const Result<T, Error>& r) {
    return r ? "read" : r.error().message;
}

struct ShapeCase {
    const char* name;
    std::function<std::string(std::size_t)> text;  // the text of n items
    std::size_t item_bytes;                         // what one item holds
    std::function<std::string(const std::string&, std::size_t)> read_text;
    std::function<std::string(const std::string&, std::size_t)> read_as_document;
};

template <class T>
ShapeCase shape(const char* name, std::function<std::string(std::size_t)> text, std::size_t item_bytes) {
    return {name, std::move(text), item_bytes,
            [](const std::string& t, std::size_t limit) { return outcome(from_text<T>(t, limit)); },
            [](const std::string& t, std::size_t limit) {
                return outcome(from_text_as_document<T>(t, Nulls::Keep, limit));
            }};
}

std::string list_of(std::size_t n, std::string_view item) {
    return repeated("[", n, [&](std::size_t) { return std::string(item); }, "]");
}

std::vector<ShapeCase> shapes() {
    static const std::string long_text = '"' + std::string(200, 'x') + '"';
    return {
        // small elements that each hold a whole record
        shape<std::vector<Sample>>("records of one member", [](std::size_t n) { return list_of(n, R"({"name":""})"); },
                                   2 * sizeof(Sample)),
        shape<std::vector<std::string>>("empty texts", [](std::size_t n) { return list_of(n, "\"\""); },
                                        2 * sizeof(std::string)),
        shape<std::vector<std::string>>("long texts", [](std::size_t n) { return list_of(n, long_text); },
                                        2 * sizeof(std::string) + 200),
        shape<std::map<std::string, Inner>>(
            "map entries",
            [](std::size_t n) {
                return repeated("{", n, [](std::size_t i) { return '"' + std::to_string(i) + "\":{}"; }, "}");
            },
            sizeof(std::map<std::string, Inner>::value_type) + 48),
        shape<Document>("a document's list", [](std::size_t n) { return list_of(n, "0"); }, 2 * sizeof(Document)),
        shape<Document>(
            "a document's members",
            [](std::size_t n) {
                return repeated("{", n, [](std::size_t i) { return '"' + std::to_string(i) + "\":0"; }, "}");
            },
            sizeof(Document::object_t::value_type) + 48),
    };
}

TEST(RecordMemory, EveryShapeIsCountedOnBothRoads) {
    for (const ShapeCase& c : shapes()) {
        SCOPED_TRACE(c.name);
        const std::size_t at_limit = kLimit / c.item_bytes;
        // below the limit the read succeeds; a little past it, it fails, on both roads
        const std::string below = c.text(at_limit * 9 / 10);
        EXPECT_EQ(c.read_text(below, kLimit), "read");
        EXPECT_EQ(c.read_as_document(below, kLimit), "read");
        const std::string above = c.text(at_limit * 11 / 10 + 1);
        EXPECT_EQ(c.read_text(above, kLimit), too_large(kLimit));
        EXPECT_EQ(c.read_as_document(above, kLimit), too_large(kLimit));
        // the same text with room for it
        EXPECT_EQ(c.read_text(above, 2 * kLimit), "read");
    }
}

TEST(RecordMemory, ReadsAreLimitedUnlessToldOtherwise) {
    const std::size_t n = kMaxRecordBytes / (2 * sizeof(Sample)) + 1000;
    const std::string text = list_of(n, R"({"name":""})");
    EXPECT_EQ(outcome(from_text<std::vector<Sample>>(text)), too_large(kMaxRecordBytes));
    EXPECT_EQ(outcome(from_text_as_document<std::vector<Sample>>(text)), too_large(kMaxRecordBytes));
    // the compact text is only checked element by element: nothing is held
    auto compact = compact_from_text<std::vector<Sample>>(text, kMaxCompactBytes * 4);
    EXPECT_TRUE(compact) << compact.error().to_string();
}

// The compact text of T from text on the text road and the document road, with `limit` for what they hold.
struct CompactRoads {
    std::function<std::string(const std::string&, std::size_t)> text, document;
};
template <class T>
CompactRoads compact_roads() {
    return {[](const std::string& t, std::size_t limit) {
                return outcome(compact_from_text<T>(t, kMaxCompactBytes, limit));
            },
            [](const std::string& t, std::size_t limit) {
                return outcome(compact_from_text_as_document<T>(t, Nulls::Keep, kMaxCompactBytes, limit));
            }};
}

TEST(RecordMemory, TheCompactTextCountsTheMapsBeingWritten) {
    // each key read takes an entry of 16 bytes while its map is written, a key with escapes its decoded text too
    const std::size_t at_limit = kLimit / 16;
    const auto plain = [](std::size_t n, std::string_view prefix = "") {
        return repeated("{", n, [&](std::size_t i) { return '"' + std::string(prefix) + std::to_string(i) + "\":{}"; },
                        "}");
    };
    const std::string tail(200, 'x');
    const std::size_t long_at_limit = kLimit / (16 + 1 + tail.size() + 6);
    const CompactRoads map = compact_roads<std::map<std::string, Inner>>();
    const CompactRoads maps = compact_roads<std::vector<std::map<std::string, Inner>>>();
    const CompactRoads nested = compact_roads<std::map<std::string, std::map<std::string, Inner>>>();
    std::string inside = plain(at_limit * 6 / 10, "o");
    inside.insert(1, "\"outer\":" + plain(at_limit * 6 / 10) + ',');
    const struct {
        const char* name;
        const CompactRoads& roads;
        std::string text;
        bool over;
    } cases[] = {
        {"plain keys below the limit", map, plain(at_limit * 9 / 10), false},
        {"plain keys past the limit", map, plain(at_limit * 11 / 10), true},
        {"long keys with escapes past the limit", map, plain(long_at_limit * 11 / 10, "\\u0041" + tail), true},
        {"the same keys without escapes", map, plain(long_at_limit * 11 / 10, "A" + tail), false},
        // each map's entries go once it is written
        {"many maps below the limit each", maps, repeated("[", 20, [&](std::size_t) { return plain(at_limit / 2); }, "]"),
         false},
        {"two maps side by side", nested,
         "{\"a\":" + plain(at_limit * 6 / 10) + ",\"b\":" + plain(at_limit * 6 / 10) + '}', false},
        // the entries of a map and of the one inside it being written count together
        {"a map inside a map", nested, inside, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = c.over ? too_large(kLimit) : "read";
        EXPECT_EQ(c.roads.text(c.text, kLimit), expected);
        EXPECT_EQ(c.roads.document(c.text, kLimit), expected);
        // with room for them
        EXPECT_EQ(c.roads.text(c.text, 2 * kLimit), "read");
    }
}

TEST(RecordMemory, TheCompactTextsFailureIsTheReadsOnEachRoad) {
    // keys of one width: the text road names the key whose entry passed the limit, the document road no position
    const std::size_t n = kLimit / 16 + 100;
    const std::string text = repeated("{", n, [](std::size_t i) {
        std::string k = std::to_string(i);
        return '"' + std::string(7 - k.size(), '0') + k + "\":0";
    }, "}");
    using Map = std::map<std::string, std::int32_t>;
    auto on_text = compact_from_text<Map>(text, kMaxCompactBytes, kLimit);
    ASSERT_FALSE(on_text);
    const std::size_t entry = kLimit / 16;  // the first whose 16 bytes pass the limit, from 0
    EXPECT_EQ(on_text.error().to_string(), too_large(kLimit) + " at line 1 column " + std::to_string(12 * entry + 10));
    // the road without nulls goes over the text by the document road's rules when a null is among the entries
    for (const std::string& t : {text, text.substr(0, text.size() - 1) + ",\"n\":null}"}) {
        auto on_document = compact_from_text_as_document<Map>(t, Nulls::Remove, kMaxCompactBytes, kLimit);
        ASSERT_FALSE(on_document);
        EXPECT_EQ(on_document.error().to_string(), too_large(kLimit));
    }
    // a syntax failure later in the text is the read's own, as it is checked before anything is written
    auto broken = compact_from_text<Map>(text + "x", kMaxCompactBytes, kLimit);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().message, "trailing characters");
}

TEST(RecordMemory, TheDocumentRoadOverTheTextCountsToo) {
    // a repeated key sends the read to the document road over the text, which counts the same
    const std::size_t n = kLimit / (2 * sizeof(Document)) + 100;
    const std::string text = repeated(R"({"name":"a","name":"b","raw":[)", n, [](std::size_t) { return "0"; }, "]}");
    EXPECT_EQ(outcome(from_text_as_document<Sample>(text, Nulls::Keep, kLimit)), too_large(kLimit));
    EXPECT_EQ(outcome(from_text_as_document<Sample>(text, Nulls::Keep, 2 * kLimit)), "read");
}

TEST(RecordMemory, TheDocumentRoadsFailureChecksTheSyntaxFirstAndHasNoPosition) {
    const std::string text = list_of(kLimit / (2 * sizeof(std::string)) * 2, "\"\"");
    auto over = from_text_as_document<std::vector<std::string>>(text, Nulls::Keep, kLimit);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().to_string(), too_large(kLimit));
    // a syntax failure past the point where the limit was passed is the one given, where the parse stopped
    auto broken = from_text_as_document<std::vector<std::string>>(text.substr(0, text.size() - 1) + ",]", Nulls::Keep,
                                                                  kLimit);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().to_string(), "trailing comma at line 1 column " + std::to_string(text.size() + 1));
}

// One member of a map's text: its key as written, the key it reads as, its value's text.
struct MapMember {
    std::string written, key, value;
};

// Members made by `member(i)` for i below n.
std::vector<MapMember> members_of(std::size_t n, const std::function<MapMember(std::size_t)>& member) {
    std::vector<MapMember> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(member(i));
    return v;
}
MapMember as_is(std::string key, std::string value) { return {key, key, std::move(value)}; }

template <class T>
std::string result_text(const Result<T, Error>& r) {
    return r ? to_compact(*r) : "error: " + r.error().to_string();
}
std::string result_text(const Result<std::string, Error>& r) { return r ? *r : "error: " + r.error().to_string(); }

// A map of many members read by the document road's rules over its text (a null member sends the read there):
// below its limit as the parsed document reads, past it failing without a position; with a bad member last in
// byte order too, which the count of the index comes before. The index holds 16 bytes a member read and each key
// with escapes decoded, counted with the entries the read keeps; the compact text holds the index alone.
template <class M>
void expect_map_counted_on_the_document_road(std::vector<MapMember> members) {
    const std::size_t entry = sizeof(typename M::value_type) + 48;  // keys are short: no text of their own
    for (const bool bad_last : {false, true}) {
        SCOPED_TRACE(bad_last ? "a bad member last" : "all members good");
        if (bad_last) {
            // last in byte order of the keys, read once all the others are counted
            members.push_back(as_is(std::is_same_v<typename M::key_type, std::string> ? "~" : "999999999", "\"x\""));
        }
        std::string text = "{";
        std::size_t index = 0;
        std::map<std::string, bool> last_null;
        for (const MapMember& m : members) {
            if (text.size() > 1) text += ',';
            text += '"' + m.written + "\":" + m.value;
            index += 16 + (m.written == m.key ? 0 : m.key.size());
            last_null[m.key] = m.value == "null";
        }
        text += '}';
        std::size_t kept = 0;
        for (const auto& [k, null] : last_null) kept += null ? 0 : 1;
        auto doc = parse(text);
        ASSERT_TRUE(doc) << doc.error().to_string();
        remove_null_members(*doc);
        const std::string expected = result_text(from_document<M>(*doc));
        ASSERT_EQ(expected.starts_with("error: "), bad_last) << expected;
        const auto read = [&](std::size_t limit) {
            return result_text(from_text_as_document<M>(text, Nulls::Remove, limit));
        };
        const auto compact = [&](std::size_t limit) {
            return result_text(compact_from_text_as_document<M>(text, Nulls::Remove, kMaxCompactBytes, limit));
        };
        const std::size_t need = index + kept * entry;
        EXPECT_EQ(read(need), expected);
        EXPECT_EQ(compact(index), expected);
        EXPECT_EQ(read(need - 1), "error: " + too_large(need - 1));
        EXPECT_EQ(compact(index - 1), "error: " + too_large(index - 1));
    }
}

TEST(RecordMemory, TheDocumentRoadCountsTheIndexOfEachMap) {
    constexpr std::size_t n = 3000;
    const auto with_null = [](std::vector<MapMember> v) {
        v.insert(v.begin(), as_is("n", "null"));
        return v;
    };
    const auto key = [](std::size_t i) { return "k" + std::to_string(i); };
    const struct {
        const char* name;
        std::vector<MapMember> members;
    } cases[] = {
        {"plain keys", members_of(n, [&](std::size_t i) { return as_is(key(i), std::to_string(i)); })},
        {"repeated keys, the later kept",
         members_of(n, [&](std::size_t i) { return as_is(key(i % (n / 3)), std::to_string(i)); })},
        {"nulls: the last occurrence of a key decides", members_of(n, [&](std::size_t i) {
             const bool null = i < n / 2 ? i % 3 == 0 : i % 5 == 0;
             return as_is(key(i % (n / 2)), null ? "null" : std::to_string(i));
         })},
        {"keys with escapes, some given again without", members_of(n, [](std::size_t i) {
             const std::string j = std::to_string(i % (n / 2));
             if (i < n / 2) return MapMember{"\\u0041" + j, "A" + j, std::to_string(i)};
             return i % 2 == 0 ? as_is("A" + j, std::to_string(i)) : MapMember{"\\u0042" + j, "B" + j, "null"};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expect_map_counted_on_the_document_road<std::map<std::string, std::int32_t>>(with_null(c.members));
    }
    SCOPED_TRACE("integer keys in two forms");
    std::vector<MapMember> numbers{as_is("-1", "null")};
    for (std::size_t i = 0; i < n; ++i) {
        numbers.push_back(as_is(std::to_string(i), std::to_string(i)));
        if (i % 4 == 0) numbers.push_back(as_is("0" + std::to_string(i), std::to_string(n + i)));
    }
    expect_map_counted_on_the_document_road<std::map<std::int64_t, std::int32_t>>(std::move(numbers));
}

TEST(RecordMemory, TheFailureNamesWhereTheReadStopped) {
    const std::size_t at_limit = kLimit / (2 * sizeof(std::string));
    auto r = from_text<std::vector<std::string>>(list_of(2 * at_limit, "\"\""), kLimit);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().line, 1u);
    // each element is three bytes: the read stops at the first element past the limit
    EXPECT_GE(r.error().column, at_limit * 3);
    EXPECT_LE(r.error().column, at_limit * 3 + 6);
}

// What a parsed document holds, as the parse counts it: each list element's slot (twice its size, for the vector's
// block), each member's map node, each key and text past the string's own room, and each value's own block: a
// text's string, an object's map, an array's vector, a wide integer's byte container.
constexpr std::size_t kSlot = 2 * sizeof(Document);
constexpr std::size_t kMember = sizeof(Document::object_t::value_type) + 48;
constexpr std::size_t kText = 48, kObject = 64, kArray = 32, kWide = 48;
constexpr std::size_t heap(std::size_t n) { return n > 15 ? n + 1 + 16 : 0; }

const std::string kLong(16, 'x');  // one byte past the string's own room

struct DocumentCase {
    std::string text;
    std::size_t holds;
};

std::vector<DocumentCase> document_cases() {
    return {
        {"0", 0},
        {"[]", kArray},
        {"{}", kObject},
        {R"("abc")", kText},
        {'"' + kLong + '"', kText + heap(16)},
        {"[0,true,null,1.5]", kArray + 4 * kSlot},
        {R"({"a":0})", kObject + kMember},
        // both members are read, the later kept
        {R"({"a":0,"a":1})", kObject + 2 * kMember},
        {"{\"" + kLong + "\":[]}", kObject + kMember + heap(16) + kArray},
        {"[99999999999999999999]", kArray + kSlot + kWide + heap(20)},
        {R"([[{}],""])", kArray + kSlot + kArray + kSlot + kObject + kSlot + kText},
    };
}

TEST(RecordMemory, AParsedDocumentCountsEveryValueItHolds) {
    constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);
    for (const DocumentCase& c : document_cases()) {
        SCOPED_TRACE(c.text);
        auto whole = parse(c.text, kNoLimit);
        ASSERT_TRUE(whole) << whole.error().to_string();
        // the exact bound reads the same document, a byte less fails where the count passed it
        auto at = parse(c.text, c.holds);
        ASSERT_TRUE(at) << at.error().to_string();
        EXPECT_EQ(*at, *whole);
        if (c.holds == 0) continue;
        auto over = parse(c.text, c.holds - 1);
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().message, too_large(c.holds - 1));
        EXPECT_EQ(over.error().line, 1u);
        // the whole value kept by the selected parse counts the same
        Selection all;
        all.keep_all = true;
        EXPECT_EQ(outcome(parse_selected(c.text, all, c.holds)), "read");
        EXPECT_EQ(outcome(parse_selected(c.text, all, c.holds - 1)), too_large(c.holds - 1));
    }
    // the failure names the element whose slot passed the limit: the comma before the third
    auto third = parse("[{},{},{}]", kArray + 2 * (kSlot + kObject));
    ASSERT_FALSE(third);
    EXPECT_EQ(third.error().to_string(), too_large(kArray + 2 * (kSlot + kObject)) + " at line 1 column 7");
}

Selection leaf(std::string key) {
    Selection s;
    s.key = std::move(key);
    return s;
}

TEST(RecordMemory, ASelectedDocumentCountsWhatItKeepsAndWhatIsMadeOfItsElements) {
    // "a" is kept with its elements, each also counting what its reader makes of it; "b" is skipped
    Selection element = leaf("");
    element.element_bytes = 1000;
    Selection a = leaf("a");
    a.elements.push_back(element);
    Selection top;
    top.members.push_back(a);
    Selection others = top;
    others.other_keys = true;
    Selection empty_a;  // "a" kept without its elements
    empty_a.members.push_back(leaf("a"));
    // the elements' selection names no members: "x" is skipped too
    const std::string text = R"({"a":[{},{"x":"abc"}],"b":[{},{},{}],"b":7})";
    const std::size_t elements = 2 * (kSlot + 1000 + kObject);
    const struct {
        const char* name;
        const Selection& selection;
        std::size_t holds;
    } cases[] = {
        {"a member and its elements", top, kObject + kMember + kArray + elements},
        {"other keys as nulls, each read once", others, kObject + kMember + kArray + elements + 2 * kMember},
        {"a list kept without its elements", empty_a, kObject + kMember + kArray},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto at = parse_selected(text, c.selection, c.holds);
        ASSERT_TRUE(at) << at.error().to_string();
        EXPECT_EQ(*at, *parse_selected(text, c.selection, static_cast<std::size_t>(-1)));
        auto over = parse_selected(text, c.selection, c.holds - 1);
        ASSERT_FALSE(over);
        EXPECT_EQ(over.error().message, too_large(c.holds - 1));
    }
}

TEST(RecordMemory, DocumentsAreLimitedUnlessToldOtherwise) {
    const std::string text = list_of(kMaxRecordBytes / (kSlot + kObject) + 1, "{}");
    EXPECT_EQ(outcome(parse(text)), too_large(kMaxRecordBytes));
    Selection all;
    all.keep_all = true;
    EXPECT_EQ(outcome(parse_selected(text, all)), too_large(kMaxRecordBytes));
    // a syntax failure before the limit is passed is the parse's own
    std::string broken = list_of(kMaxRecordBytes / (kSlot + kObject) / 2, "{}");
    broken.insert(broken.size() - 1, ",x");
    EXPECT_EQ(outcome(parse(broken)), "expected value");
}

}  // namespace
}  // namespace tavrix::json::testing
