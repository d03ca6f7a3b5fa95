#pragma once
// The engine's character string: copy-on-write and reference counted. A String
// is one pointer to NUL-terminated characters preceded by three 32-bit words
// (reference count, capacity, length). Copies share the block; the characters
// are copied only when a shared string is about to change. Every empty string
// shares one static block, so empty strings never allocate.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <vector>

class String {
public:
    /// "All the rest" for every count argument.
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;
    /// Longest string; keeps every position representable in the signed search results.
    static constexpr std::uint32_t maxLength = 0x7FFFFFFFu;

    /// The header in front of the characters.
    struct Rep {
        std::int32_t refCount;
        std::uint32_t capacity;
        std::uint32_t length;
    };
    /// The shared representation of every empty string; its count starts at 1 so it is never freed.
    struct EmptyRep {
        Rep rep;
        char text[4];
    };
    static EmptyRep emptyRep;

    /// Comparisons are case-sensitive while this is above 0. Lower it by one
    /// around a comparison to ignore case; it is a counter so that this nests.
    static std::int32_t caseSensitivity;

    String() noexcept : text_(emptyRep.text) { ++emptyRep.rep.refCount; }
    /// The first min(strlen(text), count) characters; null or empty gives the shared empty string.
    String(const char* text, std::uint32_t count = npos);  // converting on purpose
    /// The characters from position (clipped to the text) on, at most count of them.
    String(const char* text, std::uint32_t position, std::uint32_t count);
    String(const String& other) noexcept : text_(other.text_) { ++rep()->refCount; }
    String(String&& other) noexcept : text_(other.text_) {
        other.text_ = emptyRep.text;
        ++emptyRep.rep.refCount;
    }
    ~String() { release(text_); }

    String& operator=(const String& other) noexcept { return assign(other); }
    String& operator=(String&& other) noexcept;
    String& operator=(const char* text) { return assignText(text); }

    /// A range of other; the whole of it shares other's representation.
    static String fromSubstring(const String& other, std::uint32_t position, std::uint32_t count = npos);

    String& assign(const String& other) noexcept;
    String& assign(const String& other, std::uint32_t position, std::uint32_t count);
    String& assignText(const char* text);

    std::uint32_t length() const { return rep()->length; }
    std::uint32_t capacity() const { return rep()->capacity; }
    bool empty() const { return rep()->length == 0; }
    const char* c_str() const { return text_; }
    const char* begin() const { return text_; }
    const char* end() const { return text_ + rep()->length; }
    /// How many strings share this representation (diagnostics and tests).
    std::int32_t referenceCount() const { return rep()->refCount; }

    char operator[](std::uint32_t index) const { return text_[index]; }
    /// Mutable access; a shared representation is copied first. The terminator
    /// (index length()) may be read; an index above it throws std::out_of_range.
    char& operator[](std::uint32_t index) {
        if (index >= length()) return terminatorAt(index);
        if (rep()->refCount > 1) detach();
        return text_[index];
    }

    // Edits. Positions above the length are taken as the length; counts are clipped.

    /// The core edit: replaces removeCount characters at at by a range of source.
    /// Returns a pointer to the character at at in the result.
    char* replace(std::uint32_t at, std::uint32_t removeCount, const String& source, std::uint32_t sourcePosition = 0,
                  std::uint32_t sourceCount = npos);
    String& append(const String& source, std::uint32_t position = 0, std::uint32_t count = npos) {
        // Fast path: a private block with room and a source that is another string.
        Rep* own = rep();
        const Rep* from = source.rep();
        if (own->refCount == 1 && source.text_ != text_ && position <= from->length) {
            const std::uint32_t n = count < from->length - position ? count : from->length - position;
            if (n <= own->capacity - own->length) {
                std::memcpy(text_ + own->length, source.text_ + position, n);
                own->length += n;
                text_[own->length] = '\0';
                return *this;
            }
        }
        replace(own->length, 0, source, position, count);
        return *this;
    }
    String& append(std::uint32_t count, char c) {
        Rep* own = rep();
        if (own->refCount == 1 && count <= own->capacity - own->length) {
            std::memset(text_ + own->length, c, count);
            own->length += count;
            text_[own->length] = '\0';
            return *this;
        }
        return appendFill(count, c);
    }
    /// Appends count bytes in place when the text is private and has room
    /// for them; false, with nothing changed, otherwise.
    bool appendInRoom(const void* bytes, std::uint32_t count) {
        Rep* own = rep();
        if (own->refCount != 1 || count > own->capacity - own->length) return false;
        std::memcpy(text_ + own->length, bytes, count);
        own->length += count;
        text_[own->length] = '\0';
        return true;
    }
    String& insert(std::uint32_t at, const String& source, std::uint32_t position = 0, std::uint32_t count = npos);
    String& erase(std::uint32_t position, std::uint32_t count = npos);
    String& resize(std::uint32_t newLength, char fill);
    /// Replaces every occurrence of pattern, left to right; replaced text is not searched again.
    /// Throws std::length_error, leaving the text unchanged, when the result would pass maxLength.
    String& replaceAll(const String& pattern, const String& replacement);
    /// replaceAll when the result has at most limit characters; otherwise the
    /// text stays unchanged and the answer is false.
    bool replaceAllWithin(const String& pattern, const String& replacement, std::uint32_t limit);
    /// Makes room for capacity characters without changing the text.
    void reserve(std::uint32_t newCapacity) {
        if (rep()->capacity < newCapacity) grow(newCapacity);
    }
    /// Gives this string a private copy; call only when the representation is shared.
    void detach();
    char* toLower();
    char* toUpper();
    /// A copy with A-Z turned into a-z; this string is unchanged.
    String lowered() const;
    void swap(String& other) noexcept {
        char* t = text_;
        text_ = other.text_;
        other.text_ = t;
    }

    String& operator+=(const String& source) { return append(source); }
    String& operator+=(char c) { return append(1, c); }

    // Queries.

    /// Negative, 0 or positive, honouring caseSensitivity; the two ranges are clipped to their strings.
    int compare(std::uint32_t position, std::uint32_t count, const String& other, std::uint32_t otherPosition = 0,
                std::uint32_t otherCount = npos) const;
    int compare(const String& other) const { return compare(0, npos, other, 0, npos); }
    /// compare over both whole strings, ignoring the case of A-Z.
    int compareNoCase(const String& other) const;

    /// First occurrence at or after position; -1 when none or the pattern is empty.
    std::int32_t find(const String& pattern, std::uint32_t position = 0) const;
    std::int32_t findText(const char* pattern, std::uint32_t position = 0) const;
    /// Start of the last occurrence lying wholly before index end; 0 for an empty pattern.
    std::int32_t rfind(const String& pattern, std::uint32_t end = npos) const;
    std::int32_t findFirstOf(const String& set, std::uint32_t position = 0) const;
    std::int32_t findFirstNotOf(const String& set, std::uint32_t position = 0) const;
    std::int32_t findLastOf(const String& set, std::uint32_t position = npos) const;
    std::int32_t findLastNotOf(const String& set, std::uint32_t position = npos) const;

    /// The characters from position on; like the (text, position, count) constructor it stops at a NUL.
    String substr(std::uint32_t position, std::uint32_t count = npos) const;
    /// Copies up to count characters from position; writes no terminator; returns the number copied.
    std::uint32_t copy(char* destination, std::uint32_t count, std::uint32_t position = 0) const;
    /// Every separator character ends a part; empty parts are kept. Returns the number of parts.
    std::uint32_t split(const String& separators, std::vector<String>& parts) const;

    /// Polynomial hash (base 32, modulo 33554393) over the characters as signed bytes.
    std::int32_t hash() const;
    /// Four running 8-bit sums packed as s4 s3 s2 s1.
    std::uint32_t checksum() const;

    // Formatting and parsing; both ignore the process locale.

    /// printf-style into this string, at most 4095 characters; answers the count, or -1 when cut.
    int format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    /// printf-style into out, at most 2047 characters; answers the count, or -1 when cut.
    static int vformat(String& out, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
    /// sscanf-style over the characters; answers the fields converted, -1 when the input ends first.
    int scan(const char* format, ...) const __attribute__((format(scanf, 2, 3)));
    static int vscan(const String& in, const char* format, va_list arguments) __attribute__((format(scanf, 2, 0)));

private:
    struct Adopt {};
    /// Takes over a representation whose count already includes this string.
    String(Adopt, char* text) noexcept : text_(text) {}

    static Rep* repOf(char* text) { return reinterpret_cast<Rep*>(text - sizeof(Rep)); }
    Rep* rep() const { return repOf(text_); }

    static char* newRep(std::uint32_t capacity, std::uint32_t length);
    static char* copyRep(std::uint32_t capacity, std::uint32_t length, const char* source);
    static char* newFilledRep(std::uint32_t capacity, std::uint32_t length, char c);
    static void release(char* text) noexcept;

    [[noreturn]] static void throwOutOfRange();
    /// Mutable access at or past the end. The shared empty text is never handed
    /// out: an empty string answers a spare byte that reads as NUL, so a write
    /// through it cannot reach the text every empty string shares.
    char& terminatorAt(std::uint32_t index);
    void grow(std::uint32_t newCapacity);
    String& appendFill(std::uint32_t count, char c);
    template <typename Writer>
    char* edit(std::uint32_t at, std::uint32_t removeCount, const char* source, std::uint32_t insertCount,
               Writer writeInserted);

    char* text_;
};

/// printf-style into one shared String, at most 4095 characters. The result is
/// overwritten by the next call, so callers copy it.
const String& formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

String concatStrings(const String& left, const String& right);
String concatCStringString(const char* left, const String& right);
String concatStringCString(const String& left, const char* right);

inline String operator+(const String& left, const String& right) { return concatStrings(left, right); }
inline String operator+(const char* left, const String& right) { return concatCStringString(left, right); }
inline String operator+(const String& left, const char* right) { return concatStringCString(left, right); }

// Two strings that share a representation are equal at once; two of unequal
// lengths never compare equal, whatever the case mode or embedded NULs, so
// only equal lengths need their characters read, and under case-sensitive
// comparison a first character that differs settles it.
inline bool operator==(const String& a, const String& b) {
    if (a.c_str() == b.c_str()) return true;
    const std::uint32_t length = a.length();
    if (length != b.length()) return false;
    if (length == 0) return true;
    if (a.c_str()[0] != b.c_str()[0] && String::caseSensitivity > 0) return false;
    return a.compare(b) == 0;
}
inline bool operator!=(const String& a, const String& b) { return !(a == b); }
inline bool operator<(const String& a, const String& b) { return a.c_str() != b.c_str() && a.compare(b) < 0; }
inline bool operator>(const String& a, const String& b) { return b < a; }
inline bool operator<=(const String& a, const String& b) { return !(b < a); }
inline bool operator>=(const String& a, const String& b) { return !(a < b); }
/// Equality with a C text, whatever its length: reads the text no further than one past ours.
bool equalsText(const String& a, const char* b);
inline bool operator==(const String& a, const char* b) {
    // A literal's length is known when the call is compiled: no walk over
    // the text for it, and a fixed-size compare under case-sensitive mode.
    if (__builtin_constant_p(b != nullptr) && b != nullptr && __builtin_constant_p(__builtin_strlen(b))) {
        const std::size_t length = __builtin_strlen(b);
        if (a.length() != length) return false;
        if (String::caseSensitivity > 0) return length == 0 || std::memcmp(a.c_str(), b, length) == 0;
    }
    return equalsText(a, b);
}
inline bool operator!=(const String& a, const char* b) { return !(a == b); }
inline bool operator==(const char* a, const String& b) { return b == a; }
inline bool operator!=(const char* a, const String& b) { return !(b == a); }

std::ostream& operator<<(std::ostream& out, const String& s);

namespace std {
/// Hashes the text up to its first NUL with A-Z folded, so that it agrees with
/// operator== whatever String::caseSensitivity is.
template <>
struct hash<String> {
    std::size_t operator()(const String& s) const noexcept;
};
}  // namespace std
