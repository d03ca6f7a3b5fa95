#pragma once
// Random texts over a small alphabet and a plain replace-all to check text
// operations against: the same seed draws the same texts on every run.

#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

/// A linear congruential generator, so random rounds repeat exactly.
class TestRandom {
public:
    explicit TestRandom(std::uint32_t seed) : seed_(seed) {}

    /// A draw from 0 to n - 1.
    std::uint32_t below(std::uint32_t n) {
        seed_ = seed_ * 1664525u + 1013904223u;
        return (seed_ >> 8) % n;
    }

    /// Up to maxLength characters (the length drawn first), each drawn from the alphabet.
    std::string text(std::uint32_t maxLength, const char* alphabet) {
        const auto letters = static_cast<std::uint32_t>(std::strlen(alphabet));
        std::string t(below(maxLength + 1), ' ');
        for (char& c : t) c = alphabet[below(letters)];
        return t;
    }

private:
    std::uint32_t seed_;
};

/// Replace-all written out plainly: scan left to right, and at each position
/// either take a whole occurrence or copy one character.
inline std::string slowReplaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
    if (pattern.empty()) return text;
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, pattern.size(), pattern) == 0) {
            out += replacement;
            i += pattern.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace testsupport
