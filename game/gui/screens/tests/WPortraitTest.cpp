/*
 * Exercises one portrait as it draws, loads pictures, binds to a squad member and handles presses.
 * The fixture registers small pictures, a style and a world, then places the portrait inside a
 * parent window that records the presses reaching it. Tests change the member or the portrait's
 * switches, then read the portrait's state or the pixels of a new drawing. Language and filter
 * state is global, so it is set up before the windows and reset once they are gone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/Language.h"
#include "engine/display/DrawContext.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/gui/tests/ControlFixture.h"
#include "engine/gui/tests/FakeFont.h"
#include "engine/image/FilterManager.h"
#include "engine/image/Image32.h"
#include "engine/style/Style.h"
#include "game/gui/screens/WPortrait.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace {

/// A squad member with a value and a rank.
class PricedMember : public worldtest::TestUnit {
public:
    std::int32_t getCount() override { return 1; }
    std::int32_t getValueBase() override { return value; }
    String getRankName() override { return rank; }

    // The portrait shows a tenth of this, in whole points: 1234 gives 123.
    std::int32_t value = 0;
    // Leads to two lookups: "Major" selects the picture gui/rank/Major and the title stored under
    // name_Major.
    String rank;
};

/// A parent that records the presses passed on to it.
class PressCatcher : public WWindow {
public:
    using WWindow::WWindow;
    bool onMousePress(const Point&, std::uint8_t button, std::uint16_t) override {
        buttons.push_back(button);
        // Claims the press once it is recorded.
        return true;
    }
    std::vector<std::uint8_t> buttons;
};

class PortraitTest : public controltest::ControlTest {
protected:
    PortraitTest() : style(makeRef<Style>()) {
        Language::resetForTests();
        FilterManager::create();
        style->color_consoleGreen = ColorVector(0.2353f, 0.9725f, 0.0f);
        // The raw pointer is kept beside the style's, so a test can read back the text that was
        // drawn.
        style->font_consoleOutline = outline = new controltest::FakeFont();
        // The two portraits differ in size, so a scaled copy shows which one it came from. Their
        // file names match the display names the tests give the member.
        files.set("gui/char/Ada.zar", controltest::zarImage(Point(75, 100)));
        files.set("gui/char/Bo.zar", controltest::zarImage(Point(40, 60)));
        files.set("gui/rank/Major.zar", controltest::zarImage(Point(10, 10)));
        worldtest::makePlayers(*world, 2);
        member = worldtest::TestUnit::create<PricedMember>();
        member->displayName = "Ada";
        worldtest::give(*world, member, 1);
        // The parent covers (0, 0) to (200, 200) and the portrait starts at (10, 10), so a press
        // at (40, 40) falls on both.
        parent = new PressCatcher(&manager, Rect(0, 0, 200, 200));
        parent->setStyle(style.get());
        portrait = new WPortrait(parent, Point(10, 10));
        portrait->setStyle(style.get());
    }
    ~PortraitTest() override {
        // The windows go first, while the filter and language state they were built with still
        // exists. The portrait is a child of this window and is not deleted separately.
        delete parent;
        FilterManager::resetForTests();
        Language::resetForTests();
    }

    /// The portrait drawn over black; the picture at the centre.
    Color drawnCentre() {
        // Each call draws into a new picture, so no tint from an earlier case lies underneath. It
        // stays in a member because some tests read other pixels afterwards.
        picture = std::make_unique<Image32>(Point(WPortrait::kWidth, WPortrait::kHeight));
        DrawContext context(picture.get(), Rect(0, 0, WPortrait::kWidth, WPortrait::kHeight));
        portrait->draw(context);
        return picture->getPixel(Point(37, 50));
    }

    worldtest::ScopedWorld world;
    Ref<Style> style;
    controltest::FakeFont* outline = nullptr;
    PricedMember* member = nullptr;
    PressCatcher* parent = nullptr;
    WPortrait* portrait = nullptr;
    std::unique_ptr<Image32> picture;
};

// A living member gets the style's green, a dead or greyed one gets grey, and a marked one dark
// red. The last row sets greyed and marked together to pin down that marked wins.
TEST_F(PortraitTest, thePictureIsTintedByStateAndHighlight) {
    struct Case {
        bool alive, greyed, marked, highlighted;
        // The values are those of a white picture: tint * 0.75 + 0.25 when highlighted, tint *
        // 0.25 + 0.375 when not. The green tint's red part, 0.2353, gives 0.4265 and 0.4338; a
        // grey of 0.5 gives 0.625 and 0.5.
        float r, g, b;
    } const cases[] = {
        {true, false, false, true, 0.4265f, 0.9794f, 0.25f}, {true, false, false, false, 0.4338f, 0.6181f, 0.375f},
        {false, false, false, true, 0.625f, 0.625f, 0.625f}, {false, false, false, false, 0.5f, 0.5f, 0.5f},
        {true, true, false, true, 0.625f, 0.625f, 0.625f},   {true, true, false, false, 0.5f, 0.5f, 0.5f},
        {true, false, true, true, 0.625f, 0.25f, 0.25f},     {true, true, true, false, 0.5f, 0.375f, 0.375f},
    };
    // One binding serves all cases: the member's alive flag is changed later and the next drawing
    // must pick it up.
    portrait->setEntity(member->getHandle());
    for (const Case& c : cases) {
        member->alive = c.alive;
        portrait->greyed = c.greyed;
        portrait->marked = c.marked;
        portrait->setHighlighted(c.highlighted);
        const Color pixel = drawnCentre();
        // The table holds fractions and pixels run to 255; the margin of 1.5 absorbs rounding.
        EXPECT_NEAR(pixel.r, c.r * 255.0f, 1.5f) << c.alive << c.greyed << c.marked << c.highlighted;
        EXPECT_NEAR(pixel.g, c.g * 255.0f, 1.5f) << c.alive << c.greyed << c.marked << c.highlighted;
        EXPECT_NEAR(pixel.b, c.b * 255.0f, 1.5f) << c.alive << c.greyed << c.marked << c.highlighted;
    }
    // The cached picture is shared: drawing leaves it untinted for others.
    Ref<Image> shared = imageFormatManager().getImage(String("gui/char/Ada"), false);
    Image32 plain(Point(75, 100));
    DrawContext context(&plain, Rect(0, 0, 75, 100));
    context.drawImage(shared.get(), Point(0, 0), nullptr, nullptr);
    // The last case drew green at 0.375 * 255, about 96, so a tint left in the shared picture
    // would show as less than 255.
    EXPECT_EQ(plain.getPixel(Point(37, 50)).g, 255);
}

TEST_F(PortraitTest, scalingMakesAPrivateCopyOnlyWhenNotOne) {
    Ref<Image> cached = imageFormatManager().getImage(String("gui/char/Ada"), false);
    portrait->setImage(String("gui/char/Ada"));
    EXPECT_EQ(portrait->portraitImage(), cached.get()) << "scale 1 shows the cached image itself";

    // The loaded name is not loaded again, even after the scale changed.
    portrait->setImageScale(0.85f, 0.85f);
    portrait->setImage(String("gui/char/Ada"));
    EXPECT_EQ(portrait->portraitImage(), cached.get());

    struct Case {
        float scale;
        // Sides are cut down to whole pixels: 75 * 0.85 = 63.75 gives 63, and 60 * 0.66 = 39.6
        // gives 39. At 0.001 both sides of the 40 by 60 picture drop to 0.
        std::int32_t w, h;
    } const cases[] = {{0.85f, 63, 85}, {0.66f, 26, 39}, {0.0f, 0, 0}, {0.001f, 0, 0}};
    for (const Case& c : cases) {
        WPortrait fresh(nullptr, Point(0, 0));
        // The scale has to come before the image, because it is applied when a name is loaded and
        // not to a picture already held.
        fresh.setImageScale(c.scale, c.scale);
        // A width of 63 marks the one case that uses the larger picture.
        fresh.setImage(String(c.w == 63 ? "gui/char/Ada" : "gui/char/Bo"));
        if (c.w == 0) {
            EXPECT_EQ(fresh.portraitImage(), nullptr) << c.scale << ": a zero side keeps the slot empty";
            continue;
        }
        ASSERT_NE(fresh.portraitImage(), nullptr) << c.scale;
        EXPECT_NE(fresh.portraitImage(), cached.get());
        EXPECT_EQ(fresh.portraitImage()->size(), Point(c.w, c.h)) << c.scale;
    }
}

TEST_F(PortraitTest, bindingRefreshesOnlyForANewHandleOrAPointsToggle) {
    member->value = 1234;
    portrait->setEntity(member->getHandle());
    EXPECT_EQ(portrait->imageName(), String("gui/char/Ada"));
    EXPECT_EQ(portrait->helpText, String("Ada"));
    EXPECT_EQ(portrait->points(), 123) << "value / 10";

    // Same handle: nothing is refreshed, even after the name changed.
    member->displayName = "Bo";
    // A refresh would now give 5 points, so the 123 expected below proves that none took place.
    member->value = 50;
    portrait->setEntity(member->getHandle());
    EXPECT_EQ(portrait->imageName(), String("gui/char/Ada"));
    EXPECT_EQ(portrait->points(), 123);

    // Turning points on rebinds in full and drops the rank.
    portrait->setShowRank(true);
    // Comes after the rank is switched on, so that there is a rank display for it to turn off.
    portrait->setShowPoints(true);
    EXPECT_EQ(portrait->imageName(), String("gui/char/Bo"));
    EXPECT_EQ(portrait->helpText, String("Bo"));
    EXPECT_EQ(portrait->points(), 5);
    EXPECT_FALSE(portrait->showRank());

    drawnCentre();
    ASSERT_FALSE(outline->drawn.empty());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the text open.
    EXPECT_EQ(outline->text().rfind("5 ", 0), 0u) << outline->text();

    // An unchanged value does nothing.
    member->value = 90;
    // Another refresh would show 9 points, from 90 / 10.
    portrait->setShowPoints(true);
    EXPECT_EQ(portrait->points(), 5);
}

TEST_F(PortraitTest, theRankTitleIsASecondTooltipLineAndTheInsigniaIsAlwaysAsked) {
    struct Case {
        const char* title;
        const char* tooltip;
    } const cases[] = {{"Major of the Guard", "Ada\nMajor of the Guard"}, {"", "Ada"}};
    member->rank = "Major";
    for (const Case& c : cases) {
        Language::resetForTests();
        // An empty title means no entry at all: the tooltip then keeps its single line, while the
        // insignia is still loaded.
        if (c.title[0] != '\0') Language::gameTexts.insert(String("name_Major"), String(c.title));
        // Needs a new portrait per case, since binding the same handle again would refresh
        // nothing.
        WPortrait fresh(nullptr, Point(0, 0));
        fresh.setShowRank(true);
        fresh.setEntity(member->getHandle());
        EXPECT_EQ(fresh.helpText, String(c.tooltip));
        EXPECT_EQ(fresh.rankImageName(), String("gui/rank/Major"));
        EXPECT_NE(fresh.rankImage(), nullptr);
    }
}

TEST_F(PortraitTest, anUnboundButtonGoesOnToTheParentAndABoundOnePosts) {
    std::vector<std::string> sounds;
    controls::setSoundObserverForTests([&](const String& name) { sounds.emplace_back(name.c_str()); });
    press(Point(40, 40), 1);
    press(Point(40, 40), 2);
    EXPECT_EQ(parent->buttons, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(sounds, (std::vector<std::string>(2, "sound/game/BUTN_Character.wav"))) << "every press clicks";
    EXPECT_EQ(portrait->lastButton, 2);

    // Binds the left button alone, so the next two presses take different routes: 1 to the
    // receiver, 2 to the parent.
    portrait->onLeftPress = receiver.callback();
    portrait->tag = 4;
    press(Point(40, 40), 1);
    press(Point(40, 40), 2);
    // The bound press is posted as an event, so the queue must run before the receiver has it.
    flush();
    EXPECT_EQ(parent->buttons, (std::vector<std::uint8_t>{1, 2, 2})) << "the right button is still unbound";
    const auto posted = receiver.of<WindowEvent>();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->window, portrait);

    // A double click is always taken.
    MouseDoubleEvent twice(40, 40, 1, 0, 0);
    // The parent holds three presses by now; a fourth would mean the double click had been passed
    // on.
    manager.evtMouseDouble(&twice);
    EXPECT_EQ(parent->buttons.size(), 3u);
    // The observer refers to the local list of sounds, so it must not outlive this test.
    controls::setSoundObserverForTests(nullptr);
}

TEST_F(PortraitTest, theOutlineShowsOnlyWhenHighlightedAndAskedFor) {
    struct Case {
        bool highlighted, frame, outline;
    } const cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    portrait->setEntity(member->getHandle());
    for (const Case& c : cases) {
        portrait->setHighlighted(c.highlighted);
        portrait->frameWhenHighlighted = c.frame;
        drawnCentre();
        // The outline is pure console green. The green tint on a white picture is paler, with red
        // at 0.4265 instead of 0.2353, so it cannot pass for the outline.
        const Color corner = picture->getPixel(Point(0, 0));
        EXPECT_EQ(corner == Style::toColor(style->color_consoleGreen), c.outline) << c.highlighted << c.frame;
    }
}

}  // namespace
