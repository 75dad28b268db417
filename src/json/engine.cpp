// The JSON reader: one strict text scanner serving both roads, the document parser, and the record readers.
//
// Positions follow the reader's model: an error about what was just read points at the last byte consumed; an
// error about the next byte points at that byte (columns from 1). Record-level errors (missing, duplicate and
// invalid-length failures, type failures) take the position where the value that failed ended.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/utf8.hpp"
#include "json/document.hpp"
#include "json/record.hpp"

namespace tavrix::json {

std::string Error::to_string() const {
    if (line == 0) return message;
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string memory_limit_message(std::size_t limit) {
    return "record larger than " + std::to_string(limit) + " bytes in memory";
}

Record::Record(std::string_view n, std::vector<Member> m, void (*r)(void*))
    : name(n), expected("struct " + std::string(n)), members(std::move(m)), reset(r) {
    expected_len = expected + " with " + std::to_string(members.size()) +
                   (members.size() == 1 ? " element" : " elements");
    // at most a quarter full, so that a key no member has mostly meets an empty slot at once
    std::size_t size = 8;
    while (size < 4 * members.size()) size *= 2;
    slots_.assign(size, 0);
    mask_ = size - 1;
    count_ = members.size();
    required_words_.assign((members.size() + 63) / 64, 0);
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].required) required_words_[i / 64] |= std::uint64_t{1} << (i % 64);
    for (const Member& m : members) {
        written_at_.push_back(written_keys_.size());
        written_keys_.push_back(',');
        append_escaped(written_keys_, m.key);
        written_keys_.push_back(':');
    }
    written_at_.push_back(written_keys_.size());
    written_keys_.append(kKeyPadding, ' ');
    keys_distinct_ = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (find(members[i].key) >= 0) {  // a key given twice: the first member has it
            keys_distinct_ = false;
            continue;
        }
        std::size_t at = hash(members[i].key) & mask_;
        while (slots_[at] != 0) at = (at + 1) & mask_;
        slots_[at] = static_cast<std::uint16_t>(i + 1);
    }
}

namespace detail {

const Codec kString{Kind::String}, kBool{Kind::Bool}, kI8{Kind::I8}, kI16{Kind::I16}, kI32{Kind::I32},
    kI64{Kind::I64}, kU8{Kind::U8}, kU16{Kind::U16}, kU32{Kind::U32}, kU64{Kind::U64}, kF32{Kind::F32},
    kF64{Kind::F64}, kDocument{Kind::Document};

std::int64_t parse_i64_key(std::string_view key, bool& ok) {
    std::int64_t v = 0;
    auto r = std::from_chars(key.data(), key.data() + key.size(), v);
    ok = r.ec == std::errc() && r.ptr == key.data() + key.size() && !key.empty();
    return v;
}

}  // namespace detail

namespace {

constexpr int kDepthLimit = 128;

// ---------------------------------------------------------------- descriptions of values in messages

// Plain decimal text of a double with at least one fractional digit ("3.0", "100.0", "0.5").
std::string describe_double(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s(buf, r.ptr);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

// Debug-style quoting of a text for "string {}".
std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u{";
                    if (c >= 0x10) out += kHex[c >> 4];
                    out += kHex[c & 0xF];
                    out += "}";
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += "\"";
    return out;
}

std::string integer_text(std::int64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string uinteger_text(std::uint64_t v) { return "integer `" + std::to_string(v) + "`"; }
std::string float_text(double v) { return "floating point `" + describe_double(v) + "`"; }
std::string bool_text(bool v) { return v ? "boolean `true`" : "boolean `false`"; }

std::string invalid_type(const std::string& found, std::string_view expected) {
    return "invalid type: " + found + ", expected " + std::string(expected);
}

// The reader's error for a map key that the map's key type cannot take; empty when it can.
std::string map_key_error(KeyKind kind, std::string_view key) {
    if (kind != KeyKind::I64) return {};
    bool ok = false;
    detail::parse_i64_key(key, ok);
    return ok ? std::string() : invalid_type(describe_string(key), "i64");
}
std::string invalid_value(const std::string& found, std::string_view expected) {
    return "invalid value: " + found + ", expected " + std::string(expected);
}
std::string invalid_length(std::size_t n, std::string_view expected) {
    return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

std::string_view expected_of(const Codec& c) {
    switch (c.kind) {
        case Kind::String: return "a string";
        case Kind::Bool: return "a boolean";
        case Kind::I8: return "i8";
        case Kind::I16: return "i16";
        case Kind::I32: return "i32";
        case Kind::I64: return "i64";
        case Kind::U8: return "u8";
        case Kind::U16: return "u16";
        case Kind::U32: return "u32";
        case Kind::U64: return "u64";
        case Kind::F32: return "f32";
        case Kind::F64: return "f64";
        case Kind::Document: return "any valid JSON value";
        case Kind::Optional: return "option";
        case Kind::Seq: return "a sequence";
        case Kind::Map: return "a map";
        case Kind::Record: return static_cast<const Record*>(c.ops)->expected;
        case Kind::Tuple: return static_cast<const TupleOps*>(c.ops)->expected;
    }
    return "";
}

// ---------------------------------------------------------------- numbers

struct Number {
    // Wide: an integer outside 64 bits, read as the float `f`; integer members report it as `text` (as written).
    enum Type { U64, I64, F64, Wide } type;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string_view text;
};

std::string number_text(const Number& n) {
    switch (n.type) {
        case Number::U64: return uinteger_text(n.u);
        case Number::I64: return integer_text(n.i);
        case Number::F64:
        case Number::Wide: return float_text(n.f);
    }
    return "";
}

template <class T>
void store_int(void* dst, std::int64_t v) {
    *static_cast<T*>(dst) = static_cast<T>(v);
}

// Converts a number to an integer or float codec; on failure returns the message.
bool convert_number(const Codec& c, const Number& n, void* dst, std::string& msg) {
    if (n.type == Number::Wide && c.kind != Kind::F32 && c.kind != Kind::F64) {
        msg = invalid_value("integer `" + std::string(n.text) + "`", expected_of(c));
        return false;
    }
    auto signed_range = [&](std::int64_t lo, std::int64_t hi) -> bool {
        if (n.type == Number::F64) {
            msg = invalid_type(float_text(n.f), expected_of(c));
            return false;
        }
        if (n.type == Number::U64) {
            if (n.u > static_cast<std::uint64_t>(hi)) {
                msg = invalid_value(uinteger_text(n.u), expected_of(c));
                return false;
            }
            return true;
        }
        if (n.i < lo || n.i > hi) {
            msg = invalid_value(integer_text(n.i), expected_of(c));
            return false;
        }
        return true;
    };
    auto unsigned_range = [&](std::uint64_t hi) -> bool {
        if (n.type == Number::F64) {
            msg = invalid_type(float_text(n.f), expected_of(c));
            return false;
        }
        if (n.type == Number::I64) {
            msg = invalid_value(integer_text(n.i), expected_of(c));
            return false;
        }
        if (n.u > hi) {
            msg = invalid_value(uinteger_text(n.u), expected_of(c));
            return false;
        }
        return true;
    };
    const std::int64_t sv = n.type == Number::U64 ? static_cast<std::int64_t>(n.u) : n.i;
    switch (c.kind) {
        case Kind::I8: if (!signed_range(INT8_MIN, INT8_MAX)) return false; store_int<std::int8_t>(dst, sv); return true;
        case Kind::I16: if (!signed_range(INT16_MIN, INT16_MAX)) return false; store_int<std::int16_t>(dst, sv); return true;
        case Kind::I32: if (!signed_range(INT32_MIN, INT32_MAX)) return false; store_int<std::int32_t>(dst, sv); return true;
        case Kind::I64: if (!signed_range(INT64_MIN, INT64_MAX)) return false; store_int<std::int64_t>(dst, sv); return true;
        case Kind::U8: if (!unsigned_range(UINT8_MAX)) return false; *static_cast<std::uint8_t*>(dst) = static_cast<std::uint8_t>(n.u); return true;
        case Kind::U16: if (!unsigned_range(UINT16_MAX)) return false; *static_cast<std::uint16_t*>(dst) = static_cast<std::uint16_t>(n.u); return true;
        case Kind::U32: if (!unsigned_range(UINT32_MAX)) return false; *static_cast<std::uint32_t*>(dst) = static_cast<std::uint32_t>(n.u); return true;
        case Kind::U64: if (!unsigned_range(UINT64_MAX)) return false; *static_cast<std::uint64_t*>(dst) = n.u; return true;
        case Kind::F32:
        case Kind::F64: {
            const double d = n.type == Number::F64 || n.type == Number::Wide ? n.f
                             : n.type == Number::U64                          ? static_cast<double>(n.u)
                                                                              : static_cast<double>(n.i);
            if (c.kind == Kind::F32) *static_cast<float*>(dst) = static_cast<float>(d);
            else *static_cast<double*>(dst) = d;
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------- the text scanner

#if defined(__SSE2__)
// The bytes of the 16 at p that a string does not hold as they stand, one bit each (see plain_end).
[[gnu::always_inline]] inline unsigned special_bytes(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                     _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)))));
}

// 32 bytes of the text, loaded once to be compared with several others.
struct Bytes32 {
    __m128i low, high;
};
[[gnu::always_inline]] inline Bytes32 load32(const char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))};
}
// Whether the first n (at most 32) of the bytes a and of those at b are the same; 32 are readable at b.
[[gnu::always_inline]] inline bool same_first_bytes(const Bytes32& a, const char* b, std::size_t n) {
    const Bytes32 other = load32(b);
    const std::uint32_t eq = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a.low, other.low))) |
                             static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a.high, other.high))) << 16;
    const std::uint32_t want = n == 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << n) - 1;
    return (eq & want) == want;
}
#endif

// The first byte from p on that a string does not hold as it stands ('"', '\\', a control byte or one of 0x80 and
// above), or end.
inline const char* plain_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"'), slash = _mm_set1_epi8('\\'), space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // a signed compare: the bytes of 0x80 and above are below 0x20 too
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)), _mm_cmplt_epi8(v, space));
        if (const int m = _mm_movemask_epi8(special)) return p + __builtin_ctz(static_cast<unsigned>(m));
        p += 16;
    }
#endif
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const std::uint64_t quote = w ^ (ones * '"'), slash = w ^ (ones * '\\');
        const std::uint64_t special = ((quote - ones) & ~quote) | ((slash - ones) & ~slash) | (w - ones * 0x20) | w;
        if (special & highs) break;
        p += 8;
    }
    while (p < end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++p;
    }
    return p;
}

inline bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The first byte from p on that is not white space, or end; runs of it 16 at a time.
[[gnu::noinline]] inline const char* ws_run_end(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), lf = _mm_set1_epi8('\n'), tab = _mm_set1_epi8('\t'),
                  cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i ws = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, lf)),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, cr)));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(ws)) & 0xFFFFu;
        if (other != 0) return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    while (p < end && is_ws(*p)) ++p;
    return p;
}
inline const char* ws_from(const char* p, const char* end) {
    // every white space byte is at most ' '
    if (p < end && static_cast<unsigned char>(*p) > ' ') [[likely]] return p;
    return ws_run_end(p, end);
}

// After a string's opening quote at p - 1: the place after its closing quote when every byte before it is plain
// (no escape, control byte or byte of 0x80 and above), else null.
[[gnu::always_inline]] inline const char* plain_string_end(const char* p, const char* end) {
    const char* q;
#if defined(__SSE2__)
    // most strings end within 32 bytes
    if (end - p >= 32) {
        const unsigned m = special_bytes(p) | special_bytes(p + 16) << 16;
        q = m != 0 ? p + __builtin_ctz(m) : plain_end(p + 32, end);
    } else {
        q = plain_end(p, end);
    }
#else
    q = plain_end(p, end);
#endif
    return q < end && *q == '"' ? q + 1 : nullptr;
}
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The digits from p on (none past end): how many, eight at a time while eight remain.
inline const char* digits_end_run(const char* p, const char* end) {
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        // a byte is a digit when it is at least '0' and adding 0x46 does not carry it to 0x80
        const std::uint64_t other =
            ((w - 0x3030303030303030ull) | (w + 0x4646464646464646ull)) & 0x8080808080808080ull;
        if (other) return p + __builtin_ctzll(other) / 8;
        p += 8;
    }
    while (p < end && is_digit(*p)) ++p;
    return p;
}
// The same, the first eight at once.
[[gnu::always_inline]] inline const char* digits_end(const char* p, const char* end) {
    if (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t other =
            ((w - 0x3030303030303030ull) | (w + 0x4646464646464646ull)) & 0x8080808080808080ull;
        if (other) return p + __builtin_ctzll(other) / 8;
        p += 8;
    }
    return digits_end_run(p, end);
}

// The value of the n (1 to 8) digits that start the 8 bytes w (or the 8 bytes at p): eight at once, the bytes
// after the digits shifted out.
inline std::uint64_t digit_word_value(std::uint64_t w, std::size_t n) {
    w = (w - 0x3030303030303030ull) << (8 * (8 - n));
    w = w * 10 + (w >> 8);
    return (((w & 0x000000FF000000FFull) * 0x000F424000000064ull) +
            (((w >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
}
inline std::uint64_t digit_value(const char* p, std::size_t n) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return digit_word_value(w, n);
}
// The bytes of w that are not digits, as their high bits (a byte is a digit when it is at least '0' and adding
// 0x46 does not carry it to 0x80).
inline std::uint64_t non_digits(std::uint64_t w) {
    return ((w - 0x3030303030303030ull) | (w + 0x4646464646464646ull)) & 0x8080808080808080ull;
}


// What a read of text kept of each value it read, for writing them again: one entry per value in the order read
// (a container before what it holds), with its place in the text, the entry after what it holds, and its tag (in
// a record the member's index, in a map the place of its key's first byte). At most `budget` entries: past it the
// tape is given up (full) and holds none.
class Tape {
public:
    struct Entry {
        std::uint32_t start, end, next, tag;
    };
    explicit Tape(std::size_t budget) : budget_(budget) {}

    [[gnu::always_inline]] std::size_t open(std::size_t start) {
        const std::size_t n = size_;
        if (n >= budget_ || n == capacity_) [[unlikely]] return open_slow(start);
        data_[n] = {static_cast<std::uint32_t>(start), 0, 0, 0};
        size_ = n + 1;
        return n;
    }
    void close(std::size_t e, std::size_t end, std::uint32_t tag) {
        if (full_) [[unlikely]] return;
        data_[e] = {data_[e].start, static_cast<std::uint32_t>(end), static_cast<std::uint32_t>(size_), tag};
    }
    bool full() const { return full_; }
    // Room for n entries at first (within the budget).
    void reserve(std::size_t n) { grow(std::min(n, budget_)); }
    // Drops every entry, for a read started again.
    void clear() {
        size_ = 0;
        full_ = false;
    }
    const Entry& operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }

private:
    [[gnu::noinline]] std::size_t open_slow(std::size_t start) {
        // a tape given up stays empty (its block is gone, so every later open comes here)
        if (full_ || size_ >= budget_) {
            if (!full_) {
                data_.reset();
                size_ = capacity_ = 0;
            }
            full_ = true;
            return 0;
        }
        grow(std::min(std::max<std::size_t>(16, 2 * capacity_), budget_));
        data_[size_] = {static_cast<std::uint32_t>(start), 0, 0, 0};
        return size_++;
    }
    void grow(std::size_t capacity) {
        if (capacity <= capacity_) return;
        std::unique_ptr<Entry[]> bigger(new Entry[capacity]);
        if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(Entry));
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    std::size_t budget_;
    bool full_ = false;
    std::unique_ptr<Entry[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

class TextReader {
    friend class QuickReader;

public:
    TextReader(std::string_view s, Error& err) : begin_(s.data()), p_(s.data()), end_(s.data() + s.size()), err_(err) {}

    // Record-road options.
    bool duplicates_fail = true;  // false: never used for records (document parse keeps the later value)
    bool nulls_absent = false;    // null object members read as missing (the fast document road)
    bool discard = false;         // list and map elements are dropped once read (the text is only checked)
    std::size_t hold_limit = static_cast<std::size_t>(-1);  // see kMaxRecordBytes; not counted with discard
    bool over_limit = false;
    // Where the values read are kept for writing them again (none: not kept).
    Tape* tape = nullptr;
    // The place of the last key map_next_key read: its first byte, after the quote.
    std::uint32_t key_at() const { return key_at_; }
    // A whole document is being built: each text, object, array and wide integer also counts its own block.
    void count_blocks() {
        string_block_ = kStringBlock;
        object_block_ = kObjectBlock;
        array_block_ = kArrayBlock;
        binary_block_ = kBinaryBlock;
    }

    // What counts against hold_limit: the values read (not with discard) and what the caller holds beside them.
    std::size_t& held() { return held_; }
    // Counts `bytes` more held by the values read; false, with the failure, past hold_limit.
    bool hold(std::size_t bytes) {
        if (discard) return true;
        held_ += bytes;
        if (held_ <= hold_limit) [[likely]] return true;
        return fail_held();
    }
    // A text of n bytes: its block when it does not fit in the string itself.
    static std::size_t heap_text(std::size_t n) { return n > 15 ? n + 1 + 16 : 0; }
    // The blocks a document's values hold besides their slots (the allocator's overhead with them): a text's
    // string, an object's map, an array's vector, a wide integer's byte container.
    static constexpr std::size_t kStringBlock = 48, kObjectBlock = 64, kArrayBlock = 32, kBinaryBlock = 48;
    // A document object's member: its map node and its key's text.
    static std::size_t member_bytes(std::size_t key_size) {
        return sizeof(Document::object_t::value_type) + 48 + heap_text(key_size);
    }
    static std::string held_too_much(std::size_t limit) { return memory_limit_message(limit); }

    std::size_t index() const { return static_cast<std::size_t>(p_ - begin_); }
    // Moves to an offset of the text (one taken from index() before).
    void seek(std::size_t idx) { p_ = begin_ + idx; }

    [[gnu::cold, gnu::noinline]] bool fail_held() {
        over_limit = true;
        return fail(held_too_much(hold_limit));
    }

    bool fail_at(std::size_t idx, std::string msg) {
        err_.message = std::move(msg);
        set_position(idx);
        return false;
    }
    // About what was just consumed.
    bool fail(std::string msg) { return fail_at(index(), std::move(msg)); }
    // About the next byte.
    bool fail_peek(std::string msg) { return fail_at(std::min(index() + 1, size()), std::move(msg)); }
    // A record-level failure whose position is fixed when its value's read returns.
    bool fail_pending(std::string msg) {
        err_.message = std::move(msg);
        err_.line = 0;
        err_.column = 0;
        pending_ = true;
        return false;
    }
    void fix_pending() {
        if (pending_) {
            pending_ = false;
            set_position(index());
        }
    }
    // Reads the container's end after a pending failure; only the position moves, the failure stays.
    template <class F>
    void finish_pending(F&& read_end) {
        std::string msg = std::move(err_.message);
        read_end();
        err_.message = std::move(msg);
        set_position(index());
        pending_ = false;
    }

    // Skips whitespace; returns the next byte or -1 at the end.
    int peek_ws() {
        // every white space byte is at most ' '
        if (p_ < end_ && static_cast<unsigned char>(*p_) > ' ') [[likely]] return static_cast<unsigned char>(*p_);
        return peek_ws_run();
    }
    int peek() const { return p_ < end_ ? static_cast<unsigned char>(*p_) : -1; }
    void eat() { ++p_; }

    bool enter() {
        if (--depth_ == 0) return fail_peek("recursion limit exceeded");
        return true;
    }
    void leave() { ++depth_; }

    // The literal `w` at the reader, consumed; false, with nothing consumed, for anything else.
    bool word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() || std::memcmp(p_, w.data(), w.size()) != 0) return false;
        p_ += w.size();
        return true;
    }
    bool ident(const char* rest) {
        for (; *rest; ++rest) {
            if (p_ >= end_) return fail("EOF while parsing a value");
            if (*p_++ != *rest) return fail("expected ident");
        }
        return true;
    }

    // After the opening quote: reads a string; the view points into the input or into scratch.
    [[gnu::always_inline]] bool string(std::string_view& out) {
#if defined(__SSE2__)
        // most strings end within 32 bytes without an escape
        if (end_ - p_ >= 32) {
            unsigned m = special_bytes(p_);
            std::size_t n = 0;
            if (m == 0) {
                m = special_bytes(p_ + 16);
                n = 16;
            }
            if (m == 0) return string_rest(out, plain_end(p_ + 32, end_));
            n += static_cast<std::size_t>(__builtin_ctz(m));
            if (p_[n] != '"') [[unlikely]] return string_rest(out, p_ + n);
            out = std::string_view(p_, n);
            p_ += n + 1;
            return true;
        }
#endif
        return string_rest(out, plain_end(p_, end_));
    }
    bool number(Number& out, bool& ok_number);
    bool parse_number(Number& out);
    bool skip_number();

    // Reads a value of any kind into a document.
    bool document(Document& out);
    // Skips one value, checking its syntax.
    bool ignore() {
        const char* start = p_;
        const int c = peek_ws();
        // the common scalars at once: a string without escapes, an integer of a few digits
        if (c == '"') {
            ++p_;
            std::string_view s;
            if (string(s)) [[likely]] return true;
        } else if (c >= '0' && c <= '9' && end_ - p_ >= 8) {
            const char* q = digits_end(p_, end_);
            const auto n = q - p_;
            if (n < 8 && (*p_ != '0' || n == 1) && *q != '.' && *q != 'e' && *q != 'E') {
                p_ = q;
                return true;
            }
        }
        p_ = start;
        if (skip_value_at(peek_ws(), depth_ - 1)) [[likely]] return true;
        p_ = start;
        return ignore_checked();
    }
    // Reads an integer of an integer codec's kind written plainly (at most 18 digits) into dst; false, having
    // consumed nothing, for any other text or a value out of the kind's range.
    bool plain_integer(Kind kind, void* dst);

    // For messages about an unexpected value: consumes scalars to describe them.
    bool invalid_type_here(std::string_view expected);

    bool end() {
        if (peek_ws() != -1) return fail_peek("trailing characters");
        return true;
    }

    bool seq_next(bool& first, bool& has);
    bool end_seq();
    bool map_next_key(bool& first, bool& has, std::string_view& key);
    bool map_colon();
    bool end_map();
    // map_next_key and map_colon with their common cases inline.
    [[gnu::always_inline]] bool next_key(bool& first, bool& has, std::string_view& key) {
        const char* const at = p_;
        int c = peek_ws();
        if (c == '}') {
            has = false;
            return true;
        }
        if (c == ',' && !first) {
            ++p_;
            c = peek_ws();
        } else if (!first) {
            c = -1;  // anything else is the full reader's
        }
        if (c != '"') {
            p_ = at;
            return map_next_key(first, has, key);
        }
        ++p_;
        first = false;
        key_at_ = static_cast<std::uint32_t>(index());
        has = true;
        return string(key);
    }
    bool colon() {
        if (peek_ws() == ':') [[likely]] {
            ++p_;
            return true;
        }
        return map_colon();
    }

private:
    int peek_ws_run();
    // From the first byte of the string that is not plain (`special`, where the plain scan stopped).
    bool string_rest(std::string_view& out, const char* special) {
        if (special < end_ && *special == '"') {
            out = std::string_view(p_, static_cast<std::size_t>(special - p_));
            p_ = special + 1;
            return true;
        }
        return string_escaped(out, special);
    }
    bool string_escaped(std::string_view& out, const char* special);
    // The skip of a valid value that starts with c, without messages: false at anything ignore_checked refuses,
    // and at values nested past `room` more levels (read again by ignore_checked, which gives the failure).
    bool skip_value_at(int c, int room);
    // As skip_value_at from p (not white space): the place after the value, or null.
    const char* skip_from(const char* p, int room);
    const char* skip_slow(const char* p);
    // After '{' or '[': the place after the container's end, or null.
    const char* skip_object_from(const char* p, int room);
    const char* skip_array_from(const char* p, int room);
    bool ignore_checked();
    std::size_t size() const { return static_cast<std::size_t>(end_ - begin_); }
    void set_position(std::size_t idx) {
        std::size_t line = 1;
        std::size_t start = 0;
        for (std::size_t i = 0; i < idx; ++i) {
            if (begin_[i] == '\n') {
                ++line;
                start = i + 1;
            }
        }
        err_.line = line;
        // columns count from 1: before the first byte of a line is its first column
        err_.column = std::max<std::size_t>(idx - start, 1);
    }
    bool hex4(std::uint32_t& out);

    const char* begin_;
    const char* p_;
    const char* end_;
    Error& err_;
    bool pending_ = false;
    int depth_ = kDepthLimit;
    std::size_t held_ = 0;
    std::size_t string_block_ = 0, object_block_ = 0, array_block_ = 0, binary_block_ = 0;
    std::uint32_t key_at_ = 0;
    std::string scratch_;
};

bool TextReader::hex4(std::uint32_t& out) {
    if (end_ - p_ < 4) {
        p_ = end_;
        return fail("EOF while parsing a string");
    }
    out = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *p_++;
        std::uint32_t d;
        if (c >= '0' && c <= '9') d = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') d = static_cast<std::uint32_t>(c - 'A' + 10);
        else return fail("invalid escape");
        out = out * 16 + d;
    }
    return true;
}

void append_utf8(std::string& s, std::uint32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}


int TextReader::peek_ws_run() {
    p_ = ws_run_end(p_, end_);
    return p_ < end_ ? static_cast<unsigned char>(*p_) : -1;
}

// The rest of a string from the first byte that is not plain, not its closing quote (`special`).
bool TextReader::string_escaped(std::string_view& out, const char* special) {
    const char* start = p_;
    p_ = special;
    bool escaped = false;
    for (;;) {
        p_ = plain_end(p_, end_);
        if (p_ >= end_) return fail("EOF while parsing a string");
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            if (!escaped) {
                out = std::string_view(start, static_cast<std::size_t>(p_ - start));
            } else {
                scratch_.append(start, static_cast<std::size_t>(p_ - start));
                out = scratch_;
            }
            ++p_;
            return true;
        }
        if (c >= 0x80) {
            const std::size_t n = base::utf8_sequence_length(reinterpret_cast<const unsigned char*>(p_), reinterpret_cast<const unsigned char*>(end_));
            if (n == 0) {
                ++p_;
                return fail("invalid unicode code point");
            }
            p_ += n;
            continue;
        }
        if (c < 0x20) {
            ++p_;
            return fail("control character (\\u0000-\\u001F) found while parsing a string");
        }
        // backslash
        if (!escaped) {
            escaped = true;
            scratch_.clear();
        }
        scratch_.append(start, static_cast<std::size_t>(p_ - start));
        ++p_;
        if (p_ >= end_) return fail("EOF while parsing a string");
        const char e = *p_++;
        switch (e) {
            case '"': scratch_.push_back('"'); break;
            case '\\': scratch_.push_back('\\'); break;
            case '/': scratch_.push_back('/'); break;
            case 'b': scratch_.push_back('\b'); break;
            case 'f': scratch_.push_back('\f'); break;
            case 'n': scratch_.push_back('\n'); break;
            case 'r': scratch_.push_back('\r'); break;
            case 't': scratch_.push_back('\t'); break;
            case 'u': {
                std::uint32_t cp;
                if (!hex4(cp)) return false;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone leading surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (p_ >= end_) return fail("EOF while parsing a string");
                    if (*p_ != '\\') {
                        ++p_;
                        return fail("unexpected end of hex escape");
                    }
                    ++p_;
                    if (p_ >= end_) return fail("EOF while parsing a string");
                    if (*p_ != 'u') {
                        ++p_;
                        return fail("unexpected end of hex escape");
                    }
                    ++p_;
                    std::uint32_t lo;
                    if (!hex4(lo)) return false;
                    if (lo < 0xDC00 || lo > 0xDFFF) return fail("lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                }
                append_utf8(scratch_, cp);
                break;
            }
            default: return fail("invalid escape");
        }
        start = p_;
    }
}

// At '-' or a digit: reads a number.
bool TextReader::parse_number(Number& out) {
    const char* start = p_;
    bool neg = false;
    if (*p_ == '-') {
        neg = true;
        ++p_;
    }
    if (p_ >= end_) return fail("EOF while parsing a value");
    const char first = *p_;
    if (first < '0' || first > '9') {
        ++p_;
        return fail("invalid number");
    }
    ++p_;
    std::uint64_t sig = static_cast<std::uint64_t>(first - '0');
    bool overflow = false;
    if (first == '0') {
        if (p_ < end_ && *p_ >= '0' && *p_ <= '9') return fail_peek("invalid number");
    } else {
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            const auto d = static_cast<std::uint64_t>(*p_ - '0');
            if (!overflow && (sig > (UINT64_MAX - d) / 10)) overflow = true;
            if (!overflow) sig = sig * 10 + d;
            ++p_;
        }
    }
    bool is_float = false;
    if (p_ < end_ && *p_ == '.') {
        is_float = true;
        ++p_;
        bool digit = false;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
            digit = true;
        }
        if (!digit) {
            if (p_ >= end_) return fail_peek("EOF while parsing a value");
            return fail_peek("invalid number");
        }
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        is_float = true;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ >= end_) return fail("invalid number");
        if (*p_ < '0' || *p_ > '9') {
            ++p_;
            return fail("invalid number");
        }
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (!is_float && overflow) {
        // digits past 64 bits: a float in value, an integer in form
        double d = 0;
        if (std::from_chars(start, p_, d).ec != std::errc{} || !std::isfinite(d)) return fail("number out of range");
        out.type = Number::Wide;
        out.f = d;
        out.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
    }
    if (!is_float) {
        if (!neg) {
            out.type = Number::U64;
            out.u = sig;
            return true;
        }
        const auto negv = static_cast<std::int64_t>(0 - sig);
        if (sig == 0) {
            // -0 is an integer written without fraction or exponent: zero
            out.type = Number::U64;
            out.u = 0;
            return true;
        }
        if (negv < 0) {
            out.type = Number::I64;
            out.i = negv;
            return true;
        }
        // below the signed range: wide as well
        double d = 0;
        std::from_chars(start, p_, d);
        out.type = Number::Wide;
        out.f = d;
        out.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
        return true;
    }
    double d = 0;
    auto r = std::from_chars(start, p_, d);
    if (r.ec == std::errc::result_out_of_range) {
        // underflow reads as zero; overflow is out of range
        bool tiny = false;
        for (const char* q = start; q < p_; ++q) {
            if (*q == 'e' || *q == 'E') {
                tiny = q[1] == '-';
                break;
            }
        }
        if (!tiny) return fail("number out of range");
        d = neg ? -0.0 : 0.0;
    }
    if (!std::isfinite(d)) return fail("number out of range");
    out.type = Number::F64;
    out.f = d;
    return true;
}

// At '-' or a digit: checks a number's syntax without converting it; out-of-range floats fail as in parse_number.
bool TextReader::skip_number() {
    const char* start = p_;
    if (*p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && is_digit(*p_)) ++p_;
    const std::size_t n = static_cast<std::size_t>(p_ - digits);
    if (n > 0 && n < 20 && (digits[0] != '0' || n == 1)) {
        if (p_ >= end_ || (*p_ != '.' && *p_ != 'e' && *p_ != 'E')) return true;
        if (*p_ == '.') {
            // a fraction without an exponent and of few digits: finite, and zero or far above the smallest double
            const char* fraction = ++p_;
            while (p_ < end_ && is_digit(*p_)) ++p_;
            if (p_ > fraction && p_ - start < 200 && (p_ >= end_ || (*p_ != 'e' && *p_ != 'E'))) return true;
        }
    }
    p_ = start;
    Number num;
    return parse_number(num);
}

// The magnitude of a plain integer of eight digits or more at `digits` (after its sign), and its end; false for
// more than 18 digits, a leading zero, a fraction or an exponent.
[[gnu::noinline]] inline bool long_magnitude(const char* digits, const char* end, std::uint64_t& v, const char*& q) {
    q = digits_end(digits, end);
    const auto n = static_cast<std::size_t>(q - digits);
    if (n == 0 || n > 18 || (digits[0] == '0' && n > 1)) return false;
    if (q < end && (*q == '.' || *q == 'e' || *q == 'E')) return false;
    v = 0;
    if (n > 16)
        v = (digit_value(digits, n - 16) * 100000000u + digit_value(digits + n - 16, 8)) * 100000000u +
            digit_value(digits + n - 8, 8);
    else if (n > 8) v = digit_value(digits, n - 8) * 100000000u + digit_value(digits + n - 8, 8);
    else if (end - digits >= 8) v = digit_value(digits, n);
    else
        for (const char* d = digits; d < q; ++d) v = v * 10 + static_cast<std::uint64_t>(*d - '0');
    return true;
}

// An integer of kind K written plainly (at most 18 digits) at p into dst: the place after it, or null, with
// nothing stored, for any other text or a value out of the kind's range.
template <Kind K>
[[gnu::always_inline]] inline const char* plain_integer_as(const char* p, const char* end, void* dst) {
    const bool neg = p < end && *p == '-';
    const char* digits = p + neg;
    const char* q;
    std::uint64_t v;
    std::uint64_t w = 0, other = 0;
    if (end - digits >= 8) {
        std::memcpy(&w, digits, 8);
        other = non_digits(w);
    }
    if (other != 0) {
        // fewer than eight digits, the byte after them among the eight
        const auto n = static_cast<std::size_t>(__builtin_ctzll(other)) / 8;
        q = digits + n;
        if (n == 0 || (n > 1 && *digits == '0') || *q == '.' || (*q | 0x20) == 'e') return nullptr;
        v = digit_word_value(w, n);
    } else if (!long_magnitude(digits, end, v, q)) {
        return nullptr;
    }
    const std::int64_t sv = neg ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    const bool negative = neg && v != 0;
    if constexpr (K == Kind::I8 || K == Kind::I16 || K == Kind::I32 || K == Kind::I64) {
        using T = std::conditional_t<K == Kind::I8, std::int8_t,
                  std::conditional_t<K == Kind::I16, std::int16_t,
                  std::conditional_t<K == Kind::I32, std::int32_t, std::int64_t>>>;
        if constexpr (!std::is_same_v<T, std::int64_t>)
            if (sv < std::numeric_limits<T>::min() || sv > std::numeric_limits<T>::max()) return nullptr;
        store_int<T>(dst, sv);
    } else {
        using T = std::conditional_t<K == Kind::U8, std::uint8_t,
                  std::conditional_t<K == Kind::U16, std::uint16_t,
                  std::conditional_t<K == Kind::U32, std::uint32_t, std::uint64_t>>>;
        if (negative) return nullptr;
        if constexpr (!std::is_same_v<T, std::uint64_t>)
            if (v > std::numeric_limits<T>::max()) return nullptr;
        *static_cast<T*>(dst) = static_cast<T>(v);
    }
    return q;
}

// The same for the kind given (null for a float's).
inline const char* plain_integer_at(Kind kind, const char* p, const char* end, void* dst) {
    switch (kind) {
        case Kind::I8: return plain_integer_as<Kind::I8>(p, end, dst);
        case Kind::I16: return plain_integer_as<Kind::I16>(p, end, dst);
        case Kind::I32: return plain_integer_as<Kind::I32>(p, end, dst);
        case Kind::I64: return plain_integer_as<Kind::I64>(p, end, dst);
        case Kind::U8: return plain_integer_as<Kind::U8>(p, end, dst);
        case Kind::U16: return plain_integer_as<Kind::U16>(p, end, dst);
        case Kind::U32: return plain_integer_as<Kind::U32>(p, end, dst);
        case Kind::U64: return plain_integer_as<Kind::U64>(p, end, dst);
        default: return nullptr;
    }
}

bool TextReader::plain_integer(Kind kind, void* dst) {
    const char* q = plain_integer_at(kind, p_, end_, dst);
    if (!q) return false;
    p_ = q;
    return true;
}

bool TextReader::invalid_type_here(std::string_view expected) {
    const int c = peek_ws();
    std::string found;
    switch (c) {
        case 'n':
            eat();
            if (!ident("ull")) return false;
            found = "null";
            break;
        case 't':
            eat();
            if (!ident("rue")) return false;
            found = bool_text(true);
            break;
        case 'f':
            eat();
            if (!ident("alse")) return false;
            found = bool_text(false);
            break;
        case '"': {
            eat();
            std::string_view s;
            if (!string(s)) return false;
            found = describe_string(s);
            break;
        }
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!parse_number(n)) return false;
                found = number_text(n);
                break;
            }
            if (c == -1) return fail_peek("EOF while parsing a value");
            return fail_peek("expected value");
    }
    return fail(invalid_type(found, expected));
}

bool TextReader::seq_next(bool& first, bool& has) {
    int c = peek_ws();
    if (c == ']') {
        has = false;
        return true;
    }
    if (c == ',' && !first) {
        eat();
        c = peek_ws();
    } else if (c != -1) {
        if (!first) return fail_peek("expected `,` or `]`");
        first = false;
    } else {
        return fail_peek("EOF while parsing a list");
    }
    if (c == ']') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    has = true;
    return true;
}

bool TextReader::end_seq() {
    const int c = peek_ws();
    if (c == ']') {
        eat();
        return true;
    }
    if (c == ',') {
        eat();
        if (peek_ws() == ']') return fail_peek("trailing comma");
        return fail_peek("trailing characters");
    }
    if (c == -1) return fail_peek("EOF while parsing a list");
    return fail_peek("trailing characters");
}

bool TextReader::map_next_key(bool& first, bool& has, std::string_view& key) {
    int c = peek_ws();
    if (c == '}') {
        has = false;
        return true;
    }
    if (c == ',' && !first) {
        eat();
        c = peek_ws();
    } else if (c != -1) {
        if (!first) return fail_peek("expected `,` or `}`");
        first = false;
    } else {
        return fail_peek("EOF while parsing an object");
    }
    if (c == '"') {
        eat();
        key_at_ = static_cast<std::uint32_t>(index());
        if (!string(key)) return false;
        has = true;
        return true;
    }
    if (c == '}') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    return fail_peek("key must be a string");
}

bool TextReader::map_colon() {
    const int c = peek_ws();
    if (c == ':') {
        eat();
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing an object");
    return fail_peek("expected `:`");
}

bool TextReader::end_map() {
    const int c = peek_ws();
    if (c == '}') {
        eat();
        return true;
    }
    if (c == ',') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing an object");
    return fail_peek("trailing characters");
}

// The common scalars passed over at once: a string without escapes, a number with few digits and no exponent, a
// literal; the place after the value at p (not white space, before end), or null for anything else (valid or
// not).
[[gnu::always_inline]] inline const char* skip_plain_scalar(const char* p, const char* end) {
    const char c = *p;
    if (c == '"') return plain_string_end(p + 1, end);
    if (c == '-' || (c >= '0' && c <= '9')) {
        // an integer of up to 19 digits not led by a zero, with a fraction of a few digits or none: in range
        const char* digits = p + (c == '-');
        const char* q = digits_end(digits, end);
        const auto n = q - digits;
        if (n == 0 || n >= 20 || (*digits == '0' && n != 1)) return nullptr;
        if (q < end && *q == '.') {
            const char* fraction = q + 1;
            q = digits_end(fraction, end);
            if (q == fraction || q - p >= 200) return nullptr;
        }
        if (q < end && (*q == 'e' || *q == 'E')) return nullptr;
        return q;
    }
    if (c == 't') return end - p >= 4 && std::memcmp(p, "true", 4) == 0 ? p + 4 : nullptr;
    if (c == 'f') return end - p >= 5 && std::memcmp(p, "false", 5) == 0 ? p + 5 : nullptr;
    if (c == 'n') return end - p >= 4 && std::memcmp(p, "null", 4) == 0 ? p + 4 : nullptr;
    return nullptr;
}

bool TextReader::skip_value_at(int c, int room) {
    if (c == -1) return false;
    const char* q = skip_from(p_, room);
    if (!q) return false;
    p_ = q;
    return true;
}

const char* TextReader::skip_from(const char* p, int room) {
    if (p >= end_) return nullptr;
    const char c = *p;
    if (c == '{') return room > 0 ? skip_object_from(p + 1, room - 1) : nullptr;
    if (c == '[') return room > 0 ? skip_array_from(p + 1, room - 1) : nullptr;
    if (const char* q = skip_plain_scalar(p, end_)) return q;
    return skip_slow(p);
}

// A string with escapes or a number the plain skip does not take, read by the reader's own place.
const char* TextReader::skip_slow(const char* p) {
    const char c = *p;
    if (c == '"') {
        p_ = p + 1;
        std::string_view s;
        if (!string_rest(s, plain_end(p_, end_))) return nullptr;
        return p_;
    }
    if (c != '-' && (c < '0' || c > '9')) return nullptr;
    p_ = p;
    if (!skip_number()) return nullptr;
    return p_;
}

const char* TextReader::skip_object_from(const char* p, int room) {
    const char* const end = end_;
    p = ws_from(p, end);
    if (p < end && *p == '}') return p + 1;
    for (;;) {
        if (p >= end || *p != '"') return nullptr;
        if (const char* q = plain_string_end(p + 1, end)) {
            p = q;
        } else {
            p_ = p + 1;
            std::string_view key;
            if (!string_rest(key, plain_end(p_, end))) return nullptr;
            p = p_;
        }
        p = ws_from(p, end);
        if (p >= end || *p != ':') return nullptr;
        p = ws_from(p + 1, end);
        if (p >= end) return nullptr;
        const char* q = skip_plain_scalar(p, end);
        if (!q) q = skip_from(p, room);
        if (!q) return nullptr;
        p = ws_from(q, end);
        if (p < end && *p == ',') {
            p = ws_from(p + 1, end);
            continue;
        }
        if (p >= end || *p != '}') return nullptr;
        return p + 1;
    }
}

const char* TextReader::skip_array_from(const char* p, int room) {
    const char* const end = end_;
    p = ws_from(p, end);
    if (p < end && *p == ']') return p + 1;
    for (;;) {
        if (p >= end) return nullptr;
        const char* q = skip_plain_scalar(p, end);
        if (!q) q = skip_from(p, room);
        if (!q) return nullptr;
        p = ws_from(q, end);
        if (p < end && *p == ',') {
            p = ws_from(p + 1, end);
            continue;
        }
        if (p >= end || *p != ']') return nullptr;
        return p + 1;
    }
}

bool TextReader::ignore_checked() {
    const int c = peek_ws();
    switch (c) {
        case 'n': eat(); return ident("ull");
        case 't': eat(); return ident("rue");
        case 'f': eat(); return ident("alse");
        case '"': {
            eat();
            std::string_view s;
            return string(s);
        }
        case '[': {
            if (!enter()) return false;
            eat();
            bool first = true, has = false;
            for (;;) {
                if (!seq_next(first, has)) return false;
                if (!has) break;
                if (!ignore_checked()) return false;
            }
            leave();
            return end_seq();
        }
        case '{': {
            if (!enter()) return false;
            eat();
            bool first = true, has = false;
            std::string_view key;
            for (;;) {
                if (!map_next_key(first, has, key)) return false;
                if (!has) break;
                if (!map_colon() || !ignore_checked()) return false;
            }
            leave();
            return end_map();
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return skip_number();
            if (c == -1) return fail_peek("EOF while parsing a value");
            return fail_peek("expected value");
    }
}

bool TextReader::document(Document& out) {
    const int c = peek_ws();
    switch (c) {
        case 'n': eat(); out = nullptr; return ident("ull");
        case 't': eat(); out = true; return ident("rue");
        case 'f': eat(); out = false; return ident("alse");
        case '"': {
            eat();
            std::string_view s;
            if (!string(s) || !hold(heap_text(s.size()) + string_block_)) return false;
            out = std::string(s);
            return true;
        }
        case '[': {
            if (!enter()) return false;
            eat();
            if (!hold(array_block_)) return false;
            out = Document::array();
            auto& arr = out.get_ref<Document::array_t&>();
            bool first = true, has = false;
            for (;;) {
                if (!seq_next(first, has)) return false;
                if (!has) break;
                if (!hold(2 * sizeof(Document))) return false;
                arr.emplace_back();
                if (!document(arr.back())) return false;
            }
            leave();
            return end_seq();
        }
        case '{': {
            if (!enter()) return false;
            eat();
            if (!hold(object_block_)) return false;
            out = Document::object();
            auto& obj = out.get_ref<Document::object_t&>();
            bool first = true, has = false;
            std::string_view key;
            for (;;) {
                if (!next_key(first, has, key)) return false;
                if (!has) break;
                if (!hold(member_bytes(key.size()))) return false;
                auto& slot = obj[std::string(key)];
                slot = nullptr;
                if (!colon() || !document(slot)) return false;
                if (nulls_absent && slot.is_null()) obj.erase(std::string(key));
            }
            leave();
            return end_map();
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!parse_number(n)) return false;
                switch (n.type) {
                    case Number::U64: out = n.u; break;
                    case Number::I64: out = n.i; break;
                    case Number::F64: out = n.f; break;
                    case Number::Wide:
                        if (binary_block_ && !hold(binary_block_ + heap_text(n.text.size()))) return false;
                        out = Document::binary(std::vector<std::uint8_t>(n.text.begin(), n.text.end()),
                                               kWideIntegerSubtype);
                        break;
                }
                return true;
            }
            if (c == -1) return fail_peek("EOF while parsing a value");
            return fail_peek("expected value");
    }
}

// ---------------------------------------------------------------- text road: values of a codec

bool read_value(const Codec& c, TextReader& r, void* dst);

// One value read, kept on the reader's tape when it has one, with `tag`.
inline bool read_text_value(const Codec& c, TextReader& r, void* dst, std::uint32_t tag = 0) {
    if (!r.tape) [[likely]] return read_value(c, r, dst);
    r.peek_ws();
    const std::size_t e = r.tape->open(r.index());
    if (!read_value(c, r, dst)) return false;
    r.tape->close(e, r.index(), tag);
    return true;
}

// The common scalars as read_value reads them, at once: a string without escapes, a plain integer, a boolean, and
// these as optionals; `done` false for anything else, which read_value is left to read.
[[gnu::always_inline]] inline bool read_scalar(const Codec& c, TextReader& r, void* dst, bool& done) {
    const Codec* codec = &c;
    const int ch = r.peek_ws();
    if (codec->kind == Kind::Optional) {
        const auto& ops = *static_cast<const OptOps*>(codec->ops);
        codec = ops.inner;
        if (ch == 'n' || codec->kind > Kind::U64) return true;
        dst = ops.emplace(dst);
    } else if (codec->kind > Kind::U64) {
        return true;  // floats and containers
    }
    switch (codec->kind) {
        case Kind::String: {
            if (ch != '"') return true;
            r.eat();
            std::string_view s;
            if (!r.string(s) || !r.hold(TextReader::heap_text(s.size()))) return false;
            if (!r.discard) static_cast<std::string*>(dst)->assign(s);
            done = true;
            return true;
        }
        case Kind::Bool:
            if (ch == 't' && r.word("true")) *static_cast<bool*>(dst) = done = true;
            else if (ch == 'f' && r.word("false")) *static_cast<bool*>(dst) = false, done = true;
            return true;
        default:
            if ((ch == '-' || (ch >= '0' && ch <= '9')) && r.plain_integer(codec->kind, dst)) done = true;
            return true;
    }
}

// A record member's value: read_text_value with the common scalars read at once.
inline bool read_member_value(const Codec& c, TextReader& r, void* dst, std::uint32_t tag) {
    std::size_t e = 0;
    if (r.tape) [[unlikely]] {
        r.peek_ws();
        e = r.tape->open(r.index());
    }
    bool done = false;
    if (!read_scalar(c, r, dst, done)) return false;
    if (!done && !read_value(c, r, dst)) return false;
    if (r.tape) [[unlikely]] r.tape->close(e, r.index(), tag);
    return true;
}

// A text_if_string member's value, kept on the tape as read_text_value keeps a value.
bool read_text_if_string(const Member& m, TextReader& r, void* record);
inline bool read_taped_if_string(const Member& m, TextReader& r, void* record, std::uint32_t tag) {
    if (!r.tape) [[likely]] return read_text_if_string(m, r, record);
    r.peek_ws();
    const std::size_t e = r.tape->open(r.index());
    if (!read_text_if_string(m, r, record)) return false;
    r.tape->close(e, r.index(), tag);
    return true;
}

// Which members of a record were set; on the stack for records of up to 256 members.
class MemberSet {
public:
    explicit MemberSet(std::size_t n) {
        if (n > 256) {
            big_.resize((n + 63) / 64);
            words_ = big_.data();
        }
    }
    MemberSet(const MemberSet&) = delete;
    MemberSet& operator=(const MemberSet&) = delete;
    bool operator[](std::size_t i) const { return (words_[i / 64] >> (i % 64)) & 1u; }
    void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
    std::uint64_t word(std::size_t w) const { return words_[w]; }

private:
    std::uint64_t small_[4] = {};
    std::vector<std::uint64_t> big_;
    std::uint64_t* words_ = small_;
};

// A text_if_string member: a string is stored, any other value is passed over and leaves the member absent.
bool read_text_if_string(const Member& m, TextReader& r, void* record) {
    const auto& ops = *static_cast<const OptOps*>(m.codec->ops);
    void* slot = m.at(record);
    if (r.peek_ws() != '"') {
        ops.reset(slot);
        return r.ignore();
    }
    r.eat();
    std::string_view s;
    if (!r.string(s)) return false;
    static_cast<std::string*>(ops.emplace(slot))->assign(s);
    return true;
}

void read_doc_if_string(const Member& m, const Document& d, void* record) {
    const auto& ops = *static_cast<const OptOps*>(m.codec->ops);
    void* slot = m.at(record);
    if (d.is_string()) *static_cast<std::string*>(ops.emplace(slot)) = d.get_ref<const std::string&>();
    else ops.reset(slot);
}

bool read_text_record(const Record& rec, TextReader& r, void* dst) {
    const int c = r.peek_ws();
    if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        // which members were set (records have at most a few hundred members)
        MemberSet set(rec.members.size());
        bool first = true, has = false;
        std::string_view key;
        bool ok = true;
        std::size_t hint = 0;
        for (;;) {
            if (!r.next_key(first, has, key)) return false;
            if (!has) break;
            const int idx = rec.find(key, hint);
            if (idx >= 0) hint = static_cast<std::size_t>(idx) + 1;
            if (idx < 0) {
                if (!r.colon() || !r.ignore()) return false;
                continue;
            }
            const Member& m = rec.members[static_cast<std::size_t>(idx)];
            const auto tag = static_cast<std::uint32_t>(idx);
            if (m.text_if_string) {
                if (!r.colon() || !read_taped_if_string(m, r, dst, tag)) return false;
                continue;
            }
            if (set[static_cast<std::size_t>(idx)]) {
                ok = r.fail_pending("duplicate field `" + std::string(m.key) + "`");
                break;
            }
            if (!r.colon()) return false;
            if (r.nulls_absent && r.peek_ws() == 'n') {
                // a null member is absent, unless it replaces an earlier value (left to the document road)
                if (set[static_cast<std::size_t>(idx)]) return r.fail("null replaces a value");
                r.eat();
                if (!r.ident("ull")) return false;
                continue;
            }
            set.set(static_cast<std::size_t>(idx));
            if (m.null_is_absent && r.peek_ws() == 'n') {
                r.eat();
                if (!r.ident("ull")) return false;
                continue;
            }
            if (!read_member_value(*m.codec, r, m.at(dst), tag)) return false;
        }
        r.leave();
        if (ok) {
            const std::vector<std::uint64_t>& required = rec.required_words();
            for (std::size_t w = 0; w < required.size(); ++w) {
                if (const std::uint64_t missing = required[w] & ~set.word(w)) {
                    const std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(missing));
                    ok = r.fail_pending("missing field `" + std::string(rec.members[i].key) + "`");
                    break;
                }
            }
        }
        if (!ok) {
            // the map's end is still read before the failure takes its position
            r.finish_pending([&] { r.end_map(); });
            return false;
        }
        if (!r.end_map()) return false;
        return true;
    }
    if (c == '[' && !rec.objects_only) {
        if (!r.enter()) return false;
        r.eat();
        bool first = true, has = false;
        bool ok = true;
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            if (!r.seq_next(first, has)) return false;
            if (!has) {
                for (std::size_t j = i; j < rec.members.size(); ++j) {
                    if (rec.members[j].required) {
                        ok = r.fail_pending(invalid_length(j, rec.expected_len));
                        break;
                    }
                }
                break;
            }
            const Member& m = rec.members[i];
            const auto tag = static_cast<std::uint32_t>(i);
            if (m.text_if_string) {
                if (!read_taped_if_string(m, r, dst, tag)) return false;
                continue;
            }
            if (m.null_is_absent && r.peek_ws() == 'n') {
                r.eat();
                if (!r.ident("ull")) return false;
                continue;
            }
            if (!read_text_value(*m.codec, r, m.at(dst), tag)) return false;
        }
        r.leave();
        if (!ok) {
            r.finish_pending([&] { r.end_seq(); });
            return false;
        }
        return r.end_seq();
    }
    if (c == -1) return r.fail_peek("EOF while parsing a value");
    return r.invalid_type_here(rec.expected);
}

bool read_value(const Codec& c, TextReader& r, void* dst) {
    switch (c.kind) {
        case Kind::String: {
            if (r.peek_ws() != '"') return r.invalid_type_here("a string");
            r.eat();
            std::string_view s;
            if (!r.string(s) || !r.hold(TextReader::heap_text(s.size()))) return false;
            if (!r.discard) static_cast<std::string*>(dst)->assign(s);  // a text only checked is not kept
            return true;
        }
        case Kind::Bool: {
            const int ch = r.peek_ws();
            if (ch == 't') {
                r.eat();
                if (!r.ident("rue")) return false;
                *static_cast<bool*>(dst) = true;
                return true;
            }
            if (ch == 'f') {
                r.eat();
                if (!r.ident("alse")) return false;
                *static_cast<bool*>(dst) = false;
                return true;
            }
            if (ch == -1) return r.fail_peek("EOF while parsing a value");
            return r.invalid_type_here("a boolean");
        }
        case Kind::I8: case Kind::I16: case Kind::I32: case Kind::I64:
        case Kind::U8: case Kind::U16: case Kind::U32: case Kind::U64:
        case Kind::F32: case Kind::F64: {
            const int ch = r.peek_ws();
            if (ch != '-' && (ch < '0' || ch > '9')) {
                if (ch == -1) return r.fail_peek("EOF while parsing a value");
                return r.invalid_type_here(expected_of(c));
            }
            if (r.plain_integer(c.kind, dst)) return true;
            Number n;
            if (!r.parse_number(n)) return false;
            std::string msg;
            if (!convert_number(c, n, dst, msg)) return r.fail(std::move(msg));
            return true;
        }
        case Kind::Document: {
            auto& d = *static_cast<Document*>(dst);
            return r.document(d);
        }
        case Kind::Optional: {
            const auto& ops = *static_cast<const OptOps*>(c.ops);
            if (r.peek_ws() == 'n') {
                r.eat();
                if (!r.ident("ull")) return false;
                ops.reset(dst);
                return true;
            }
            return read_value(*ops.inner, r, ops.emplace(dst));
        }
        case Kind::Seq: {
            const auto& ops = *static_cast<const SeqOps*>(c.ops);
            const int ch = r.peek_ws();
            if (ch != '[') {
                if (ch == -1) return r.fail_peek("EOF while parsing a value");
                return r.invalid_type_here("a sequence");
            }
            if (!r.enter()) return false;
            r.eat();
            ops.clear(dst);
            bool first = true, has = false;
            for (;;) {
                if (!r.seq_next(first, has)) return false;
                if (!has) break;
                // a vector's block is up to twice its elements
                if (!r.hold(2 * ops.elem_size)) return false;
                if (!read_text_value(*ops.elem, r, ops.push(dst))) return false;
                if (r.discard) ops.clear(dst);
            }
            r.leave();
            return r.end_seq();
        }
        case Kind::Map: {
            const auto& ops = *static_cast<const MapOps*>(c.ops);
            const int ch = r.peek_ws();
            if (ch != '{') {
                if (ch == -1) return r.fail_peek("EOF while parsing a value");
                return r.invalid_type_here("a map");
            }
            if (!r.enter()) return false;
            r.eat();
            ops.clear(dst);
            bool first = true, has = false;
            std::string_view key;
            for (;;) {
                if (!r.next_key(first, has, key)) return false;
                if (has)
                    if (std::string e = map_key_error(ops.key_kind, key); !e.empty()) return r.fail(std::move(e));
                if (!has) break;
                const std::uint32_t key_at = r.key_at();
                const std::string k(key);
                if (!r.hold(ops.entry_size + TextReader::heap_text(k.size())) || !r.colon()) return false;
                // a removed null member of a map is left to the document road
                if (r.nulls_absent && r.peek_ws() == 'n') return r.fail("null map member");
                if (!read_text_value(*ops.elem, r, ops.slot(dst, k), key_at)) return false;
                if (r.discard) ops.clear(dst);
            }
            r.leave();
            return r.end_map();
        }
        case Kind::Record: {
            const auto& rec = *static_cast<const Record*>(c.ops);
            if (!read_text_record(rec, r, dst)) {
                r.fix_pending();
                return false;
            }
            return true;
        }
        case Kind::Tuple: {
            const auto& ops = *static_cast<const TupleOps*>(c.ops);
            const int ch = r.peek_ws();
            if (ch != '[') {
                if (ch == -1) return r.fail_peek("EOF while parsing a value");
                return r.invalid_type_here(ops.expected);
            }
            if (!r.enter()) return false;
            r.eat();
            bool first = true, has = false;
            bool ok = true;
            for (std::size_t i = 0; i < ops.size; ++i) {
                if (!r.seq_next(first, has)) return false;
                if (!has) {
                    ok = r.fail_pending(invalid_length(i, ops.expected));
                    break;
                }
                if (!read_text_value(*ops.elems[i], r, ops.at(dst, i))) return false;
            }
            r.leave();
            if (!ok) {
                r.finish_pending([&] { r.end_seq(); });
                return false;
            }
            // more elements than the tuple holds fail here ("trailing characters")
            return r.end_seq();
        }
    }
    return false;
}

// ---------------------------------------------------------------- text road: the reading of a text that succeeds

// The text road's read where it succeeds, at a place held in a register: the same values, counts and tape entries
// as read_text_value with the same options. At anything else, and at a repeated key, it stops (null) without a
// message; the caller then starts again with read_text_value, which gives the failure or the document road.
class QuickReader {
public:
    QuickReader(std::string_view text, bool nulls_absent, bool discard, std::size_t hold_limit, Tape* tape)
        : r_(text, ignored_), begin_(text.data()), end_(text.data() + text.size()), tape_(tape),
          learn_keys_(text.size() < 0xffffffffu) {
        r_.nulls_absent = nulls_absent;
        r_.discard = discard;
        r_.hold_limit = hold_limit;
    }
    // The whole text as one value of c, white space around it.
    bool read(const Codec& c, void* dst) {
        const char* p = value(c, begin_, dst, kDepthLimit, 0);
        return p && ws_from(p, end_) == end_;
    }

private:
    // One value from p (white space first) with its tape entry.
    const char* value(const Codec& c, const char* p, void* dst, int depth, std::uint32_t tag) {
        p = ws_from(p, end_);
        if (!tape_) [[likely]] return read_at(c, p, dst, depth);
        const std::size_t e = tape_->open(static_cast<std::size_t>(p - begin_));
        p = read_at(c, p, dst, depth);
        if (p) tape_->close(e, static_cast<std::size_t>(p - begin_), tag);
        return p;
    }
    // A record member's value at p (not white space), with its tape entry; the common scalars inline.
    [[gnu::always_inline]] const char* member_value(const Codec& c, const char* p, void* dst, int depth,
                                                    std::uint32_t tag) {
        std::size_t e = 0;
        if (tape_) [[unlikely]] e = tape_->open(static_cast<std::size_t>(p - begin_));
        const char* q = scalar(c, p, dst);
        if (q == p) q = read_at(c, p, dst, depth);
        if (q && tape_) [[unlikely]] tape_->close(e, static_cast<std::size_t>(q - begin_), tag);
        return q;
    }
    // A string, a plain integer or a boolean (or one of these as an optional) read at once: the place after it;
    // p itself for anything else, left to read_at.
    [[gnu::always_inline]] const char* scalar(const Codec& c, const char* p, void* dst) {
        if (p >= end_) return p;
        const Codec* codec = &c;
        const char ch = *p;
        if (codec->kind == Kind::Optional) {
            const auto& ops = *static_cast<const OptOps*>(codec->ops);
            codec = ops.inner;
            if (ch == 'n' || codec->kind > Kind::U64) return p;
            dst = ops.emplace(dst);
        } else if (codec->kind > Kind::U64) {
            return p;
        }
        switch (codec->kind) {
            case Kind::String: {
                if (ch != '"') return p;
                return text(p, dst);
            }
            case Kind::Bool:
                if (const char* q = boolean_at(p, dst)) return q;
                return p;
            case Kind::I32:
                if (const char* q = plain_integer_as<Kind::I32>(p, end_, dst)) return q;
                return p;
            case Kind::I64:
                if (const char* q = plain_integer_as<Kind::I64>(p, end_, dst)) return q;
                return p;
            default:
                if (const char* q = plain_integer_at(codec->kind, p, end_, dst)) return q;
                return p;
        }
    }
    // A String codec's value at its opening quote p.
    const char* text(const char* p, void* dst) {
        std::string_view s;
        p = string_at(p + 1, s);
        if (!p || !r_.hold(TextReader::heap_text(s.size()))) return nullptr;
        if (!r_.discard) static_cast<std::string*>(dst)->assign(s);
        return p;
    }
    bool word(const char* p, std::string_view w) const {
        return static_cast<std::size_t>(end_ - p) >= w.size() && std::memcmp(p, w.data(), w.size()) == 0;
    }
    const char* null_at(const char* p) const { return word(p, "null") ? p + 4 : nullptr; }
    // A boolean at p (not past the end) into dst: the place after it, or null for anything else.
    [[gnu::always_inline]] const char* boolean_at(const char* p, void* dst) const {
        if (*p == 't' && word(p, "true")) {
            *static_cast<bool*>(dst) = true;
            return p + 4;
        }
        if (*p == 'f' && word(p, "false")) {
            *static_cast<bool*>(dst) = false;
            return p + 5;
        }
        return nullptr;
    }

    // After a string's opening quote: its text (into the input, or the reader's scratch with escapes) and the
    // place after its closing quote.
    [[gnu::always_inline]] const char* string_at(const char* p, std::string_view& out) {
#if defined(__SSE2__)
        if (end_ - p >= 32) {
            unsigned m = special_bytes(p);
            std::size_t n = 0;
            if (m == 0) {
                m = special_bytes(p + 16);
                n = 16;
            }
            if (m != 0) {
                n += static_cast<std::size_t>(__builtin_ctz(m));
                if (p[n] != '"') [[unlikely]] return string_rest(p, p + n, out);
                out = std::string_view(p, n);
                return p + n + 1;
            }
            return string_rest(p, plain_end(p + 32, end_), out);
        }
#endif
        return string_rest(p, plain_end(p, end_), out);
    }
    const char* string_rest(const char* p, const char* special, std::string_view& out) {
        if (special < end_ && *special == '"') {
            out = std::string_view(p, static_cast<std::size_t>(special - p));
            return special + 1;
        }
        return string_escaped(p, special, out);
    }
    [[gnu::noinline]] const char* string_escaped(const char* p, const char* special, std::string_view& out) {
        r_.p_ = p;
        if (!r_.string_escaped(out, special)) return nullptr;
        return r_.p_;
    }

    // A valid value at p (not white space) passed over, `room` levels of containers left.
    [[gnu::always_inline]] const char* skip(const char* p, int room) {
        if (p < end_ && *p != '{' && *p != '[') {
            if (const char* q = skip_plain_scalar(p, end_)) return q;
        }
        return r_.skip_from(p, room);
    }

    // A number that is not a plain integer, as read_value reads it.
    [[gnu::noinline]] const char* number(const Codec& c, const char* p, void* dst) {
        r_.p_ = p;
        Number n;
        if (!r_.parse_number(n)) return nullptr;
        std::string msg;
        if (!convert_number(c, n, dst, msg)) return nullptr;
        return r_.p_;
    }

    // One value at p (not white space) without its tape entry; `depth` as the reader's depth before it.
    const char* read_at(const Codec& c, const char* p, void* dst, int depth) {
        if (p >= end_) return nullptr;
        const char ch = *p;
        switch (c.kind) {
            case Kind::String:
                if (ch != '"') return nullptr;
                return text(p, dst);
            case Kind::Bool: return boolean_at(p, dst);
            case Kind::I8: case Kind::I16: case Kind::I32: case Kind::I64:
            case Kind::U8: case Kind::U16: case Kind::U32: case Kind::U64:
            case Kind::F32: case Kind::F64:
                if (ch != '-' && (ch < '0' || ch > '9')) return nullptr;
                if (const char* q = plain_integer_at(c.kind, p, end_, dst)) return q;
                return number(c, p, dst);
            case Kind::Document:
                r_.p_ = p;
                r_.depth_ = depth;
                if (!r_.document(*static_cast<Document*>(dst))) return nullptr;
                return r_.p_;
            case Kind::Optional: {
                const auto& ops = *static_cast<const OptOps*>(c.ops);
                if (ch == 'n') {
                    if (!word(p, "null")) return nullptr;
                    ops.reset(dst);
                    return p + 4;
                }
                return read_at(*ops.inner, p, ops.emplace(dst), depth);
            }
            case Kind::Seq: return seq(*static_cast<const SeqOps*>(c.ops), p, dst, depth);
            case Kind::Map: return map(*static_cast<const MapOps*>(c.ops), p, dst, depth);
            case Kind::Record: {
                const auto& rec = *static_cast<const Record*>(c.ops);
                if (depth <= 1) return nullptr;
                if (ch == '{') return record_object(rec, p + 1, dst, depth - 1);
                if (ch == '[' && !rec.objects_only) return record_array(rec, p + 1, dst, depth - 1);
                return nullptr;
            }
            case Kind::Tuple: return tuple(*static_cast<const TupleOps*>(c.ops), p, dst, depth);
        }
        return nullptr;
    }

    // After an element at p of a list: the next element's place, or the place after the list's `close`
    // (`done` then set).
    const char* next_element(const char* p, char close, bool& done) const {
        p = ws_from(p, end_);
        if (p < end_ && *p == ',') {
            p = ws_from(p + 1, end_);
            if (p >= end_ || *p == close) return nullptr;  // a trailing comma
            return p;
        }
        if (p < end_ && *p == close) {
            done = true;
            return p + 1;
        }
        return nullptr;
    }

    const char* seq(const SeqOps& ops, const char* p, void* dst, int depth) {
        if (*p != '[' || depth <= 1) return nullptr;
        --depth;
        ops.clear(dst);
        p = ws_from(p + 1, end_);
        if (p < end_ && *p == ']') return p + 1;
        if (p >= end_) return nullptr;
        for (;;) {
            // a vector's block is up to twice its elements
            if (!r_.hold(2 * ops.elem_size)) return nullptr;
            p = value(*ops.elem, p, ops.push(dst), depth, 0);
            if (!p) return nullptr;
            if (r_.discard) ops.clear(dst);
            bool done = false;
            p = next_element(p, ']', done);
            if (!p || done) return p;
        }
    }

    const char* map(const MapOps& ops, const char* p, void* dst, int depth) {
        if (*p != '{' || depth <= 1) return nullptr;
        --depth;
        ops.clear(dst);
        p = ws_from(p + 1, end_);
        if (p < end_ && *p == '}') return p + 1;
        for (;;) {
            if (p >= end_ || *p != '"') return nullptr;
            const auto key_at = static_cast<std::uint32_t>(p + 1 - begin_);
            std::string_view key;
            p = string_at(p + 1, key);
            if (!p) return nullptr;
            if (ops.key_kind == KeyKind::I64) {
                bool ok = false;
                detail::parse_i64_key(key, ok);
                if (!ok) return nullptr;
            }
            const std::string k(key);
            if (!r_.hold(ops.entry_size + TextReader::heap_text(k.size()))) return nullptr;
            p = ws_from(p, end_);
            if (p >= end_ || *p != ':') return nullptr;
            p = ws_from(p + 1, end_);
            if (r_.nulls_absent && p < end_ && *p == 'n') return nullptr;
            p = value(*ops.elem, p, ops.slot(dst, k), depth, key_at);
            if (!p) return nullptr;
            if (r_.discard) ops.clear(dst);
            p = ws_from(p, end_);
            if (p < end_ && *p == ',') {
                p = ws_from(p + 1, end_);
                continue;
            }
            if (p < end_ && *p == '}') return p + 1;
            return nullptr;
        }
    }

    const char* tuple(const TupleOps& ops, const char* p, void* dst, int depth) {
        if (*p != '[' || depth <= 1) return nullptr;
        --depth;
        p = ws_from(p + 1, end_);
        for (std::size_t i = 0; i < ops.size; ++i) {
            if (i > 0) {
                if (p >= end_ || *p != ',') return nullptr;
                p = ws_from(p + 1, end_);
            }
            if (p >= end_ || *p == ']') return nullptr;
            p = value(*ops.elems[i], p, ops.at(dst, i), depth, 0);
            if (!p) return nullptr;
            p = ws_from(p, end_);
        }
        if (p < end_ && *p == ']') return p + 1;
        return nullptr;
    }

    // A text_if_string member's value at p (not white space), with its tape entry.
    const char* if_string(const Member& m, const char* p, void* record, int depth, std::uint32_t tag) {
        const auto& ops = *static_cast<const OptOps*>(m.codec->ops);
        void* slot = m.at(record);
        std::size_t e = 0;
        if (tape_) e = tape_->open(static_cast<std::size_t>(p - begin_));
        if (p < end_ && *p == '"') {
            std::string_view s;
            p = string_at(p + 1, s);
            if (!p) return nullptr;
            static_cast<std::string*>(ops.emplace(slot))->assign(s);
        } else {
            ops.reset(slot);
            p = skip(p, depth - 1);
            if (!p) return nullptr;
        }
        if (tape_) tape_->close(e, static_cast<std::size_t>(p - begin_), tag);
        return p;
    }

    // At a key's opening quote p: the place after its colon when the text there is member i's key as the writer
    // writes it ("key":), else null.
    [[gnu::always_inline]] const char* written_key_end(const Record& rec, std::size_t i, const char* p) const {
#if defined(__SSE2__)
        if (i >= rec.members.size() || end_ - p < 32) return nullptr;
        const std::string_view k = rec.written_key(i).substr(1);  // the key block holds 32 bytes past it
        if (k.size() > 32) return nullptr;
        return same_first_bytes(load32(p), k.data(), k.size()) ? p + k.size() : nullptr;
#else
        (void)rec;
        (void)i;
        (void)p;
        return nullptr;
#endif
    }

    // The keys of the first object of a record read, in the text's order (as in a list of records): for each, its
    // place in the text from its opening quote through its colon, and its member (or -1).
    struct KeyPlace {
        std::uint32_t at, size;
        int idx;
    };
    struct Learned {
        const Record* rec = nullptr;
        bool done = false;  // every key of that object seen
        std::size_t count = 0;
        std::unique_ptr<KeyPlace[]> keys;
    };
    static constexpr std::size_t kLearnedRecords = 32, kLearnedKeys = 160;
    static std::size_t learned_slot(const Record& rec) {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(&rec) >> 3) * 0x9E3779B97F4A7C15ull >> 59);
    }
    // The learned keys of rec (`known`), or the slot where this object's are to be learned.
    [[gnu::noinline]] void learned(const Record& rec, const Learned*& known, Learned*& learning) {
        if (!learned_) learned_.reset(new Learned[kLearnedRecords]);
        Learned& slot = learned_[learned_slot(rec)];
        if (slot.rec == &rec) {
            if (slot.done) known = &slot;
        } else if (!slot.rec) {
            slot.rec = &rec;
            learning = &slot;
        }
    }
    void learn(Learned& l, const char* key_at, const char* after_colon, int idx) {
        const auto size = static_cast<std::size_t>(after_colon - key_at);
        if (l.count >= kLearnedKeys || size > 32) return;
        if (!l.keys) l.keys.reset(new KeyPlace[kLearnedKeys]);
        l.keys[l.count++] = {static_cast<std::uint32_t>(key_at - begin_), static_cast<std::uint32_t>(size), idx};
    }
    // At a key's opening quote p: the learned key at `cursor` (or the one after it, when this object lacks that
    // key) when the text here holds the same bytes, the cursor then moved past it; else null.
    [[gnu::always_inline]] const KeyPlace* learned_key(const Learned& l, std::size_t& cursor, const char* p) const {
#if defined(__SSE2__)
        // the learned keys lie before p, so 32 bytes from each are in the text when they are from p
        if (end_ - p < 32) return nullptr;
        const Bytes32 here = load32(p);
        for (std::size_t j = cursor; j < cursor + 2 && j < l.count; ++j) {
            const KeyPlace& kp = l.keys[j];
            if (same_first_bytes(here, begin_ + kp.at, kp.size)) {
                cursor = j + 1;
                return &kp;
            }
        }
#else
        (void)l;
        (void)cursor;
        (void)p;
#endif
        return nullptr;
    }

    // After a record's '{'; `depth` as the reader's inside it.
    const char* record_object(const Record& rec, const char* p, void* dst, int depth) {
        const Member* const members = rec.members.data();
        MemberSet set(rec.members.size());
        std::size_t hint = 0;
        p = ws_from(p, end_);
        if (p >= end_) return nullptr;
        if (*p == '}') {
            ++p;
        } else {
            if (*p != '"') return nullptr;
            // while the keys come as the writer writes them, in declaration order
            bool in_order = rec.keys_distinct();
            // else as in the first object of this record read (learning them when this is the first)
            const Learned* known = nullptr;
            Learned* learning = nullptr;
            std::size_t cursor = 0;
            for (;;) {
                // at a key's opening quote
                int idx;
                const char* const q = in_order ? written_key_end(rec, hint, p) : nullptr;
                if (!q && in_order) [[unlikely]] {
                    in_order = false;
                    if (learn_keys_) learned(rec, known, learning);
                }
                if (q) {
                    idx = static_cast<int>(hint);
                    p = ws_from(q, end_);
                } else if (const KeyPlace* kp = known ? learned_key(*known, cursor, p) : nullptr) {
                    idx = kp->idx;
                    p = ws_from(p + kp->size, end_);
                } else {
                    const char* const key_at = p;
                    std::string_view key;
                    p = string_at(p + 1, key);
                    if (!p || p >= end_) return nullptr;
                    const bool colon_next = *p == ':';
                    if (!colon_next) {
                        p = ws_from(p, end_);
                        if (p >= end_ || *p != ':') return nullptr;
                    }
                    idx = rec.find(key, hint);
                    if (learning && colon_next) learn(*learning, key_at, p + 1, idx);
                    p = ws_from(p + 1, end_);
                }
                if (p >= end_) return nullptr;
                if (idx < 0) {
                    p = skip(p, depth - 1);
                } else {
                    hint = static_cast<std::size_t>(idx) + 1;
                    const auto i = static_cast<std::size_t>(idx);
                    const Member& m = members[i];
                    const auto tag = static_cast<std::uint32_t>(idx);
                    if (m.text_if_string) [[unlikely]] {
                        p = if_string(m, p, dst, depth, tag);
                    } else if (set[i]) [[unlikely]] {
                        return nullptr;  // a repeated key: the full reader's
                    } else if (*p == 'n' && r_.nulls_absent) {
                        p = null_at(p);
                    } else {
                        set.set(i);
                        if (*p == 'n' && m.null_is_absent) p = null_at(p);
                        else p = member_value(*m.codec, p, m.at(dst), depth, tag);
                    }
                }
                if (!p) return nullptr;
                p = ws_from(p, end_);
                if (p >= end_) return nullptr;
                if (*p == ',') {
                    p = ws_from(p + 1, end_);
                    if (p >= end_ || *p != '"') return nullptr;
                    continue;
                }
                if (*p != '}') return nullptr;
                ++p;
                break;
            }
            if (learning) learning->done = true;
        }
        const std::vector<std::uint64_t>& required = rec.required_words();
        for (std::size_t w = 0; w < required.size(); ++w)
            if (required[w] & ~set.word(w)) return nullptr;
        return p;
    }

    // After a record's '[' (its members in declaration order); `depth` as the reader's inside it.
    const char* record_array(const Record& rec, const char* p, void* dst, int depth) {
        p = ws_from(p, end_);
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            if (p < end_ && *p == ']') {
                for (std::size_t j = i; j < rec.members.size(); ++j)
                    if (rec.members[j].required) return nullptr;
                return p + 1;
            }
            if (i > 0) {
                if (p >= end_ || *p != ',') return nullptr;
                p = ws_from(p + 1, end_);
                if (p < end_ && *p == ']') return nullptr;  // a trailing comma
            }
            if (p >= end_) return nullptr;
            const Member& m = rec.members[i];
            const auto tag = static_cast<std::uint32_t>(i);
            if (m.text_if_string) p = if_string(m, p, dst, depth, tag);
            else if (m.null_is_absent && *p == 'n') p = null_at(p);
            else p = value(*m.codec, p, m.at(dst), depth, tag);
            if (!p) return nullptr;
            p = ws_from(p, end_);
        }
        if (p < end_ && *p == ']') return p + 1;
        return nullptr;
    }

    Error ignored_;
    TextReader r_;
    const char* begin_;
    const char* end_;
    Tape* tape_;
    bool learn_keys_;
    std::unique_ptr<Learned[]> learned_;
};

// ---------------------------------------------------------------- document road

// A wide integer of a parsed document as the scanner gave it.
Number wide_number(const Document& d) {
    const auto& bytes = d.get_binary();
    Number n;
    n.type = Number::Wide;
    n.text = std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::from_chars(n.text.data(), n.text.data() + n.text.size(), n.f);
    return n;
}

std::string describe_doc(const Document& d) {
    using T = Document::value_t;
    if (is_wide_integer(d)) return float_text(wide_number(d).f);
    switch (d.type()) {
        case T::null: return "null";
        case T::boolean: return bool_text(d.get<bool>());
        case T::number_integer: return integer_text(d.get<std::int64_t>());
        case T::number_unsigned: return uinteger_text(d.get<std::uint64_t>());
        case T::number_float: return float_text(d.get<double>());
        case T::string: return describe_string(d.get_ref<const std::string&>());
        case T::array: return "sequence";
        case T::object: return "map";
        default: return "null";
    }
}

bool read_doc_value(const Codec& c, const Document& d, void* dst, std::string& msg);

bool read_doc_record(const Record& rec, const Document& d, void* dst, std::string& msg) {
    if (d.is_object()) {
        std::vector<bool> set(rec.members.size(), false);
        for (const auto& [k, v] : d.get_ref<const Document::object_t&>()) {
            const int idx = rec.find(k);
            if (idx < 0) continue;
            const Member& m = rec.members[static_cast<std::size_t>(idx)];
            set[static_cast<std::size_t>(idx)] = true;
            if (m.text_if_string) {
                read_doc_if_string(m, v, dst);
                continue;
            }
            if (m.null_is_absent && v.is_null()) continue;
            if (!read_doc_value(*m.codec, v, m.at(dst), msg)) return false;
        }
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            if (!set[i] && rec.members[i].required) {
                msg = "missing field `" + std::string(rec.members[i].key) + "`";
                return false;
            }
        }
        return true;
    }
    if (d.is_array() && !rec.objects_only) {
        const auto& arr = d.get_ref<const Document::array_t&>();
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            if (i >= arr.size()) {
                for (std::size_t j = i; j < rec.members.size(); ++j) {
                    if (rec.members[j].required) {
                        msg = invalid_length(j, rec.expected_len);
                        return false;
                    }
                }
                break;
            }
            const Member& m = rec.members[i];
            if (m.text_if_string) {
                read_doc_if_string(m, arr[i], dst);
                continue;
            }
            if (m.null_is_absent && arr[i].is_null()) continue;
            if (!read_doc_value(*m.codec, arr[i], m.at(dst), msg)) return false;
        }
        if (arr.size() > rec.members.size()) {
            msg = invalid_length(arr.size(), "fewer elements in array");
            return false;
        }
        return true;
    }
    msg = invalid_type(describe_doc(d), rec.expected);
    return false;
}

bool read_doc_value(const Codec& c, const Document& d, void* dst, std::string& msg) {
    using T = Document::value_t;
    switch (c.kind) {
        case Kind::String:
            if (!d.is_string()) {
                msg = invalid_type(describe_doc(d), "a string");
                return false;
            }
            *static_cast<std::string*>(dst) = d.get_ref<const std::string&>();
            return true;
        case Kind::Bool:
            if (!d.is_boolean()) {
                msg = invalid_type(describe_doc(d), "a boolean");
                return false;
            }
            *static_cast<bool*>(dst) = d.get<bool>();
            return true;
        case Kind::I8: case Kind::I16: case Kind::I32: case Kind::I64:
        case Kind::U8: case Kind::U16: case Kind::U32: case Kind::U64:
        case Kind::F32: case Kind::F64: {
            Number n;
            if (d.type() == T::number_unsigned) {
                n.type = Number::U64;
                n.u = d.get<std::uint64_t>();
            } else if (d.type() == T::number_integer) {
                const auto v = d.get<std::int64_t>();
                if (v >= 0) {
                    n.type = Number::U64;
                    n.u = static_cast<std::uint64_t>(v);
                } else {
                    n.type = Number::I64;
                    n.i = v;
                }
            } else if (d.type() == T::number_float) {
                n.type = Number::F64;
                n.f = d.get<double>();
            } else if (is_wide_integer(d)) {
                n = wide_number(d);
            } else {
                msg = invalid_type(describe_doc(d), expected_of(c));
                return false;
            }
            return convert_number(c, n, dst, msg);
        }
        case Kind::Document:
            *static_cast<Document*>(dst) = d;
            return true;
        case Kind::Optional: {
            const auto& ops = *static_cast<const OptOps*>(c.ops);
            if (d.is_null()) {
                ops.reset(dst);
                return true;
            }
            return read_doc_value(*ops.inner, d, ops.emplace(dst), msg);
        }
        case Kind::Seq: {
            const auto& ops = *static_cast<const SeqOps*>(c.ops);
            if (!d.is_array()) {
                msg = invalid_type(describe_doc(d), "a sequence");
                return false;
            }
            ops.clear(dst);
            for (const auto& e : d.get_ref<const Document::array_t&>()) {
                if (!read_doc_value(*ops.elem, e, ops.push(dst), msg)) return false;
            }
            return true;
        }
        case Kind::Map: {
            const auto& ops = *static_cast<const MapOps*>(c.ops);
            if (!d.is_object()) {
                msg = invalid_type(describe_doc(d), "a map");
                return false;
            }
            ops.clear(dst);
            for (const auto& [k, v] : d.get_ref<const Document::object_t&>()) {
                if (std::string e = map_key_error(ops.key_kind, k); !e.empty()) {
                    msg = std::move(e);
                    return false;
                }
                if (!read_doc_value(*ops.elem, v, ops.slot(dst, k), msg)) return false;
            }
            return true;
        }
        case Kind::Record:
            return read_doc_record(*static_cast<const Record*>(c.ops), d, dst, msg);
        case Kind::Tuple: {
            const auto& ops = *static_cast<const TupleOps*>(c.ops);
            if (!d.is_array()) {
                msg = invalid_type(describe_doc(d), ops.expected);
                return false;
            }
            const auto& arr = d.get_ref<const Document::array_t&>();
            for (std::size_t i = 0; i < ops.size; ++i) {
                if (i >= arr.size()) {
                    msg = invalid_length(arr.size(), ops.expected);
                    return false;
                }
                if (!read_doc_value(*ops.elems[i], arr[i], ops.at(dst, i), msg)) return false;
            }
            if (arr.size() > ops.size) {
                msg = invalid_length(arr.size(), "fewer elements in array");
                return false;
            }
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- the members of a map, 16 bytes each

// The members of one object of text whose syntax was checked already, as a read keeps them: per key read, where
// its value starts, and its key: the number of an integer key (`by_number`), else the key's text (kRef: in the
// text at value_at - ref, or, with kPooled, decoded in the table's pool at ref; kLength: its size) and whether the
// value is null (kNull). The entries and the pool are counted on `held` before they are made, and given back when
// the table goes.
class MemberTable {
public:
    struct Entry {
        std::uint64_t value_at;
        std::uint64_t key;
    };

    MemberTable(std::string_view text, bool by_number, std::size_t& held)
        : text_(text), by_number_(by_number), held_(held) {}
    ~MemberTable() { held_ -= bytes_; }
    MemberTable(const MemberTable&) = delete;
    MemberTable& operator=(const MemberTable&) = delete;

    // At '{': reads the keys, `skip` passing over each value, and leaves `r` after the object. False once `held`
    // passes `limit`, or at a key past what an entry can name, with `over_at` the end of that key.
    template <class Skip>
    bool read(TextReader& r, std::size_t limit, Skip skip, std::size_t& over_at) {
        const std::size_t open = r.index();
        bool first = true, has = false;
        std::string_view key;
        // First the room: an entry per key and the decoded keys with escapes, counted before they are held.
        std::size_t count = 0, pooled = 0;
        r.eat();
        for (;;) {
            r.map_next_key(first, has, key);
            if (!has) break;
            over_at = r.index();
            r.map_colon();
            r.peek_ws();
            std::size_t bytes = sizeof(Entry);
            if (!by_number_) {
                if (key.size() > kLength) return false;
                if (!raw_key(key, r.index())) {
                    if (pooled + key.size() > kRef) return false;
                    bytes += key.size();
                }
            }
            held_ += bytes;
            bytes_ += bytes;
            if (held_ > limit) return false;
            ++count;
            pooled += bytes - sizeof(Entry);
            skip();
        }
        r.end_map();
        const std::size_t end = r.index();
        entries_.reserve(count);
        pool_.reserve(pooled);
        r.seek(open);
        r.eat();
        first = true;
        for (;;) {
            r.map_next_key(first, has, key);
            if (!has) break;
            r.map_colon();
            const bool null = r.peek_ws() == 'n';
            const std::size_t at = r.index();
            std::uint64_t k = 0;
            if (by_number_) {
                bool ok = false;
                k = static_cast<std::uint64_t>(detail::parse_i64_key(key, ok));
            } else {
                if (raw_key(key, at)) {
                    k = at - static_cast<std::size_t>(key.data() - text_.data());
                } else {
                    k = pool_.size() | kPooled;
                    pool_.append(key);
                }
                k |= static_cast<std::uint64_t>(key.size()) << kLengthShift;
                if (null) k |= kNull;
            }
            entries_.push_back({at, k});
            skip();
        }
        r.seek(end);
        return true;
    }

    // Equal keys stay in the order read (offsets grow along the text), so the last of each run is the later.
    // In byte order of the keys' texts, the last of each key kept, none when that is null and `remove_nulls`.
    void keep_last_by_text(bool remove_nulls) {
        std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
            const int c = text_of(a).compare(text_of(b));
            return c < 0 || (c == 0 && a.value_at < b.value_at);
        });
        keep_last([this](const Entry& a, const Entry& b) { return text_of(a) == text_of(b); },
                  [remove_nulls](const Entry& e) { return !(remove_nulls && (e.key & kNull)); });
    }
    // By number (`by_number`), the last of each kept.
    void keep_last_by_number() {
        std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
            return number_of(a) < number_of(b) || (number_of(a) == number_of(b) && a.value_at < b.value_at);
        });
        keep_last([this](const Entry& a, const Entry& b) { return number_of(a) == number_of(b); },
                  [](const Entry&) { return true; });
    }
    // After keep_last_by_text: by number, of the texts of one number the last in byte order kept.
    void keep_last_text_of_each_number() {
        std::sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) {
            const std::int64_t x = number_of(a), y = number_of(b);
            return x < y || (x == y && text_of(a) < text_of(b));
        });
        keep_last([this](const Entry& a, const Entry& b) { return number_of(a) == number_of(b); },
                  [](const Entry&) { return true; });
    }

    const std::vector<Entry>& entries() const { return entries_; }
    std::string_view text_of(const Entry& e) const {
        const std::size_t size = (e.key >> kLengthShift) & kLength;
        const std::size_t ref = e.key & kRef;
        return e.key & kPooled ? std::string_view(pool_).substr(ref, size) : text_.substr(e.value_at - ref, size);
    }
    std::int64_t number_of(const Entry& e) const {
        if (by_number_) return static_cast<std::int64_t>(e.key);
        bool ok = false;
        return detail::parse_i64_key(text_of(e), ok);
    }

private:
    static constexpr std::uint64_t kRef = 0xffffffffu;
    static constexpr int kLengthShift = 32;
    static constexpr std::uint64_t kLength = (std::uint64_t{1} << 30) - 1;
    static constexpr std::uint64_t kPooled = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kNull = std::uint64_t{1} << 63;

    // A key read as it stands in the text, whose offset back from its value fits an entry.
    bool raw_key(std::string_view key, std::size_t value_at) const {
        const auto k = reinterpret_cast<std::uintptr_t>(key.data()), t = reinterpret_cast<std::uintptr_t>(text_.data());
        return k >= t && k - t + key.size() < text_.size() && value_at - (k - t) <= kRef;
    }

    // Keeps the last entry of each run of entries that `same` pairs, when `keep` takes it.
    template <class Same, class Keep>
    void keep_last(Same same, Keep keep) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if ((i + 1 == entries_.size() || !same(entries_[i], entries_[i + 1])) && keep(entries_[i]))
                entries_[n++] = entries_[i];
        entries_.resize(n);
    }

    std::string_view text_;
    bool by_number_;
    std::size_t& held_;
    std::size_t bytes_ = 0;  // counted on held_ by this table
    std::vector<Entry> entries_;
    std::string pool_;
};

// ---------------------------------------------------------------- document road over text

// The document road's reading rules applied to a text whose syntax was checked already, without building its
// document: an object's members are first indexed (the later of a repeated key wins, and with `remove_nulls` a
// null member is gone) and then read in byte order of their keys, as from the parsed document. Scalars are read
// into a one-value document and handed to the document road itself; a container given to a codec that takes
// no container is described by an empty one of its kind. Memory: the indexes of the objects being read, for a
// map 16 bytes a member (more for keys with escapes) counted with the values read, even with `discard`, against
// the limit, for a record its declared keys.
class TextDocReader {
public:
    TextDocReader(std::string_view text, bool remove_nulls, bool discard = false,
                  std::size_t hold_limit = static_cast<std::size_t>(-1))
        : text_(text), r_(text, ignored_), remove_nulls_(remove_nulls), discard_(discard) {
        r_.discard = discard;
        r_.hold_limit = hold_limit;
    }

    bool value(const Codec& c, void* dst, std::string& msg) {
        const int ch = r_.peek_ws();
        if (c.kind == Kind::Optional) {
            const auto& ops = *static_cast<const OptOps*>(c.ops);
            if (ch == 'n') {
                skip();
                ops.reset(dst);
                return true;
            }
            return value(*ops.inner, ops.emplace(dst), msg);
        }
        if (c.kind == Kind::Document) {
            auto& d = *static_cast<Document*>(dst);
            r_.document(d);
            if (remove_nulls_) remove_null_members(d);
            return !over_limit(msg);
        }
        if (ch != '[' && ch != '{') {
            Document d;
            r_.document(d);
            return !over_limit(msg) && read_doc_value(c, d, dst, msg);
        }
        const bool array = ch == '[';
        switch (c.kind) {
            case Kind::Seq: {
                if (!array) break;
                const auto& ops = *static_cast<const SeqOps*>(c.ops);
                ops.clear(dst);
                r_.eat();
                bool first = true, has = false;
                for (;;) {
                    r_.seq_next(first, has);
                    if (!has) break;
                    if (!r_.hold(2 * ops.elem_size) && over_limit(msg)) return false;
                    if (!value(*ops.elem, ops.push(dst), msg)) return false;
                    if (discard_) ops.clear(dst);
                }
                r_.end_seq();
                return true;
            }
            case Kind::Map: {
                if (array) break;
                const auto& ops = *static_cast<const MapOps*>(c.ops);
                MemberTable members(text_, false, r_.held());
                std::size_t over_at = 0;
                if (!members.read(r_, r_.hold_limit, [this] { skip(); }, over_at)) {
                    msg = TextReader::held_too_much(r_.hold_limit);
                    return false;
                }
                members.keep_last_by_text(remove_nulls_);
                const std::size_t end = r_.index();
                ops.clear(dst);
                for (const MemberTable::Entry& m : members.entries()) {
                    const std::string_view k = members.text_of(m);
                    if (std::string e = map_key_error(ops.key_kind, k); !e.empty()) {
                        msg = std::move(e);
                        return false;
                    }
                    r_.seek(m.value_at);
                    if (!r_.hold(ops.entry_size + TextReader::heap_text(k.size())) && over_limit(msg)) return false;
                    if (!value(*ops.elem, ops.slot(dst, k), msg)) return false;
                    if (discard_) ops.clear(dst);
                }
                r_.seek(end);
                return true;
            }
            case Kind::Record: {
                const auto& rec = *static_cast<const Record*>(c.ops);
                if (array && !rec.objects_only) return record_from_array(rec, dst, msg);
                if (array) break;
                return record_from_object(rec, dst, msg);
            }
            case Kind::Tuple: {
                if (!array) break;
                const auto& ops = *static_cast<const TupleOps*>(c.ops);
                r_.eat();
                bool first = true, has = false;
                for (std::size_t i = 0; i < ops.size; ++i) {
                    r_.seq_next(first, has);
                    if (!has) {
                        msg = invalid_length(i, ops.expected);
                        return false;
                    }
                    if (!value(*ops.elems[i], ops.at(dst, i), msg)) return false;
                }
                if (const std::size_t n = ops.size + count_rest(first); n > ops.size) {
                    msg = invalid_length(n, "fewer elements in array");
                    return false;
                }
                return true;
            }
            default: break;
        }
        // the container's kind is all the document road looks at here
        const Document empty = array ? Document::array() : Document::object();
        skip();
        return read_doc_value(c, empty, dst, msg);
    }

    // True, with the failure in msg, once the values read hold more than the limit.
    bool over_limit(std::string& msg) {
        if (!r_.over_limit) return false;
        msg = ignored_.message;
        return true;
    }

private:
    void skip() { r_.ignore(); }

    // At '{': the members the record declares as the parsed document would hold them (at most one per declared
    // key), in byte order of their keys, each with the offset of its value. Leaves the reader after the object.
    std::map<std::string, std::size_t> index_object(const Record& rec) {
        std::map<std::string, std::size_t> members;
        r_.eat();
        bool first = true, has = false;
        std::string_view key;
        for (;;) {
            r_.map_next_key(first, has, key);
            if (!has) break;
            r_.map_colon();
            const bool wanted = rec.find(key) >= 0;
            std::string k = wanted ? std::string(key) : std::string();
            const bool null = r_.peek_ws() == 'n';
            const std::size_t at = r_.index();
            skip();
            if (!wanted) continue;
            if (null && remove_nulls_) members.erase(k);
            else members.insert_or_assign(std::move(k), at);
        }
        r_.end_map();
        return members;
    }

    // After `first`/seq_next of a list whose elements were read so far: skips the rest and counts it.
    std::size_t count_rest(bool first) {
        std::size_t n = 0;
        bool has = false;
        for (;;) {
            r_.seq_next(first, has);
            if (!has) break;
            skip();
            ++n;
        }
        r_.end_seq();
        return n;
    }

    bool is_null_at(std::size_t at) {
        r_.seek(at);
        return r_.peek_ws() == 'n';
    }

    void if_string(const Member& m, void* record) {
        const auto& ops = *static_cast<const OptOps*>(m.codec->ops);
        void* slot = m.at(record);
        if (r_.peek_ws() != '"') {
            ops.reset(slot);
            return;
        }
        r_.eat();
        std::string_view s;
        r_.string(s);
        static_cast<std::string*>(ops.emplace(slot))->assign(s);
    }

    bool record_from_object(const Record& rec, void* dst, std::string& msg) {
        const auto members = index_object(rec);
        const std::size_t end = r_.index();
        std::vector<bool> set(rec.members.size(), false);
        for (const auto& [k, at] : members) {
            const auto idx = static_cast<std::size_t>(rec.find(k));
            const Member& m = rec.members[idx];
            set[idx] = true;
            r_.seek(at);
            if (m.text_if_string) {
                if_string(m, dst);
                continue;
            }
            if (m.null_is_absent && is_null_at(at)) continue;
            if (!value(*m.codec, m.at(dst), msg)) return false;
        }
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            if (!set[i] && rec.members[i].required) {
                msg = "missing field `" + std::string(rec.members[i].key) + "`";
                return false;
            }
        }
        r_.seek(end);
        return true;
    }

    bool record_from_array(const Record& rec, void* dst, std::string& msg) {
        r_.eat();
        bool first = true, has = false;
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            r_.seq_next(first, has);
            if (!has) {
                for (std::size_t j = i; j < rec.members.size(); ++j) {
                    if (rec.members[j].required) {
                        msg = invalid_length(j, rec.expected_len);
                        return false;
                    }
                }
                r_.end_seq();
                return true;
            }
            const Member& m = rec.members[i];
            if (m.text_if_string) {
                if_string(m, dst);
                continue;
            }
            if (m.null_is_absent && r_.peek_ws() == 'n') {
                skip();
                continue;
            }
            if (!value(*m.codec, m.at(dst), msg)) return false;
        }
        if (const std::size_t n = rec.members.size() + count_rest(first); n > rec.members.size()) {
            msg = invalid_length(n, "fewer elements in array");
            return false;
        }
        return true;
    }

    std::string_view text_;
    Error ignored_;
    TextReader r_;
    bool remove_nulls_;
    bool discard_;
};

// ---------------------------------------------------------------- writing

void write_value(const Codec& c, Writer& w, const void* src) {
    switch (c.kind) {
        case Kind::String: w.string(*static_cast<const std::string*>(src)); return;
        case Kind::Bool: w.boolean(*static_cast<const bool*>(src)); return;
        case Kind::I8: w.integer(*static_cast<const std::int8_t*>(src)); return;
        case Kind::I16: w.integer(*static_cast<const std::int16_t*>(src)); return;
        case Kind::I32: w.integer(*static_cast<const std::int32_t*>(src)); return;
        case Kind::I64: w.integer(*static_cast<const std::int64_t*>(src)); return;
        case Kind::U8: w.uinteger(*static_cast<const std::uint8_t*>(src)); return;
        case Kind::U16: w.uinteger(*static_cast<const std::uint16_t*>(src)); return;
        case Kind::U32: w.uinteger(*static_cast<const std::uint32_t*>(src)); return;
        case Kind::U64: w.uinteger(*static_cast<const std::uint64_t*>(src)); return;
        case Kind::F32: w.number(static_cast<double>(*static_cast<const float*>(src))); return;
        case Kind::F64: w.number(*static_cast<const double*>(src)); return;
        case Kind::Document: w.document(*static_cast<const Document*>(src)); return;
        case Kind::Optional: {
            const auto& ops = *static_cast<const OptOps*>(c.ops);
            if (ops.has(src)) write_value(*ops.inner, w, ops.get(src));
            else w.null();
            return;
        }
        case Kind::Seq: {
            const auto& ops = *static_cast<const SeqOps*>(c.ops);
            w.begin_array();
            const std::size_t n = ops.size(src);
            for (std::size_t i = 0; i < n; ++i) write_value(*ops.elem, w, ops.at(src, i));
            w.end_array();
            return;
        }
        case Kind::Map: {
            const auto& ops = *static_cast<const MapOps*>(c.ops);
            struct Ctx {
                const Codec* elem;
                Writer* w;
            } ctx{ops.elem, &w};
            w.begin_object();
            ops.for_each(src, &ctx, [](void* p, std::string_view k, const void* v) {
                auto* cx = static_cast<Ctx*>(p);
                cx->w->key(k);
                write_value(*cx->elem, *cx->w, v);
            });
            w.end_object();
            return;
        }
        case Kind::Record: {
            const auto& rec = *static_cast<const Record*>(c.ops);
            w.begin_object();
            for (const Member& m : rec.members) {
                w.key(m.key);
                write_value(*m.codec, w, m.cget(src));
            }
            w.end_object();
            return;
        }
        case Kind::Tuple: {
            const auto& ops = *static_cast<const TupleOps*>(c.ops);
            w.begin_array();
            for (std::size_t i = 0; i < ops.size; ++i) write_value(*ops.elems[i], w, ops.cat(src, i));
            w.end_array();
            return;
        }
    }
}

void value_to_doc(const Codec& c, Document& out, const void* src) {
    switch (c.kind) {
        case Kind::String: out = *static_cast<const std::string*>(src); return;
        case Kind::Bool: out = *static_cast<const bool*>(src); return;
        case Kind::I8: out = *static_cast<const std::int8_t*>(src); return;
        case Kind::I16: out = *static_cast<const std::int16_t*>(src); return;
        case Kind::I32: out = *static_cast<const std::int32_t*>(src); return;
        case Kind::I64: out = *static_cast<const std::int64_t*>(src); return;
        case Kind::U8: out = *static_cast<const std::uint8_t*>(src); return;
        case Kind::U16: out = *static_cast<const std::uint16_t*>(src); return;
        case Kind::U32: out = *static_cast<const std::uint32_t*>(src); return;
        case Kind::U64: out = *static_cast<const std::uint64_t*>(src); return;
        case Kind::F32:
        case Kind::F64: {
            const double v = c.kind == Kind::F32 ? static_cast<double>(*static_cast<const float*>(src))
                                                 : *static_cast<const double*>(src);
            if (std::isfinite(v)) out = v;
            else out = nullptr;
            return;
        }
        case Kind::Document: out = *static_cast<const Document*>(src); return;
        case Kind::Optional: {
            const auto& ops = *static_cast<const OptOps*>(c.ops);
            if (ops.has(src)) value_to_doc(*ops.inner, out, ops.get(src));
            else out = nullptr;
            return;
        }
        case Kind::Seq: {
            const auto& ops = *static_cast<const SeqOps*>(c.ops);
            out = Document::array();
            auto& arr = out.get_ref<Document::array_t&>();
            const std::size_t n = ops.size(src);
            arr.resize(n);
            for (std::size_t i = 0; i < n; ++i) value_to_doc(*ops.elem, arr[i], ops.at(src, i));
            return;
        }
        case Kind::Map: {
            const auto& ops = *static_cast<const MapOps*>(c.ops);
            out = Document::object();
            struct Ctx {
                const Codec* elem;
                Document::object_t* obj;
            } ctx{ops.elem, &out.get_ref<Document::object_t&>()};
            ops.for_each(src, &ctx, [](void* p, std::string_view k, const void* v) {
                auto* cx = static_cast<Ctx*>(p);
                value_to_doc(*cx->elem, (*cx->obj)[std::string(k)], v);
            });
            return;
        }
        case Kind::Record: {
            const auto& rec = *static_cast<const Record*>(c.ops);
            out = Document::object();
            auto& obj = out.get_ref<Document::object_t&>();
            for (const Member& m : rec.members) value_to_doc(*m.codec, obj[std::string(m.key)], m.cget(src));
            return;
        }
        case Kind::Tuple: {
            const auto& ops = *static_cast<const TupleOps*>(c.ops);
            out = Document::array();
            auto& arr = out.get_ref<Document::array_t&>();
            arr.resize(ops.size);
            for (std::size_t i = 0; i < ops.size; ++i) value_to_doc(*ops.elems[i], arr[i], ops.cat(src, i));
            return;
        }
    }
}

void reset_value(const Codec& c, void* dst) {
    switch (c.kind) {
        case Kind::Record: static_cast<const Record*>(c.ops)->reset(dst); return;
        case Kind::Seq: static_cast<const SeqOps*>(c.ops)->clear(dst); return;
        case Kind::Map: static_cast<const MapOps*>(c.ops)->clear(dst); return;
        case Kind::Optional: static_cast<const OptOps*>(c.ops)->reset(dst); return;
        case Kind::Tuple: {
            const auto& ops = *static_cast<const TupleOps*>(c.ops);
            for (std::size_t i = 0; i < ops.size; ++i) reset_value(*ops.elems[i], ops.at(dst, i));
            return;
        }
        case Kind::String: std::string().swap(*static_cast<std::string*>(dst)); return;
        case Kind::Document: *static_cast<Document*>(dst) = Document(); return;
        default: return;  // scalars are overwritten by every read
    }
}

// ---------------------------------------------------------------- compact text without the record

// The document road's result for text: read straight from the text where that succeeds, else by the document
// road's rules over the text (`doc_road` is then set). With `discard` the text is only read, each list and map
// element dropped once read.
bool read_as_document(const Codec& c, std::string_view text, bool remove_nulls, bool discard, void* out, Error& err,
                      bool& doc_road, std::size_t memory_limit = static_cast<std::size_t>(-1),
                      Tape* tape = nullptr) {
    // Fast road: read straight from the text; any other failure than the memory limit (also a repeated key, whose
    // later value the document road would keep) falls back to the document road, which then gives the result.
    bool over_limit = false;
    {
        QuickReader q(text, remove_nulls, discard, memory_limit, tape);
        if (q.read(c, out)) return true;
    }
    reset_value(c, out);
    if (tape) tape->clear();
    {
        Error ignored;
        TextReader r(text, ignored);
        r.nulls_absent = remove_nulls;
        r.discard = discard;
        r.hold_limit = memory_limit;
        r.tape = tape;
        if (read_text_value(c, r, out) && r.end()) return true;
        reset_value(c, out);
        over_limit = r.over_limit;
    }
    // The syntax first, with the parse's own messages; then a failure past the memory limit stands as it is (the
    // document road might have failed otherwise first, in its order of the keys, or stayed within the limit, with a
    // repeated key's first value not held); else the document road's rules over the text.
    {
        TextReader check(text, err);
        if (!check.ignore() || !check.end()) return false;
    }
    if (over_limit) {
        err = Error{TextReader::held_too_much(memory_limit), 0, 0};
        return false;
    }
    doc_road = true;
    std::string msg;
    if (!TextDocReader(text, remove_nulls, discard, memory_limit).value(c, out, msg)) {
        err = Error{std::move(msg), 0, 0};
        return false;
    }
    return true;
}

// The end of the value that starts at `i` (white space first) of text that has been read already.
std::size_t skip_read_value(std::string_view t, std::size_t i) {
    const auto string_end = [&t](std::size_t j) {  // at the opening quote
        for (++j;; ++j) {
            const char c = t[j];
            if (c == '"') return j + 1;
            if (c == '\\') ++j;
        }
    };
    while (t[i] == ' ' || t[i] == '\n' || t[i] == '\t' || t[i] == '\r') ++i;
    const char first = t[i];
    if (first == '"') return string_end(i);
    if (first == '{' || first == '[') {
        int depth = 0;
        for (;; ++i) {
            const char c = t[i];
            if (c == '"') {
                i = string_end(i) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
    }
    while (i < t.size() && t[i] != ',' && t[i] != ']' && t[i] != '}' && t[i] != ' ' && t[i] != '\n' &&
           t[i] != '\t' && t[i] != '\r')
        ++i;
    return i;
}

// Writes what write_value writes of the value a read of the text gives, from text whose read succeeded: each
// record's members in declaration order, each found at the last occurrence of its key (the only one on the text
// road, the later one on the document road), absent members, and with `remove_nulls` null ones, as the record's
// initializers; each map in its key order. Scalars go through the reader and the writer themselves. Memory: the
// member offsets of the records being written and, for each map being written, an entry per key read (counted
// against `memory_limit`) and its keys with escapes, decoded. `measuring`: the text is
// written in pieces that are dropped once counted, so that only its size is known at the end (written()).
class CompactRewriter {
public:
    CompactRewriter(std::string_view text, bool remove_nulls, bool doc_road, std::size_t limit,
                    std::size_t memory_limit, Writer& w, bool measuring = false)
        : text_(text), r_(text, failure_), remove_nulls_(remove_nulls), doc_road_(doc_road), measuring_(measuring),
          limit_(limit), memory_limit_(memory_limit), w_(w) {
        r_.nulls_absent = remove_nulls;  // a document value loses its null members as the document road's does
    }

    // False once the text written is longer than the limit.
    bool value(const Codec& c) {
        const int ch = r_.peek_ws();
        switch (c.kind) {
            case Kind::Optional:
                if (ch == 'n') {
                    skip();
                    w_.null();
                    return true;
                }
                return value(*static_cast<const OptOps*>(c.ops)->inner);
            case Kind::Document: {
                Document d;
                r_.document(d);
                w_.document(d);
                return within();
            }
            case Kind::Seq: {
                const Codec& elem = *static_cast<const SeqOps*>(c.ops)->elem;
                r_.eat();
                w_.begin_array();
                bool first = true, has = false;
                for (;;) {
                    r_.seq_next(first, has);
                    if (!has) break;
                    if (!value(elem)) return false;
                }
                r_.end_seq();
                w_.end_array();
                return within();
            }
            case Kind::Tuple: {
                const auto& ops = *static_cast<const TupleOps*>(c.ops);
                r_.eat();
                w_.begin_array();
                bool first = true, has = false;
                for (std::size_t i = 0; i < ops.size; ++i) {
                    r_.seq_next(first, has);
                    if (!value(*ops.elems[i])) return false;
                }
                r_.end_seq();
                w_.end_array();
                return within();
            }
            case Kind::Map: return map(*static_cast<const MapOps*>(c.ops));
            case Kind::Record: {
                const auto& rec = *static_cast<const Record*>(c.ops);
                return ch == '{' ? record_object(rec) : record_array(rec);
            }
            default: scalar(c); return within();
        }
    }

    // The bytes written so far, the dropped pieces of a measuring run included.
    std::size_t written() const { return dropped_ + w_.size(); }
    // After value() failed: whether the maps' entries passed the memory limit, and that failure (at the key where
    // they passed it).
    bool over_memory() const { return over_memory_; }
    const Error& failure() const { return failure_; }

private:
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    static constexpr std::size_t kMeasuredPiece = std::size_t{64} << 10;

    bool within() {
        if (measuring_ && w_.size() >= kMeasuredPiece) dropped_ += w_.clear_text();
        return written() <= limit_;
    }
    void skip() { r_.seek(skip_read_value(text_, r_.index())); }

    void scalar(const Codec& c) {
        if (c.kind == Kind::String) {
            r_.peek_ws();
            r_.eat();
            std::string_view s;
            r_.string(s);
            if (measuring_) {
                // counted, not written: a long text is not held a second time
                w_.string({});
                dropped_ += escaped_content_size(s);
                return;
            }
            w_.string(s);
            return;
        }
        // bool, integers and floats: read into their own type and written by it
        alignas(8) unsigned char v[8] = {};
        read_text_value(c, r_, v);
        write_value(c, w_, v);
    }

    void absent(const Record& rec, const Member& m) { write_value(*m.codec, w_, m.cget(rec.defaults)); }

    // One member's value at the reader, leaving the reader after it.
    bool member(const Record& rec, const Member& m) {
        const int ch = r_.peek_ws();
        if (m.text_if_string && ch != '"') {
            skip();
            w_.null();
            return true;
        }
        if (m.null_is_absent && ch == 'n') {
            skip();
            absent(rec, m);
            return true;
        }
        return value(*m.codec);
    }

    bool record_object(const Record& rec) {
        if (offsets_.size() <= depth_) offsets_.emplace_back();
        std::vector<std::size_t>& at = offsets_[depth_];
        at.assign(rec.members.size(), kAbsent);
        r_.eat();
        bool first = true, has = false;
        std::string_view key;
        for (;;) {
            r_.map_next_key(first, has, key);
            if (!has) break;
            r_.map_colon();
            const int idx = rec.find(key);
            const bool null = r_.peek_ws() == 'n';
            if (idx >= 0) at[static_cast<std::size_t>(idx)] = remove_nulls_ && null ? kAbsent : r_.index();
            skip();
        }
        r_.end_map();
        const std::size_t end = r_.index();
        ++depth_;
        w_.begin_object();
        for (std::size_t i = 0; i < rec.members.size(); ++i) {
            const Member& m = rec.members[i];
            w_.key(m.key);
            if (at[i] == kAbsent) {
                absent(rec, m);
                continue;
            }
            r_.seek(at[i]);
            if (!member(rec, m)) return false;
        }
        w_.end_object();
        --depth_;
        r_.seek(end);
        return within();
    }

    bool record_array(const Record& rec) {
        r_.eat();
        bool first = true, has = true;
        w_.begin_object();
        for (const Member& m : rec.members) {
            w_.key(m.key);
            if (has) r_.seq_next(first, has);
            if (!has) {
                absent(rec, m);
                continue;
            }
            if (!member(rec, m)) return false;
        }
        if (has) r_.end_seq();
        else r_.eat();  // the closing bracket seq_next stopped at
        w_.end_object();
        return within();
    }

    // Counts past the memory limit as the read road's failure, at `at`.
    bool over_memory(std::size_t at) {
        over_memory_ = true;
        return r_.fail_at(at, TextReader::held_too_much(memory_limit_));
    }

    bool map(const MapOps& ops) {
        // The entries a read keeps: the later of a repeated key, none of a null one with `remove_nulls`; on the
        // text road integer keys by their numbers, on the document road by their texts first.
        const bool numbers = ops.key_kind == KeyKind::I64;
        const bool by_number = numbers && !doc_road_;
        MemberTable entries(text_, by_number, held_);
        std::size_t over_at = 0;
        if (!entries.read(r_, memory_limit_, [this] { skip(); }, over_at)) return over_memory(over_at);
        const std::size_t end = r_.index();
        if (by_number) {
            entries.keep_last_by_number();
        } else {
            entries.keep_last_by_text(remove_nulls_);
            // the document road visits the texts in byte order, so a number given in two forms keeps the later
            if (numbers) entries.keep_last_text_of_each_number();
        }
        w_.begin_object();
        for (const MemberTable::Entry& e : entries.entries()) {
            if (numbers) w_.key(std::to_string(entries.number_of(e)));
            else w_.key(entries.text_of(e));
            r_.seek(e.value_at);
            if (!value(*ops.elem)) return false;
        }
        w_.end_object();
        r_.seek(end);
        return within();
    }

    std::string_view text_;
    Error failure_;
    TextReader r_;
    bool remove_nulls_;
    bool doc_road_;
    bool measuring_;
    std::size_t limit_;
    std::size_t memory_limit_;
    std::size_t held_ = 0;  // the entries and pools of the maps being written
    bool over_memory_ = false;
    std::size_t dropped_ = 0;
    Writer& w_;
    // One list of member offsets per record level being written.
    std::deque<std::vector<std::size_t>> offsets_;
    std::size_t depth_ = 0;
};

// Where the tape writer puts its text: the text itself (TextOut), or only its size (SizeOut).
//
// The text being written: a string held at its full size and written through a pointer; finish() cuts it to what
// was written.
class TextOut {
public:
    TextOut(std::string& s, std::size_t room) : s_(s) {
        s_.resize(std::max<std::size_t>(room, 64));
        p_ = s_.data();
        end_ = p_ + s_.size();
    }
    std::size_t size() const { return static_cast<std::size_t>(p_ - s_.data()); }
    void append(std::string_view v) {
        const std::size_t n = v.size();
        if (static_cast<std::size_t>(end_ - p_) < n) [[unlikely]] grow(n);
        // short pieces in two overlapping moves
        if (n >= 8 && n <= 16) {
            std::memcpy(p_, v.data(), 8);
            std::memcpy(p_ + n - 8, v.data() + n - 8, 8);
        } else if (n > 16 && n <= 32) {
            std::memcpy(p_, v.data(), 16);
            std::memcpy(p_ + n - 16, v.data() + n - 16, 16);
        } else if (n >= 4 && n < 8) {
            std::memcpy(p_, v.data(), 4);
            std::memcpy(p_ + n - 4, v.data() + n - 4, 4);
        } else {
            std::memcpy(p_, v.data(), n);
        }
        p_ += n;
    }
    // The same for a piece with at least 32 bytes readable from its start: short ones in one move of 32 bytes.
    void append_padded(std::string_view v) {
        if (v.size() <= 32 && end_ - p_ >= 32) [[likely]] {
            std::memcpy(p_, v.data(), 32);
            p_ += v.size();
            return;
        }
        append(v);
    }
    void push(char c) {
        if (p_ == end_) [[unlikely]] grow(1);
        *p_++ = c;
    }
    void escaped(std::string_view v) {
        std::string t;
        append_escaped(t, v);
        append(t);
    }
    void finish() {
        s_.resize(size());
        if (s_.capacity() > 2 * s_.size()) s_.shrink_to_fit();
    }

private:
    void grow(std::size_t n) {
        const std::size_t used = size();
        s_.resize(std::max(used + n, 2 * s_.size()));
        p_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }
    std::string& s_;
    char* p_;
    char* end_;
};
struct SizeOut {
    std::size_t n = 0;
    std::size_t size() const { return n; }
    void append(std::string_view v) { n += v.size(); }
    void append_padded(std::string_view v) { n += v.size(); }
    void push(char) { ++n; }
    void escaped(std::string_view v) { n += 2 + escaped_content_size(v); }
};

// Writes what CompactRewriter writes on the text road (a read straight from the text), from the tape of that read:
// each record's members in declaration order at the last entry of each (absent ones as the record's initializers),
// each map in its key order with the last of each key, lists in order; the kept values from their places in the
// text, as they stand where the writer would write the same bytes (texts without escapes, integers, booleans,
// null), else read again and written. The maps' entries are counted as the rewriter counts them: where they would
// pass the memory limit, or the text written passes `limit`, value() is false and the rewriter is left to give the
// result.
template <class Out>
class TapeWriter {
public:
    TapeWriter(std::string_view text, const Tape& tape, bool remove_nulls, std::size_t limit,
               std::size_t memory_limit, Out& out)
        : text_(text), tape_(tape), remove_nulls_(remove_nulls), limit_(limit), memory_limit_(memory_limit),
          out_(out) {}

    bool value(const Codec& c, std::size_t e) {
        const Tape::Entry& x = tape_[e];
        const std::string_view v(text_.data() + x.start, x.end - x.start);
        switch (c.kind) {
            case Kind::String: string(v); return true;
            case Kind::Bool: out_.append(v); return true;
            case Kind::I8: case Kind::I16: case Kind::I32: case Kind::I64:
            case Kind::U8: case Kind::U16: case Kind::U32: case Kind::U64:
                // a read integer stands as the writer writes it, but for the zero written "-0"
                if (v == "-0") out_.push('0');
                else out_.append(v);
                return true;
            case Kind::Optional:
                if (v[0] == 'n') {
                    out_.append("null");
                    return true;
                }
                return value(*static_cast<const OptOps*>(c.ops)->inner, e);
            case Kind::Seq: {
                const Codec& elem = *static_cast<const SeqOps*>(c.ops)->elem;
                out_.push('[');
                for (std::size_t i = e + 1; i < x.next; i = tape_[i].next) {
                    if (i != e + 1) out_.push(',');
                    if (!value(elem, i) || out_.size() > limit_) return false;
                }
                out_.push(']');
                return true;
            }
            case Kind::Tuple: {
                const auto& ops = *static_cast<const TupleOps*>(c.ops);
                out_.push('[');
                std::size_t n = 0;
                for (std::size_t i = e + 1; i < x.next; i = tape_[i].next, ++n) {
                    if (n) out_.push(',');
                    if (!value(*ops.elems[n], i)) return false;
                }
                out_.push(']');
                return true;
            }
            case Kind::Map: return map(*static_cast<const MapOps*>(c.ops), e);
            case Kind::Record: return record(*static_cast<const Record*>(c.ops), e);
            default: read_again(c, x.start); return true;
        }
    }

private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

    // Writes a value that stands in the text as the writer writes it (a text without escapes, an integer but -0, a
    // boolean, null for an optional); false, having written nothing, for any other.
    bool verbatim(const Codec& c, std::size_t e) {
        const Tape::Entry& x = tape_[e];
        const std::string_view v(text_.data() + x.start, x.end - x.start);
        Kind kind = c.kind;
        if (kind == Kind::Optional) {
            if (v[0] == 'n') {
                out_.append("null");
                return true;
            }
            kind = static_cast<const OptOps*>(c.ops)->inner->kind;
        }
        if (kind == Kind::String ? has_backslash(v)
                                 : kind > Kind::U64 || (v.size() == 2 && v[0] == '-' && v[1] == '0'))
            return false;
        if (static_cast<std::size_t>(text_.data() + text_.size() - v.data()) >= 32) out_.append_padded(v);
        else out_.append(v);
        return true;
    }

    // Whether a text read has an escape.
    bool has_backslash(std::string_view v) const {
        const char* p = v.data();
        const char* const end = p + v.size();
#if defined(__SSE2__)
        for (; end - p >= 16; p += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))) != 0) return true;
        }
        // the rest in one load of 16 bytes where the text holds them
        if (text_.data() + text_.size() - p >= 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('\\'))));
            return (m & ((1u << (end - p)) - 1)) != 0;
        }
#endif
        for (; p < end; ++p)
            if (*p == '\\') return true;
        return false;
    }

    // A text as it stands when it has no escapes, else decoded and escaped again.
    void string(std::string_view v) {
        if (!has_backslash(v)) {
            out_.append(v);
            return;
        }
        Error ignored;
        TextReader r(text_, ignored);
        r.seek(static_cast<std::size_t>(v.data() - text_.data()) + 1);
        std::string_view s;
        r.string(s);
        out_.escaped(s);
    }

    // Floats and documents: read again from the text and written.
    void read_again(const Codec& c, std::size_t at) {
        Error ignored;
        TextReader r(text_, ignored);
        r.nulls_absent = remove_nulls_;  // a document loses its null members as the document road's does
        r.seek(at);
        Writer w(Writer::Style::Compact);
        if (c.kind == Kind::Document) {
            Document d;
            r.document(d);
            w.document(d);
        } else {
            alignas(8) unsigned char v[8] = {};
            read_value(c, r, v);
            write_value(c, w, v);
        }
        out_.append(w.str());
    }

    bool record(const Record& rec, std::size_t e) {
        const Tape::Entry& x = tape_[e];
        const std::size_t n = rec.members.size();
        // the last entry of each member
        std::uint32_t on_stack[64];
        std::vector<std::uint32_t> on_heap;
        std::uint32_t* last = on_stack;
        if (n > 64) {
            on_heap.resize(n);
            last = on_heap.data();
        }
        std::fill_n(last, n, kNone);
        for (std::size_t i = e + 1; i < x.next; i = tape_[i].next) last[tape_[i].tag] = static_cast<std::uint32_t>(i);
        out_.push('{');
        for (std::size_t i = 0; i < n; ++i) {
            // the comma before every key but the first
            out_.append_padded(rec.written_key(i).substr(i == 0));
            const std::uint32_t at = last[i];
            if (at == kNone) {
                out_.append(rec.absent_text(i));
                continue;
            }
            const Member& m = rec.members[i];
            const char first = text_[tape_[at].start];
            if (m.text_if_string && first != '"') {
                out_.append("null");
                continue;
            }
            if ((m.null_is_absent || remove_nulls_) && first == 'n') {
                out_.append(rec.absent_text(i));
                continue;
            }
            if (!verbatim(*m.codec, at) && !value(*m.codec, at)) return false;
        }
        out_.push('}');
        return out_.size() <= limit_;
    }

    // The key whose first byte (after the quote) is at `at`, decoded into `pool` when it has escapes.
    std::string_view key(std::uint32_t at, std::deque<std::string>& pool, bool& raw) const {
        const char* p = text_.data() + at;
        const char* q = plain_end(p, text_.data() + text_.size());
        raw = true;
        if (*q == '"') return std::string_view(p, static_cast<std::size_t>(q - p));
        Error ignored;
        TextReader r(text_, ignored);
        r.seek(at);
        std::string_view k;
        r.string(k);
        raw = k.data() >= text_.data() && k.data() < text_.data() + text_.size();
        if (raw) return k;
        pool.emplace_back(k);
        return pool.back();
    }

    bool map(const MapOps& ops, std::size_t e) {
        const Tape::Entry& x = tape_[e];
        const bool numbers = ops.key_kind == KeyKind::I64;
        struct Item {
            std::string_view key;
            std::int64_t number;
            std::uint32_t at;
        };
        std::vector<Item> items;
        std::deque<std::string> pool;
        // what the rewriter's table of this map holds: 16 bytes a key, and the keys with escapes
        std::size_t bytes = 0, pooled = 0;
        for (std::size_t i = e + 1; i < x.next; i = tape_[i].next) {
            bool raw = true;
            const std::string_view k = key(tape_[i].tag, pool, raw);
            bytes += 16;
            if (!numbers) {
                if (k.size() > (std::size_t{1} << 30) - 1) return false;
                if (!raw) {
                    if (pooled + k.size() > 0xffffffffu) return false;
                    pooled += k.size();
                    bytes += k.size();
                }
            }
            held_ += 16 + (numbers || raw ? 0 : k.size());
            if (held_ > memory_limit_) return false;
            bool ok = false;
            items.push_back({k, numbers ? detail::parse_i64_key(k, ok) : 0, static_cast<std::uint32_t>(i)});
        }
        // the later of equal keys stays after the earlier; the last of each is kept
        std::sort(items.begin(), items.end(), [numbers](const Item& a, const Item& b) {
            if (numbers) return a.number < b.number || (a.number == b.number && a.at < b.at);
            const int c = a.key.compare(b.key);
            return c < 0 || (c == 0 && a.at < b.at);
        });
        out_.push('{');
        bool first = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool same = i + 1 < items.size() && (numbers ? items[i].number == items[i + 1].number
                                                               : items[i].key == items[i + 1].key);
            if (same) continue;
            if (!first) out_.push(',');
            first = false;
            if (numbers) out_.escaped(std::to_string(items[i].number));
            else out_.escaped(items[i].key);
            out_.push(':');
            if (!value(*ops.elem, items[i].at)) return false;
        }
        out_.push('}');
        held_ -= bytes;
        return true;
    }

    std::string_view text_;
    const Tape& tape_;
    bool remove_nulls_;
    std::size_t limit_;
    std::size_t memory_limit_;
    Out& out_;
    std::size_t held_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- entry points

void Record::write_absent() {
    absent_texts_.clear();
    for (Member& m : members) {
        Writer w(Writer::Style::Compact);
        const void* value = m.cget(defaults);
        write_value(*m.codec, w, value);
        absent_texts_.push_back(w.take());
        m.offset = static_cast<const char*>(value) - static_cast<const char*>(defaults);
    }
}

Result<Document, Error> parse(std::string_view text, std::size_t memory_limit) {
    Error err;
    TextReader r(text, err);
    r.hold_limit = memory_limit;
    r.count_blocks();
    Document d;
    if (!r.document(d) || !r.end()) return Err{std::move(err)};
    return d;
}

bool is_wide_integer(const Document& d) {
    return d.is_binary() && d.get_binary().has_subtype() && d.get_binary().subtype() == kWideIntegerSubtype;
}

std::optional<double> number_value(const Document& d) {
    if (d.is_number()) return d.get<double>();
    if (is_wide_integer(d)) return wide_number(d).f;
    return std::nullopt;
}

namespace {

bool read_selected(TextReader& r, const Selection& sel, Document& out) {
    if (sel.keep_all) return r.document(out);
    const int c = r.peek_ws();
    if (c == '{') {
        if (!r.enter()) return false;
        r.eat();
        if (!r.hold(TextReader::kObjectBlock)) return false;
        out = Document::object();
        auto& obj = out.get_ref<Document::object_t&>();
        bool first = true, has = false;
        std::string_view key;
        for (;;) {
            if (!r.map_next_key(first, has, key)) return false;
            if (!has) break;
            const Selection* member = nullptr;
            for (const Selection& m : sel.members)
                if (m.key == key) member = &m;
            if ((member || sel.other_keys) && !r.hold(TextReader::member_bytes(key.size()))) return false;
            std::string k = member || sel.other_keys ? std::string(key) : std::string();
            if (!r.map_colon()) return false;
            if (member) {
                auto& slot = obj[std::move(k)];
                slot = nullptr;
                if (!read_selected(r, *member, slot)) return false;
                continue;
            }
            if (!r.ignore()) return false;
            if (sel.other_keys) obj[std::move(k)] = nullptr;
        }
        r.leave();
        return r.end_map();
    }
    if (c == '[') {
        if (!r.enter()) return false;
        r.eat();
        if (!r.hold(TextReader::kArrayBlock)) return false;
        out = Document::array();
        auto& arr = out.get_ref<Document::array_t&>();
        bool first = true, has = false;
        for (;;) {
            if (!r.seq_next(first, has)) return false;
            if (!has) break;
            if (sel.elements.empty()) {
                if (!r.ignore()) return false;
                continue;
            }
            if (!r.hold(2 * sizeof(Document) + sel.elements.front().element_bytes)) return false;
            arr.emplace_back();
            if (!read_selected(r, sel.elements.front(), arr.back())) return false;
        }
        r.leave();
        return r.end_seq();
    }
    return r.document(out);
}

}  // namespace

Result<Document, Error> parse_selected(std::string_view text, const Selection& selection, std::size_t memory_limit) {
    Error err;
    TextReader r(text, err);
    r.hold_limit = memory_limit;
    r.count_blocks();
    Document d;
    if (!read_selected(r, selection, d) || !r.end()) return Err{std::move(err)};
    return d;
}

Result<std::vector<std::string_view>, Error> array_elements(std::string_view text) {
    // The steps of the text road for a list of documents, with the validating skip in place of each parse.
    Error err;
    TextReader r(text, err);
    std::vector<std::string_view> out;
    const int ch = r.peek_ws();
    if (ch != '[') {
        if (ch == -1) r.fail_peek("EOF while parsing a value");
        else r.invalid_type_here("a sequence");
        return Err{std::move(err)};
    }
    if (!r.enter()) return Err{std::move(err)};
    r.eat();
    bool first = true, has = false;
    for (;;) {
        if (!r.seq_next(first, has)) return Err{std::move(err)};
        if (!has) break;
        const std::size_t start = r.index();
        if (!r.ignore()) return Err{std::move(err)};
        out.push_back(text.substr(start, r.index() - start));
    }
    r.leave();
    if (!r.end_seq() || !r.end()) return Err{std::move(err)};
    return out;
}

void remove_null_members(Document& doc) {
    if (doc.is_object()) {
        auto& obj = doc.get_ref<Document::object_t&>();
        for (auto it = obj.begin(); it != obj.end();) {
            if (it->second.is_null()) {
                it = obj.erase(it);
            } else {
                remove_null_members(it->second);
                ++it;
            }
        }
    } else if (doc.is_array()) {
        for (auto& e : doc.get_ref<Document::array_t&>()) remove_null_members(e);
    }
}

namespace {

// The entries a tape may hold for a text of n bytes: 16 bytes each, at most half the text's size and 64 KiB.
std::size_t tape_budget(std::size_t n) { return (n / 2 + (std::size_t{64} << 10)) / sizeof(Tape::Entry); }

// The compact text from the tape of a read straight from the text; false where the rewriter is to give the result
// (a text longer than the limit, maps' entries past the memory limit). A large text is measured first, so that its
// buffer is made once at its size.
bool write_from_tape(const Codec& c, std::string_view text, const Tape& tape, bool remove_nulls, std::size_t limit,
                     std::size_t memory_limit, std::string& out) {
    std::string written;
    std::size_t room = text.size() / 3 + 1024;
    if (text.size() >= (std::size_t{1} << 20)) {
        SizeOut size;
        if (!TapeWriter<SizeOut>(text, tape, remove_nulls, limit, memory_limit, size).value(c, 0) || size.n > limit)
            return false;
        room = size.n;
    }
    TextOut to(written, room);
    if (!TapeWriter<TextOut>(text, tape, remove_nulls, limit, memory_limit, to).value(c, 0) || to.size() > limit)
        return false;
    to.finish();
    out = std::move(written);
    return true;
}

}  // namespace

namespace detail {

bool read_text(const Codec& c, std::string_view text, void* out, Error& err, std::size_t memory_limit) {
    if (QuickReader(text, false, false, memory_limit, nullptr).read(c, out)) return true;
    reset_value(c, out);
    TextReader r(text, err);
    r.hold_limit = memory_limit;
    if (!read_text_value(c, r, out)) {
        r.fix_pending();
        return false;
    }
    return r.end();
}

bool read_document(const Codec& c, const Document& doc, void* out, Error& err) {
    std::string msg;
    if (!read_doc_value(c, doc, out, msg)) {
        err = Error{std::move(msg), 0, 0};
        return false;
    }
    return true;
}

bool read_text_as_document(const Codec& c, std::string_view text, bool remove_nulls, void* out, Error& err,
                           std::size_t memory_limit) {
    bool doc_road = false;
    return read_as_document(c, text, remove_nulls, false, out, err, doc_road, memory_limit);
}

bool compact_text(const Codec& c, std::string_view text, bool as_document, bool remove_nulls, std::size_t limit,
                  std::size_t memory_limit, void* scratch, std::string& out, Error& err) {
    // First the reading rules, one element at a time, each value kept on a tape (within its budget); then the
    // writing, from the tape where it holds the read.
    bool doc_road = false;
    std::optional<Tape> tape;
    if (text.size() < 0xffffffffu) {
        tape.emplace(tape_budget(text.size()));
        tape->reserve(text.size() / 64 + 16);
    }
    Tape* const kept = tape ? &*tape : nullptr;
    if (as_document) {
        if (!read_as_document(c, text, remove_nulls, true, scratch, err, doc_road, memory_limit, kept)) return false;
    } else if (!QuickReader(text, false, true, static_cast<std::size_t>(-1), kept).read(c, scratch)) {
        reset_value(c, scratch);
        if (kept) kept->clear();
        TextReader r(text, err);
        r.discard = true;
        r.tape = kept;
        if (!read_text_value(c, r, scratch)) {
            r.fix_pending();
            return false;
        }
        if (!r.end()) return false;
    }
    reset_value(c, scratch);
    if (tape && !doc_road && !tape->full() && write_from_tape(c, text, *tape, remove_nulls, limit, memory_limit, out))
        return true;
    tape.reset();
    const auto refused = [&](const CompactRewriter& rewriter) {
        if (!rewriter.over_memory()) {
            err = Error{"written record larger than " + std::to_string(limit) + " bytes", 0, 0};
        } else {
            // as the read gives it: with the position on the text road, without on the document road
            err = rewriter.failure();
            if (as_document) err.line = err.column = 0;
        }
        return false;
    };
    Writer w(Writer::Style::Compact);
    // A large text is measured first and its buffer made once at its size: a buffer that grows has its old and new
    // blocks alive together, and a text over the limit is refused before it is held.
    if (text.size() >= (std::size_t{1} << 20)) {
        Writer pieces(Writer::Style::Compact);
        CompactRewriter measure(text, remove_nulls, doc_road, limit, memory_limit, pieces, true);
        if (!measure.value(c)) return refused(measure);
        const std::size_t size = measure.written();
        pieces = Writer();
        w.reserve(size);
    }
    CompactRewriter rewriter(text, remove_nulls, doc_road, limit, memory_limit, w);
    if (!rewriter.value(c)) return refused(rewriter);
    out = w.take();
    return true;
}

void write(const Codec& c, Writer& w, const void* in) { write_value(c, w, in); }

void to_document(const Codec& c, Document& out, const void* in) { value_to_doc(c, out, in); }

}  // namespace detail
}  // namespace tavrix::json
