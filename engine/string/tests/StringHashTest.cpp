// The string hash and the running checksum: values other code stores and compares.

#include <gtest/gtest.h>

#include <string>

#include "engine/string/String.h"

namespace {

// The text constructors stop at a NUL; appending keeps every byte.
String fromBytes(const std::string& bytes) {
    String s;
    for (const char c : bytes) s.append(1, c);
    return s;
}

TEST(StringHashTest, hashMatchesKnownValues) {
    struct Case {
        std::string text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 3202},
        {"abc", 102563},
        {"hello world", 5883329},  // reduced by the modulus along the way
        {"The quick brown fox jumps over the lazy dog", 15704075},
        {"\x80", -128},  // bytes of 128 and above count as negative
        {"a\x80", 2976},
        {std::string(8, '\xFF'), -1123624},  // the remainder keeps the sign of the dividend
    };
    for (const Case& c : cases) EXPECT_EQ(fromBytes(c.text).hash(), c.expected) << c.text;
}

TEST(StringHashTest, hashAgreesWithTheOneCharacterRecurrenceOnMixedText) {
    // The recurrence as stated, one character at a time in signed arithmetic.
    const auto reference = [](const std::string& text) {
        std::int32_t h = 0;
        for (const char c : text) h = (h * 32 + static_cast<signed char>(c)) % 33554393;
        return h;
    };
    std::uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 500; ++round) {
        std::string text(next() % 40, ' ');
        const std::uint32_t highEvery = round % 3 == 0 ? 0 : 1 + next() % 16;  // some texts are pure ASCII
        for (char& c : text) {
            c = static_cast<char>(highEvery != 0 && next() % highEvery == 0 ? 0x80 + next() % 128 : 1 + next() % 127);
        }
        ASSERT_EQ(fromBytes(text).hash(), reference(text)) << "round " << round;
    }
}

TEST(StringHashTest, checksumMatchesKnownValues) {
    struct Case {
        std::string text;
        std::uint32_t expected;
    };
    std::string allBytesThrice;
    for (int round = 0; round < 3; ++round) {
        for (int b = 0; b < 256; ++b) allBytesThrice += static_cast<char>(b);
    }
    const Case cases[] = {
        {"", 0},
        {"a", 0x61616161u},
        {"abc", 0xB5CF4A26u},
        {"hello world", 0x1D16005Cu},
        {"\x80", 0x80808080u},
        {std::string(8, '\xFF'), 0xB688DCF8u},
        {allBytesThrice, 0x40C08080u},  // every sum wraps, embedded NULs included
    };
    for (const Case& c : cases) EXPECT_EQ(fromBytes(c.text).checksum(), c.expected) << c.text.size() << " bytes";
}

}  // namespace
