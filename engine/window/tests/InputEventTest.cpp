/*
 * Checks that key and mouse events survive cloning and have type numbers of their own.
 * expectCloneOf clones an event and compares the copy through the function passed in. A field is
 * covered only if that function compares it, so a new field has to be added there.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/window/KeyEvent.h"
#include "engine/window/MouseEvent.h"

namespace {

/// The clone is of the same class and type and carries every field.
template <typename E, typename Same>
void expectCloneOf(const E& event, Same same) {
    std::unique_ptr<Event> copy = event.clone();
    ASSERT_NE(copy, nullptr);
    // A clone made as another class gives null here.
    auto* typed = dynamic_cast<E*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(copy->type(), E::eventType());
    EXPECT_TRUE(same(event, *typed));
    EXPECT_FALSE(copy->isImmediate());
}

TEST(InputEventTest, everyInputEventClonesToItsOwnClassWithEveryField) {
    const auto sameKey = [](const auto& a, const auto& b) {
        return a.time == b.time && a.character == b.character && a.key == b.key && a.modifiers == b.modifiers;
    };
    const auto sameButton = [](const auto& a, const auto& b) {
        return a.time == b.time && a.button == b.button && a.modifiers == b.modifiers && a.x == b.x && a.y == b.y;
    };
    // 0x3001 combines the shift, extended and auto-repeat bits.
    expectCloneOf(KeyPressEvent(-7, 'a', 'A', 0x3001), sameKey);
    // A time of 2 to the 40th needs more than 32 bits, so a copy that narrowed it would differ.
    expectCloneOf(KeyReleaseEvent(1LL << 40, 0, 200, 0x1000), sameKey);
    expectCloneOf(MousePressEvent(-3, 4, 1, 9, 5), sameButton);
    expectCloneOf(MouseReleaseEvent(3, -4, 2, 8, 6), sameButton);
    expectCloneOf(MouseDoubleEvent(30, 40, 3, 7, 7), sameButton);
    expectCloneOf(MouseMoveEvent(11, 12, 0x40, 8), [](const auto& a, const auto& b) {
        return a.time == b.time && a.modifiers == b.modifiers && a.x == b.x && a.y == b.y;
    });
    expectCloneOf(MouseWheelEvent(1, 2, -1.5f, 3, 9), [](const auto& a, const auto& b) {
        return a.time == b.time && a.delta == b.delta && a.modifiers == b.modifiers && a.x == b.x && a.y == b.y;
    });
}

TEST(InputEventTest, eachClassHasItsOwnRegisteredType) {
    const int types[] = {KeyPressEvent::eventType(),     KeyReleaseEvent::eventType(),  MousePressEvent::eventType(),
                         MouseReleaseEvent::eventType(), MouseDoubleEvent::eventType(), MouseMoveEvent::eventType(),
                         MouseWheelEvent::eventType()};
    for (std::size_t i = 0; i < std::size(types); ++i) {
        EXPECT_GE(types[i], 0);
        // Starting at i + 1 compares each pair once: 7 types give 21 pairs.
        for (std::size_t j = i + 1; j < std::size(types); ++j) EXPECT_NE(types[i], types[j]);
    }
}

}  // namespace
