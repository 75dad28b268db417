#pragma once
// Declarative JSON records.
//
// A record is a plain struct whose members carry their absent values as initializers, plus a table of its JSON
// members in declaration order:
//
//   struct SummonerDto {
//       std::string puuid;
//       std::int32_t profileIconId = 0;
//       TAVRIX_JSON_RECORD(SummonerDto)
//   };
//   // in a .cpp:
//   TAVRIX_JSON_DEFINE(SummonerDto, "SummonerDto",
//       json::required<&SummonerDto::puuid>("puuid"),
//       json::required<&SummonerDto::profileIconId>("profileIconId"))
//
// Member kinds follow the C++ type: std::string, bool, signed and unsigned integers, float/double,
// std::optional<T> (null reads as none), std::vector<T>, std::map<std::string|std::int64_t, T>, std::tuple<...> and
// std::pair<A, B> (a JSON array of exactly that many elements), Document (any value, kept as parsed) and nested
// records. `required` members fail the read when their key is missing;
// `member` ones keep their initializer; `required_null_is_absent` ones fail on a missing key but read null as
// their initializer; `text_if_string` ones (optional texts) take a string and pass over anything else. A record
// also reads from an array of its members in declaration order, unless it is defined with
// TAVRIX_JSON_DEFINE_OBJECT.
//
// Roads (see docs/modules.md): from_text reads straight from text (duplicate keys fail, positions in
// messages); from_document reads a parsed document (later duplicate wins, keys visited in byte order, no
// positions); from_text_as_document gives the document road's results from text.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "json/error.hpp"
#include "json/result.hpp"
#include "json/writer.hpp"

namespace tavrix::json {

enum class Kind : std::uint8_t {
    String, Bool, I8, I16, I32, I64, U8, U16, U32, U64, F32, F64, Document, Optional, Seq, Map, Record, Tuple,
};

struct Codec {
    Kind kind;
    const void* ops = nullptr;  // OptOps, SeqOps, MapOps, Record or TupleOps, by kind
};

struct OptOps {
    const Codec* inner;
    bool (*has)(const void*);
    void* (*emplace)(void*);
    void (*reset)(void*);
    const void* (*get)(const void*);
};

struct SeqOps {
    const Codec* elem;
    std::size_t elem_size;  // sizeof of one element
    void* (*push)(void*);
    void (*clear)(void*);
    std::size_t (*size)(const void*);
    const void* (*at)(const void*, std::size_t);
};

// A fixed number of elements of their own kinds, written as a JSON array.
struct TupleOps {
    std::string_view expected;  // "a tuple of size 2"
    std::size_t size;
    const Codec* const* elems;
    void* (*at)(void*, std::size_t);
    const void* (*cat)(const void*, std::size_t);
};

enum class KeyKind : std::uint8_t { String, I64 };

struct MapOps {
    const Codec* elem;
    KeyKind key_kind;
    std::size_t entry_size;  // the memory of one entry: its key and value, with the tree's node
    // Inserts the key (or finds it), resets its value, returns the value slot.
    void* (*slot)(void*, std::string_view key);
    void (*clear)(void*);
    std::size_t (*size)(const void*);
    // Calls fn for each entry in the map's order; the key is given as text.
    void (*for_each)(const void*, void* ctx, void (*fn)(void* ctx, std::string_view key, const void* value));
};

struct Member {
    std::string_view key;
    const Codec* codec;
    void* (*get)(void*);
    const void* (*cget)(const void*);
    bool required;
    // JSON null reads as the member's absent value (its initializer) instead of failing.
    bool null_is_absent = false;
    // An optional text read only when the value is a JSON string: any other value leaves it absent and a
    // repeated key is no error (the last occurrence decides).
    bool text_if_string = false;
    // The member's place from the start of its record, once known (Record::write_absent); else -1 and get().
    std::ptrdiff_t offset = -1;
    void* at(void* record) const { return offset >= 0 ? static_cast<char*>(record) + offset : get(record); }
};

struct Record {
    Record(std::string_view name, std::vector<Member> members, void (*reset)(void*));

    std::string name;          // "SummonerDto"
    std::string expected;      // "struct SummonerDto"
    std::string expected_len;  // "struct SummonerDto with 4 elements"
    std::vector<Member> members;
    void (*reset)(void*);      // back to a default-constructed value
    const void* defaults = nullptr;  // a default-constructed value: the members' absent values
    // Read only from a JSON object: the array form of the members is the wrong type.
    bool objects_only = false;

    // Index of the member with this key, or -1.
    int find(std::string_view key) const {
        for (std::size_t at = hash(key) & mask_;; at = (at + 1) & mask_) {
            const std::uint16_t slot = slots_[at];
            if (slot == 0) return -1;
            const std::string_view k = members[slot - 1].key;
            if (k.size() == key.size() && same_bytes(k, key)) return slot - 1;
        }
    }
    // The same, trying member `hint` first (the one after the member read last, where keys come in declaration
    // order).
    int find(std::string_view key, std::size_t hint) const {
        if (hint < count_ && members[hint].key.size() == key.size() && same_bytes(members[hint].key, key))
            return static_cast<int>(hint);
        return find(key);
    }

    // Equal texts of one size.
    static bool same_bytes(std::string_view a, std::string_view b) {
        const std::size_t n = a.size();
        if (n >= 8 && n <= 16) return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
        if (n < 8) return load_short(a.data(), n) == load_short(b.data(), n);
        return std::memcmp(a.data(), b.data(), n) == 0;
    }
    static std::uint64_t load8(const char* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    // The n < 8 bytes at p in one word (overlapping reads: for one n, equal words are equal bytes).
    static std::uint64_t load_short(const char* p, std::size_t n) {
        if (n >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return lo | std::uint64_t{hi} << 32;
        }
        if (n == 0) return 0;
        const auto b = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
        return b(0) | b(n / 2) << 8 | b(n - 1) << 16;
    }

    // Member i's key as the compact writer writes it after a comma (",\"key\":"), and its absent value written
    // compact (once `defaults` is set, by write_absent(), which also sets each member's offset). The keys lie one
    // after another with kKeyPadding bytes after the last, so that a copy may read that far past any key's end.
    static constexpr std::size_t kKeyPadding = 32;
    std::string_view written_key(std::size_t i) const {
        return std::string_view(written_keys_.data() + written_at_[i], written_at_[i + 1] - written_at_[i]);
    }
    // No two members have the same key.
    bool keys_distinct() const { return keys_distinct_; }
    // The required members, one bit each (member i: bit i % 64 of word i / 64).
    const std::vector<std::uint64_t>& required_words() const { return required_words_; }
    const std::string& absent_text(std::size_t i) const { return absent_texts_[i]; }
    void write_absent();

private:
    std::string written_keys_;
    std::vector<std::size_t> written_at_;
    std::vector<std::string> absent_texts_;
    bool keys_distinct_ = true;
    std::vector<std::uint64_t> required_words_;
    static std::size_t hash(std::string_view key) {
        const std::size_t n = key.size();
        const char* p = key.data();
        const std::uint64_t a = n >= 8 ? load8(p) : load_short(p, n);
        const std::uint64_t b = n >= 8 ? load8(p + n - 8) : 0;
        const std::uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
        return static_cast<std::size_t>(h >> 40);
    }
    // Open addressing over the members' keys: each slot a member index + 1, 0 when empty.
    std::vector<std::uint16_t> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;  // members.size()
};

template <class T, class = void>
struct CodecOf;  // specialised below; CodecOf<T>::get() gives the codec of T

namespace detail {
extern const Codec kString, kBool, kI8, kI16, kI32, kI64, kU8, kU16, kU32, kU64, kF32, kF64, kDocument;
template <class T>
struct MemberPtr;
template <class C, class T>
struct MemberPtr<T C::*> {
    using Class = C;
    using Type = T;
};
template <auto M>
void* get_member(void* p) {
    using C = typename MemberPtr<decltype(M)>::Class;
    return &(static_cast<C*>(p)->*M);
}
template <auto M>
const void* cget_member(const void* p) {
    using C = typename MemberPtr<decltype(M)>::Class;
    return &(static_cast<const C*>(p)->*M);
}
template <class T>
inline constexpr bool is_record_v = false;
template <class T>
concept HasRecord = requires { { T::json_record() } -> std::same_as<const Record&>; };

// Type-erased entry points (json/record.cpp).
bool read_text(const Codec& c, std::string_view text, void* out, Error& err, std::size_t memory_limit);
bool read_document(const Codec& c, const Document& doc, void* out, Error& err);
bool read_text_as_document(const Codec& c, std::string_view text, bool remove_nulls, void* out, Error& err,
                           std::size_t memory_limit);
// The compact text of what the text road (`as_document` false) or the document road over text reads; `scratch` is
// a default value of the codec's type, used to check the text one list element at a time.
bool compact_text(const Codec& c, std::string_view text, bool as_document, bool remove_nulls, std::size_t limit,
                  std::size_t memory_limit, void* scratch, std::string& out, Error& err);
void write(const Codec& c, Writer& w, const void* in);
void to_document(const Codec& c, Document& out, const void* in);
}  // namespace detail

#define TAVRIX_JSON_PRIMITIVE(T, C) \
    template <>                     \
    struct CodecOf<T> {             \
        static const Codec* get() { return &detail::C; } \
    };
TAVRIX_JSON_PRIMITIVE(std::string, kString)
TAVRIX_JSON_PRIMITIVE(bool, kBool)
TAVRIX_JSON_PRIMITIVE(std::int8_t, kI8)
TAVRIX_JSON_PRIMITIVE(std::int16_t, kI16)
TAVRIX_JSON_PRIMITIVE(std::int32_t, kI32)
TAVRIX_JSON_PRIMITIVE(std::int64_t, kI64)
TAVRIX_JSON_PRIMITIVE(std::uint8_t, kU8)
TAVRIX_JSON_PRIMITIVE(std::uint16_t, kU16)
TAVRIX_JSON_PRIMITIVE(std::uint32_t, kU32)
TAVRIX_JSON_PRIMITIVE(std::uint64_t, kU64)
TAVRIX_JSON_PRIMITIVE(float, kF32)
TAVRIX_JSON_PRIMITIVE(double, kF64)
TAVRIX_JSON_PRIMITIVE(Document, kDocument)
#undef TAVRIX_JSON_PRIMITIVE

template <class T>
struct CodecOf<std::optional<T>> {
    static const Codec* get() {
        static const OptOps ops{
            CodecOf<T>::get(),
            [](const void* p) { return static_cast<const std::optional<T>*>(p)->has_value(); },
            [](void* p) -> void* { return &static_cast<std::optional<T>*>(p)->emplace(); },
            [](void* p) { static_cast<std::optional<T>*>(p)->reset(); },
            [](const void* p) -> const void* { return &**static_cast<const std::optional<T>*>(p); },
        };
        static const Codec c{Kind::Optional, &ops};
        return &c;
    }
};

template <class T>
struct CodecOf<std::vector<T>> {
    static const Codec* get() {
        static const SeqOps ops{
            CodecOf<T>::get(),
            sizeof(T),
            [](void* p) -> void* { return &static_cast<std::vector<T>*>(p)->emplace_back(); },
            [](void* p) { static_cast<std::vector<T>*>(p)->clear(); },
            [](const void* p) { return static_cast<const std::vector<T>*>(p)->size(); },
            [](const void* p, std::size_t i) -> const void* { return &(*static_cast<const std::vector<T>*>(p))[i]; },
        };
        static const Codec c{Kind::Seq, &ops};
        return &c;
    }
};

namespace detail {
std::int64_t parse_i64_key(std::string_view key, bool& ok);
}

template <class K, class T>
    requires(std::is_same_v<K, std::string> || std::is_same_v<K, std::int64_t>)
struct CodecOf<std::map<K, T>> {
    using M = std::map<K, T>;
    static const Codec* get() {
        static const MapOps ops{
            CodecOf<T>::get(),
            std::is_same_v<K, std::string> ? KeyKind::String : KeyKind::I64,
            sizeof(typename M::value_type) + 48,
            [](void* p, std::string_view key) -> void* {
                auto& m = *static_cast<M*>(p);
                if constexpr (std::is_same_v<K, std::string>) {
                    auto& v = m[std::string(key)];
                    v = T{};
                    return &v;
                } else {
                    bool ok = false;
                    auto& v = m[detail::parse_i64_key(key, ok)];
                    v = T{};
                    return &v;
                }
            },
            [](void* p) { static_cast<M*>(p)->clear(); },
            [](const void* p) { return static_cast<const M*>(p)->size(); },
            [](const void* p, void* ctx, void (*fn)(void*, std::string_view, const void*)) {
                for (const auto& [k, v] : *static_cast<const M*>(p)) {
                    if constexpr (std::is_same_v<K, std::string>) {
                        fn(ctx, k, &v);
                    } else {
                        const std::string text = std::to_string(k);
                        fn(ctx, text, &v);
                    }
                }
            },
        };
        static const Codec c{Kind::Map, &ops};
        return &c;
    }
};

namespace detail {
template <class T, class... Ts>
struct TupleCodec {
    static_assert(sizeof...(Ts) > 0);
    template <std::size_t... I>
    static void* at(T& t, std::size_t i, std::index_sequence<I...>) {
        void* const ptrs[] = {static_cast<void*>(&std::get<I>(t))...};
        return ptrs[i];
    }
    static const Codec* get() {
        static const Codec* const elems[] = {CodecOf<Ts>::get()...};
        static const std::string expected = "a tuple of size " + std::to_string(sizeof...(Ts));
        static const TupleOps ops{
            expected,
            sizeof...(Ts),
            elems,
            [](void* p, std::size_t i) -> void* {
                return at(*static_cast<T*>(p), i, std::index_sequence_for<Ts...>{});
            },
            [](const void* p, std::size_t i) -> const void* {
                return at(*const_cast<T*>(static_cast<const T*>(p)), i, std::index_sequence_for<Ts...>{});
            },
        };
        static const Codec c{Kind::Tuple, &ops};
        return &c;
    }
};
}  // namespace detail

template <class... Ts>
struct CodecOf<std::tuple<Ts...>> : detail::TupleCodec<std::tuple<Ts...>, Ts...> {};
template <class A, class B>
struct CodecOf<std::pair<A, B>> : detail::TupleCodec<std::pair<A, B>, A, B> {};

template <detail::HasRecord R>
struct CodecOf<R> {
    static const Codec* get() {
        static const Codec c{Kind::Record, &R::json_record()};
        return &c;
    }
};

// A member whose missing key fails the read with "missing field `{}`".
template <auto M>
Member required(std::string_view key) {
    using T = typename detail::MemberPtr<decltype(M)>::Type;
    return Member{key, CodecOf<T>::get(), &detail::get_member<M>, &detail::cget_member<M>, true, false};
}

// A required member whose JSON null reads as its absent value; a missing key still fails.
template <auto M>
Member required_null_is_absent(std::string_view key) {
    using T = typename detail::MemberPtr<decltype(M)>::Type;
    return Member{key, CodecOf<T>::get(), &detail::get_member<M>, &detail::cget_member<M>, true, true};
}

// A member whose missing key leaves its initializer (its absent value).
template <auto M>
Member member(std::string_view key) {
    using T = typename detail::MemberPtr<decltype(M)>::Type;
    return Member{key, CodecOf<T>::get(), &detail::get_member<M>, &detail::cget_member<M>, false, false};
}

// An optional text member that takes a JSON string and leaves any other value, and every repetition of the key,
// to the reading rules of an undeclared key: the member is the text of the key's last occurrence when that is a
// string, else none.
template <auto M>
Member text_if_string(std::string_view key) {
    using T = typename detail::MemberPtr<decltype(M)>::Type;
    static_assert(std::is_same_v<T, std::optional<std::string>>, "text_if_string takes an optional text");
    return Member{key, CodecOf<T>::get(), &detail::get_member<M>, &detail::cget_member<M>, false, false, true};
}

template <class R>
Record make_record(std::string_view name, std::vector<Member> members) {
    // destroyed and made again, so that no member keeps the block of its former value
    Record r(name, std::move(members), [](void* p) {
        R* rec = static_cast<R*>(p);
        std::destroy_at(rec);
        std::construct_at(rec);
    });
    static const R defaults{};
    r.defaults = &defaults;
    r.write_absent();
    return r;
}

template <class R>
Record make_object_record(std::string_view name, std::vector<Member> members) {
    Record r = make_record<R>(name, std::move(members));
    r.objects_only = true;
    return r;
}

// ---- reading and writing any codec'd type ----

// What a value read from text may take in memory, as the readers count it (each list element, map entry and
// long text with its share of the allocator's overhead; by the document road's rules over a text also 16 bytes a
// member of each map being read): past `memory_limit` the read fails with "record larger than {memory_limit}
// bytes in memory" (kMaxRecordBytes, error.hpp, unless told otherwise). Documents already parsed are read without
// the count.

template <class T>
Result<T, Error> from_text(std::string_view text, std::size_t memory_limit = kMaxRecordBytes) {
    T out{};
    Error err;
    if (!detail::read_text(*CodecOf<T>::get(), text, &out, err, memory_limit)) return Err{std::move(err)};
    return out;
}

template <class T>
Result<T, Error> from_document(const Document& doc) {
    T out{};
    Error err;
    if (!detail::read_document(*CodecOf<T>::get(), doc, &out, err)) return Err{std::move(err)};
    return out;
}

enum class Nulls { Keep, Remove };

// The document road's result for text: parse (syntax errors with positions), optionally drop null members,
// then read by the document rules (no positions).
template <class T>
Result<T, Error> from_text_as_document(std::string_view text, Nulls nulls = Nulls::Keep,
                                       std::size_t memory_limit = kMaxRecordBytes) {
    T out{};
    Error err;
    if (!detail::read_text_as_document(*CodecOf<T>::get(), text, nulls == Nulls::Remove, &out, err, memory_limit))
        return Err{std::move(err)};
    return out;
}

// ---- compact text straight from text ----
//
// to_compact(from_text<T>(text)) with from_text's failures, and to_compact(from_text_as_document<T>(text, nulls))
// with its failures, without the whole record in memory: the text is first read by the same rules one list or
// map element at a time (each dropped once read), then written again member by member in declaration order,
// absent members as their initializers. What stays is the written text and, per map being written, an entry of
// 16 bytes per key read (the keys with escapes decoded beside them): past `memory_limit` these fail as the read
// does, with "record larger than {memory_limit} bytes in memory". A written text longer than `limit` bytes fails
// with "written record larger than {limit} bytes".
inline constexpr std::size_t kMaxCompactBytes = std::size_t{96} << 20;

template <class T>
Result<std::string, Error> compact_from_text(std::string_view text, std::size_t limit = kMaxCompactBytes,
                                             std::size_t memory_limit = kMaxRecordBytes) {
    T scratch{};
    std::string out;
    Error err;
    if (!detail::compact_text(*CodecOf<T>::get(), text, false, false, limit, memory_limit, &scratch, out, err))
        return Err{std::move(err)};
    return out;
}

template <class T>
Result<std::string, Error> compact_from_text_as_document(std::string_view text, Nulls nulls = Nulls::Keep,
                                                         std::size_t limit = kMaxCompactBytes,
                                                         std::size_t memory_limit = kMaxRecordBytes) {
    T scratch{};
    std::string out;
    Error err;
    if (!detail::compact_text(*CodecOf<T>::get(), text, true, nulls == Nulls::Remove, limit, memory_limit, &scratch,
                              out, err))
        return Err{std::move(err)};
    return out;
}

template <class T>
void Writer::value(const T& v) {
    detail::write(*CodecOf<T>::get(), *this, &v);
}

template <class T>
std::string to_compact(const T& v) {
    Writer w(Writer::Style::Compact);
    w.value(v);
    return w.take();
}

template <class T>
std::string to_pretty(const T& v) {
    Writer w(Writer::Style::Pretty);
    w.value(v);
    return w.take();
}

// The document form: objects order their members by key bytes.
template <class T>
Document to_document(const T& v);

}  // namespace tavrix::json

#define TAVRIX_JSON_RECORD(Type) static const ::tavrix::json::Record& json_record();

#define TAVRIX_JSON_DEFINE(Type, Name, ...)                                                     \
    const ::tavrix::json::Record& Type::json_record() {                                         \
        static const ::tavrix::json::Record r = ::tavrix::json::make_record<Type>(Name, {__VA_ARGS__}); \
        return r;                                                                               \
    }

// The same for a record read only from JSON objects.
#define TAVRIX_JSON_DEFINE_OBJECT(Type, Name, ...)                                              \
    const ::tavrix::json::Record& Type::json_record() {                                         \
        static const ::tavrix::json::Record r =                                                 \
            ::tavrix::json::make_object_record<Type>(Name, {__VA_ARGS__});                      \
        return r;                                                                               \
    }
