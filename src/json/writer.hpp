#pragma once
// Streaming JSON writer: compact (command answers) or indented (config.json, the match export).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tavrix::json {

using Document = nlohmann::json;

class Writer {
public:
    enum class Style { Compact, Pretty };
    explicit Writer(Style style = Style::Compact) : style_(style) {}

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();
    void key(std::string_view k);

    void null();
    void boolean(bool v);
    void integer(std::int64_t v);
    void uinteger(std::uint64_t v);
    // Shortest text that reads back, always with a fraction or an exponent; not finite: null.
    void number(double v);
    void string(std::string_view v);
    // Writes a whole document (members in the document's order, which is byte order of keys).
    void document(const Document& doc);
    // Writes a value already written as compact JSON, unchanged.
    void raw(std::string_view json);

    // Writes any type that has a codec (records, lists, maps, optionals, primitives); see record.hpp.
    template <class T>
    void value(const T& v);

    const std::string& str() const { return out_; }
    std::size_t size() const { return out_.size(); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }
    // Drops the text written so far, the open objects and arrays staying open; returns its size. For measuring a
    // text piece by piece without holding it.
    std::size_t clear_text() {
        const std::size_t n = out_.size();
        out_.clear();
        return n;
    }
    std::string take() { return std::move(out_); }

private:
    void before_value();
    void newline_indent();

    Style style_;
    std::string out_;
    // One entry per open object or array: whether it has an element yet.
    std::vector<bool> open_;
    bool after_key_ = false;
};

// Appends the JSON string form of v (quotes and the escapes of the program's writers).
void append_escaped(std::string& out, std::string_view v);
// The same without the quotes: what stands between them.
void append_escaped_content(std::string& out, std::string_view v);
// The bytes append_escaped_content appends for v.
std::size_t escaped_content_size(std::string_view v);
// The indented writer's text of the value whose compact text (as the compact writer wrote it) is given: the same
// tokens with the indented form's white space. Handed on in pieces of about 64 KiB, so that a large value is
// never held whole a second time.
void write_indented(std::string_view compact, const std::function<void(std::string_view)>& piece);
// The shortest round-trip text of a finite double with a fraction or exponent ("300.0", "0.85", "1e21").
std::string format_double(double v);

}  // namespace tavrix::json
