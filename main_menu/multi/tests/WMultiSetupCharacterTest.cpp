// The create and edit character loops of the entry screen: the character
// window and the quartermaster run in turn, and nothing they made in the
// World (the scratch character, the quartermaster's stock) reaches a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/WQELButton.h"
#include "game/core/tests/RulesFixture.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRegistry.h"
#include "game/gui/character/WCharacter.h"
#include "game/gui/saveload/WSaveCharScreen.h"
#include "main_menu/multi/tests/MultiSetupFixture.h"

namespace multisetuptest {
namespace {

const char* const kReadyMadeCharacter = "entities/mplayer/mp_hm04.chr";

class MultiSetupCharacterTest : public MultiSetupTest {
protected:
    MultiSetupCharacterTest() {
        registerEntityClasses();
        // The screens answer in turn: the character window and the
        // quartermaster take the next scripted result, the file list picks
        // the ready-made character.
        answer = [this](WWindow* window) {
            if (auto* sheet = dynamic_cast<WCharacter*>(window)) {
                (void)sheet;
                buttonsShownBeneath += shownButtonsOfTheSetup();
                return next(characterAnswers);
            }
            if (auto* shop = dynamic_cast<WQMScreen*>(window)) {
                buttonsShownBeneath += shownButtonsOfTheSetup();
                seen.push_back(shop->character);
                for (WWindow* child = shop->firstChild(); child != nullptr; child = child->next())
                    if (dynamic_cast<WQELButton*>(child) != nullptr && !shownWhole(child)) ++buttonsCut;
                return next(shopAnswers);
            }
            if (auto* list = dynamic_cast<WSaveCharScreen*>(window)) {
                list->path = kReadyMadeCharacter;
                return WMultiSetup::kOk;
            }
            if (dynamic_cast<WCreateServerBox*>(window) != nullptr) return WMultiSetup::kOk;
            return WMultiSetup::kCancel;
        };
    }

    static std::int32_t next(std::vector<std::int32_t>& answers) {
        if (answers.empty()) return WMultiSetup::kCancel;
        const std::int32_t result = answers.front();
        answers.erase(answers.begin());
        return result;
    }
    /// The live actors of the World.
    static std::int32_t actors() {
        EntityHandleList all;
        theWorld->collectAllEntities(all);
        std::int32_t count = 0;
        for (EntityHandle& handle : all) {
            Entity* entity = liveEntity(handle);
            if (entity != nullptr && entity->isActor()) ++count;
        }
        return count;
    }

    /// The window lies inside each window it is drawn within.
    static bool shownWhole(const WWindow* window) {
        const Point origin = window->screenOrigin();
        for (const WWindow* outer = window->parent(); outer != nullptr; outer = outer->parent()) {
            const Point at = outer->screenOrigin();
            if (origin.x < at.x || origin.y < at.y || origin.x + window->width() > at.x + outer->width() ||
                origin.y + window->height() > at.y + outer->height())
                return false;
        }
        return true;
    }

    /// The multiplayer screen's buttons still shown while the window runs
    /// over it, taking no click: the character window draws no picture in
    /// its lowest part, where they would show through.
    int shownButtonsOfTheSetup() const {
        int shown = 0;
        if (setup == nullptr) return shown;
        for (WWindow* child = setup->firstChild(); child != nullptr; child = child->next()) {
            if (dynamic_cast<WQELButton*>(child) == nullptr) continue;
            bool visible = true;
            for (const WWindow* w = child; w != nullptr; w = w->parent()) visible = visible && w->isVisible();
            if (visible) ++shown;
        }
        return shown;
    }

    rulestest::ScopedRuleTables tables;
    WMultiSetup* setup = nullptr;
    int buttonsShownBeneath = 0;
    int buttonsCut = 0;
    std::vector<std::int32_t> characterAnswers;
    std::vector<std::int32_t> shopAnswers;
    std::vector<EntityHandle> seen;
};

TEST_F(MultiSetupCharacterTest, neitherACreatedNorAnEditedCharacterStaysInTheWorld) {
    struct Case {
        const char* name;
        bool edit;
        std::vector<std::int32_t> characterAnswers;
        std::vector<std::int32_t> shopAnswers;
        std::size_t shopVisits;
    };
    const Case cases[] = {
        {"created, then shopped", false, {4, 4}, {4}, 1},
        {"created, shop left twice", false, {4, 4, 4, 16}, {16, 16}, 2},
        {"creation cancelled", false, {16}, {}, 0},
        {"edited, then shopped", true, {4}, {4}, 1},
        {"edit cancelled", true, {16}, {}, 0},
    };
    for (const Case& c : cases) {
        WMultiSetup* screen = open();
        setup = screen;
        buttonsShownBeneath = 0;
        const std::int32_t before = actors();
        characterAnswers = c.characterAnswers;
        shopAnswers = c.shopAnswers;
        seen.clear();
        if (c.edit)
            screen->onEditCharacter(nullptr);
        else
            screen->onCreateCharacter(nullptr);
        EXPECT_EQ(seen.size(), c.shopVisits) << c.name;
        EXPECT_EQ(buttonsCut, 0) << c.name << ": the quartermaster's Save and Back lie on the screen";
        EXPECT_EQ(buttonsShownBeneath, 0) << c.name << ": the multiplayer screen's buttons show, dead, beneath";
        EXPECT_TRUE(screen->isVisible()) << c.name << ": and it shows again after";
        EXPECT_TRUE(characterAnswers.empty()) << c.name;
        theWorld->flushDeletedEntities();
        EXPECT_EQ(actors(), before) << c.name;
        for (EntityHandle& handle : seen) EXPECT_EQ(liveEntity(handle), nullptr) << c.name;
        EXPECT_TRUE(errors.empty()) << c.name;
        setup = nullptr;
        delete screen;
    }
}

TEST_F(MultiSetupCharacterTest, aCharacterMadeBeforeHostingOrJoiningLeavesTheMissionsChecksumAlone) {
    transport->offer(1, "game");
    const auto enterAndLoad = [this](bool shopFirst, bool host) {
        client.prepareDirectPlay();
        WMultiSetup* screen = open();
        if (shopFirst) {
            characterAnswers = {4, 4};
            shopAnswers = {4};
            screen->onCreateCharacter(nullptr);
            // The stock the quartermaster built is in the World meanwhile.
            EXPECT_NE(liveEntity(WQMScreen::quartermasterStock), nullptr);
        }
        if (host) {
            screen->onHost(nullptr);
        } else {
            row(screen, 0)->select();
            screen->onJoin(nullptr);
        }
        EXPECT_EQ(screen->result(), WMultiSetup::kOk);
        delete screen;
        // A new World seeds itself from the calendar clock: two runs a second
        // apart would differ for that alone.
        theWorld->random.seed = 12345u;
        theWorld->loadMission(String("missions/demo.mis"), true, nullptr, &client);
        const std::uint32_t checksum = theWorld->stateChecksum();
        client.shutdownSession();
        return checksum;
    };
    for (const bool host : {true, false}) {
        const std::uint32_t plain = enterAndLoad(false, host);
        const std::uint32_t afterShopping = enterAndLoad(true, host);
        EXPECT_EQ(afterShopping, plain) << (host ? "hosted" : "joined");
    }
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace multisetuptest
