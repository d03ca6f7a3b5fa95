/*
 * Checks the mapping between SDL's physical keys and Windows virtual keys in both directions. Num
 * Lock is an input each way, because a keypad key stands for a digit or for a navigation key
 * depending on it.
 */
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/window/SdlKeys.h"
#include "platform/window/Window.h"

namespace {

namespace vk = platform::vk;

TEST(SdlKeysTest, physicalKeysGiveTheVirtualKeysWindowsGives) {
    struct Case {
        int scancode;
        bool numLock;
        std::uint8_t code;
        bool extended;
    };
    // End and keypad 1 without Num Lock share a code, so only the extended flag tells them apart;
    // the two Enter keys differ in the same way. Code 0 means the key has no virtual key.
    const Case cases[] = {
        {SDL_SCANCODE_A, false, 'A', false},
        {SDL_SCANCODE_0, false, '0', false},
        {SDL_SCANCODE_F12, false, vk::kF12, false},
        {SDL_SCANCODE_END, false, vk::kEnd, true},
        {SDL_SCANCODE_KP_1, false, vk::kEnd, false},
        {SDL_SCANCODE_KP_1, true, 0x61, false},
        {SDL_SCANCODE_KP_5, false, vk::kClear, false},
        {SDL_SCANCODE_KP_PERIOD, false, vk::kDelete, false},
        {SDL_SCANCODE_KP_PERIOD, true, vk::kDecimal, false},
        {SDL_SCANCODE_KP_ENTER, false, vk::kReturn, true},
        {SDL_SCANCODE_KP_DIVIDE, true, vk::kDivide, true},
        {SDL_SCANCODE_RCTRL, false, vk::kControl, true},
        {SDL_SCANCODE_LALT, false, vk::kMenu, false},
        {SDL_SCANCODE_RSHIFT, false, vk::kRightShift, false},
        {SDL_SCANCODE_APOSTROPHE, false, vk::kOem7, false},
        {SDL_SCANCODE_APPLICATION, false, 0, false},
    };
    for (const Case& c : cases) {
        const platform::VirtualKey key = platform::virtualKeyForScancode(c.scancode, c.numLock);
        EXPECT_EQ(key.code, c.code) << c.scancode << " " << c.numLock;
        EXPECT_EQ(key.extended, c.extended) << c.scancode << " " << c.numLock;
    }
}

TEST(SdlKeysTest, injectionFindsTheKeyBackInEitherNumLockState) {
    EXPECT_EQ(platform::scancodeForVirtualKey(vk::kEnd, true, false), SDL_SCANCODE_END);
    EXPECT_EQ(platform::scancodeForVirtualKey(vk::kEnd, false, false), SDL_SCANCODE_KP_1);
    EXPECT_EQ(platform::scancodeForVirtualKey(0x61, false, true), SDL_SCANCODE_KP_1);
    // 0x61 is what keypad 1 gives with Num Lock on, so with it off no key produces that code and
    // the answer is 0.
    EXPECT_EQ(platform::scancodeForVirtualKey(0x61, false, false), 0);
    EXPECT_EQ(platform::scancodeForVirtualKey(vk::kEscape, false, false), SDL_SCANCODE_ESCAPE);
}

}  // namespace
