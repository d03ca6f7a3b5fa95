// The character selection as a player sees it: the application on the
// starter data in a real window through SDL on a private X server; New
// Campaign on the single-player menu shows the selection's back with the
// first premade character's big picture, and "new character" the creation
// window with its back and the new character's portrait. Read back from the
// server's screen. Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "campaign/Campaign.h"
#include "common/CommandLine.h"
#include "engine/gui/WPicture.h"
#include "engine/gui/WWindowManager.h"
#include "engine/image/Image.h"
#include "engine/style/Style.h"
#include "game/gui/character/CharacterIdentityPanel.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/screens/WPortrait.h"
#include "main_menu/WCharacterSelection.h"
#include "main_menu/WMenuManager.h"
#include "main_menu/WSingleMain.h"
#include "platform/window/tests/RealWindow.h"
#include "std_app/GameApplication.h"
#include "std_app/tests/AppFixture.h"
#include "std_app/tests/ServerScreen.h"

namespace {

testing::AssertionResult selectionScreenPixel(std::uint32_t pixel, std::uint32_t expected, int slack = 2) {
    const auto channel = [](std::uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); };
    for (int shift : {16, 8, 0}) {
        if (std::abs(channel(pixel, shift) - channel(expected, shift)) > slack)
            return testing::AssertionFailure() << std::hex << pixel << " is not " << expected;
    }
    return testing::AssertionSuccess();
}

/// An image's own colour at a point, as the screen shows an opaque 32-bit pixel.
std::uint32_t selectionImageColour(Image& image, Point at) {
    ImageLock lock(image);
    const Color c = image.getPixel(at);
    return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

/// The colour as a palette scaled by the multiplier draws it.
std::uint32_t selectionScaled(std::uint32_t colour, const ColorVector& scale) {
    const auto channel = [&](int shift, float factor) {
        return static_cast<std::uint32_t>(static_cast<float>(colour >> shift & 0xFF) * factor + 0.5f) << shift;
    };
    return channel(16, scale.r) | channel(8, scale.g) | channel(0, scale.b);
}

Point onScreenOf(WWindow* window, Point at) {
    const Point origin = window->screenOrigin();
    return Point(origin.x + at.x, origin.y + at.y);
}

class CharacterSelectionSmokeTest : public apptest::AppFixture {
protected:
    GameApplication app;
};

TEST_F(CharacterSelectionSmokeTest, newCampaignShowsTheSelectionAndNewCharacterTheCreationWindow) {
    realwindow::Session display(realwindow::Session::Ci::Keep);
    if (!display.running()) GTEST_SKIP() << display.problem();
    ASSERT_TRUE(apptest::startFullScreen(app, drive, QEL_STARTER_DATA));
    ASSERT_NE(theCampaign, nullptr);

    auto* menus = new WMenuManager(app.windowManager()->root());
    auto* single = new WSingleMain(menus);
    single->onNewCampaign(nullptr);
    app.windowManager()->flushDeletes();
    auto* selection = dynamic_cast<WCharacterSelection*>(menus->screen());
    ASSERT_NE(selection, nullptr) << "the standard campaign did not load";
    ASSERT_NE(selection->picture, nullptr) << "gui/back/sel_char";
    ASSERT_NE(selection->characterPicture->image(), nullptr) << "the first premade character's big picture";

    // The back's steel beside the picture, and the picture's own face.
    const Point steel(30, 200);
    const std::uint32_t steelColour = selectionImageColour(*selection->picture, steel);
    const Point probe = onScreenOf(selection, steel);
    apptest::ServerScreen shot;
    ASSERT_TRUE(apptest::waitForServerScreen(
        app, probe, [&](std::uint32_t p) { return selectionScreenPixel(p, steelColour); }, shot))
        << "the selection's back never showed";
    const Point edge(700, 200);
    EXPECT_TRUE(selectionScreenPixel(shot.at(onScreenOf(selection, edge).x, onScreenOf(selection, edge).y),
                                     selectionImageColour(*selection->picture, edge)))
        << "the story column's well";
    // The picture is drawn tinted toward the console green.
    const ColorVector green = selection->style()->color_consoleGreen;
    const ColorVector pictureTint(0.25f + 0.75f * green.r, 0.25f + 0.75f * green.g, 0.25f + 0.75f * green.b);
    const Point face(212, 120);
    const Point faceOnScreen = onScreenOf(selection->characterPicture, face);
    EXPECT_TRUE(selectionScreenPixel(
        shot.at(faceOnScreen.x, faceOnScreen.y),
        selectionScaled(selectionImageColour(*selection->characterPicture->image(), face), pictureTint), 3))
        << "the big picture's face";

    bool creationShown = false;
    bool portraitShown = false;
    selection->runCharacterWindow = [&](WCharacterSelection& screen, EntityHandle character) {
        auto* window = new WCharacter(&screen, character, charflags::kCreating | charflags::kNewCampaign);
        const Point well = onScreenOf(window, Point(150, 100));
        apptest::ServerScreen creation;
        creationShown = apptest::waitForServerScreen(
            app, well, [](std::uint32_t p) { return p == 0x643C14; }, creation);
        WPortrait* portrait = window->identity->portrait;
        if (creationShown && portrait != nullptr && portrait->portraitImage() != nullptr) {
            const Point inside(37, 30);
            const Point at = onScreenOf(portrait, inside);
            portraitShown = selectionScreenPixel(
                creation.at(at.x, at.y),
                selectionScaled(selectionImageColour(*portrait->portraitImage(), inside), portrait->tint()), 3);
        }
        window->onCancel(nullptr);
        return WCharacter::kCancelledResult;
    };
    selection->onNewCharacter(nullptr);
    EXPECT_TRUE(creationShown) << "the creation back never showed";
    EXPECT_TRUE(portraitShown) << "the new character's portrait";

    menus->close(0);
    app.windowManager()->flushDeletes();
    app.uninit();
}

}  // namespace
