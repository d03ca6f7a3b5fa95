/*
 * Checks the minimap by reading back the pixels it paints and the state it leaves in the world and
 * the options. Most tests place tiles or units on a small map, draw a bare renderer of fixed size
 * and compare a pixel with the colour expected for that case. The rest work through the minimap
 * window or the main screen, where zoom, jam, clicks and blips change the renderer, the stored
 * zoom setting and the world's jam flag. Case tables reuse one world, so each round must undo or
 * outlive what the round before left on the map.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "common/Options.h"
#include "engine/gui/WButton.h"
#include "engine/image/FilterManager.h"
#include "engine/map/MapObjectCore.h"
#include "engine/map/MapRegion.h"
#include "engine/map/Tile.h"
#include "engine/map/TileFlags.h"
#include "game/gui/map/MinimapRenderer.h"
#include "game/gui/screens/WGameBar.h"
#include "game/gui/screens/WMinimap.h"
#include "game/gui/screens/tests/GameMainFixture.h"
#include "game/world/SpatialSearch.h"

namespace {

// Alpha is left out, so a comparison is about the visible colour alone.
struct MinimapRgb {
    int r, g, b;
};

// Adds to the main screen's fixture a gridded map and one loaded tile for each tile kind, so that
// a test can put down a tile by naming its kind.
class MinimapTest : public gamemaintest::GameMainTest {
protected:
    MinimapTest() {
        FilterManager::resetForTests();
        FilterManager::create();
        // A new renderer takes its first scale from this option, and zooming writes to it, so each
        // test starts from a known value.
        Options::instance().minimapZoom = 0.13f;
        for (const char* name : {"gui/misc/mmap/circle1.zar", "gui/misc/mmap/circle5.zar"}) useStarterFile(name);
        // The grid must hold everything the tests place. The furthest tile starts at x 920 and
        // ends at 960, within 1024.
        world->map.createGrid(Box3(0, 0, 0, 1024, 0, 1024));
        const struct {
            const char* name;
            TileKind kind;
        } kinds[] = {{"tiles/w.til", TileKind::Wall},
                     {"tiles/f.til", TileKind::Floor},
                     {"tiles/o.til", TileKind::Object},
                     {"tiles/s.til", TileKind::Stair},
                     {"tiles/r.til", TileKind::Roof}};
        for (const auto& k : kinds) {
            // The footprint is 40 by 40 map units, which is why the tests look for a tile's middle
            // at its corner plus 20.
            Ref<Tile> tile = makeRef<Tile>(TileSize{40, 1, 40}, Point(18, 30), Point(40, 48), std::uint8_t{0});
            tile->kind = static_cast<std::uint8_t>(k.kind);
            // The kind's own number is the index, so the five kinds have to lie within 0 to 4. A
            // further kind needs a longer tileIds.
            tileIds[static_cast<int>(k.kind)] = world->map.addLoadedTile(k.name, tile);
        }
    }
    ~MinimapTest() override {
        FilterManager::resetForTests();
        // The options outlive the fixture, and the zoom tests leave other values in them.
        Options::instance().minimapZoom = 0.13f;
    }

    // Makes an instance of the loaded tile of that kind with its corner at the given position,
    // adds it to the region that holds the corner, then links it into the map. It asks for no
    // repaint, so a renderer that has already drawn shows the tile after its next rebuild.
    void placeTile(TileKind kind, const Integer3& at, bool exit) {
        const std::uint16_t id = tileIds[static_cast<int>(kind)];
        auto* tile = new MapObjectCore();
        tile->initTileInstance(id, world->map.getTile(id), at, 0, 0, 0);
        // The flag goes on this instance and not on the shared loaded tile, so other tiles of the
        // same kind stay ordinary.
        if (exit) tile->flags |= TileFlag::kExit;
        world->map.getRegionAt(at.x, at.z)->addTile(tile);
        world->map.linkTile(tile);
    }
    // Reads one pixel while the image is locked. The channels are copied out before the lock ends,
    // so the result stays valid after later draws.
    static MinimapRgb pixel(const MinimapRenderer& renderer, Point at) {
        Image* image = renderer.image();
        ImageLock lock(*image);
        const Color c = image->getPixel(at);
        return {c.r, c.g, c.b};
    }
    /// A renderer of 120 x 80 at scale 1 around the map position.
    std::unique_ptr<MinimapRenderer> rendererAt(const Integer3& centre, float scale = 1.0f) {
        auto made = std::make_unique<MinimapRenderer>();
        // The middle of this size is (60, 40), the pixel that shows the centre position and that
        // many checks read.
        made->setSize(120, 80);
        made->setScale(scale);
        made->setCentre(centre);
        return made;
    }
    // Takes world coordinates, of which one equals four map units: a unit at (100, 8, 100) stands
    // where a renderer centred on (400, 32, 400) looks.
    worldtest::TestUnit* unitAt(int player, const Vector3& at) {
        auto* u = worldtest::TestUnit::create(at);
        worldtest::give(*world, u, player);
        return u;
    }

    std::uint16_t tileIds[5] = {};
};

// Allows a difference of one in each channel, so 126 and 128 pass for 127 while 125 fails.
MATCHER_P(IsMinimapColour, rgb, "") {
    return std::abs(arg.r - rgb.r) <= 1 && std::abs(arg.g - rgb.g) <= 1 && std::abs(arg.b - rgb.b) <= 1;
}

// The cases fix both ends of the height band: a tile one unit below to five above the centre is
// painted, two below or six above is not. They also show that an exit tile turns grey whatever its
// kind, as long as exit grids are on, and that a plain floor leaves the picture black.
TEST_F(MinimapTest, tilesArePaintedByKindWithinTheHeightBand) {
    const MinimapRgb black{0, 0, 0}, green{0, 255, 0}, yellow{255, 255, 0}, darkGreen{0, 100, 0}, exitGrey{45, 45, 45};
    struct Case {
        const char* name;
        TileKind kind;
        std::int32_t heightFromCentre;
        bool exit;
        bool exitGridsOn;
        MinimapRgb expected;
    } const cases[] = {
        {"wall", TileKind::Wall, 0, false, false, green},
        {"stair", TileKind::Stair, 0, false, false, yellow},
        {"object", TileKind::Object, 0, false, false, darkGreen},
        {"roof", TileKind::Roof, 0, false, false, darkGreen},
        {"floor", TileKind::Floor, 0, false, true, black},
        {"exit floor, grids on", TileKind::Floor, 0, true, true, exitGrey},
        {"exit floor, grids off", TileKind::Floor, 0, true, false, black},
        {"exit object, grids on", TileKind::Object, 0, true, true, exitGrey},
        {"one unit below", TileKind::Wall, -1, false, false, green},
        {"five above", TileKind::Wall, 5, false, false, green},
        {"two below", TileKind::Wall, -2, false, false, black},
        {"six above", TileKind::Wall, 6, false, false, black},
    };
    // Tiles stay on the map from case to case, so each gets its own ground. With a width of 40 and
    // a step of 80 the first covers 40 to 80 and the next 120 to 160.
    std::int32_t x = 40;
    for (const Case& c : cases) {
        const Integer3 corner(x, 32 + c.heightFromCentre, 600);
        placeTile(c.kind, corner, c.exit);
        // This is a setting of the shared world, so every case writes it, or it would keep the
        // value of the case before.
        world->exitGridsOn = c.exitGridsOn ? 1 : 0;
        // The renderer's height stays at 32 while the tile's corner moves, so the case "six above"
        // compares a tile at 38 with a centre at 32.
        auto renderer = rendererAt(Integer3(x + 20, 32, 620));
        renderer->draw(world->map, nullptr);
        EXPECT_THAT(pixel(*renderer, Point(60, 40)), IsMinimapColour(c.expected)) << c.name;
        x += 80;
    }
}

// Player 1 looks on while one unit at a time appears at the same place. Relation decides the
// colour of a seen unit, a hostile that is sensed but out of sight turns grey, and a hidden one
// leaves no mark unless it is the viewer's own.
TEST_F(MinimapTest, markersShowWhatTheViewerKnowsInTheirRelationColour) {
    worldtest::makePlayers(*world, 5);
    world->players[1].info.networkId = kOwnId;
    // Each player gets a team with the player's own number, so the numbers passed to setRelation
    // read the same as players or as teams.
    for (int p = 1; p < 5; ++p) world->players[static_cast<std::size_t>(p)].info.team = p;
    // The relation value comes first: below zero is hostile, above zero friendly and zero neutral,
    // here as team 1 regards the others.
    world->setRelation(-1, 1, 2);
    world->setRelation(1, 1, 3);
    world->setRelation(0, 1, 4);
    Player* viewer = &world->players[1];
    const Vector3 middle(100.0f, 8.0f, 100.0f);
    struct Case {
        const char* name;
        int player;
        bool hidden;
        bool outOfSight;  // sensed close by, not seen
        MinimapRgb expected;
    } const cases[] = {
        {"own, hidden or not", 1, true, false, {255, 255, 255}}, {"seen hostile", 2, false, false, {255, 0, 0}},
        {"seen friend", 3, false, false, {0, 255, 0}},           {"seen neutral", 4, false, false, {127, 127, 127}},
        {"remembered hostile", 2, false, true, {127, 127, 127}}, {"unseen hostile", 2, true, false, {0, 0, 0}},
    };
    // The fixture's unit stands one world unit away on both axes from where every marker appears.
    // Distance is thus the same in each case, and owner, hiddenNow and the sight entry make the
    // difference.
    unit->setWorldPosition(Vector3(99.0f, 8.0f, 99.0f));
    unit->updateMapCells();
    unit->setPerception(5);
    for (const Case& c : cases) {
        worldtest::TestUnit* shown = unitAt(c.player, middle);
        shown->hiddenNow = c.hidden;
        // A wall between them, as far as the sight answers go.
        if (c.outOfSight) world->losCache.entries[LosCache::makeKey(unit, shown)] = LosEntry{};
        auto renderer = rendererAt(Integer3(400, 32, 400));
        renderer->draw(world->map, viewer);
        // The marker is looked up at the middle of the unit's box, halfway between its near corner
        // and farCorner, and not at the corner itself.
        const Integer3 boxMiddle((shown->position.x + shown->farCorner.x) / 2, 0,
                                 (shown->position.z + shown->farCorner.z) / 2);
        EXPECT_THAT(pixel(*renderer, renderer->toMinimapPoint(boxMiddle)), IsMinimapColour(c.expected)) << c.name;
        // All cases share one spot, so a unit left alive would still mark the pixel that the next
        // case reads.
        shown->alive = false;  // the query takes the living only
    }
}

// The red marker needs both conditions at once, turn-based combat and an enemy whose mind wants
// it. Each of the other two cases takes one condition away and expects black.
TEST_F(MinimapTest, anUnseenEnemyThatHoldsTheSquadInTurnsIsShownRedWhereverItStands) {
    world->players[1].info.team = 1;
    world->players[2].info.team = 2;
    // Hostility is set in both directions, as one call covers one side's view of the other.
    world->setRelation(-10, 1, 2);
    world->setRelation(-10, 2, 1);
    unit->attributes.derived.values[Derived::kMaxActionPoints] = 10;
    unit->actionPoints = 10.0f;
    enum class Brain { Fighting, Unaware };
    struct Case {
        const char* name;
        bool turns;
        Brain brain;
        MinimapRgb expected;
    } const cases[] = {
        {"in turns, alerted with a live foe", true, Brain::Fighting, {255, 0, 0}},
        {"in turns, never found the squad", true, Brain::Unaware, {0, 0, 0}},
        {"real time, alerted", false, Brain::Fighting, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Far beyond the squad's sight, and hidden as well.
        worldtest::TestUnit* enemy = unitAt(2, Vector3(100.0f, 8.0f, 100.0f));
        enemy->hiddenNow = true;
        enemy->brain = true;
        // The mind is a second unit, created off the map by the last argument and tied to the
        // enemy through its handle in attached. It carries the wish for combat turns and has no
        // marker of its own.
        worldtest::TestUnit* mind = worldtest::TestUnit::create(Vector3(), Integer3(1, 1, 1), false);
        mind->wantsCombatTurns = c.brain == Brain::Fighting;
        enemy->attached = mind->getHandle();
        if (c.turns) {
            world->gameSettings.turnBasedSingle = 2;
            world->beginTurnBasedCombat(EntityHandle(), true);
            // Without this check the unaware case could pass for the wrong reason, since black is
            // also what real time gives.
            ASSERT_NE(world->turnMode, 0) << c.name;
        }
        auto renderer = rendererAt(Integer3(400, 32, 400));
        renderer->draw(world->map, &world->players[1]);
        const Integer3 boxMiddle((enemy->position.x + enemy->farCorner.x) / 2, 0,
                                 (enemy->position.z + enemy->farCorner.z) / 2);
        EXPECT_THAT(pixel(*renderer, renderer->toMinimapPoint(boxMiddle)), IsMinimapColour(c.expected)) << c.name;
        // Turn mode is taken down by hand, because the last case must run in real time in the same
        // world.
        world->turnGroups.clear();
        world->turnMode = 0;
        enemy->alive = false;  // the query takes the living only
    }
}

// Both fighters are hidden, which would leave them black for a viewer with a squad. Here each is
// still drawn in the colour of its relation to the watcher's team.
TEST_F(MinimapTest, aWatcherWithoutASquadSeesEveryCharacterAsTheViewDoes) {
    // The watched skirmish: the local human commands no one while two sides fight.
    worldtest::makePlayers(*world, 4, {3});
    for (int p = 1; p < 4; ++p) world->players[static_cast<std::size_t>(p)].info.team = p;
    world->setRelation(-1, 3, 1);
    world->setRelation(1, 3, 2);
    Player* watcher = &world->players[3];
    // The whole test rests on the watcher having no squad, so it stops here if the setup gave one.
    ASSERT_TRUE(watcher->squad.empty());
    struct Case {
        const char* name;
        int player;
        MinimapRgb expected;
    } const cases[] = {{"a fighter of one side, hidden", 1, {255, 0, 0}}, {"one of the other", 2, {0, 255, 0}}};
    for (const Case& c : cases) {
        worldtest::TestUnit* fighter = unitAt(c.player, Vector3(100.0f, 8.0f, 100.0f));
        fighter->hiddenNow = true;
        auto renderer = rendererAt(Integer3(400, 32, 400));
        renderer->draw(world->map, watcher);
        const Integer3 boxMiddle((fighter->position.x + fighter->farCorner.x) / 2, 0,
                                 (fighter->position.z + fighter->farCorner.z) / 2);
        EXPECT_THAT(pixel(*renderer, renderer->toMinimapPoint(boxMiddle)), IsMinimapColour(c.expected)) << c.name;
        fighter->alive = false;
    }
}

// A unit at world height 14 is at 56 in map units, 24 above the centre, yet it is still marked,
// with a ring in place of a filled marker. The second half puts an ownerless vehicle at the same
// place and expects a grey filled marker.
TEST_F(MinimapTest, beyondTheFrameBoxButInsideTheRadiusTakesTheOutsideMarkerAndAnEmptyVehicleIsGrey) {
    Player* viewer = &world->players[1];
    // Far above the height band, inside the query's radius.
    worldtest::TestUnit* above = unitAt(1, Vector3(100.0f, 14.0f, 100.0f));
    auto renderer = rendererAt(Integer3(400, 32, 400), 0.13f);
    renderer->draw(world->map, viewer);
    const Point at = renderer->toMinimapPoint(
        Integer3((above->position.x + above->farCorner.x) / 2, 0, (above->position.z + above->farCorner.z) / 2));
    EXPECT_THAT(pixel(*renderer, at), IsMinimapColour((MinimapRgb{0, 0, 0}))) << "the ring's middle is clear";
    // Two pixels left of the middle lies on the ring. Together with the black middle this tells
    // the ring from a filled marker.
    EXPECT_THAT(pixel(*renderer, Point(at.x - 2, at.y)), IsMinimapColour((MinimapRgb{255, 255, 255}))) << "the ring";
    above->alive = false;

    worldtest::TestUnit* car = unitAt(0, Vector3(100.0f, 8.0f, 100.0f));
    car->actor = false;
    car->vehicleKind = true;
    // Neither centre nor scale has changed since the first draw, so markers have to be drawn
    // afresh even when the tiles are not. The point found for the first unit still holds, as the
    // car has the same x and z.
    renderer->draw(world->map, viewer);
    EXPECT_THAT(pixel(*renderer, at), IsMinimapColour((MinimapRgb{127, 127, 127})));
}

TEST_F(MinimapTest, theCameraFrameIsABlueOutlineOfTheViewScaledAndCentred) {
    auto renderer = rendererAt(Integer3(400, 32, 400), 0.5f);
    // The frame has the renderer's own centre, so it lands in the middle of the picture.
    renderer->setViewFrame(Integer3(400, 32, 400), Point(100, 60));
    renderer->draw(world->map, nullptr);
    const MinimapRgb blue{0, 0, 255}, black{0, 0, 0};
    // 50 x 30 centred in 120 x 80: from (35, 25) to (85, 55).
    EXPECT_THAT(pixel(*renderer, Point(35, 40)), IsMinimapColour(blue));
    // The right and bottom edges are exclusive: 35 + 50 gives 85, so the last blue column is 84,
    // and 25 + 30 gives 55, so the last blue row is 54.
    EXPECT_THAT(pixel(*renderer, Point(84, 40)), IsMinimapColour(blue));
    EXPECT_THAT(pixel(*renderer, Point(60, 25)), IsMinimapColour(blue));
    EXPECT_THAT(pixel(*renderer, Point(60, 54)), IsMinimapColour(blue));
    EXPECT_THAT(pixel(*renderer, Point(60, 40)), IsMinimapColour(black)) << "an outline, not filled";
    EXPECT_THAT(pixel(*renderer, Point(34, 40)), IsMinimapColour(black));
}

// A click is turned into a map position and markers are turned into points, so the two conversions
// must agree at small and large scales, in the corners as well as in the middle.
TEST_F(MinimapTest, pointsAndMapPositionsInvertEachOtherWithinAPixel) {
    for (const float scale : {0.09f, 0.13f, 0.5f, 1.0f, 2.0f}) {
        auto renderer = rendererAt(Integer3(800, 12, 600), scale);
        for (const Point p : {Point(0, 0), Point(60, 40), Point(119, 79), Point(13, 70), Point(100, 5)}) {
            // A map position is whole units: the point it shows maps back onto itself.
            const Point shown = renderer->toMinimapPoint(renderer->toMapPosition(p));
            const Integer3 position = renderer->toMapPosition(shown);
            // A point on the picture has no height, so the position takes that of the centre.
            EXPECT_EQ(position.y, 12);
            const Point back = renderer->toMinimapPoint(position);
            EXPECT_LE(std::abs(back.x - shown.x), 1) << scale << " " << p.x << "," << p.y;
            EXPECT_LE(std::abs(back.y - shown.y), 1) << scale << " " << p.x << "," << p.y;
            // At the larger scales, rounding to whole map units may move the point by more than a
            // pixel, so p itself is compared at 0.09 and 0.13 alone.
            if (scale <= 0.13f) {
                // Where a unit is under a pixel, the picture point itself comes back.
                EXPECT_LE(std::abs(shown.x - p.x), 1) << scale << " " << p.x << "," << p.y;
                EXPECT_LE(std::abs(shown.y - p.y), 1) << scale << " " << p.x << "," << p.y;
            }
        }
    }
}

// Follows needsRebuild through its whole cycle: set on a new renderer, cleared by a draw, left
// alone by equal values and set again by a real change of centre or scale.
TEST_F(MinimapTest, theTilesAreRepaintedOnlyAfterTheCentreOrScaleChanged) {
    auto renderer = rendererAt(Integer3(400, 32, 400));
    EXPECT_TRUE(renderer->needsRebuild());
    renderer->draw(world->map, nullptr);
    EXPECT_FALSE(renderer->needsRebuild());
    renderer->setCentre(Integer3(400, 32, 400));
    renderer->setScale(1.0f);
    EXPECT_FALSE(renderer->needsRebuild()) << "the same values change nothing";
    renderer->draw(world->map, nullptr);
    renderer->setCentre(Integer3(404, 32, 400));
    EXPECT_TRUE(renderer->needsRebuild());
    // This draw clears the flag raised by the new centre, so that the next check can be credited
    // to the scale.
    renderer->draw(world->map, nullptr);
    renderer->setScale(0.5f);
    EXPECT_TRUE(renderer->needsRebuild());

    // A wall placed after a draw shows only once the tiles are repainted.
    placeTile(TileKind::Wall, Integer3(380, 32, 380), false);
    // The scale change above is still pending, so the first draw repaints and finds the wall. The
    // second draw shows that the kept tile picture stays in place without a rebuild.
    renderer->draw(world->map, nullptr);
    renderer->draw(world->map, nullptr);
    EXPECT_THAT(pixel(*renderer, Point(60, 40)), IsMinimapColour((MinimapRgb{0, 255, 0})));
    // A stair would turn the pixel yellow if the tiles were painted again, so green proves that
    // the kept picture was used.
    placeTile(TileKind::Stair, Integer3(380, 32, 380), false);
    renderer->draw(world->map, nullptr);
    EXPECT_THAT(pixel(*renderer, Point(60, 40)), IsMinimapColour((MinimapRgb{0, 255, 0}))) << "not repainted";
}

// Covers the zoom setting in both directions: what a renderer accepts from the options, and what
// each zoom step stores there. Steps multiply the scale by 1.5 or by two thirds.
TEST_F(MinimapTest, theZoomSettingIsReadSafelyAndEachStepIsWrittenBack) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A value that is not finite or not above zero gives no usable scale, so the renderer falls
    // back to 0.13.
    for (const float setting : {nan, inf, 0.0f, -1.0f}) {
        Options::instance().minimapZoom = setting;
        EXPECT_FLOAT_EQ(MinimapRenderer().scale(), 0.13f) << setting;
    }
    Options::instance().minimapZoom = 0.13f;

    WMinimap minimap(main->gameBar, Rect(12, 15, 224, 115));
    std::vector<float> steps;
    // Twelve is a bound that keeps the loop finite should zooming in have no end. The usual way
    // out is the break, when a refused step leaves the scale exactly as it was.
    for (int i = 0; i < 12; ++i) {
        const float before = minimap.renderer.scale();
        minimap.zoomIn(nullptr);
        if (minimap.renderer.scale() == before) break;
        steps.push_back(minimap.renderer.scale());
        EXPECT_FLOAT_EQ(Options::instance().minimapZoom, minimap.renderer.scale());
    }
    ASSERT_FALSE(steps.empty());
    EXPECT_GE(steps.back(), 2.0f);
    EXPECT_LT(steps[steps.size() - 2], 2.0f) << "stops at the first step at or past 2";
    // From 0.13 the steps are 0.195, 0.293, 0.439, 0.658, 0.987, 1.481 and 2.221, so the seventh
    // is the first to pass 2.
    EXPECT_EQ(steps.size(), 7u);

    // The steps above left about 2.22 in the options, and the second window would start from that.
    Options::instance().minimapZoom = 0.13f;
    WMinimap small(main->gameBar, Rect(12, 15, 224, 115));
    small.zoomOut(nullptr);
    EXPECT_NEAR(small.renderer.scale(), 0.0867f, 0.0001f);
    EXPECT_NEAR(Options::instance().minimapZoom, 0.0867f, 0.0001f);
    // Another two thirds would give about 0.058. The step is refused and the scale stays where it
    // was.
    small.zoomOut(nullptr);
    EXPECT_NEAR(small.renderer.scale(), 0.0867f, 0.0001f) << "a second step does nothing";
}

// Takes a jam from start to end on a window of its own: picked up at construction, animated by the
// timer, lifted by setJammed and finally cleared by a reset of the world.
TEST_F(MinimapTest, jammedItHidesTheZoomRunsTheStaticAndClicksStillRecentre) {
    // Time moves when the test says so. This comes before the window, whose noise timer starts as
    // it is built.
    controltest::ManualTicks ticks;
    // The flag has to be set before the window is made, as the constructor reads it.
    world->minimapJammed = 1;
    WMinimap* minimap = new WMinimap(main->gameBar, Rect(12, 15, 224, 115));
    EXPECT_FALSE(minimap->zoomInButton->isVisible()) << "a new minimap takes the World's jam";
    EXPECT_FALSE(minimap->zoomOutButton->isVisible());
    EXPECT_TRUE(minimap->isTransparent());
    EXPECT_EQ(minimap->noiseTimer.period, WMinimap::kNoisePeriodMs);
    ticks.runTo(99);
    flush();
    EXPECT_EQ(minimap->noiseFrame, 0);
    // Each round moves time on by 150 ms and the noise by one frame: 1, 2, 3, 4, then 5 % 5 = 0.
    for (std::uint32_t k = 1; k <= 5; ++k) {
        ticks.runTo(150 * k);
        flush();
        EXPECT_EQ(minimap->noiseFrame, static_cast<std::int32_t>(k % 5)) << "one frame a period, five round";
    }

    // The view must be at rest first, or the check after the click would prove nothing.
    ASSERT_TRUE(main->viewSettled());
    minimap->onMousePress(Point(5, 5), 1, 0);
    EXPECT_FALSE(main->viewSettled()) << "the view glides there";

    minimap->setJammed(false);
    EXPECT_EQ(world->minimapJammed, 0);
    EXPECT_TRUE(minimap->zoomInButton->isVisible());
    EXPECT_TRUE(minimap->zoomOutButton->isVisible());
    EXPECT_EQ(minimap->noiseTimer.period, 0u);
    // The frame stays at its last value when the jam ends, so it is compared with that value and
    // not with zero.
    const std::int32_t stoppedAt = minimap->noiseFrame;
    ticks.runTo(1200);
    flush();
    EXPECT_EQ(minimap->noiseFrame, stoppedAt) << "the static stopped";

    // The jam is set again and the window deleted, which leaves the flag in the world alone. The
    // reset has to clear it without a minimap's help.
    minimap->setJammed(true);
    delete minimap;
    world->reset();
    EXPECT_EQ(world->minimapJammed, 0) << "a jam does not outlive the World's run";
}

TEST_F(MinimapTest, aClickWhileTheWorldIsPausedIsTakenAndChangesNothing) {
    WMinimap* minimap = main->gameBar->minimap;
    minimap->refresh();
    // Read after a refresh, so that an update still due is not mistaken for an effect of the
    // click.
    const Integer3 before = minimap->renderer.centre();
    world->paused = 1;
    EXPECT_TRUE(minimap->onMousePress(Point(3, 3), 1, 0));
    EXPECT_TRUE(main->viewSettled());
    EXPECT_EQ(minimap->renderer.centre(), before);
    world->paused = 0;
    // The same click at the same point now moves the view, which shows that the pause was what
    // held it back.
    EXPECT_TRUE(minimap->onMousePress(Point(3, 3), 1, 0));
    EXPECT_FALSE(main->viewSettled());
}

// A blip stays while its age is below five seconds. At 14.9 the first is 4.9 old and still there,
// at 15.0 it is exactly 5 old and goes, while the second, from 12.0, is 3 old and stays.
TEST_F(MinimapTest, blipsLastFiveSecondsOfWorldTimeAndTheHandlerReachesTheBarsMinimap) {
    WMinimap* minimap = main->gameBar->minimap;
    world->nextTickTime = 10.0f;
    main->pingMinimap(Integer3(40, 0, 40), ColorVector(1.0f, 0.0f, 1.0f));
    world->nextTickTime = 12.0f;
    main->pingMinimap(Integer3(44, 0, 40), ColorVector(0.0f, 1.0f, 1.0f));
    ASSERT_EQ(minimap->blips.size(), 2u);
    EXPECT_EQ(minimap->blips[0].time, 10.0f);
    world->nextTickTime = 14.9f;
    minimap->refresh();
    EXPECT_EQ(minimap->blips.size(), 2u);
    world->nextTickTime = 15.0f;
    minimap->refresh();
    ASSERT_EQ(minimap->blips.size(), 1u);
    EXPECT_EQ(minimap->blips[0].position.x, 44);
    // A World time that is not a number drops them rather than keep them forever.
    world->nextTickTime = std::numeric_limits<float>::quiet_NaN();
    // Every comparison with a NaN is false, so it depends on the way the age test is written
    // whether blips are dropped or kept here.
    minimap->refresh();
    EXPECT_TRUE(minimap->blips.empty());

    // The main screen's call must reach both the world's flag and the zoom buttons of the bar's
    // minimap.
    main->jamMinimap(true);
    EXPECT_EQ(world->minimapJammed, 1);
    EXPECT_FALSE(minimap->zoomInButton->isVisible());
    main->jamMinimap(false);
    EXPECT_EQ(world->minimapJammed, 0);
}

TEST_F(MinimapTest, theZoomKeysStepTheBarsMinimap) {
    WMinimap* minimap = main->gameBar->minimap;
    const float start = minimap->renderer.scale();
    main->runKeyAction(String("zoomInMinimap"));
    EXPECT_FLOAT_EQ(minimap->renderer.scale(), start * 1.5f);
    main->runKeyAction(String("zoomOutMinimap"));
    main->runKeyAction(String("zoomOutMinimap"));
    // From a start of 0.13 the three keys give 0.195, 0.13 and 0.0867. The repeated products
    // round, hence the small tolerance.
    EXPECT_NEAR(minimap->renderer.scale(), start * 1.5f * (2.0f / 3.0f) * (2.0f / 3.0f), 1e-5f);
    EXPECT_FLOAT_EQ(Options::instance().minimapZoom, minimap->renderer.scale());
}

}  // namespace
