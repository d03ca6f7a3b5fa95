/*
 * Drives the hand panel of the game window and checks it from outside, through the pixels of a
 * small picture, the texts recorded by two fake fonts, the help suffix and the queued commands.
 * The fake item and its holder answer the panel's questions from plain fields, so a test sets a
 * field, calls drawHand and looks at the result. The item reaches the panel by handle: the holder
 * keeps it in a hand slot, and the panel knows just the holder. Mouse tests go through the window
 * manager instead and need a flush before posted events can be counted.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/entity/EntityLookup.h"
#include "game/gui/screens/WIIHand.h"
#include "game/gui/screens/WTarget.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

using controltest::FakeFont;

/// A hand item whose weapon answers are set by the test.
class FakeHandItem : public Entity {
public:
    // Registration comes before the item is handed out, because the tests pass it on by handle. If
    // the world refuses it, the item is deleted here and the caller gets null.
    static FakeHandItem* create(std::int32_t kind) {
        auto* item = new FakeHandItem();
        item->initDefaults();
        item->kind = kind;
        if (!theWorld->registerEntity(item)) {
            delete item;
            return nullptr;
        }
        return item;
    }
    bool isWeapon() override { return weapon; }
    std::int32_t getMagazineCapacity() override { return capacity; }
    std::int32_t getAmmoCount() override { return loaded; }
    std::int32_t getCount() override { return count; }
    String getUseVerb() override { return verb; }
    std::int32_t getModeCount() override { return modes; }
    bool isTargetedMode() override { return aimable; }
    // The target is ignored, so one flag answers for whichever handle the panel asks about.
    bool isTargetedShot(EntityHandle) override { return armed; }
    std::int32_t getActionCost(EntityHandle) override { return cost; }
    bool isBroken() override { return broken; }
    // A handle that resolves to nothing, or to another class, ends as null in the cast and does
    // not merge. Otherwise the kind alone decides, so an item also merges with itself.
    bool canMergeWith(EntityHandle other) override {
        auto* same = dynamic_cast<FakeHandItem*>(liveEntity(other));
        return same != nullptr && same->kind == kind;
    }

    std::int32_t kind = 0;
    bool weapon = true;
    std::int32_t capacity = 0;
    std::int32_t loaded = 0;
    std::int32_t count = 1;
    String verb;
    std::int32_t modes = 1;
    bool aimable = false;
    bool armed = false;
    std::int32_t cost = 0;
    bool broken = false;
};

/// A character with two hands and an inventory list.
class HandHolder : public worldtest::TestUnit {
public:
    // A hand outside 0 and 1 gets an empty handle instead of a read beyond the array.
    EntityHandle getHandItem(std::int32_t hand) override {
        return hand >= 0 && hand < 2 ? hands[hand] : EntityHandle();
    }
    std::int32_t getCurrentHand() override { return activeHand; }
    ActionResult checkItemAllowed(EntityHandle, std::int32_t) override { return withCode(allowed ? 0 : 2); }
    EntityHandleList getInventory(bool) override { return inventory; }

    EntityHandle hands[2];
    // Hand 1 is also the slot the fixture fills and the number it gives the panel, so the tested
    // hand starts as the active one. Setting 0 turns it into the other hand.
    std::int32_t activeHand = 1;
    bool allowed = true;
    EntityHandleList inventory;
};

class HandTest : public gamemaintest::GameMainTest {
protected:
    // The style holds the fonts, and medium and lite point to the same two objects so that tests
    // can read what was drawn with each. The weapon goes into slot 1 before the panel learns of
    // its holder.
    HandTest() : style(makeRef<Style>()) {
        Language::resetForTests();
        style->font_medium = medium = new FakeFont();
        style->font_lite = lite = new FakeFont();
        style->color_qelText = ColorVector(1.0f, 1.0f, 1.0f);
        style->color_consoleGreen = ColorVector(0.0f, 1.0f, 0.0f);
        holder = worldtest::TestUnit::create<HandHolder>(Vector3(20.0f, 0.0f, 20.0f));
        worldtest::give(*world, holder, 1);
        weapon = FakeHandItem::create(1);
        holder->hands[1] = weapon->getHandle();
        hand = new WIIHand(nullptr, &client, Rect(0, 0, 140, 72), receiver.callback(), receiver.callback(), 1);
        manager.addChild(hand, false);
        hand->setStyle(style.get());
        // Mouse tests use screen points, which are panel points plus (300, 400). The drawing tests
        // use a picture whose origin is the panel's own corner, so they need no such offset.
        hand->moveTo(Point(300, 400));
        hand->setActor(holder->getHandle());
    }
    ~HandTest() override { Language::resetForTests(); }

    /// Ticks the hand and draws it into a fresh picture.
    void drawHand() {
        // The tick runs before the drawing, so a field changed by the test shows up whichever of
        // the two steps reads it. The new picture and the cleared font lists keep marks of an
        // earlier draw out of the checks.
        hand->tick();
        picture = std::make_unique<Image32>(Point(160, 80));
        DrawContext context(picture.get(), Rect(0, 0, 160, 80));
        medium->drawn.clear();
        lite->drawn.clear();
        hand->draw(context);
    }
    /// The gauge rows lit at x 134 and 135.
    std::vector<std::int32_t> litRows() const {
        std::vector<std::int32_t> rows;
        for (std::int32_t y = 0; y < 80; ++y) {
            const Color left = picture->getPixel(Point(134, y));
            const Color right = picture->getPixel(Point(135, y));
            // Both columns must have full green, so a row lit in one of them does not count. Rows
            // are gathered from the top down, which makes front() the highest lit row.
            if (left.g == 255 && right.g == 255) rows.push_back(y);
        }
        return rows;
    }
    // Each help entry is expected to begin with a line break, so the first character is skipped
    // rather than searched for. With "\na\nb" the first pass takes "a" between positions 0 and 2,
    // the second takes "b" up to the end. An empty suffix gives no lines.
    std::vector<std::string> helpLines() const {
        std::vector<std::string> lines;
        std::string all = hand->helpSuffix.c_str();
        std::size_t start = 0;
        while (start < all.size()) {
            std::size_t end = all.find('\n', start + 1);
            if (end == std::string::npos) end = all.size();
            lines.push_back(all.substr(start + 1, end - start - 1));
            start = end;
        }
        return lines;
    }
    void useHelpKeysAsTexts() {
        // Each key becomes its own text, so the expected help lines can be written as keys. This
        // has to happen before the draw whose help is checked.
        for (const char* key :
             {"hand_aim", "hand_cantuse", "hand_broken", "hand_outammo", "hand_reload", "hand_cyclem", "hand_swap"})
            Language::helpTexts.insert(String(key), String(key));
        Language::gameTexts.insert(String("desc_noammo"), String("NO AMMO"));
    }

    Ref<Style> style;
    FakeFont* medium = nullptr;
    FakeFont* lite = nullptr;
    HandHolder* holder = nullptr;
    FakeHandItem* weapon = nullptr;
    WIIHand* hand = nullptr;
    controltest::Receiver receiver;
    std::unique_ptr<Image32> picture;
};

TEST_F(HandTest, theGaugeLightsEveryOtherRowForTheLoadedPart) {
    weapon->capacity = 12;
    weapon->loaded = 6;
    drawHand();
    const std::vector<std::int32_t> half = litRows();
    // Half of the 12 rounds reaches offset 18 of 36. Lighting each second row from 44 upward gives
    // 44, 42 and so on to 26, which is 10 rows.
    ASSERT_EQ(half.size(), 10u) << "i = 0, 2 ... 18";
    EXPECT_EQ(half.front(), 44 - 18);
    EXPECT_EQ(half.back(), 44);
    weapon->loaded = 12;
    drawHand();
    const std::vector<std::int32_t> full = litRows();
    // A full magazine goes on to offset 36, which is row 44 - 36 = 8, and 36 / 2 + 1 makes 19
    // rows.
    ASSERT_EQ(full.size(), 19u);
    EXPECT_EQ(full.front(), 8);
}

TEST_F(HandTest, anEmptyMagazineWarnsAndOffersReloadButNoModeCycling) {
    useHelpKeysAsTexts();
    weapon->capacity = 12;
    weapon->loaded = 0;
    weapon->modes = 3;
    drawHand();
    EXPECT_TRUE(litRows().empty());
    EXPECT_NE(medium->text().find("NO AMMO"), std::string::npos);
    EXPECT_EQ(helpLines(), (std::vector<std::string>{"hand_outammo", "hand_reload", "hand_swap"}));

    // The item still has three modes. Loading 4 of 12 removes the warning and brings in the
    // cycling line, while the reload line stays because the magazine is not full.
    weapon->loaded = 4;
    drawHand();
    EXPECT_EQ(helpLines(), (std::vector<std::string>{"hand_reload", "hand_cyclem", "hand_swap"}));
    EXPECT_EQ(medium->text().find("NO AMMO"), std::string::npos);
}

TEST_F(HandTest, aThrownItemCountsTheLaterStackOfItsKindAndItself) {
    struct Case {
        std::vector<std::int32_t> stacks;
        // The last stack of the same kind counts, plus one for the item in the hand. Stacks of 2
        // and 4 show 4 + 1 = 5, not 7, and the reverse order shows 2 + 1 = 3. Without a matching
        // stack the count is 0, not 1.
        std::int32_t shown;
    } const cases[] = {{{2}, 3}, {{2, 4}, 5}, {{4, 2}, 3}, {{}, 0}};
    weapon->weapon = false;
    for (const Case& c : cases) {
        holder->inventory.clear();
        for (std::int32_t n : c.stacks) {
            FakeHandItem* stack = FakeHandItem::create(1);
            stack->count = n;
            holder->inventory.push_back(stack->getHandle());
        }
        // A different kind never counts.
        FakeHandItem* other = FakeHandItem::create(2);
        // It goes in last, so a count that ignored the kind would take this stack and show 9 + 1 =
        // 10.
        other->count = 9;
        holder->inventory.push_back(other->getHandle());
        drawHand();
        EXPECT_EQ(hand->stackCount, c.shown) << c.stacks.size();
        if (c.shown != 0) {
            EXPECT_NE(medium->text().find("x" + std::to_string(c.shown)), std::string::npos);
        }
    }
}

TEST_F(HandTest, theTraitAgainstAimedShotsHidesTheToggleAndDisarmsItsCallbacks) {
    weapon->aimable = true;
    drawHand();
    EXPECT_TRUE(hand->targetToggle->isVisible());
    holder->attributes.optionalTraits.flags[WIIHand::kNoAimedShotTrait] = 1;
    drawHand();
    EXPECT_FALSE(hand->targetToggle->isVisible());
    // A hidden toggle cannot be clicked, so the callbacks are called directly. They have to test
    // the trait themselves: neither may queue a command or open the picker.
    CheckBoxChangeEvent on(hand->targetToggle, true);
    hand->onTargetToggled(&on);
    hand->onTargetMenu(&on);
    EXPECT_TRUE(client.commandQueue().empty());
    EXPECT_EQ(WTarget::current, nullptr);
}

TEST_F(HandTest, aRightClickOnTheToggleArmsAimedShotsOnlyWhenUnarmedAndAlwaysOpensThePicker) {
    weapon->aimable = true;
    drawHand();
    const Point toggle(300 + 120, 400 + 50);
    click(toggle, 2);
    flush();
    ASSERT_EQ(client.commandQueue().size(), 1u);
    const NetCommand& command = client.commandQueue()[0];
    EXPECT_EQ(command.opcode, 29);
    EXPECT_EQ(command.value(), 1u);
    EXPECT_EQ(command.secondary.index, weapon->getHandle().index);
    EXPECT_TRUE(hand->targetToggle->isChecked());
    ASSERT_NE(WTarget::current, nullptr);
    EXPECT_EQ(WTarget::current->attacker, holder->getHandle());
    EXPECT_TRUE(WTarget::current->target.isNull());
    // The first picker is closed so that the check after the second click is about a newly opened
    // one.
    WTarget::current->tryClose(16);

    // The item now reports an aimed shot. The queue is not emptied in between, so a size of 1
    // after the second click means that nothing was added.
    weapon->armed = true;
    drawHand();
    click(toggle, 2);
    flush();
    EXPECT_EQ(client.commandQueue().size(), 1u) << "already armed: no second command";
    ASSERT_NE(WTarget::current, nullptr);
    EXPECT_EQ(WTarget::current->attacker, holder->getHandle());
}

TEST_F(HandTest, aModeTextTooWideForTheMediumFontUsesTheLiteFont) {
    Language::weaponTexts.insert(String("mode_single"), String("single"));
    Language::weaponTexts.insert(String("mode_long"), String("a very long mode name here"));
    // The verb is looked up as "mode_" plus its name, and the text found is shown in capitals.
    weapon->verb = String("single");
    drawHand();
    EXPECT_EQ(hand->modeText, String("SINGLE"));
    EXPECT_EQ(medium->text(), "SINGLE");
    EXPECT_TRUE(lite->text().empty());
    // 26 characters are wider than 140 - 10 pixels in the medium font.
    weapon->verb = String("long");
    drawHand();
    EXPECT_EQ(lite->text(), "A VERY LONG MODE NAME HERE");
    EXPECT_TRUE(medium->text().empty());
}

TEST_F(HandTest, theActiveHandDrawsWhiteTheOtherGreyAndAPressedHandShiftsItsTexts) {
    weapon->cost = 4;
    drawHand();
    ASSERT_FALSE(medium->drawn.empty());
    EXPECT_EQ(medium->drawn.back().colour, ColorVector(1.0f, 1.0f, 1.0f));
    const Point restingPen = medium->drawn.back().pen;

    holder->activeHand = 0;
    drawHand();
    // Dimmer, but not as far as its face, or the cost sinks into the plate.
    EXPECT_EQ(medium->drawn.back().colour, ColorVector(0.75f, 0.75f, 0.75f));

    hand->pressed = 1;
    // Drawn without a tick and without clearing the font lists, so back() is the text just added.
    // The context is a temporary that lives until the draw call has returned.
    hand->draw(*std::make_unique<DrawContext>(picture.get(), Rect(0, 0, 160, 80)));
    EXPECT_EQ(medium->drawn.back().pen, Point(restingPen.x - 3, restingPen.y));
}

TEST_F(HandTest, aDragReleasedOverTheHandPostsAClickAndADrop) {
    move(Point(310, 410));
    press(Point(310, 410));
    flush();
    EXPECT_TRUE(receiver.events.empty()) << "the press posts nothing";
    move(Point(340, 430));
    EXPECT_NE(manager.dragWindow(), nullptr);
    release(Point(340, 430));
    flush();
    // One release yields both events, since the hand is the place where the drag began and also
    // the one where it ended.
    ASSERT_EQ(receiver.of<IIMouseEvent>().size(), 1u);
    ASSERT_EQ(receiver.of<IIDragDropEvent>().size(), 1u);
    EXPECT_EQ(receiver.of<IIDragDropEvent>()[0]->target, hand);
    EXPECT_EQ(manager.dragWindow(), nullptr);
    EXPECT_EQ(itemDragActive, 0);
}

}  // namespace
