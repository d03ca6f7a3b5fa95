// The entity under the mouse as the view finds and labels it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/Language.h"
#include "engine/gui/MarkupLayout.h"
#include "engine/image/Image32.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/style/Style.h"
#include "engine/window/KeyState.h"
#include "game/core/ActorStatus.h"
#include "game/entity/combat/Attack.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/gui/screens/tests/ScopedGameCursors.h"
#include "tests/support/WarningCapture.h"

namespace {

using gamemaintest::GameMainTest;

/// A unit whose attack check, hand item, name, status and hit points a test sets.
class LabelledUnit : public worldtest::TestUnit {
public:
    // Answers whether the attack is allowed at all. It is separate from the view's hitChanceQuery,
    // so a test can refuse an attack and still have a percentage to show.
    HitChance canAttackEntity(EntityHandle, std::int32_t) override { return attackCheck; }
    EntityHandle getHandItem(std::int32_t) override { return heldItem; }
    String getCustomName() override { return name; }
    String getStatusText() override { return statusKey; }
    bool isWeapon() override { return weapon; }
    ActorStatus& getStatus() override { return shownStatus; }
    // Adds to the caller's list without clearing it, in the order of riders. The info label is
    // expected to name the occupants in that same order.
    void collectOccupants(EntityHandleList& list) override {
        for (EntityHandle rider : riders) list.push_back(rider);
    }

    // The failures are set to 0 explicitly, so the attack counts as allowed unless a test says
    // otherwise.
    HitChance attackCheck = [] {
        HitChance allowed;
        allowed.failures = 0;
        return allowed;
    }();
    EntityHandle heldItem;
    String name;
    String statusKey;
    bool weapon = false;
    ActorStatus shownStatus;
    std::vector<EntityHandle> riders;
};

class WorldHoverTest : public GameMainTest {
protected:
    WorldHoverTest() {
        view = main->worldView;
        enemy = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
        worldtest::give(*world, enemy, 2);
        // Sides on teams of their own regard each other as neutral until a test says otherwise.
        world->players[1].info.team = 1;
        world->players[2].info.team = 2;
        setRelations(0);
    }
    // The key state outlives the fixture, so tests may end with Control held and leave the release
    // to this.
    ~WorldHoverTest() override { holdControl(false); }
    static void holdControl(bool down) {
        std::uint16_t modifiers = 0;
        updateKeyState(18, down ? 1 : 0, modifiers);
    }
    // A relation is kept for each direction separately, so both are set; otherwise one side could
    // be hostile while the other stayed neutral.
    void setRelations(std::int8_t value) {
        world->setRelation(value, 1, 2);
        world->setRelation(value, 2, 1);
    }
    void makeEnemiesHostile() { setRelations(-5); }
    /// A selected unit of the viewer that aims with the view's chance answer.
    LabelledUnit* makeShooter() {
        // The unit belongs to player 1, the viewer, and is marked as selected, since the chance
        // label speaks for the selected units.
        auto* shooter = worldtest::TestUnit::create<LabelledUnit>(Vector3(10.5f, 0.0f, 10.5f));
        worldtest::give(*world, shooter, 1);
        shooter->mapFlags |= MapObject::kMarked;
        // chanceAnswer is read at each call, so a test can change it between two ticks without
        // replacing the query.
        view->hitChanceQuery = [this](EntityHandle, EntityHandle) { return chanceAnswer; };
        return shooter;
    }
    /// An item (no actor, off the map).
    static LabelledUnit* makeItem(const char* name, bool weapon) {
        // The last argument keeps the item off the map, so it can be held or ride along but is not
        // found in the world by itself.
        auto* item = worldtest::TestUnit::create<LabelledUnit>(Vector3(), Integer3(1, 1, 1), false);
        item->actor = false;
        item->weapon = weapon;
        item->name = String(name);
        return item;
    }
    /// What the last draw found under the mouse, bottom first.
    void drawn(std::initializer_list<MapObjectCore*> objects) { world->map.drawnObjects().assign(objects); }

    WGameWorld* view = nullptr;
    worldtest::TestUnit* enemy = nullptr;
    HitChance chanceAnswer;
};

TEST_F(WorldHoverTest, aCombatEffectInFrontOfAnEnemyIsSkipped) {
    // Stands exactly where the enemy does and comes later in the drawn list, so it is in front.
    // Only its class name makes the picker pass over it.
    worldtest::TestUnit* effect = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
    effect->className = String("CombatFX");
    drawn({enemy, effect});
    EXPECT_EQ(view->pickHoveredEntity(), enemy->ownHandle);
    drawn({});
    EXPECT_TRUE(view->pickHoveredEntity().isNull());
}

TEST_F(WorldHoverTest, theChanceLabelReadsDashesForSeveralSelectedUnits) {
    std::uint16_t modifiers = 0;
    // Left held to the end of the test; the fixture's destructor releases it.
    updateKeyState(18, 1, modifiers);  // a Control key: even a neutral target shows its chance
    select(true);
    worldtest::TestUnit* mate = worldtest::TestUnit::create(Vector3(11.0f, 0.0f, 11.0f));
    worldtest::give(*world, mate, 1);
    // With this second marked unit there is no single attacker whose chance could be shown, hence
    // the dashes in place of a number.
    mate->mapFlags |= MapObject::kMarked;
    drawn({enemy});
    // One tick does the whole chain: it picks the entity from the drawn list, sets the hover flags
    // and updates the labels.
    view->tick();
    ASSERT_EQ(view->hoveredEntity, enemy->ownHandle);
    EXPECT_EQ(view->hoverAttack, 1);
    EXPECT_EQ(view->chanceLabel->markupSource(), String("--%"));
    EXPECT_TRUE(view->chanceLabel->isVisible());
    // Nothing hovered: the chance label goes at once, ground orders are allowed.
    drawn({});
    view->tick();
    EXPECT_FALSE(view->chanceLabel->isVisible());
    EXPECT_EQ(view->groundOrdersAllowed, 1);
}

TEST_F(WorldHoverTest, withTextsHiddenNoHoverLabelShows) {
    client.worldViewToggle = true;
    select(true);
    drawn({enemy});
    view->tick();
    EXPECT_FALSE(view->chanceLabel->isVisible());
    EXPECT_FALSE(view->infoLabel->isVisible());
}

TEST_F(WorldHoverTest, visibilityMarginsOfTheView) {
    view->centreOn(unit->worldPosition());
    EXPECT_TRUE(view->isEntityVisible(unit->ownHandle));
    // A null handle simply counts as not visible.
    EXPECT_FALSE(view->isEntityVisible(EntityHandle()));
    EXPECT_FALSE(view->isPointWellInside(unit->worldPosition() + Vector3(200.0f, 0.0f, 200.0f)));
}

TEST_F(WorldHoverTest, aRoofDrawnOverACrateHidesItButNotAnActorUnderTheSameRoof) {
    const std::uint16_t roofId = world->map.addLoadedTile(String("roof"), maptest::makeTile(4, 1, 4, TileKind::Roof));
    // The roof's box starts at height 24, above the crate that stands on the ground. The test owns
    // the tile, while the drawn list only points to it.
    const std::unique_ptr<MapObjectCore> roof(maptest::newTile(roofId, {40, 24, 40}, {56, 28, 56}));
    worldtest::TestUnit* crate = worldtest::TestUnit::create(Vector3(12.5f, 0.0f, 12.5f));
    crate->actor = false;
    drawn({crate});
    EXPECT_EQ(view->pickHoveredEntity(), crate->ownHandle);
    drawn({crate, roof.get()});
    EXPECT_TRUE(view->pickHoveredEntity().isNull());
    // The enemy is at the very bottom of the list, below the crate and the roof, and is still the
    // one picked. The roof hides objects but not actors.
    drawn({enemy, crate, roof.get()});
    EXPECT_EQ(view->pickHoveredEntity(), enemy->ownHandle);
}

// Two answers meet in this label. The view's query gives the percentage or the reason for a
// failure, and the unit's own attack check decides whether the colour is dimmed.
TEST_F(WorldHoverTest, theChanceLabelOfOneUnitShowsThePercentOrWhyTheAttackCannotBeMade) {
    makeEnemiesHostile();
    LabelledUnit* shooter = makeShooter();
    LabelledUnit* gun = makeItem("Gun", true);
    LabelledUnit* bottle = makeItem("Bottle", false);
    struct Case {
        const char* what;
        std::uint16_t failures;
        LabelledUnit* held;
        bool refused;
        const char* text;
        std::uint32_t colour;
    };
    // Dimming halves each colour channel and leaves the alpha alone: 255 becomes 127, so white
    // turns into 0xFF7F7F7F and red into 0xFF7F0000. The bottle row shows that the X needs a
    // weapon in hand; without one the text stays empty.
    const Case cases[] = {
        {"a clear shot", 0, gun, false, "42%", 0xFFFFFFFFu},
        {"a weapon that cannot fire", HitFailure::kCannotFire, gun, false, "R", 0xFFFF0000u},
        {"any other failure", HitFailure::kOutOfRange, gun, false, "X", 0xFFFF0000u},
        {"a failure with no weapon in hand", HitFailure::kOutOfRange, bottle, false, "", 0xFFFFFFFFu},
        {"a refused attack halves the colour", 0, gun, true, "42%", 0xFF7F7F7Fu},
        {"a refused attack halves the red", HitFailure::kCannotFire, gun, true, "R", 0xFF7F0000u},
    };
    drawn({enemy});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chanceAnswer.chance = 42;
        chanceAnswer.failures = c.failures;
        shooter->heldItem = c.held->ownHandle;
        shooter->attackCheck.failures = c.refused ? HitFailure::kBlocked : 0;
        view->tick();
        EXPECT_EQ(view->chanceLabel->markupSource(), String(c.text));
        EXPECT_EQ(view->chanceLabel->colour(), c.colour);
        // Holds for every row: even a refused or failing attack still counts as hovering over a
        // target.
        EXPECT_EQ(view->hoverAttack, 1);
    }
}

TEST_F(WorldHoverTest, aDownedUnitsChanceLabelSaysItCannotAttackWithoutAskingTheChanceRule) {
    // A selected beast knocked down in a fight, the pointer resting on its enemy.
    struct DownedUnit : LabelledUnit {
        bool isImmobile(bool) override { return true; }
    };
    makeEnemiesHostile();
    auto* beast = worldtest::TestUnit::create<DownedUnit>(Vector3(10.5f, 0.0f, 10.5f));
    worldtest::give(*world, beast, 1);
    beast->mapFlags |= MapObject::kMarked;
    beast->heldItem = makeItem("Claws", true)->ownHandle;
    // The real rule is used here in place of a fixed answer, because it is the one that would
    // report an immobile attacker. The test is that the view does not get as far as asking it.
    view->hitChanceQuery = estimateHitChance;
    drawn({enemy});
    testsupport::WarningCapture reported;
    // The pointer rests on the enemy for several frames, so a report made on each tick would show
    // up too.
    for (int frame = 0; frame < 3; ++frame) view->tick();
    // The first captured line is read only if the check fails, and then there is at least one line
    // to read.
    EXPECT_FALSE(reported.contains("Immobile attacker")) << reported.lines().front();
    EXPECT_TRUE(view->chanceLabel->isVisible());
    EXPECT_EQ(view->chanceLabel->markupSource(), String("X"));
}

TEST_F(WorldHoverTest, theChanceLabelLiesClearOfTheAttackCursorsBadge) {
    // The starter attack cursor: a 20-pixel arrow whose badge fills its lower right corner.
    gamemaintest::ScopedGameCursors cursors;
    // The hot spot is at the top left corner, so the cursor's picture starts exactly at the mouse
    // position. With the mouse at 300, 200 it covers 300 to 320 across and 200 to 220 down.
    gameCursors.attack = makeRef<Cursor>(Ref<Image>(makeRef<Image32>(Point(20, 20))), Point(0, 0));
    makeEnemiesHostile();
    makeShooter();
    chanceAnswer.chance = 42;
    drawn({enemy});
    // Two positions, so that a label placed at some fixed spot could not pass by luck.
    for (const Point& at : {Point(300, 200), Point(120, 90)}) {
        SCOPED_TRACE(at.x);
        move(at);
        view->tick();
        ASSERT_TRUE(view->chanceLabel->isVisible());
        const Rect label = view->chanceLabel->rect();
        const Rect cursor(at.x, at.y, at.x + 20, at.y + 20);
        // Two rectangles are apart as soon as one lies fully past any edge of the other, so one
        // true side is enough. Touching edges count as clear.
        EXPECT_TRUE(label.top >= cursor.bottom || label.left >= cursor.right || label.bottom <= cursor.top ||
                    label.right <= cursor.left)
            << "label " << label.left << "," << label.top;
    }
}

TEST_F(WorldHoverTest, aNeutralTargetShowsItsChanceOnlyWhileControlIsHeldWithTheFriendlyAttackCursor) {
    gamemaintest::ScopedGameCursors cursors;
    Style style;
    // The view is given the address of a local style, so it is taken away again at the end of the
    // test, before the style goes.
    view->setStyle(&style);
    makeShooter();
    chanceAnswer.chance = 30;
    drawn({enemy});
    view->tick();
    EXPECT_FALSE(view->chanceLabel->isVisible());
    EXPECT_NE(view->chooseCursor(), gameCursors.attackFriendly.get());
    holdControl(true);
    view->tick();
    EXPECT_TRUE(view->chanceLabel->isVisible());
    EXPECT_EQ(view->chanceLabel->markupSource(), String("30%"));
    const std::uint32_t colour = view->chanceLabel->colour();
    // The word holds red above green above blue, eight bits each. The shifts are done before the
    // masks, so this compares the green byte with the red one.
    EXPECT_GT(colour >> 8 & 0xFFu, colour >> 16 & 0xFFu) << "the friendly chance is green";
    EXPECT_EQ(view->chooseCursor(), gameCursors.attackFriendly.get());
    // A hostile target needs no Control and gets the plain attack cursor.
    holdControl(false);
    makeEnemiesHostile();
    view->tick();
    EXPECT_TRUE(view->chanceLabel->isVisible());
    EXPECT_EQ(view->chooseCursor(), gameCursors.attack.get());
    view->setStyle(nullptr);
}

TEST_F(WorldHoverTest, theInfoLabelNamesTheEntityItsOtherHumanOwnerItsStatusHitPointsAndHandItem) {
    // The text tables are shared by the whole program, so copies are kept here and put back at the
    // end.
    const Dictionary savedGame = Language::gameTexts, savedHelp = Language::helpTexts;
    ASSERT_TRUE(Language::gameTexts.parse("status_hurt = \"Hurt\"", String("t")));
    ASSERT_TRUE(Language::helpTexts.parse("hitPoints = \"Hit points\"", String("t")));
    // The owner's name needs both a multiplayer game and a human player on the other side, so both
    // are set up here.
    world->multiplayer = 1;
    world->players[2].controlType = Player::Human;
    world->players[2].info.setName(String("Eve"));
    auto* target = worldtest::TestUnit::create<LabelledUnit>(Vector3(12.5f, 0.0f, 12.5f));
    worldtest::give(*world, target, 2);
    // The name contains a markup tag on purpose. It must come out quoted, as plain text, and not
    // turn the label bold.
    target->name = String("<b>Rex");
    target->statusKey = String("status_hurt");
    target->shownStatus.hitPoints = 33;
    target->heldItem = makeItem("Knife", true)->ownHandle;
    select(true);
    // The perk belongs to the selected unit that is looking, not to the target. With it the label
    // also gives hit points and the item in hand.
    unit->attributes.perks[0] = 1;
    drawn({target});
    // Hidden from the viewer: no label at all.
    target->mapFlags |= MapObject::kSeenAtLevel2;
    view->tick();
    EXPECT_FALSE(view->infoLabel->isVisible());
    // The complement is computed as an int, so it is cast back to the width of the flags before it
    // is applied.
    target->mapFlags &= static_cast<std::uint8_t>(~MapObject::kSeenAtLevel2);
    view->tick();
    EXPECT_TRUE(view->infoLabel->isVisible());
    // The order of the lines is part of the check: the name with the owner straight after it, then
    // the status, the hit points and the item in hand.
    EXPECT_EQ(view->infoLabel->markupSource(),
              quoteMarkup(String("<b>Rex")) + String("(Eve)\nHurt\nHit points: 33\nKnife"));
    EXPECT_EQ(view->infoLabel->colour(), WGameWorld::kInfoColour);
    // The label must also have been given a height, or it would count as visible with nothing to
    // see.
    EXPECT_LT(view->infoLabel->rect().top, view->infoLabel->rect().bottom);
    // Without the perk: name, owner and status only; outside multiplayer no owner.
    unit->attributes.perks[0] = 0;
    world->multiplayer = 0;
    view->tick();
    EXPECT_EQ(view->infoLabel->markupSource(), quoteMarkup(String("<b>Rex")) + String("\nHurt"));
    Language::gameTexts = savedGame;
    Language::helpTexts = savedHelp;
}

TEST_F(WorldHoverTest, aFriendlyVehicleListsItsOccupantsAndHitPointsAndAHostileOneNeither) {
    const Dictionary savedHelp = Language::helpTexts;
    ASSERT_TRUE(Language::helpTexts.parse("hitPoints = \"Hit points\"", String("t")));
    auto* jeep = worldtest::TestUnit::create<LabelledUnit>(Vector3(12.5f, 0.0f, 12.5f));
    jeep->vehicleKind = true;
    jeep->actor = false;
    jeep->name = String("Jeep");
    jeep->shownStatus.hitPoints = 50;
    // The riders are off-map items used only for their names. The first has angle brackets, so the
    // list has to quote it.
    jeep->riders = {makeItem("<Ann>", false)->ownHandle, makeItem("Bo", false)->ownHandle};
    select(true);
    drawn({jeep});
    struct Case {
        const char* what;
        int owner;
        String text;
    };
    // The viewer's own vehicle gives a blank line, one dashed line for each occupant and then the
    // hit points. The hostile one stops after the name and its line break.
    const Case cases[] = {
        {"the viewer's own vehicle", 1,
         String("Jeep\n\n- ") + quoteMarkup(String("<Ann>")) + String("\n- Bo\nHit points: 50\n")},
        {"a hostile side's vehicle", 2, String("Jeep\n")},
    };
    makeEnemiesHostile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same vehicle changes hands between the rows, so the owner is the only difference
        // between the two labels.
        jeep->playerIndex = c.owner;
        view->tick();
        EXPECT_EQ(view->infoLabel->markupSource(), c.text);
        EXPECT_FALSE(view->chanceLabel->isVisible()) << "no chance over a vehicle";
    }
    Language::helpTexts = savedHelp;
}

TEST_F(WorldHoverTest, whileABandIsDraggedTheLabelsKeepTheirStateAndTheCursorIsTheDragCursor) {
    gamemaintest::ScopedGameCursors cursors;
    makeEnemiesHostile();
    makeShooter();
    chanceAnswer.chance = 55;
    drawn({enemy});
    view->tick();
    ASSERT_TRUE(view->chanceLabel->isVisible());
    view->onMousePress(Point(100, 100), 1, 0);
    // The mouse moves 60 by 70 pixels with the button down, which is enough to turn the press into
    // a band; the assertion after it makes sure of that.
    view->onMouseMove(Point(160, 170), 0);
    ASSERT_TRUE(view->isBandDragging());
    // With nothing under the mouse a normal tick would hide the chance label at once. It stays,
    // with its old text, because hovering is not updated during the drag.
    drawn({});
    view->tick();
    EXPECT_TRUE(view->chanceLabel->isVisible());
    EXPECT_EQ(view->chanceLabel->markupSource(), String("55%"));
    EXPECT_EQ(view->chooseCursor(), gameCursors.drag.get());
    // Ends the drag, so the view is not left with a held button when the fixture takes it down.
    view->onMouseRelease(Point(160, 170), 1, 0);
}

}  // namespace
