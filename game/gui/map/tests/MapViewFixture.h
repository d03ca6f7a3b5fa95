#pragma once
// What the map view tests share: a window manager without a display, the
// engine clock driven by hand, a World with a wide play area and a viewer of
// player 1, and units of the World tests.

#include <gtest/gtest.h>

#include <memory>

#include "engine/gui/tests/ControlFixture.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/sound/SoundManager.h"
#include "game/gui/map/WMapWindow.h"
#include "game/world/tests/UnitFixture.h"
#include "game/world/tests/WorldFixture.h"

namespace mapviewtest {

/// The level editor's main window, as far as the map asks.
class EditorOpen : public MapEditorHooks {
public:
    bool editorMainWindowExists() const override { return true; }
};

class MapViewTest : public controltest::ControlTest {
protected:
    MapViewTest() {
        world->map.setPlayArea(Box3(0, 0, 0, 2000, 64, 2000));
        worldtest::makePlayers(*world, 3);
        view = new WMapWindow(&manager, &viewer, Rect(0, 0, 200, 100));
    }
    ~MapViewTest() override {
        delete view;
        MapEditorHooks::resetForTests();
    }

    /// A living character of the player, on the map.
    worldtest::TestUnit* unitOf(int player, const Vector3& at = Vector3(10.0f, 0.0f, 10.0f)) {
        worldtest::TestUnit* unit = worldtest::TestUnit::create(at);
        worldtest::give(*world, unit, player);
        return unit;
    }
    /// Moves the clock and delivers what the due timers posted.
    void runTo(std::uint32_t ms) {
        ticks.runTo(ms);
        flush();
    }
    static bool selected(const Entity* unit) { return (unit->mapFlags & MapObject::kMarked) != 0; }

    controltest::ManualTicks ticks;
    worldtest::ScopedWorld world;
    FixedMapViewer viewer{1};
    WMapWindow* view = nullptr;
};

}  // namespace mapviewtest
