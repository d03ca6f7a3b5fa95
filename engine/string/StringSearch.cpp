// Comparison, searching, splitting, hashing and checksums of String.

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/string/String.h"

namespace {

constexpr std::int64_t kHashModulus = 33554393;

unsigned char folded(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c; }

/// Compares at most count bytes as unsigned values, stopping at a NUL on either side.
int compareChars(const char* a, const char* b, std::uint32_t count) {
    if (String::caseSensitivity > 0) return count == 0 ? 0 : std::strncmp(a, b, count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char ca = folded(static_cast<unsigned char>(a[i]));
        const unsigned char cb = folded(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

/// The shorter range orders first when the common part is equal.
int compareRanges(const char* a, std::uint32_t countA, const char* b, std::uint32_t countB) {
    const int r = compareChars(a, b, std::min(countA, countB));
    if (r != 0) return r;
    return countA < countB ? -1 : (countA > countB ? 1 : 0);
}

std::int32_t findChars(const char* text, std::uint32_t length, const char* pattern, std::uint32_t patternLength,
                       std::uint32_t position) {
    // Only starts where the whole pattern fits: a shorter window past the end is never a match.
    if (patternLength == 0 || patternLength > length || position > length - patternLength) return -1;
    const char first = pattern[0];
    const char* p = text + position;
    const char* last = text + (length - patternLength);
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(last - p) + 1));
        if (p == nullptr) return -1;
        if (std::strncmp(p, pattern, patternLength) == 0) return static_cast<std::int32_t>(p - text);
        ++p;
    }
    return -1;
}

class CharSet {
public:
    explicit CharSet(const String& set) {
        for (const char c : set) members_[static_cast<unsigned char>(c)] = true;
    }
    bool contains(char c) const { return members_[static_cast<unsigned char>(c)]; }

private:
    std::array<bool, 256> members_{};
};

std::int32_t findFirst(const String& s, const String& set, std::uint32_t position, bool inSet) {
    const std::uint32_t len = s.length();
    if (position >= len) return -1;
    const CharSet members(set);
    const char* text = s.c_str();
    for (std::uint32_t i = position; i < len; ++i) {
        if (members.contains(text[i]) == inSet) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t findLast(const String& s, const String& set, std::uint32_t position, bool inSet) {
    const std::uint32_t len = s.length();
    if (len == 0) return -1;
    const CharSet members(set);
    const char* text = s.c_str();
    for (std::uint32_t i = std::min(position, len - 1) + 1; i-- > 0;) {
        if (members.contains(text[i]) == inSet) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::uint64_t loadLittleEndian64(const unsigned char* p) {
    std::uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = word << 8 | p[i];
    return word;
}

/// c0 x 32^7 + c1 x 32^6 + ... + c7 for eight bytes below 128 (c0 the lowest byte),
/// combining pairs, then quads, then the halves; no lane can carry into the next.
std::uint64_t eightCharacterBlock(std::uint64_t word) {
    const std::uint64_t pairs = (word & 0x00FF00FF00FF00FFull) * 32 + ((word >> 8) & 0x00FF00FF00FF00FFull);
    const std::uint64_t quads = (pairs & 0x0000FFFF0000FFFFull) * 1024 + ((pairs >> 16) & 0x0000FFFF0000FFFFull);
    return (quads & 0xFFFFFFFFull) * (std::uint64_t{1} << 20) + (quads >> 32);
}

}  // namespace

int String::compare(std::uint32_t position, std::uint32_t count, const String& other, std::uint32_t otherPosition,
                    std::uint32_t otherCount) const {
    if (position == otherPosition && text_ == other.text_) return 0;
    const std::uint32_t len = length();
    const std::uint32_t otherLen = other.length();
    const std::uint32_t p = std::min(position, len);
    const std::uint32_t q = std::min(otherPosition, otherLen);
    return compareRanges(text_ + p, std::min(count, len - p), other.text_ + q, std::min(otherCount, otherLen - q));
}

int String::compareNoCase(const String& other) const {
    --caseSensitivity;
    const int r = compare(other);
    ++caseSensitivity;
    return r;
}

bool equalsText(const String& a, const char* b) {
    if (b == nullptr || b[0] == '\0') return a.empty();
    const std::uint32_t length = a.length();
    // Unequal lengths never compare equal; the text's length is only read one past ours.
    if (strnlen(b, std::size_t{length} + 1) != length) return false;
    // b holds no NUL within the length, so a NUL in a is a difference either way
    // and the bytes decide as strncmp would.
    if (String::caseSensitivity > 0) return std::memcmp(a.c_str(), b, length) == 0;
    return compareChars(a.c_str(), b, length) == 0;
}

std::int32_t String::find(const String& pattern, std::uint32_t position) const {
    return findChars(text_, length(), pattern.text_, pattern.length(), position);
}

std::int32_t String::findText(const char* pattern, std::uint32_t position) const {
    if (pattern == nullptr) return -1;
    return findChars(text_, length(), pattern, static_cast<std::uint32_t>(strnlen(pattern, maxLength)), position);
}

std::int32_t String::rfind(const String& pattern, std::uint32_t end) const {
    const std::uint32_t m = pattern.length();
    if (m == 0) return 0;
    end = std::min(end, length());
    if (end < m) return -1;

    // Rolling hash of each window: sum of character x 32^k, k = 0 at its first character.
    // Every value stays below the modulus (2^25), so no step can overflow and the
    // filter never rejects a true match.
    constexpr auto modulus = static_cast<std::uint32_t>(kHashModulus);
    const auto* text = reinterpret_cast<const unsigned char*>(text_);
    const auto* wanted = reinterpret_cast<const unsigned char*>(pattern.text_);
    std::uint64_t topPower = 1;  // 32^(m-1)
    for (std::uint32_t k = 1; k < m; ++k) topPower = topPower * 32 % modulus;
    std::uint32_t start = end - m;
    std::uint32_t patternHash = 0;
    std::uint32_t windowHash = 0;
    for (std::uint32_t k = m; k-- > 0;) {
        patternHash = (patternHash * 32 + wanted[k]) % modulus;
        windowHash = (windowHash * 32 + text[start + k]) % modulus;
    }
    // The rolled value is kept only partly reduced, below 2 x modulus: 2^25 is 39
    // modulo 33554393, so folding the bits above 2^25 back in costs a multiply by
    // 39 instead of a division on the loop's dependency chain.
    static_assert((std::uint64_t{1} << 25) % kHashModulus == 39);
    const auto fold = [](std::uint32_t x) { return (x >> 25) * 39 + (x & ((1u << 25) - 1)); };
    std::uint32_t rolled = windowHash;
    for (;;) {
        const std::uint32_t canonical = rolled >= modulus ? rolled - modulus : rolled;
        if (canonical == patternHash && std::memcmp(text + start, wanted, m) == 0) {
            return static_cast<std::int32_t>(start);
        }
        if (start == 0) return -1;
        --start;
        const auto term = static_cast<std::uint32_t>(text[start + m] * topPower % modulus);
        rolled = fold((rolled + modulus - term) * 32 + text[start]);
    }
}

std::int32_t String::findFirstOf(const String& set, std::uint32_t position) const {
    return findFirst(*this, set, position, true);
}

std::int32_t String::findFirstNotOf(const String& set, std::uint32_t position) const {
    return findFirst(*this, set, position, false);
}

std::int32_t String::findLastOf(const String& set, std::uint32_t position) const {
    return findLast(*this, set, position, true);
}

std::int32_t String::findLastNotOf(const String& set, std::uint32_t position) const {
    return findLast(*this, set, position, false);
}

std::uint32_t String::split(const String& separators, std::vector<String>& parts) const {
    parts.clear();
    if (empty()) return 0;
    std::uint32_t start = 0;
    for (;;) {
        const std::int32_t d = findFirstOf(separators, start);
        const std::uint32_t stop = d == -1 ? length() : static_cast<std::uint32_t>(d);
        parts.push_back(fromSubstring(*this, start, stop - start));
        if (d == -1) break;
        start = stop + 1;
    }
    return static_cast<std::uint32_t>(parts.size());
}

std::int32_t String::hash() const {
    // h = (h x 32 + c) mod 33554393 per character, c a signed byte, the remainder
    // keeping the dividend's sign. While h is not negative and the bytes are below
    // 128 every remainder is a true modulo, so up to eight characters can be folded
    // in with one reduction; any other step goes one character at a time.
    constexpr std::uint64_t modulus = kHashModulus;
    constexpr std::array<std::uint64_t, 9> powers = [] {
        std::array<std::uint64_t, 9> p{};
        p[0] = 1;
        for (std::size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 32 % modulus;
        return p;
    }();
    const auto* p = reinterpret_cast<const unsigned char*>(text_);
    const unsigned char* const stop = p + length();
    std::int32_t h = 0;
    while (p != stop) {
        const auto k = static_cast<std::size_t>(std::min<std::ptrdiff_t>(8, stop - p));
        bool ascii;
        std::uint64_t block;  // the k characters as sum c_i x 32^(k-1-i), below 2^43
        if (k == 8) {
            ascii = (loadLittleEndian64(p) & 0x8080808080808080ull) == 0;
            block = eightCharacterBlock(loadLittleEndian64(p));
        } else {
            unsigned char highBits = 0;
            block = 0;
            for (std::size_t i = 0; i < k; ++i) {
                highBits |= p[i];
                block = block * 32 + p[i];
            }
            ascii = (highBits & 0x80) == 0;
        }
        if (h >= 0 && ascii) {
            // h x 32^k stays below 2^50, so the sum cannot overflow.
            h = static_cast<std::int32_t>((static_cast<std::uint64_t>(h) * powers[k] + block) % modulus);
            p += k;
            continue;
        }
        h = (h * 32 + static_cast<signed char>(*p)) % static_cast<std::int32_t>(kHashModulus);
        ++p;
    }
    return h;
}

std::uint32_t String::checksum() const {
    std::uint8_t s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (const char c : *this) {
        s1 = static_cast<std::uint8_t>(s1 + static_cast<unsigned char>(c));
        s2 = static_cast<std::uint8_t>(s2 + s1);
        s3 = static_cast<std::uint8_t>(s3 + s2);
        s4 = static_cast<std::uint8_t>(s4 + s3);
    }
    return std::uint32_t{s4} << 24 | std::uint32_t{s3} << 16 | std::uint32_t{s2} << 8 | s1;
}

std::size_t std::hash<String>::operator()(const String& s) const noexcept {
    // FNV-1a; comparisons stop at a NUL and may ignore case, so the hash does too.
    std::uint64_t h = 14695981039346656037ull;
    for (const char* p = s.c_str(); *p; ++p) {
        h ^= folded(static_cast<unsigned char>(*p));
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}
