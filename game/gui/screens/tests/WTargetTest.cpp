// The aimed-shot target picker over the in-game main window: the rows' names
// and chances, the orders a row click queues, the one-picker rule and the
// pause it holds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/Language.h"
#include "common/WQELSpinner.h"
#include "common/WQELText.h"
#include "engine/dictionary/Dictionary.h"
#include "engine/gui/ControlSupport.h"
#include "engine/gui/WindowEvent.h"
#include "engine/image/Image.h"
#include "engine/window/KeyEvent.h"
#include "game/core/GameData.h"
#include "game/gui/screens/WTarget.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/net/NetCommand.h"
#include "tests/support/WarningCapture.h"

namespace {

constexpr Point kPickerSize{500, 290};

/// The first race of the built-in table with the physical type.
int raceOfType(const char* physicalType) {
    for (int race = 0; race < GameData::kRaceCount; ++race)
        if (std::string(GameData::raceTable[race].physicalType) == physicalType) return race;
    // No race has this type. The value is not checked by the fixture, which counts on both of its
    // types being in the table.
    return -1;
}

// Sets a humanoid attacker against a dog, so a row's text tells whose body it was taken from. The
// race tables and texts are global and are reset in the destructor. The hit chance is the base
// field, so a test sets it as it likes.
class TargetPickerTest : public gamemaintest::GameMainTest {
protected:
    TargetPickerTest() {
        Language::resetForTests();
        Dictionary races;
        races.parse(starterRaceTableText(), String("races"));
        gameData().readRaceTables(races);
        const char* const humanoid[] = {"torso",    "head",  "eyes",     "right arm",
                                        "left arm", "groin", "left leg", "right leg"};
        for (int i = 0; i < 8; ++i) {
            // Keys end in two digits counting from 01, so row 0 takes its name from 01 and row 7
            // from 08.
            const std::string digits = "0" + std::to_string(i + 1);
            Language::combatTexts.insert(String(("CombatLocationHumanoid" + digits).c_str()), String(humanoid[i]));
            Language::combatTexts.insert(String(("CombatLocationDog" + digits).c_str()),
                                         String(("dog " + std::string(humanoid[i])).c_str()));
        }
        files.set("gui/back/target.zar", controltest::zarImage(kPickerSize));
        unit->attributes.traits[Traits::Race] = raceOfType("Humanoid");
        enemy = worldtest::TestUnit::create(Vector3(40.0f, 0.0f, 40.0f));
        worldtest::give(*world, enemy, 2);
        enemy->attributes.traits[Traits::Race] = raceOfType("Dog");
        // Asked again on each call and reading base afresh, so a test can change the chance while
        // a picker is open.
        main->worldView->hitChanceQuery = [this](EntityHandle, EntityHandle) {
            HitChance chance;
            chance.chance = static_cast<std::uint8_t>(base);
            chance.failures = 0;
            return chance;
        };
    }
    ~TargetPickerTest() override {
        gameData().resetForTests();
        Language::resetForTests();
    }

    // An empty target handle opens the picker for a standing aim, without an enemy.
    WTarget* open(EntityHandle target) {
        return openTargetPicker(*main->worldView, unit->getHandle(), target, &client);
    }
    // Joins name and chance with a space, so a row without a name starts with one, as in " 25".
    std::vector<std::string> shown(const WTarget& picker) const {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < 8; ++i)
            rows.push_back(std::string(picker.texts[i]->text().c_str()) + " " +
                           picker.spinners[i]->shownText().c_str());
        return rows;
    }
    /// A click in the middle of a row's text, through the window manager.
    void clickRow(WTarget& picker, int row) {
        // The place is worked out before the click, from where the text really stands on the
        // screen, so the click also tests the layout and the delivery.
        const WWindow* text = picker.texts[static_cast<std::size_t>(row)];
        const Point at = text->screenOrigin();
        click(Point(at.x + text->width() / 2, at.y + text->height() / 2));
        flush();
    }
    const std::vector<NetCommand>& queued() const { return client.commandQueue(); }

    worldtest::TestUnit* enemy = nullptr;
    std::int32_t base = 50;
};

// Penalties come off the full base and the cap is put on last: from 99 the head loses 20 and shows
// 79, while the torso loses nothing and is cut to 95. From 25 the eyes lose 30, fall below zero
// and show dashes. Rows that the dog's body lacks have no name and show the base itself.
TEST_F(TargetPickerTest, theRowsShowEachLocationsNameAndTheBaseLessItsPenaltyUpTo95) {
    struct Case {
        const char* what;
        std::int32_t base;
        bool targeted;
        std::vector<std::string> rows;
    };
    const std::vector<Case> cases = {
        {"base 25 against a dog",
         25,
         true,
         {"dog torso 25", "dog head 05", "dog eyes --", " 25", " 25", " 25", "dog left leg 15", "dog right leg 15"}},
        {"base 99 never shows above 95",
         99,
         true,
         {"dog torso 95", "dog head 79", "dog eyes 69", " 95", " 95", " 95", "dog left leg 89", "dog right leg 89"}},
        {"no target: the attacker's own body from 95",
         25,
         false,
         {"torso 95", "head 75", "eyes 65", "right arm 80", "left arm 80", "groin 80", "left leg 85", "right leg 85"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        base = c.base;
        // Without a target the base of 25 plays no part: the count starts from 95, so the head
        // shows 75 and the arms 80.
        WTarget* picker = open(c.targeted ? enemy->getHandle() : EntityHandle());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(shown(*picker), c.rows);
        // Closes with the cancel result, so each case opens a picker of its own.
        picker->tryClose(16);
    }
}

// The result is the location's number, one more than the row: row 1 gives 2 and row 6 gives 7. A
// row without a location still closes the picker, with result 0 and no order.
TEST_F(TargetPickerTest, aRowClickClosesThePickerAndQueuesTheAimedAttackOrTheStandingAimLocation) {
    struct Case {
        const char* what;
        bool targeted;
        int row;
        std::int32_t result;
        std::uint8_t opcode;  // 0: nothing queued
        std::uint32_t location;
    };
    const std::vector<Case> cases = {
        {"head of the target", true, 1, 2, NetCommand::Attack, 2},
        {"left leg of the target", true, 6, 7, NetCommand::Attack, 7},
        {"a row without a location", true, 3, 0, 0, 0},
        {"head without a target", false, 1, 2, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The queue is not emptied between cases, so each one is measured against its length
        // before the click.
        const std::size_t before = queued().size();
        WTarget* picker = open(c.targeted ? enemy->getHandle() : EntityHandle());
        clickRow(*picker, c.row);
        EXPECT_EQ(WTarget::current, nullptr);
        // The closed picker can still be read here; clickRow does not flush the manager's deletes.
        EXPECT_EQ(picker->result(), c.result);
        EXPECT_EQ(world->pauseCount, 0);
        if (c.opcode == 0) {
            EXPECT_EQ(queued().size(), before);
            continue;
        }
        ASSERT_EQ(queued().size(), before + 1);
        const NetCommand& command = queued().back();
        EXPECT_EQ(command.opcode, c.opcode);
        EXPECT_EQ(command.actor, unit->getHandle().index);
        // Both orders carry the location as their value; only the aimed attack names a target as
        // well.
        EXPECT_EQ(command.value(), c.location);
        if (c.targeted) {
            EXPECT_EQ(command.target, enemy->getHandle());
            EXPECT_FALSE(command.flag(0)) << "never runs";
            EXPECT_TRUE(command.flag(1)) << "forced, as with Control held";
        }
    }
}

TEST_F(TargetPickerTest, aClickDeliveredAfterThePickerClosedOrdersNothing) {
    WTarget* picker = open(enemy->getHandle());
    // Made while the picker is open, then handed over after it has closed, as a click still
    // waiting in a queue would be. The order from the first click must stay the only one.
    WindowEvent late(picker->texts[1]);
    clickRow(*picker, 1);
    ASSERT_EQ(queued().size(), 1u);
    picker->onLocation(&late);
    EXPECT_EQ(queued().size(), 1u);
}

TEST_F(TargetPickerTest, aSecondPickerClosesTheFirstWithCancelAndOnePauseIsHeldUntilTheLastCloses) {
    WTarget* first = open(enemy->getHandle());
    EXPECT_EQ(world->pauseCount, 1);
    WTarget* second = open(EntityHandle());
    // 16 is the cancel result, which the first picker gets without anyone pressing its close
    // button.
    EXPECT_EQ(first->result(), 16);
    EXPECT_EQ(WTarget::current, second);
    // The first picker's pause is given back and the second takes its own, so the count stays at
    // one instead of climbing to two.
    EXPECT_EQ(world->pauseCount, 1);
    EXPECT_NE(world->paused, 0);
    // The close button.
    second->onClosePressed(nullptr);
    // The close button ends with 0, unlike the 16 of a picker pushed out by another.
    EXPECT_EQ(second->result(), 0);
    EXPECT_EQ(WTarget::current, nullptr);
    EXPECT_EQ(world->pauseCount, 0);
    EXPECT_EQ(world->paused, 0);
    EXPECT_TRUE(queued().empty());
}

TEST_F(TargetPickerTest, escapeLeavesThePickerOrderingNothingAndOnlyTheNextAsksToLeaveTheGame) {
    // Sends the key through the window manager and then clears away closed windows, so a second
    // press finds the picker gone.
    const auto escape = [this] {
        KeyPressEvent event(0, 0, controls::kEscapeKey, 0);
        manager.evtKeyPress(&event);
        flush();
        manager.flushDeletes();
    };
    for (const bool targeted : {true, false}) {
        SCOPED_TRACE(targeted ? "at a target" : "a standing aim");
        // The second press of each round asks the question once, so the count has to start again
        // from zero.
        questions = 0;
        open(targeted ? enemy->getHandle() : EntityHandle());
        escape();
        EXPECT_EQ(WTarget::current, nullptr);
        EXPECT_EQ(questions, 0) << "no quit question over the picker";
        EXPECT_EQ(world->pauseCount, 0);
        EXPECT_TRUE(queued().empty());
        escape();
        EXPECT_EQ(questions, 1) << "with the picker gone, Escape asks to leave";
    }
}

TEST_F(TargetPickerTest, theRowsAreRebuiltOnlyWhenTheBaseChanceChanges) {
    base = 40;
    WTarget* picker = open(enemy->getHandle());
    // A text the picker would never write itself: as long as it stays, the rows have not been
    // rebuilt.
    picker->texts[0]->setText(String("marked"));
    picker->tickAll();
    EXPECT_EQ(picker->texts[0]->text(), "marked");
    base = 41;
    // One point of change is enough to rebuild, which replaces the mark with the real name and
    // gives the torso, without a penalty, the full 41.
    picker->tickAll();
    EXPECT_EQ(picker->texts[0]->text(), "dog torso");
    EXPECT_EQ(picker->spinners[0]->shownText(), "41");
}

TEST_F(TargetPickerTest, aVanishedTargetCountsAsNoneNamesTheAttackersBodyAndSetsTheStandingAim) {
    base = 30;
    WTarget* picker = open(enemy->getHandle());
    // The head's penalty of 20 taken from the base of 30.
    EXPECT_EQ(picker->spinners[1]->shownText(), "10");
    // Copied out first, because the enemy pointer must not be used once the deletion has been
    // flushed.
    EntityHandle gone = enemy->getHandle();
    world->queueEntityDeletion(gone);
    world->flushDeletedEntities();
    picker->tickAll();
    // With the target gone the picker stops using the base of 30 and counts from 95, so the head
    // goes from 10 to 75 and is named after the attacker's body.
    EXPECT_EQ(picker->shownChance, 95);
    EXPECT_EQ(picker->texts[1]->text(), "head");
    EXPECT_EQ(picker->spinners[1]->shownText(), "75");
    clickRow(*picker, 1);
    ASSERT_EQ(queued().size(), 1u);
    // The same order as from a picker opened without a target, not an attack on a stale handle.
    EXPECT_EQ(queued()[0].opcode, 16);
    EXPECT_EQ(queued()[0].value(), 2u);
}

TEST_F(TargetPickerTest, thePickerStandsCentredOverTheViewOnTheMainWindowWithTheBodysSilhouette) {
    // Has to be there before the picker is opened. The file is named after the body's physical
    // type, here Dog.
    files.set("gui/target/Dog.zar", controltest::zarImage(Point(40, 60)));
    WTarget* picker = open(enemy->getHandle());
    EXPECT_EQ(picker->parent(), main);
    EXPECT_TRUE(picker->hasState(WWindow::kOnModalList));
    const Rect& view = main->worldView->rect();
    // Half of the room left over goes before the picker and the view's own corner is added, so a
    // view 640 wide would leave 70 pixels on either side of the 500.
    EXPECT_EQ(picker->rect(), Rect(view.left + (view.right - view.left - kPickerSize.x) / 2,
                                   view.top + (view.bottom - view.top - kPickerSize.y) / 2,
                                   view.left + (view.right - view.left - kPickerSize.x) / 2 + kPickerSize.x,
                                   view.top + (view.bottom - view.top - kPickerSize.y) / 2 + kPickerSize.y));
    // The silhouette has to be the first child; the cast gives null for a window of another kind.
    auto* silhouette = dynamic_cast<WPicture*>(picker->firstChild());
    ASSERT_NE(silhouette, nullptr);
    EXPECT_NE(silhouette->image(), nullptr) << "gui/target/Dog";
    EXPECT_EQ(silhouette->topLeft(), Point(68, 31));
}

TEST_F(TargetPickerTest, aRaceOutsideTheTablesGetsTheDefaultMapWithAWarning) {
    // Set up before the picker opens, so that a warning given during opening is caught.
    testsupport::WarningCapture warnings;
    enemy->attributes.traits[Traits::Race] = 999;
    WTarget* picker = open(enemy->getHandle());
    EXPECT_TRUE(warnings.contains("getHitLocationMap"));
    // Location 0 means there is nothing to aim at, so the click on row 0 below closes the picker
    // and frees the pause but orders nothing.
    for (std::int32_t location : picker->locations) EXPECT_EQ(location, 0);
    clickRow(*picker, 0);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(world->pauseCount, 0);
}

// Compares the frames the code declares with the pixels of the starter picture, so moving one
// without the other fails. It probes the middle of each side, not the whole outline.
TEST_F(TargetPickerTest, theWellsItDeclaresAreWhereTheStarterPlateDrawsThem) {
    useStarterFile("gui/back/target.zar");
    WTarget* picker = open(enemy->getHandle());
    Image* plate = picker->image();
    ASSERT_NE(plate, nullptr);
    ASSERT_EQ(plate->size(), kPickerSize);
    const std::vector<Rect> wells = picker->drawnFrames();
    // An assertion and not an expectation, since the first well is read just below. 16 wells for
    // the rows and two more make 18.
    ASSERT_EQ(wells.size(), 18u) << "four a row, the body's and the close button's";
    // Held until the end of the test, so the plate's pixels can be read throughout.
    ImageLock lock(*plate);
    // The corner of the first well sets the colour that the probed edges of the others must share.
    const Color edge = plate->getPixel(Point(wells[0].left, wells[0].top));
    for (const Rect& well : wells) {
        SCOPED_TRACE(std::to_string(well.left) + "," + std::to_string(well.top));
        const Point middle((well.left + well.right) / 2, (well.top + well.bottom) / 2);
        // The right and bottom of a Rect lie just outside it, so the last pixel of the edge is one
        // less.
        for (const Point& onEdge : {Point(well.left, middle.y), Point(well.right - 1, middle.y),
                                    Point(middle.x, well.top), Point(middle.x, well.bottom - 1)})
            EXPECT_EQ(plate->getPixel(onEdge), edge) << onEdge.x << "," << onEdge.y;
        // The edge colour alone would also match a filled block, so the pixels one step outside
        // and one step inside must differ from it. This fixes the left and top lines as exactly
        // one pixel wide.
        EXPECT_NE(plate->getPixel(Point(well.left - 1, middle.y)), edge) << "the plate beside it";
        EXPECT_NE(plate->getPixel(Point(middle.x, well.top - 1)), edge) << "the plate above it";
        EXPECT_NE(plate->getPixel(Point(well.left + 1, middle.y)), edge) << "the well's inside";
        EXPECT_NE(plate->getPixel(Point(middle.x, well.top + 1)), edge) << "the well's inside";
    }
    // Each row's name lies in its well.
    for (const WQELHiliteText* text : picker->texts) {
        const Rect r = text->rect();
        bool inside = false;
        // One well holding the whole text is enough; touching its border still counts as inside.
        for (const Rect& well : wells)
            inside = inside ||
                     (well.left <= r.left && r.right <= well.right && well.top <= r.top && r.bottom <= well.bottom);
        EXPECT_TRUE(inside) << text->text().c_str();
    }
}

TEST_F(TargetPickerTest, theStarterDataHasThePlateAndASilhouetteForEveryBodyOfTheRaceTable) {
    EXPECT_TRUE(std::filesystem::exists(QEL_STARTER_DATA "/gui/back/target.zar"));
    for (int race = 0; race < GameData::kRaceCount; ++race) {
        // A race with an empty type has no body of its own to draw, so no picture is asked for.
        if (*GameData::raceTable[race].physicalType == 0) continue;
        // The file name comes from the tables read in the fixture, so a type without a matching
        // picture in the starter data fails here by name.
        const std::string type = gameData().getPhysicalType(race).c_str();
        EXPECT_TRUE(std::filesystem::exists(QEL_STARTER_DATA "/gui/target/" + type + ".zar")) << type;
    }
}

}  // namespace
