/*
 * Feeds one input to the plain document parser, the direct record reader, the compact writer and
 * the document-based record reader, and aborts as soon as two of them disagree. Leaf, Tag, Widths
 * and Root give the readers a mix of field kinds, and each type describes its fields through
 * json_record(). run_one parses the text once and keeps that result as the reference for the
 * document-based reads. check_compact then ties each compact result to the record result for the
 * same text.
 */
#pragma once
// One fuzz input through every road of the reader. Aborts when the roads disagree or a written value does not
// read back; crashes and unbounded recursion are caught by the fuzzer itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <optional>
#include <string_view>
#include <vector>

#include "json/document.hpp"
#include "json/record.hpp"

namespace tavrix::json::fuzz {

struct Leaf {
    std::int64_t id = 0;
    std::optional<std::string> name;
    TAVRIX_JSON_RECORD(Leaf)
};

// Read only from objects; a null `size` reads as its absent value.
struct Tag {
    std::string key;
    std::int64_t size = 0;
    TAVRIX_JSON_RECORD(Tag)
};

// Every width of integer, plain and as optionals.
struct Widths {
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint64_t u64 = 0;
    std::optional<std::int32_t> oi32;
    std::optional<std::uint64_t> ou64;
    TAVRIX_JSON_RECORD(Widths)
};

struct Root {
    std::string text;
    std::int32_t number = 0;
    std::optional<bool> flag;
    double ratio = 0;
    std::vector<Leaf> leaves;
    std::map<std::string, std::uint32_t> counts;
    Document any;
    std::optional<std::pair<std::int64_t, std::string>> pair;
    std::map<std::int64_t, Leaf> by_id;
    std::optional<std::string> label;
    std::vector<Tag> tags;
    std::optional<std::tuple<bool, double, Leaf>> triple;
    Widths widths;
    TAVRIX_JSON_RECORD(Root)
};

// The field table is a function-local static, so it is built on the first call and shared by later
// ones. It is inline because the definition sits in a header.
inline const Record& Leaf::json_record() {
    static const Record r = make_record<Leaf>("Leaf", {member<&Leaf::id>("id"), member<&Leaf::name>("name")});
    return r;
}

inline const Record& Tag::json_record() {
    static const Record r = make_object_record<Tag>(
        "Tag", {required<&Tag::key>("key"), required_null_is_absent<&Tag::size>("size")});
    return r;
}

inline const Record& Widths::json_record() {
    static const Record r = make_record<Widths>(
        "Widths", {member<&Widths::i8>("i8"), member<&Widths::i16>("i16"), member<&Widths::u8>("u8"),
                   member<&Widths::u16>("u16"), member<&Widths::u64>("u64"), member<&Widths::oi32>("oi32"),
                   member<&Widths::ou64>("ou64")});
    return r;
}

// A key need not equal the member name: by_id is read from "byId". Only text is required here, so
// other fields may be missing from the input.
inline const Record& Root::json_record() {
    static const Record r = make_record<Root>(
        "Root", {required<&Root::text>("text"), member<&Root::number>("number"), member<&Root::flag>("flag"),
                 member<&Root::ratio>("ratio"), member<&Root::leaves>("leaves"), member<&Root::counts>("counts"),
                 member<&Root::any>("any"), member<&Root::pair>("pair"), member<&Root::by_id>("byId"),
                 text_if_string<&Root::label>("label"), member<&Root::tags>("tags"),
                 member<&Root::triple>("triple"), member<&Root::widths>("widths")});
    return r;
}

// Calls abort instead of using assert, so the checks still work in a build with NDEBUG, and the
// fuzzer sees a failed check as a crash.
inline void check(bool ok) {
    if (!ok) std::abort();
}

// The compact road gives the record road's text, or its failure; a limit below that text's size refuses it.
template <class T>
void check_compact(const Result<T, Error>& record, const Result<std::string, Error>& compact,
                   const std::function<Result<std::string, Error>(std::size_t)>& with_limit) {
    // Comes first because the lines below read the error or the value of both results on the
    // strength of this one answer.
    check(record.ok() == compact.ok());
    if (!record) {
        check(compact.error() == record.error());
        return;
    }
    check(*compact == to_compact(*record));
    // The limit is inclusive: a text of 8 bytes such as {"id":1} passes with limit 8 and is
    // refused with limit 7.
    check(with_limit(compact->size()).ok());
    // Without this guard, size() - 1 would wrap to the largest size_t for an empty text.
    if (!compact->empty()) {
        auto refused = with_limit(compact->size() - 1);
        check(!refused && refused.error().message ==
                              "written record larger than " + std::to_string(compact->size() - 1) + " bytes");
    }
}

inline void run_one(const std::uint8_t* data, std::size_t size) {
    // A view onto the fuzzer's buffer, with no terminating zero, valid only during this call.
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    auto doc = parse(text);
    if (doc) {
        // what we write reads back to the same document
        auto back = parse(to_compact_text(*doc));
        check(back && *back == *doc);
        auto pretty = parse(to_pretty_text(*doc));
        check(pretty && *pretty == *doc);
    }

    check_compact(from_text<Root>(text), compact_from_text<Root>(text),
                  [&](std::size_t limit) { return compact_from_text<Root>(text, limit); });
    check_compact(from_text<std::vector<Root>>(text), compact_from_text<std::vector<Root>>(text),
                  [&](std::size_t limit) { return compact_from_text<std::vector<Root>>(text, limit); });

    // the fast document road gives exactly the document road's result
    for (const bool remove : {false, true}) {
        const Nulls nulls = remove ? Nulls::Remove : Nulls::Keep;
        auto fast = from_text_as_document<Root>(text, nulls);
        check_compact(fast, compact_from_text_as_document<Root>(text, nulls), [&](std::size_t limit) {
            return compact_from_text_as_document<Root>(text, nulls, limit);
        });
        // The vector form is compared only with its compact twin; the step-by-step comparison
        // below covers a single Root.
        check_compact(from_text_as_document<std::vector<Root>>(text, nulls),
                      compact_from_text_as_document<std::vector<Root>>(text, nulls), [&](std::size_t limit) {
                          return compact_from_text_as_document<std::vector<Root>>(text, nulls, limit);
                      });
        std::optional<Result<Root, Error>> slow;
        if (!doc) {
            // Text that is no document must fail in the fast road with the parser's own error, and
            // there is nothing left to convert.
            check(!fast && fast.error() == doc.error());
            continue;
        }
        // Works on a copy, because removing nulls changes the document and doc is the reference
        // for both passes.
        Document d = *doc;
        if (remove) remove_null_members(d);
        auto expected = from_document<Root>(d);
        check(fast.ok() == expected.ok());
        if (fast) {
            // Compared as written text, so Root needs no equality operator.
            check(to_compact(*fast) == to_compact(*expected));
            // Writing must be stable: the text goes back through the direct record road and has to
            // come out unchanged.
            auto again = from_text<Root>(to_compact(*fast));
            check(again && to_compact(*again) == to_compact(*fast));
        } else {
            check(fast.error() == expected.error());
        }
    }
}

}  // namespace tavrix::json::fuzz
