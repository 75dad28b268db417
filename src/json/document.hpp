#pragma once
// The JSON document type (nlohmann::json, objects ordered by key bytes) with our own strict parser and writers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/error.hpp"
#include "json/result.hpp"

namespace tavrix::json {

using Document = nlohmann::json;

// Parses text into a document: a key given twice keeps its later value; 127 nested levels are read, the 128th
// fails with "recursion limit exceeded"; only whitespace may follow the value. Errors carry line and column.
Result<Document, Error> parse(std::string_view text);

std::string to_compact_text(const Document& doc);
std::string to_pretty_text(const Document& doc);

// A parsed document keeps an integer outside 64 bits as written: a binary value of this subtype holding its
// decimal text. Float members read it as its nearest double, integer members report it as written, and the writers
// write it back as written.
inline constexpr std::uint8_t kWideIntegerSubtype = 'w';
bool is_wide_integer(const Document& d);
// The value of a number, a wide integer as its nearest double; none for any other value.
std::optional<double> number_value(const Document& d);

// Removes every object member whose value is null, at every depth; null array elements stay.
void remove_null_members(Document& doc);

}  // namespace tavrix::json

#include "json/record.hpp"

namespace tavrix::json {
template <class T>
Document to_document(const T& v) {
    Document d;
    detail::to_document(*CodecOf<T>::get(), d, &v);
    return d;
}
}  // namespace tavrix::json
