// The character window as a player sees it: the application on the starter
// data in a real window through SDL on a private X server, the window in
// review over a generated character (its back, buttons, stat counters and
// record tabs) and creating one (its tag boxes, trait rows and the preview
// of the new character's body as its race and sex change); read back from the
// server's screen.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

#include "common/CommandLine.h"
#include "common/WQELButton.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/format/ImageFormatManager.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WCheckBox.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/render/Render.h"
#include "game/core/CharacterSheet.h"
#include "game/entity/actor/Actor.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WEntityDisplay.h"
#include "game/world/tests/WorldFixture.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

/// The face's own colour at a point, as the screen shows an opaque 32-bit pixel.
std::uint32_t faceColour(Image& face, Point at) {
    ImageLock lock(face);
    const Color c = face.getPixel(at);
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

/// Whether a pixel of the rectangle (in the window) is a bright green, as digits and open choices are drawn.
bool characterGreenInside(const apptest::ServerScreen& shot, const Rect& r, Point origin) {
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = shot.at(origin.x + x, origin.y + y);
            const int red = static_cast<int>(p >> 16 & 0xFF), green = static_cast<int>(p >> 8 & 0xFF),
                      blue = static_cast<int>(p & 0xFF);
            if (green > 120 && green > 2 * red && green > 2 * blue) return true;
        }
    }
    return false;
}

/// How many pixels of the rectangle (in the window) the test picks out.
int pixelsInside(const apptest::ServerScreen& shot, const Rect& r, Point origin,
                 bool (*picked)(int red, int green, int blue)) {
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = shot.at(origin.x + x, origin.y + y);
            count +=
                picked(static_cast<int>(p >> 16 & 0xFF), static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF))
                    ? 1
                    : 0;
        }
    }
    return count;
}

class CharacterSmokeTest : public apptest::AppFixture {
protected:
    bool start() { return apptest::startFullScreen(app, drive, QEL_STARTER_DATA); }

    /// A character as creation starts it.
    static Actor* generatedActor() {
        Actor* actor = Actor::createRegistered();
        if (actor == nullptr) return nullptr;
        actor->itemType = String("QEL");
        CharacterSheet made;
        made.resetForCreation(String("QEL"));
        made.recalculate();
        actor->setAttributes(made.base);
        return actor;
    }

    GameApplication app;
};

TEST_F(CharacterSmokeTest, reviewShowsTheReviewBackAndTheDoneAndCancelFaces) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    // Gone before the application: its end deletes whichever World is current.
    std::optional<worldtest::ScopedWorld> world;
    world.emplace();
    Actor* actor = generatedActor();
    ASSERT_NE(actor, nullptr);

    auto* window = new WCharacter(app.windowManager()->root(), actor->getHandle(), charflags::kFollowSelection);
    // Centred on the 1024 x 768 display.
    const auto onScreen = [](int x, int y) { return Point(112 + x, 84 + y); };
    const Point well = onScreen(150, 100);
    apptest::ServerScreen shot;
    ASSERT_TRUE(apptest::waitForServerScreen(
        app, well, [](std::uint32_t p) { return p == 0x143C64; }, shot))
        << "the review back's well never showed";
    const Point screen = onScreen(450, 300);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(screen.x, screen.y), 190, 196, 152)) << "the description screen";
    // Below the identity buttons along the top.
    const Point frame = onScreen(1, 300);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(frame.x, frame.y), 22, 24, 20)) << "the frame";
    for (WQELButton* button : {window->doneButton, window->cancelButton}) {
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->upImage(), nullptr);
        const Point corner(3, 3);
        const Point at = onScreen(button->rect().left + corner.x, button->rect().top + corner.y);
        const std::uint32_t expected = faceColour(*button->upImage(), corner);
        EXPECT_TRUE(apptest::screenPixelIs(shot.at(at.x, at.y), static_cast<int>(expected >> 16 & 0xFF),
                                           static_cast<int>(expected >> 8 & 0xFF), static_cast<int>(expected & 0xFF)))
            << "the button's face";
    }

    // The stat counters' digits, green over the well: the sheet has no temporary modifier.
    for (WQELSpinnerLarge* counter : window->statCounters) {
        ASSERT_NE(counter, nullptr);
        const Rect r = counter->rect();
        EXPECT_TRUE(characterGreenInside(shot, r, onScreen(0, 0)))
            << "a counter at " << r.left << ", " << r.top << " shows no digit";
    }
    // The perks tab's strip: the open tab raised, the others sunk.
    const Point openTab = onScreen(2 + 9, 318 + 3);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(openTab.x, openTab.y), 96, 100, 74)) << "the open perks tab";
    const Point closedTab = onScreen(2 + 150, 318 + 8);
    EXPECT_TRUE(apptest::screenPixelIs(shot.at(closedTab.x, closedTab.y), 36, 38, 34)) << "the closed status tab";

    window->close(0);
    app.windowManager()->flushDeletes();
    world.reset();
    app.uninit();
}

TEST_F(CharacterSmokeTest, creationShowsTheTagBoxesAndTheTraitRows) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    std::optional<worldtest::ScopedWorld> world;
    world.emplace();
    Actor* actor = generatedActor();
    ASSERT_NE(actor, nullptr);

    auto* window = new WCharacter(app.windowManager()->root(), actor->getHandle(), charflags::kCreating);
    const Point origin(112, 84);
    const Point well(origin.x + 150, origin.y + 100);
    apptest::ServerScreen shot;
    ASSERT_TRUE(apptest::waitForServerScreen(
        app, well, [](std::uint32_t p) { return p == 0x643C14; }, shot))
        << "the creation back's well never showed";

    // Every box is drawn from the empty box's picture: its rim and its well.
    Ref<Image> empty = imageFormatManager().getImage(String("gui/btn/tag_up"), true);
    ASSERT_TRUE(empty);
    const auto showsEmptyBox = [&](const WImageCheckBox* box) {
        for (const Point corner : {Point(0, 0), Point(5, 4)}) {
            const std::uint32_t expected = faceColour(*empty, corner);
            const Point at(origin.x + box->rect().left + corner.x, origin.y + box->rect().top + corner.y);
            const auto result =
                apptest::screenPixelIs(shot.at(at.x, at.y), static_cast<int>(expected >> 16 & 0xFF),
                                       static_cast<int>(expected >> 8 & 0xFF), static_cast<int>(expected & 0xFF));
            if (!result) return result;
        }
        return testing::AssertionSuccess();
    };
    for (const WImageCheckBox* box : window->tagBoxes) {
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(showsEmptyBox(box)) << "the tag box at " << box->rect().left << ", " << box->rect().top;
    }
    for (std::size_t row = 0; row < window->traitBoxes.size(); ++row) {
        ASSERT_NE(window->traitBoxes[row], nullptr);
        EXPECT_TRUE(showsEmptyBox(window->traitBoxes[row])) << "the trait box of row " << row;
        EXPECT_TRUE(characterGreenInside(shot, window->traitTexts[row]->rect(), origin))
            << "the trait row " << row << " shows no name";
    }

    window->close(0);
    app.windowManager()->flushDeletes();
    world.reset();
    app.uninit();
}

TEST_F(CharacterSmokeTest, creationPreviewShowsAndTurnsTheBodyOfEachRaceAndSexChosen) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(start());

    // The preview draws through the map's render, which the application gave its own World.
    Render* render = theWorld != nullptr ? theWorld->map.getRender() : nullptr;
    ASSERT_NE(render, nullptr);
    std::optional<worldtest::ScopedWorld> world;
    world.emplace();
    (*world)->map.setRender(render);
    Actor* actor = generatedActor();
    ASSERT_NE(actor, nullptr);
    auto* window = new WCharacter(app.windowManager()->root(), actor->getHandle(), charflags::kCreating);
    ASSERT_NE(window->identity, nullptr);
    ASSERT_NE(window->identity->spriteView, nullptr);
    const Point origin(112, 84);
    const Point well(origin.x + 150, origin.y + 100);
    const Rect preview = window->identity->spriteView->rect();

    // Each usable race's body, told by a colour of its own: a man's blue
    // shirt, a violet robe, green skin, a painted orange frame; then, the
    // sex changed, a woman's red shirt.
    struct Case {
        const char* race;
        bool female;
        const char* sprite;
        bool (*colour)(int red, int green, int blue);
    };
    const Case cases[] = {
        {"QEL", false, "sprites/characters/HumanMale.spr",
         [](int r, int g, int b) { return b > 130 && r < 100 && b > g + 30; }},
        {"Sereth", false, "sprites/characters/Sereth.spr",
         [](int r, int g, int b) { return r > 70 && b > 100 && r > g + 20 && b > g + 30; }},
        {"Brakka", false, "sprites/characters/Brakka.spr",
         [](int r, int g, int b) { return g > 110 && g > r + 20 && g > b + 40; }},
        {"Gearframe", false, "sprites/robots/Gearframe.spr",
         [](int r, int g, int b) { return r > 150 && g > 80 && g < r - 50 && b < g - 30; }},
        {"QEL", true, "sprites/characters/HumanFemale.spr",
         [](int r, int g, int b) { return r > 140 && g < 90 && b < 80; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.race);
        window->pendingRace = String(c.race);
        window->updateSheet();
        if (c.female != (actor->getBaseAttributes().traits[Traits::Sex] == 1)) window->identity->onSex(nullptr);
        EXPECT_EQ(std::string(actor->spritePath.c_str()), c.sprite);
        // The screen may show an earlier frame for a while: read it until the body's colour is there.
        apptest::ServerScreen shot;
        int shown = 0;
        for (int attempt = 0; attempt < 20 && shown < 20; ++attempt) {
            ASSERT_TRUE(apptest::waitForServerScreen(
                app, well, [](std::uint32_t p) { return p == 0x643C14; }, shot));
            shown = pixelsInside(shot, preview, origin, c.colour);
        }
        EXPECT_GE(shown, 20) << "the preview shows no " << c.sprite;
        // The other races' colours are not there.
        for (const Case& other : cases) {
            if (&other == &c) continue;
            EXPECT_LT(pixelsInside(shot, preview, origin, other.colour), 20) << other.race;
        }
    }

    // A press on the preview turns the figure: it shows another facing in the same place.
    const auto previewPixels = [&](const apptest::ServerScreen& shot) {
        std::vector<std::uint32_t> pixels;
        for (int y = preview.top; y < preview.bottom; ++y) {
            for (int x = preview.left; x < preview.right; ++x) pixels.push_back(shot.at(origin.x + x, origin.y + y));
        }
        return pixels;
    };
    apptest::ServerScreen facing;
    ASSERT_TRUE(apptest::waitForServerScreen(
        app, well, [](std::uint32_t p) { return p == 0x643C14; }, facing));
    const std::vector<std::uint32_t> before = previewPixels(facing);
    window->identity->spriteView->onMousePress(Point(0, 0), controls::kLeftButton, 0);
    bool turned = false;
    for (int attempt = 0; attempt < 20 && !turned; ++attempt) {
        apptest::ServerScreen after;
        ASSERT_TRUE(apptest::waitForServerScreen(
            app, well, [](std::uint32_t p) { return p == 0x643C14; }, after));
        // More than a breath's few pixels change, and the body is still the one chosen.
        const std::vector<std::uint32_t> now = previewPixels(after);
        int changed = 0;
        for (std::size_t i = 0; i < now.size(); ++i) changed += now[i] != before[i] ? 1 : 0;
        turned = changed >= 150 && pixelsInside(after, preview, origin, cases[std::size(cases) - 1].colour) >= 20;
    }
    EXPECT_TRUE(turned);

    window->close(0);
    app.windowManager()->flushDeletes();
    world.reset();
    app.uninit();
}

}  // namespace
