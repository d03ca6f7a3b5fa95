// Texts that float over the map are read against the ground under them: a
// critical hit's popup, a whisper in any team's colour, a world warning and
// the status icons each read on every colour of the starter ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/generators/art/SkirmishArt.h"
#include "engine/style/Style.h"
#include "game/gui/screens/ReadableColour.h"
#include "game/gui/screens/WEffectButton.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/world/PlayerSetup.h"

namespace {

class ReadableTextsTest : public gamemaintest::GameMainTest {
protected:
    /// The colours of the lines floating over the view now.
    std::vector<std::uint32_t> floatingColours() const {
        std::vector<std::uint32_t> colours;
        for (WWindow* child = main->worldView->firstChild(); child != nullptr; child = child->next())
            if (auto* line = dynamic_cast<WPopupLine*>(child)) colours.push_back(line->colour());
        return colours;
    }
};

TEST_F(ReadableTextsTest, everyFloatingTextAndStatusIconReadsOnTheStarterGround) {
    unit->mapFlags |= MapObject::kVisible;
    main->worldView->centreOn(unit->worldPosition());
    ASSERT_TRUE(main->worldView->isEntityVisible(unit->getHandle()));
    // What the combat code gives its popups ("DROPPED WEAPON!", "KNOCKED OUT!"): pure red.
    main->showEntityPopup(unit->getHandle(), String("DROPPED WEAPON!"), Color(0, 0, 255, 255).word());
    main->showEntitySpeech(unit->getHandle(), String("Watch out"), Color(0, 0, 160, 255).word());
    for (std::int32_t team = 0; team < 16; ++team) {
        PlayerInfoHeader speaker;
        speaker.colourIndex = team;
        main->worldView->showEntityChat(&speaker, unit->getHandle(), String("a whisper"));
    }
    std::vector<std::pair<std::string, Color>> shown;
    for (std::uint32_t colour : floatingColours()) shown.push_back({"a floating text", Color::fromWord(colour)});
    ASSERT_GE(shown.size(), 18u);
    for (WWindow* child = main->firstChild(); child != nullptr; child = child->next()) {
        if (auto* icon = dynamic_cast<WEffectButton*>(child))
            shown.push_back({"a status icon", Style::toColor(icon->textColor())});
    }
    for (const Color& ground : skirmishart::groundTopColours()) {
        for (const auto& [what, colour] : shown) {
            EXPECT_GE(readablecolour::contrast(colour, ground), 3.0f)
                << what << " (" << int(colour.r) << "," << int(colour.g) << "," << int(colour.b) << ") on ("
                << int(ground.r) << "," << int(ground.g) << "," << int(ground.b) << ")";
        }
    }
}

}  // namespace
