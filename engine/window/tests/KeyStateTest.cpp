/*
 * Pins down the key code tables and the press and release rules of the keyboard state, then the
 * key events. The down table outlives a test, so the fixture resets it on both sides, while the
 * modifier word belongs to the fixture and is passed by reference on each press and release. Calls
 * therefore build on each other within one test. The name tests need no state and run without the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/event/EventManager.h"
#include "engine/window/KeyEvent.h"
#include "engine/window/KeyState.h"

namespace {

class KeyStateTest : public testing::Test {
protected:
    void SetUp() override { resetKeyStateForTests(); }
    void TearDown() override { resetKeyStateForTests(); }

    std::uint8_t press(int code) { return updateKeyState(code, 1, modifiers); }
    std::uint8_t release(int code) { return updateKeyState(code, 0, modifiers); }

    std::uint16_t modifiers = 0;
};

TEST_F(KeyStateTest, typedCharactersFollowTheUsLayoutWithAndWithoutShift) {
    struct Case {
        int code;
        char plain;
        char shifted;
    };
    // Keypad codes such as 144 give the same character with and without shift; rows with 0 are
    // keys that type nothing, among them 200, which lies past the named codes.
    const std::vector<Case> cases = {
        {32, ' ', ' '},  {65, 'a', 'A'},  {90, 'z', 'Z'},  {39, '\'', '"'}, {44, ',', '<'},  {45, '-', '_'},
        {46, '.', '>'},  {47, '/', '?'},  {48, '0', ')'},  {49, '1', '!'},  {50, '2', '@'},  {51, '3', '#'},
        {52, '4', '$'},  {53, '5', '%'},  {54, '6', '^'},  {55, '7', '&'},  {56, '8', '*'},  {57, '9', '('},
        {59, ';', ':'},  {61, '=', '+'},  {91, '[', '{'},  {92, '\\', '|'}, {93, ']', '}'},  {96, '`', '~'},
        {144, '0', '0'}, {153, '9', '9'}, {154, '.', '.'}, {156, '/', '/'}, {157, '*', '*'}, {158, '-', '-'},
        {159, '+', '+'}, {155, 0, 0},     {129, 0, 0},     {140, 0, 0},     {8, 0, 0},       {10, 0, 0},
        {34, 0, 0},      {200, 0, 0},     {0, 0, 0},
    };
    for (const Case& c : cases) {
        modifiers = 0;
        EXPECT_EQ(press(c.code), static_cast<std::uint8_t>(c.plain)) << "code " << c.code;
        // The word is set directly, without pressing code 16, so the shifted result has to come
        // from the word and not from the down table.
        modifiers = keymod::kShift | keymod::kLeftShift;
        EXPECT_EQ(press(c.code), static_cast<std::uint8_t>(c.shifted)) << "code " << c.code << " with shift";
        EXPECT_EQ(modifiers, keymod::kShift | keymod::kLeftShift) << "only modifier keys change the word";
    }
}

TEST_F(KeyStateTest, modifierKeysSetTheirSideAndTheCombinedBit) {
    struct Case {
        int code;
        std::uint16_t held;
    };
    // Each side sets two bits: code 16 gives 0x0001 | 0x0002 = 0x0003, code 17 gives 0x0001 |
    // 0x0004 = 0x0005.
    const std::vector<Case> cases = {
        {16, keymod::kShift | keymod::kLeftShift},     {17, keymod::kShift | keymod::kRightShift},
        {18, keymod::kControl | keymod::kLeftControl}, {19, keymod::kControl | keymod::kRightControl},
        {20, keymod::kAlt | keymod::kLeftAlt},         {21, keymod::kAlt | keymod::kRightAlt},
    };
    for (const Case& c : cases) {
        modifiers = 0;
        EXPECT_EQ(press(c.code), 0) << "code " << c.code;
        EXPECT_EQ(modifiers, c.held) << "code " << c.code;
        EXPECT_TRUE(isKeyDown(static_cast<std::uint8_t>(c.code)));
        EXPECT_EQ(release(c.code), 0);
        EXPECT_EQ(modifiers, 0) << "code " << c.code;
        EXPECT_FALSE(isKeyDown(static_cast<std::uint8_t>(c.code)));
    }
}

TEST_F(KeyStateTest, leftShiftThenAGivesCapitalAndReleasingOneShiftKeepsTheOther) {
    press(16);
    EXPECT_EQ(press(65), 'A');
    press(17);
    release(16);
    // The combined bit must stay while the right shift is held: 0x0001 | 0x0004 = 0x0005. It goes
    // with the last side.
    EXPECT_EQ(modifiers, keymod::kShift | keymod::kRightShift);
    EXPECT_EQ(press(65), 'A');
    release(17);
    EXPECT_EQ(modifiers, 0);
    EXPECT_EQ(press(65), 'a');
}

// Caps lock goes from 0 to 0x0200 on the first press, stays on release and returns to 0 on the
// second press; num lock does the same with 0x0400.
TEST_F(KeyStateTest, lockKeysToggleOnEachPressOnlyAndDoNotChangeCharacters) {
    EXPECT_EQ(press(12), 0);
    EXPECT_EQ(modifiers, keymod::kCapsLock);
    release(12);
    EXPECT_EQ(modifiers, keymod::kCapsLock) << "release does not toggle";
    EXPECT_EQ(press(65), 'a') << "caps lock does not change the character";
    press(12);
    EXPECT_EQ(modifiers, 0);

    press(33);
    EXPECT_EQ(modifiers, keymod::kNumLock);
    EXPECT_EQ(press(145), '1');
    release(33);
    press(33);
    EXPECT_EQ(modifiers, 0);
}

TEST_F(KeyStateTest, stateTableKeepsTheLastValueAndUsesTheLowEightBitsOfTheCode) {
    press(0x141);  // key 0x41
    EXPECT_EQ(keyState(0x41), 1);
    // The down value is stored as given, so 2 comes back as 2 and not as 1; 0xFF is the highest
    // code the table can be asked for.
    updateKeyState(0xFF, 2, modifiers);
    EXPECT_EQ(keyState(0xFF), 2);
    release(0x41);
    EXPECT_EQ(keyState(0x41), 0);
}

TEST(KeyNameTest, tableNamesEveryCodeAndLeavesTheRestEmpty) {
    struct Case {
        int code;
        const char* name;
    };
    // The rows take both ends of runs of names, such as 129 and 140 for F1 to F12, and the gaps
    // beside them, such as 128 and 141. Codes 160 and 255 lie past the last named code.
    const std::vector<Case> cases = {
        {0, "null"},       {1, "lbutton"},    {6, "printscr"},   {11, "escape"},   {12, "caps"},       {21, "ralt"},
        {26, "up"},        {33, "numlock"},   {34, ""},          {38, ""},         {39, "apostrophe"}, {40, ""},
        {43, ""},          {44, "comma"},     {47, "slash"},     {48, "0"},        {57, "9"},          {58, ""},
        {59, "semicolon"}, {60, ""},          {61, "equals"},    {62, ""},         {64, ""},           {65, "A"},
        {90, "Z"},         {91, "lbracket"},  {92, "backslash"}, {93, "bracket"},  {94, ""},           {95, ""},
        {96, "grave"},     {97, ""},          {128, ""},         {129, "F1"},      {134, "F6"},        {140, "F12"},
        {141, ""},         {143, ""},         {144, "numpad0"},  {153, "numpad9"}, {154, "decimal"},   {155, "npenter"},
        {156, "divide"},   {157, "multiply"}, {158, "subtract"}, {159, "add"},     {160, ""},          {255, ""},
    };
    for (const Case& c : cases) {
        // EXPECT_STREQ tells null from an empty string, so a code without a name has to give an
        // empty string.
        EXPECT_STREQ(keyCodeName(static_cast<std::uint8_t>(c.code)), c.name) << "code " << c.code;
    }
}

TEST(KeyNameTest, prefixesHeldSidesInShiftControlAltOrderBeforeTheName) {
    struct Case {
        int code;
        std::uint16_t modifiers;
        const char* name;
    };
    // Only side bits make a prefix, and left and right make the same one. Right shift, left
    // control and left alt with code 65 give all three prefixes before A, while the three combined
    // bits give plain A.
    const std::vector<Case> cases = {
        {26, keymod::kLeftControl | keymod::kRightAlt, "<ctrl><alt>up"},
        {0, 0, ""},
        {0, keymod::kLeftShift, "<shift>"},
        {65, 0, "A"},
        {65, keymod::kRightShift | keymod::kLeftControl | keymod::kLeftAlt, "<shift><ctrl><alt>A"},
        {65, keymod::kShift | keymod::kControl | keymod::kAlt, "A"},  // only the side bits count
        {0x100, 0, ""},                                               // low eight bits: code 0
        {0x141, 0, "A"},
        {200, keymod::kLeftAlt, "<alt>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(keyName(c.code, c.modifiers).c_str()), c.name) << "code " << c.code;
    }
}

TEST(KeyEventTest, keyEventsHaveTheirTypesAndCloneEveryField) {
    EXPECT_EQ(eventTypeName(KeyPressEvent::eventType()), "key press");
    EXPECT_EQ(eventTypeName(KeyReleaseEvent::eventType()), "key release");

    // The time needs more than 32 bits and the modifiers, 0x0200 | 0x0080 = 0x0280, more than 8,
    // so a copy that narrowed either would fail below.
    const KeyReleaseEvent release(123456789012LL, 'a', 65, keymod::kCapsLock | keymod::kLeftAlt);
    const std::unique_ptr<Event> copy = release.clone();
    const auto* typed = dynamic_cast<const KeyReleaseEvent*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->type(), KeyReleaseEvent::eventType());
    EXPECT_EQ(typed->time, 123456789012LL);
    EXPECT_EQ(typed->character, 'a');
    EXPECT_EQ(typed->key, 65);
    EXPECT_EQ(typed->modifiers, keymod::kCapsLock | keymod::kLeftAlt);
    EXPECT_FALSE(typed->isImmediate());
}

}  // namespace
