/*
 * Turns values into JSON text, either call by call through Writer or from a whole Document, which
 * document() walks by calling itself and the per-type methods. Values and keys pass
 * before_value(), which decides from open_ and after_key_ whether a comma, a line break or nothing
 * comes first. Callers must pair each begin with its end and follow each key with one value, as
 * nothing here checks it. write_indented works apart from Writer and lays out compact text again
 * without building a Document.
 */
#include "json/writer.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "json/document.hpp"

namespace tavrix::json {

void append_escaped(std::string& out, std::string_view v) {
    out.push_back('"');
    append_escaped_content(out, v);
    out.push_back('"');
}

// Copies stretches that need no escape in one append; `run` is the start of the stretch not yet
// copied, and the append after the loop adds the last one. `v` must not point into `out`, whose
// growth can move the bytes.
void append_escaped_content(std::string& out, std::string_view v) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t run = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        // Unsigned, since a UTF-8 byte from 0x80 up could be negative as char and pass for a
        // control character; such bytes are copied as they are.
        const auto c = static_cast<unsigned char>(v[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(v.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\f': out.append("\\f"); break;
            case '\n': out.append("\\n"); break;
            case '\r': out.append("\\r"); break;
            case '\t': out.append("\\t"); break;
            default: {
                const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
                out.append(esc, 6);
            }
        }
    }
    out.append(v.data() + run, v.size() - run);
}

std::size_t escaped_content_size(std::string_view v) {
    std::size_t n = v.size();
    for (const char ch : v) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        const bool short_form = c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t';
        n += short_form ? 1 : 5;
    }
    return n;
}

// Relies on well-formed compact text: each string has its closing quote and the brackets balance,
// as neither is checked. White space between tokens would be copied along.
void write_indented(std::string_view compact, const std::function<void(std::string_view)>& piece) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string buf;
    buf.reserve(kPiece + 256);
    std::size_t depth = 0;
    const auto newline = [&] {
        buf.push_back('\n');
        buf.append(depth * 2, ' ');
    };
    for (std::size_t i = 0; i < compact.size(); ++i) {
        const char c = compact[i];
        switch (c) {
            // Brackets, commas and colons inside a string are thus not taken for structure; a
            // backslash skips two bytes, so an escaped quote does not end the token.
            case '"': {
                // a string token whole, escapes included
                std::size_t end = i + 1;
                while (compact[end] != '"') end += compact[end] == '\\' ? 2 : 1;
                buf.append(compact.substr(i, end + 1 - i));
                i = end;
                break;
            }
            case '{':
            case '[':
                buf.push_back(c);
                if (i + 1 < compact.size() && compact[i + 1] == (c == '{' ? '}' : ']')) {
                    buf.push_back(compact[++i]);  // empty: no line of its own
                } else {
                    ++depth;
                    newline();
                }
                break;
            case '}':
            case ']':
                --depth;
                newline();
                buf.push_back(c);
                break;
            case ',':
                buf.push_back(',');
                newline();
                break;
            case ':': buf.append(": "); break;
            default: buf.push_back(c);
        }
        // Tested between tokens, so a long string can make a piece larger than kPiece. `piece`
        // must use or copy its view before returning, as the buffer is reused.
        if (buf.size() >= kPiece) {
            piece(buf);
            buf.clear();
        }
    }
    if (!buf.empty()) piece(buf);
}

namespace {

// Shortest round-trip digits and decimal exponent of a finite, non-zero |v|: v = 0.d1d2... * 10^point.
struct Digits {
    char buf[32];
    int len = 0;
    int point = 0;  // position of the decimal point relative to the digits
};

Digits shortest_digits(double v) {
    char tmp[64];
    auto res = std::to_chars(tmp, tmp + sizeof tmp, std::fabs(v), std::chars_format::scientific);
    // tmp holds "d[.ddd]e[+-]xx"
    Digits d;
    const char* p = tmp;
    const char* end = res.ptr;
    const char* e = static_cast<const char*>(std::memchr(tmp, 'e', static_cast<std::size_t>(end - tmp)));
    for (; p < e; ++p) {
        if (*p != '.') d.buf[d.len++] = *p;
    }
    int exp = 0;
    // from_chars takes a minus sign but no plus, so the plus is stepped over.
    std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, exp);
    // strip trailing zeros of the significand
    while (d.len > 1 && d.buf[d.len - 1] == '0') --d.len;
    // Scientific form has one digit before the point, the 0.d1d2 form none: 300 is 3e+02, so
    // digits "3" and point 3.
    d.point = exp + 1;
    return d;
}

}  // namespace

std::string format_double(double v) {
    if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
    const Digits d = shortest_digits(v);
    std::string out;
    if (std::signbit(v)) out.push_back('-');
    const int len = d.len;
    const int kk = d.point;
    // 300 has len 1 and kk 3: "3", two zeros, ".0". The limit of 16 keeps 1e15 here, while 1e16
    // has kk 17 and takes the exponent form.
    if (0 <= kk - len && kk <= 16) {
        // integer: digits, zeros, ".0"
        out.append(d.buf, static_cast<std::size_t>(len));
        out.append(static_cast<std::size_t>(kk - len), '0');
        out.append(".0");
    } else if (0 < kk && kk <= 16) {
        out.append(d.buf, static_cast<std::size_t>(kk));
        out.push_back('.');
        out.append(d.buf + kk, static_cast<std::size_t>(len - kk));
    } else if (-5 < kk && kk <= 0) {
        // 0.00001 has kk -4: four zeros after the point, then 1. With kk -5, 1e-6 takes the
        // exponent form.
        out.append("0.");
        out.append(static_cast<std::size_t>(-kk), '0');
        out.append(d.buf, static_cast<std::size_t>(len));
    } else {
        out.push_back(d.buf[0]);
        if (len > 1) {
            out.push_back('.');
            out.append(d.buf + 1, static_cast<std::size_t>(len - 1));
        }
        out.push_back('e');
        out.append(std::to_string(kk - 1));
    }
    return out;
}

void Writer::newline_indent() {
    out_.push_back('\n');
    out_.append(open_.size() * 2, ' ');
}

// A value right after its key needs no separator, as key() already came through here. At the top
// level none is written either, so two values there would run together.
void Writer::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (open_.empty()) return;
    if (open_.back()) out_.push_back(',');
    open_.back() = true;
    if (style_ == Style::Pretty) newline_indent();
}

void Writer::begin_object() {
    // Before the push, so that the separator and the indent are those of the parent, in which this
    // object counts as an element.
    before_value();
    out_.push_back('{');
    open_.push_back(false);
}

void Writer::end_object() {
    const bool any = open_.back();
    // Popped first so that newline_indent uses the parent's depth; an empty object stays {} on one
    // line.
    open_.pop_back();
    if (any && style_ == Style::Pretty) newline_indent();
    out_.push_back('}');
}

void Writer::begin_array() {
    before_value();
    out_.push_back('[');
    open_.push_back(false);
}

void Writer::end_array() {
    const bool any = open_.back();
    open_.pop_back();
    if (any && style_ == Style::Pretty) newline_indent();
    out_.push_back(']');
}

void Writer::key(std::string_view k) {
    before_value();
    append_escaped(out_, k);
    out_.push_back(':');
    if (style_ == Style::Pretty) out_.push_back(' ');
    after_key_ = true;
}

void Writer::null() {
    before_value();
    out_.append("null");
}

void Writer::boolean(bool v) {
    before_value();
    out_.append(v ? "true" : "false");
}

void Writer::integer(std::int64_t v) {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::uinteger(std::uint64_t v) {
    before_value();
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, r.ptr);
}

void Writer::number(double v) {
    // Tested ahead of before_value(), since null() calls it itself; a second call would add
    // another comma in an array.
    if (!std::isfinite(v)) {
        null();
        return;
    }
    before_value();
    out_.append(format_double(v));
}

void Writer::string(std::string_view v) {
    before_value();
    append_escaped(out_, v);
}

void Writer::document(const Document& doc) {
    using T = Document::value_t;
    switch (doc.type()) {
        case T::null:
        case T::discarded: null(); break;
        case T::boolean: boolean(doc.get<bool>()); break;
        case T::number_integer: integer(doc.get<std::int64_t>()); break;
        case T::number_unsigned: uinteger(doc.get<std::uint64_t>()); break;
        case T::number_float: number(doc.get<double>()); break;
        case T::string: string(doc.get_ref<const std::string&>()); break;
        case T::array:
            begin_array();
            for (const auto& e : doc) document(e);
            end_array();
            break;
        case T::object:
            begin_object();
            for (const auto& [k, v] : doc.items()) {
                key(k);
                document(v);
            }
            end_object();
            break;
        case T::binary:
            // A wide integer is held as binary with its text as the bytes, so it goes out unquoted
            // and unrounded; other binary values become null.
            if (is_wide_integer(doc)) {
                // an integer outside 64 bits, as written
                before_value();
                const auto& bytes = doc.get_binary();
                out_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            } else {
                null();
            }
            break;
    }
}

// The text is neither checked nor laid out anew, so it stays compact even in the Pretty style.
void Writer::raw(std::string_view json) {
    before_value();
    out_.append(json);
}

std::string to_compact_text(const Document& doc) {
    Writer w(Writer::Style::Compact);
    w.document(doc);
    return w.take();
}

std::string to_pretty_text(const Document& doc) {
    Writer w(Writer::Style::Pretty);
    w.document(doc);
    return w.take();
}

}  // namespace tavrix::json
