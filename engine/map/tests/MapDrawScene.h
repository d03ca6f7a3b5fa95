#pragma once
// A small scene for the drawing passes' tests: a map with a few tiles in its
// table, a recording render looking at it, a clock and a World moved by hand,
// editor hooks, and entities that log their drawing into the render.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/map/MapDrawPass.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/MapViewOptions.h"
#include "engine/map/MapWorldServices.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/map/tests/RecordingRender.h"
#include "engine/render/Render.h"
#include "engine/status/Status.h"

namespace mapdraw {

/// A World whose clock, tick counter and visibility answers the test sets.
class FakeWorld : public MapWorldServices {
public:
    std::int32_t playerIndex(const Player* viewer) const override { return viewer != nullptr ? viewerIndex : 0; }
    std::int32_t isVisibleToPlayer(const Player*, const std::vector<EntityHandle>&,
                                   EntityHandle entity) const override {
        ++visibilityQueries;
        return visibility ? visibility(entity) : 1;
    }
    std::int32_t tickCounter() const override { return tick; }
    std::uint64_t nowMilliseconds() const override { return now; }

    std::uint64_t now = 1000;
    /// Entities' change stamps start at 0: a World tick of 0 would mark them all changed.
    std::int32_t tick = 100;
    std::int32_t viewerIndex = 1;
    std::function<std::int32_t(EntityHandle)> visibility;
    mutable std::int32_t visibilityQueries = 0;
};

class FakeEditor : public MapEditorHooks {
public:
    bool editorMainWindowExists() const override { return mainWindow; }
    ColorVector heightBandColor(std::int32_t height) const override {
        (void)height;
        return band;
    }

    bool mainWindow = false;
    ColorVector band{0.0f, 1.0f, 0.0f};
};

/// Records every progress report.
class RecordingStatus : public Status {
public:
    void setProgress(std::int32_t done, std::int32_t total) override { reports.emplace_back(done, total); }
    std::vector<std::pair<std::int32_t, std::int32_t>> reports;
};

/// An entity that logs its drawing into a recording render and answers a
/// hit test the test sets.
class DrawEntity : public maptest::TestEntity {
public:
    DrawEntity(Integer3 p, Integer3 q, Rect offsets) : TestEntity(p, q) {
        screenOffsets = offsets;
        updateScreenExtents();
    }
    void draw(Render& render, const EntityDrawRecord& record) override {
        if (auto* recording = dynamic_cast<RecordingRender*>(&render)) recording->recordEntity(*this, record);
    }
    float hitTest(Render& render, const Point& point) override {
        (void)render;
        hitPoints.push_back(point);
        return alpha;
    }

    float alpha = 0.0f;
    std::vector<Point> hitPoints;
};

/// A map seen through a recording render whose view covers the first
/// region (map x and z 0 to 256) with room to spare.
class MapDrawTest : public ::testing::Test {
protected:
    static constexpr std::uint16_t kFloor = 1;  ///< 6 x 1 x 6, kind Floor
    static constexpr std::uint16_t kWall = 2;   ///< 6 x 6 x 1, kind Wall
    static constexpr std::uint16_t kStair = 3;  ///< 6 x 3 x 6, kind Stair
    static constexpr std::uint16_t kSmall = 4;  ///< 2 x 1 x 2, kind Object

    void SetUp() override {
        MapProjection::resetGlobalForTests();
        MapViewOptions::resetForTests();
        MapDrawOptions::resetForTests();
        MapObjectDrawing::resetRepaintDebugForTests();
        Render::resetFocusScreenPointForTests();
        MapWorldServices::install(&world);
        MapEditorHooks::install(&editor);

        map = maptest::makeMap(512, 512);
        map->addLoadedTile(String("floor"), maptest::makeTile(6, 1, 6, TileKind::Floor));
        map->addLoadedTile(String("wall"), maptest::makeTile(6, 6, 1, TileKind::Wall));
        map->addLoadedTile(String("stair"), maptest::makeTile(6, 3, 6, TileKind::Stair));
        map->addLoadedTile(String("small"), maptest::makeTile(2, 1, 2, TileKind::Object));
        render = makeRef<RecordingRender>();
        render->setViewAtOrigin(Rect(-2000, -2000, 2000, 200));
        render->setRedrawsEverything(true);
        map->setRender(render.get());
        // Far from everything unless a test moves it.
        map->setFocusPoint(Vector3(-1000.0f, 0.0f, -1000.0f));
    }

    void TearDown() override {
        for (auto& e : entities) map->removeObject(e.get());
        map.reset();
        entities.clear();
        MapWorldServices::resetForTests();
        MapEditorHooks::resetForTests();
        MapViewOptions::resetForTests();
        MapDrawOptions::resetForTests();
        MapObjectDrawing::resetRepaintDebugForTests();
        MapProjection::resetGlobalForTests();
    }

    /// A tile instance from p to q with a 16 x 16 image centred on its
    /// projected position; the map owns it.
    MapObjectCore* tile(std::uint16_t tileId, Integer3 p, Integer3 q, std::uint16_t flags = 0,
                        Rect offsets = Rect(-8, -8, 8, 8)) {
        MapObjectCore* t = maptest::newTile(tileId, p, q, flags);
        t->screenOffsets = offsets;
        t->updateScreenExtents();
        MapRegion* region = map->getRegionAt(p.x, p.z);
        if (region == nullptr) {
            delete t;
            return nullptr;
        }
        region->addTile(t);
        return t;
    }

    /// An entity from p to q, linked into the map; the test owns it.
    DrawEntity* entity(Integer3 p, Integer3 q, Rect offsets = Rect(-5, -5, 5, 5), std::uint8_t mapFlags = 0) {
        auto e = std::make_unique<DrawEntity>(p, q, offsets);
        e->mapFlags = mapFlags;
        e->uniqueId = MapObjectCore::newUniqueId();
        e->tileId = static_cast<std::uint16_t>(entities.size() + 1);
        map->moveObject(e.get(), e->box());
        entities.push_back(std::move(e));
        return entities.back().get();
    }

    /// Unlinks and destroys an entity made by entity().
    void destroy(DrawEntity* e) {
        map->removeObject(e);
        for (auto it = entities.begin(); it != entities.end(); ++it) {
            if (it->get() == e) {
                entities.erase(it);
                return;
            }
        }
    }

    /// Auto groups 0 .. count - 1 with their marks.
    void makeAutoGroups(std::size_t count) {
        map->autoGroups().resize(count);
        map->autoGroupMarks().assign(count, 0);
    }

    void preRender(const Player* viewer = nullptr) {
        map->preRender(render.get(), viewer, world.tick, nullptr, visibleSet, status);
    }
    void renderPass() { map->render(render.get(), status); }
    /// A pre-render and a render.
    void frame(const Player* viewer = nullptr) {
        preRender(viewer);
        renderPass();
    }

    static MapRenderRecord* record(const MapObjectCore* object) { return renderRecordOf(*object); }
    /// An opaque viewer: the passes only hand it back to the World.
    static const Player* someViewer() {
        static int player = 0;
        return reinterpret_cast<const Player*>(&player);
    }

    FakeWorld world;
    FakeEditor editor;
    RecordingStatus status;
    std::vector<EntityHandle> visibleSet;
    std::unique_ptr<MapManager> map;
    Ref<RecordingRender> render;
    std::vector<std::unique_ptr<DrawEntity>> entities;
};

}  // namespace mapdraw
