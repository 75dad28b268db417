#pragma once
// The JSON document type (nlohmann::json, objects ordered by key bytes) with our own strict parser and writers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/error.hpp"
#include "json/record.hpp"
#include "json/result.hpp"

namespace tavrix::json {

using Document = nlohmann::json;

// Parses text into a document: a key given twice keeps its later value; 127 nested levels are read, the 128th
// fails with "recursion limit exceeded"; only whitespace may follow the value. Errors carry line and column.
// What the document holds is counted as it is built (each value's slot and block, each member's node and key, with
// the allocator's overhead): past `memory_limit` the parse fails with "record larger than {memory_limit} bytes in
// memory" where the count passed it.
Result<Document, Error> parse(std::string_view text, std::size_t memory_limit = kMaxRecordBytes);

std::string to_compact_text(const Document& doc);
std::string to_pretty_text(const Document& doc);

// A parsed document keeps an integer outside 64 bits as written: a binary value of this subtype holding its
// decimal text. Float members read it as its nearest double, integer members report it as written, and the writers
// write it back as written.
inline constexpr std::uint8_t kWideIntegerSubtype = 'w';
bool is_wide_integer(const Document& d);
// The value of a number, a wide integer as its nearest double; none for any other value.
std::optional<double> number_value(const Document& d);

// What parse_selected keeps of a value. An object keeps the members named in `members` (each by its own selection;
// the later of a repeated key wins, as in parse) and, with `other_keys`, every other key with a null value; an
// array keeps its elements, each by `elements[0]`, or none when `elements` is empty; with `keep_all` the value is
// parsed whole. Scalars are kept as they are.
struct Selection {
    std::string key;  // the member this selection reads, inside its parent's `members`
    std::vector<Selection> members;
    std::vector<Selection> elements;  // none or one
    bool other_keys = false;
    bool keep_all = false;
    // As a list's element, what the document's reader makes of each value beside the document (a record and its
    // written text), counted with the document.
    std::size_t element_bytes = 0;
};
// parse() keeping only what `selection` names: the same syntax checks and messages, a smaller document, counted
// against `memory_limit` as parse() counts (what the elements' readers make of them too).
Result<Document, Error> parse_selected(std::string_view text, const Selection& selection,
                                       std::size_t memory_limit = kMaxRecordBytes);

// The elements of a JSON array as slices of the text (from their first byte to their last), syntax checked;
// failures are from_text<std::vector<Document>>'s, with their positions.
Result<std::vector<std::string_view>, Error> array_elements(std::string_view text);

// Removes every object member whose value is null, at every depth; null array elements stay.
void remove_null_members(Document& doc);

}  // namespace tavrix::json

namespace tavrix::json {
template <class T>
Document to_document(const T& v) {
    Document d;
    detail::to_document(*CodecOf<T>::get(), d, &v);
    return d;
}
}  // namespace tavrix::json
