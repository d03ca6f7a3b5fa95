// The entity under the mouse as the view finds and labels it.
#include <gtest/gtest.h>

#include "engine/window/KeyState.h"
#include "game/gui/screens/WPopupLine.h"
#include "game/gui/screens/tests/GameMainFixture.h"

namespace {

using gamemaintest::GameMainTest;

class WorldHoverTest : public GameMainTest {
protected:
    WorldHoverTest() {
        view = main->worldView;
        enemy = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
        worldtest::give(*world, enemy, 2);
    }
    ~WorldHoverTest() override {
        std::uint16_t modifiers = 0;
        updateKeyState(18, 0, modifiers);
    }
    /// What the last draw found under the mouse, bottom first.
    void drawn(std::initializer_list<MapObjectCore*> objects) { world->map.drawnObjects().assign(objects); }

    WGameWorld* view = nullptr;
    worldtest::TestUnit* enemy = nullptr;
};

TEST_F(WorldHoverTest, aCombatEffectInFrontOfAnEnemyIsSkipped) {
    worldtest::TestUnit* effect = worldtest::TestUnit::create(Vector3(12.0f, 0.0f, 12.0f));
    effect->className = String("CombatFX");
    drawn({enemy, effect});
    EXPECT_EQ(view->pickHoveredEntity(), enemy->ownHandle);
    drawn({});
    EXPECT_TRUE(view->pickHoveredEntity().isNull());
}

TEST_F(WorldHoverTest, theChanceLabelReadsDashesForSeveralSelectedUnits) {
    std::uint16_t modifiers = 0;
    updateKeyState(18, 1, modifiers);  // a Control key: even a neutral target shows its chance
    select(true);
    worldtest::TestUnit* mate = worldtest::TestUnit::create(Vector3(11.0f, 0.0f, 11.0f));
    worldtest::give(*world, mate, 1);
    mate->mapFlags |= MapObject::kMarked;
    drawn({enemy});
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
    EXPECT_FALSE(view->isEntityVisible(EntityHandle()));
    EXPECT_FALSE(view->isPointWellInside(unit->worldPosition() + Vector3(200.0f, 0.0f, 200.0f)));
}

}  // namespace
