// The memory a value read from text may take: lists, maps, texts and documents of every road count towards it,
// and a read past it fails, whatever its shape.
#include <gtest/gtest.h>

#include <functional>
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

TEST(RecordMemory, TheDocumentRoadOverTheTextCountsToo) {
    // a repeated key sends the read to the document road over the text, which counts the same
    const std::size_t n = kLimit / (2 * sizeof(Document)) + 100;
    const std::string text = repeated(R"({"name":"a","name":"b","raw":[)", n, [](std::size_t) { return "0"; }, "]}");
    EXPECT_EQ(outcome(from_text_as_document<Sample>(text, Nulls::Keep, kLimit)), too_large(kLimit));
    EXPECT_EQ(outcome(from_text_as_document<Sample>(text, Nulls::Keep, 2 * kLimit)), "read");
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

}  // namespace
}  // namespace tavrix::json::testing
