// Lighting of drawn objects: corner points per shape, the corner light sum,
// shadow rays, the fade outside the play area, packing, the tint and when
// corners are relit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "engine/map/LightSource.h"
#include "engine/map/MapEditorHooks.h"
#include "engine/map/MapLight.h"
#include "engine/map/MapManager.h"
#include "engine/map/MapRenderState.h"
#include "engine/map/TileFlags.h"
#include "engine/map/tests/MapTestScene.h"

using maptest::placeTile;

namespace {

/// A light with a fixed colour and tint within its reach.
class TestLight : public MapEntity, public LightSource {
public:
    // The reach is given squared: 4.0f covers a distance of 2 world units.
    TestLight(Vector3 at, float reach2, ColorVector emitted) : reach2_(reach2), emitted_(emitted) {
        setWorldPosition(at);
    }
    float reachSquared() const override { return reach2_; }
    // The position and distance are ignored, so the emitted colour does not weaken inside the
    // reach. Any falloff or cut-off seen in a test therefore comes from the lighting code, not
    // from this light.
    ColorVector emittedLight(const Vector3&, float) const override { return emitted_; }
    // Returning false leaves color and amount untouched; the caller must not read them then.
    bool getFogColour(const Vector3&, float, ColorVector& color, float& amount) const override {
        if (!tints) return false;
        color = tintColor;
        amount = tintAmount;
        return true;
    }

    bool tints = false;
    ColorVector tintColor;
    float tintAmount = 0.0f;

private:
    float reach2_;
    ColorVector emitted_;
};

/// An entity that emits light but is no Light: the lighting has no reach for it.
class Glowing : public MapEntity {
public:
    // It overrides the entity's own emittedLight and does not derive from LightSource, so there is
    // no reachSquared to ask for.
    ColorVector emittedLight(const Vector3&, float) const override { return ColorVector(1.0f, 1.0f, 1.0f); }
};

// Equal channels make the channel order of Color irrelevant. Elsewhere it matters: the constructor
// takes blue, green, red, alpha.
Color gray(std::uint8_t v) { return Color(v, v, v, 255); }

class MapLightTest : public ::testing::Test {
protected:
    // Sets a scene whose unshadowed corner is easy to work out: ambient 0.2 plus light 0.4 is 0.6,
    // and 0.6 x 255 gives byte 153; in shadow the ambient alone gives 51. worldTicked is 1 so that
    // each call of light() relights unless a test clears it. The light shines down and slightly
    // towards +x and +z, so shadow rays climb towards -x and -z. The play area is in world units:
    // 512 map units x 0.25 = 128.
    void SetUp() override {
        MapDrawOptions::resetForTests();
        map = maptest::makeMap(512, 512);
        state.worldTicked = 1;
        state.relight = 0;
        state.ambient = ColorVector(0.2f, 0.2f, 0.2f);
        state.lightColor = ColorVector(0.4f, 0.4f, 0.4f);
        state.lightDirection = Vector3(0.18123662f, -0.96659535f, 0.18123662f);
        state.playArea = {0.0f, 0.0f, 128.0f, 128.0f};
        state.lightingColor = ColorVector(1.0f, 1.0f, 1.0f);
        state.lightingWeight = 0.0f;
    }
    // The draw options are shared by the whole process, so a test that turned dynamicShadow off
    // must not pass that on to the next one.
    void TearDown() override { MapDrawOptions::resetForTests(); }

    /// A record of a tile instance with the box from p to q (map units).
    MapRenderRecord& tileRecord(Integer3 p, Integer3 q, std::int32_t shape = 2, std::uint16_t flags = 0) {
        MapObjectCore* tile = placeTile(*map, 1, p, q, flags);
        // Each record has its own allocation, so the references handed out stay valid when the
        // vector grows.
        auto record = std::make_unique<MapRenderRecord>();
        record->object = tile;
        // One map unit is a quarter of a world unit: a tile from (8, 0, 8) to (12, 4, 12) gets the
        // box (2, 0, 2)-(3, 1, 3).
        record->boxLow = Vector3(p.x * 0.25f, p.y * 0.25f, p.z * 0.25f);
        record->boxHigh = Vector3(q.x * 0.25f, q.y * 0.25f, q.z * 0.25f);
        record->shape = shape;
        records.push_back(std::move(record));
        return *records.back();
    }
    // The box is a single point, so all four corners fall on the given position and must get the
    // same colour. The entity stays owned by the test.
    MapRenderRecord& entityRecord(MapEntity& entity, Vector3 at) {
        auto record = std::make_unique<MapRenderRecord>();
        record->object = &entity;
        record->boxLow = record->boxHigh = at;
        records.push_back(std::move(record));
        return *records.back();
    }
    // Lights with the fixture's own state rather than the map's renderState(), so the tests
    // control every input directly.
    void light(MapRenderRecord& record) { lightRenderRecord(*map, state, record); }

    std::unique_ptr<MapManager> map;
    MapRenderState state;
    std::vector<std::unique_ptr<MapRenderRecord>> records;
};

// ---- Corner points ------------------------------------------------------------

TEST_F(MapLightTest, cornerPointsFollowTheTileShape) {
    // Expected corners in the order the record stores them. A wall spans one vertical face; the
    // tall column has only two distinct points, bottom and top, each used twice; the remaining
    // shapes use the four points of the top face and are the ones that set topFace.
    struct Case {
        const char* name;
        std::int32_t shape;
        bool entity;
        std::array<Vector3, 4> corners;
        std::uint8_t topFace;
    };
    // Box (1, 2, 3)-(4, 5, 6) in world units.
    const Case cases[] = {
        {"wall long in z", 1, false, {{{1, 5, 6}, {1, 5, 3}, {1, 2, 3}, {1, 2, 6}}}, 0},
        {"wall long in x", 3, false, {{{1, 5, 3}, {4, 5, 3}, {4, 2, 3}, {1, 2, 3}}}, 0},
        {"tall column", 4, false, {{{1, 2, 3}, {1, 2, 3}, {1, 5, 3}, {1, 5, 3}}}, 0},
        {"flat", 2, false, {{{4, 5, 6}, {4, 5, 3}, {1, 5, 3}, {1, 5, 6}}}, 1},
        {"cube", 5, false, {{{4, 5, 6}, {4, 5, 3}, {1, 5, 3}, {1, 5, 6}}}, 1},
        {"other", 0, false, {{{4, 5, 6}, {4, 5, 3}, {1, 5, 3}, {1, 5, 6}}}, 1},
        {"entity whatever its shape", 1, true, {{{4, 5, 6}, {4, 5, 3}, {1, 5, 3}, {1, 5, 6}}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRenderRecord record;
        record.boxLow = Vector3(1, 2, 3);
        record.boxHigh = Vector3(4, 5, 6);
        record.shape = c.shape;
        // Starts from the opposite of the expected value, so a computation that forgot to write
        // topFace would fail.
        record.topFace = c.topFace ? 0 : 1;
        record.cornersDirty = 1;
        MapLighting::computeCornerPoints(record, c.entity);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(record.corners[i], c.corners[i]) << "corner " << i;
        EXPECT_EQ(record.topFace, c.topFace);
        EXPECT_EQ(record.cornersDirty, 0);
    }
}

// ---- When corners are lit -----------------------------------------------------

TEST_F(MapLightTest, cornersAreRelitOnlyWhenTheWorldTickedTheLightingChangedOrTheyAreNew) {
    // The two expectations differ by kind. A tile's corner points are recomputed only when
    // cornersDirty is set, even if it is relit for another reason; an entity may have moved, so
    // every relighting recomputes its points.
    struct Case {
        const char* name;
        bool entity;
        std::uint8_t worldTicked;
        std::uint8_t relight;
        std::uint8_t cornersDirty;
        bool lit;
        bool recomputed;
    };
    const Case cases[] = {
        {"tile, nothing changed", false, 0, 0, 0, false, false},
        {"tile, new corners", false, 0, 0, 1, true, true},
        {"tile, world ticked", false, 1, 0, 0, true, false},
        {"tile, relight", false, 0, 1, 0, true, false},
        {"tile, relight and new corners", false, 0, 1, 1, true, true},
        {"entity, nothing changed", true, 0, 0, 0, false, false},
        {"entity, world ticked", true, 1, 0, 0, true, true},
        {"entity, relight", true, 0, 1, 0, true, true},
        {"entity, new corners", true, 0, 0, 1, true, true},
    };
    MapEntity entity;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapRenderRecord& record =
            c.entity ? entityRecord(entity, Vector3(2, 0, 2)) : tileRecord(Integer3(8, 0, 8), Integer3(12, 4, 12));
        // Corners and colours from an earlier lighting, then a moved box and a brighter light.
        light(record);
        // Moving the box without marking the corners shows whether the points are recomputed:
        // corner 0 becomes (5, 5, 5) only then. The ambient rises to 0.6, so a relit corner goes
        // from 153 to 0.6 + 0.4 = 1.0, byte 255, while a skipped one keeps its old colour.
        record.boxLow = record.boxHigh = Vector3(5, 5, 5);
        state.ambient = ColorVector(0.6f, 0.6f, 0.6f);
        state.worldTicked = c.worldTicked;
        state.relight = c.relight;
        record.cornersDirty = c.cornersDirty;
        record.dirty = 0;
        const Color before = record.colors[0];
        light(record);
        EXPECT_EQ(record.colors[0] != before, c.lit);
        EXPECT_EQ(record.dirty != 0, c.lit);
        EXPECT_EQ(record.corners[0] == Vector3(5, 5, 5), c.recomputed);
        // Holds in every case: the flag was either clear from the start or was cleared by the
        // lighting it caused.
        EXPECT_EQ(record.cornersDirty, 0);
        // Restores what the first lighting of the next case relies on. relight needs no reset, as
        // worldTicked alone already forces that lighting and each case then sets its own value.
        state.ambient = ColorVector(0.2f, 0.2f, 0.2f);
        state.worldTicked = 1;
    }
}

// The repaint flag follows the packed bytes, not the float light, so tiny drifts of the ambient
// cost no redraw.
TEST_F(MapLightTest, changesBelowOneByteStepRepaintNothing) {
    MapRenderRecord& record = tileRecord(Integer3(8, 0, 8), Integer3(12, 4, 12));
    light(record);
    EXPECT_EQ(record.dirty, 1);
    record.dirty = 0;
    // Red becomes 0.6001 x 255 = 153.03, which still packs to 153, so dirty must stay clear
    // although the corner was relit.
    state.ambient = ColorVector(0.2001f, 0.2f, 0.2f);
    light(record);
    EXPECT_EQ(record.dirty, 0);
    // Red becomes 0.61 x 255 = 155.55, which packs to 155 and so differs from the stored byte.
    state.ambient = ColorVector(0.21f, 0.2f, 0.2f);
    light(record);
    EXPECT_EQ(record.dirty, 1);
}

// ---- The corner light -----------------------------------------------------------

TEST_F(MapLightTest, aCornerSumsAmbientPointLightsAndTheDirectionalLight) {
    MapRenderRecord& record = tileRecord(Integer3(8, 0, 8), Integer3(12, 4, 12));
    // Corner 0 is (3, 1, 3); corner 2 is (2, 1, 2).
    TestLight nearLamp(Vector3(3, 1, 4), 1.0f, ColorVector(0.2f, 0.0f, 0.0f));   // reaches corner 0 only (d2 = 1)
    // A squared reach of 4 is far too short from (30, 1, 30), so no green may appear in the sums
    // below.
    TestLight farLamp(Vector3(30, 1, 30), 4.0f, ColorVector(0.0f, 0.2f, 0.0f));  // reaches nothing
    // Were it counted, its (1, 1, 1) would push every corner to 255; the 153 expected below proves
    // it is skipped.
    Glowing notALight;
    state.pointLights = {&nearLamp, &farLamp, &notALight};
    light(record);
    // 0.2 + 0.4 = 0.6 -> 153; red 0.8 -> 204.
    EXPECT_EQ(record.colors[0], Color(153, 153, 204, 255));
    // The near lamp is at squared distance 1 + 4 = 5 from this corner, beyond its squared reach of
    // 1. At corner 0 the distance equals the reach exactly and still counts, so the limit is
    // inclusive.
    EXPECT_EQ(record.colors[2], gray(153));
    // cornerLight holds the light after rounding to bytes, brought back to the range 0 to 1, so it
    // agrees with the packed colour instead of the exact sum.
    EXPECT_FLOAT_EQ(record.cornerLight[0].r, 204 * 0.003921569f);
    EXPECT_FLOAT_EQ(record.cornerLight[0].g, 153 * 0.003921569f);
    EXPECT_EQ(record.previousColors[0], record.colors[0]);
}

TEST_F(MapLightTest, ownAndMarkedEntitiesAreBrightenedAndSelfLitOnesAreWhite) {
    struct Case {
        const char* name;
        std::uint8_t ownEntity, marked, selfLit;
        Color expected;
    };
    // The bonuses are added before clamping: 0.85 x 255 = 216.75 is cut to 216, and 1.6 is clamped
    // to 255.
    const Case cases[] = {
        {"plain", 0, 0, 0, gray(153)},   // 0.2 + 0.4
        {"own", 1, 0, 0, gray(216)},     // + 0.25 = 0.85
        {"marked", 0, 1, 0, gray(255)},  // + 1
        {"self-lit", 0, 0, 1, gray(255)},
    };
    MapEntity entity;
    // Its red of -5 would drive the red sum far below zero, and it stands on the entity itself,
    // well within reach.
    TestLight red(Vector3(2, 0, 2), 100.0f, ColorVector(-5.0f, 0.0f, 0.0f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The vector holds the address of the red light after the self-lit case, so it is emptied
        // before each case builds its own sum.
        state.pointLights.clear();
        MapRenderRecord& record = entityRecord(entity, Vector3(2, 0, 2));
        record.ownEntity = c.ownEntity;
        record.marked = c.marked;
        record.selfLit = c.selfLit;
        light(record);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(record.colors[i], c.expected);
        if (c.selfLit) {
            // Whatever the lights: a light taking all the red away changes nothing.
            state.pointLights = {&red};
            light(record);
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(record.colors[i], Color::white);
        }
    }
}

// Packing cuts fractions off instead of rounding: 0.5 x 255 = 127.5 gives 127, 0.25 gives 63,
// 0.999 gives 254 and 0.003 (0.765) gives 0. Infinities clamp to the nearer end and NaN must come
// out as 0, so one bad light value cannot yield an undefined byte.
TEST(MapLightPackTest, clampsEachChannelAndQuantisesToBytes) {
    struct Case {
        ColorVector light;
        Color packed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {{1.5f, 2.0f, 100.0f}, Color(255, 255, 255, 255)}, {{-0.5f, -1.0f, 0.0f}, Color(0, 0, 0, 255)},
        {{0.5f, 0.25f, 1.0f}, Color(255, 63, 127, 255)},   {{0.999f, 0.003f, 0.004f}, Color(1, 0, 254, 255)},
        {{nan, inf, -inf}, Color(0, 255, 0, 255)},
    };
    for (const Case& c : cases) {
        ColorVector quantised;
        // The second argument receives the same light as stored in the bytes, scaled back to
        // floats, which the checks below compare channel by channel.
        const Color packed = MapLighting::packLight(c.light, quantised);
        EXPECT_EQ(packed, c.packed);
        EXPECT_FLOAT_EQ(quantised.r, c.packed.r * 0.003921569f);
        EXPECT_FLOAT_EQ(quantised.g, c.packed.g * 0.003921569f);
        EXPECT_FLOAT_EQ(quantised.b, c.packed.b * 0.003921569f);
    }
}

// ---- Shadows ------------------------------------------------------------------

TEST_F(MapLightTest, aTileUnderARoofIsInShadowAtEveryCornerTheRoofCovers) {
    // In world units the tile spans 10 to 11.5 in x and z, and the roof spans 0 to 25 at height
    // 10. While climbing 10 units a ray drifts about 10 x 0.181 / 0.967 = 1.9 towards -x and -z,
    // so all four rays still meet the roof.
    MapRenderRecord& record = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    placeTile(*map, 2, Integer3(0, 40, 0), Integer3(100, 44, 100));
    light(record);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(record.cornerInShadow[i], 1) << i;
        EXPECT_EQ(record.colors[i], gray(51)) << i;  // ambient alone
    }
    // Marks the four results as usable, so later lightings with the same direction need not cast
    // again.
    EXPECT_EQ(record.shadowsValid, 1);
}

TEST_F(MapLightTest, aTileNeverShadowsItsOwnCorners) {
    // A column lit straight from above: every ray runs up through the column itself.
    state.lightDirection = Vector3(0.0f, -1.0f, 0.0f);
    // Shape 4 puts corners 0 and 1 at the foot of the column and 2 and 3 at its top, so the rays
    // from the foot run along the tile's whole height.
    MapRenderRecord& column = tileRecord(Integer3(40, 0, 40), Integer3(42, 40, 42), 4);
    light(column);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(column.cornerInShadow[i], 0) << i;
    EXPECT_EQ(column.colors[0], gray(153));

    // The same ray does stop at any other tile over it.
    MapObjectCore& object = *column.object;
    // The object is passed to the ray so that it can be left out as an obstacle; the point is the
    // foot corner (10, 0, 10).
    EXPECT_FALSE(MapLighting::castShadowRay(*map, object, Vector3(10, 0, 10), state.lightDirection));
    placeTile(*map, 2, Integer3(38, 100, 38), Integer3(46, 104, 46));
    // The new tile lies at height 25 and spans 9.5 to 11.5 in x and z, so it covers the vertical
    // ray at x 10, z 10. Only the object's own tile is skipped.
    EXPECT_TRUE(MapLighting::castShadowRay(*map, object, Vector3(10, 0, 10), state.lightDirection));
}

TEST_F(MapLightTest, trellisAndEtherealTilesAndUnshadowedTilesGetTheFullLight) {
    struct Case {
        const char* name;
        std::uint16_t roofFlags;
        std::uint16_t tileFlags;
        std::uint8_t inShadow;
    };
    // The roof's flags decide whether it stops rays, while kNoShadow acts on the tile being lit.
    // The first case is the control: without any flag the same layout gives shadow.
    const Case cases[] = {
        {"solid roof", 0, 0, 1},
        {"trellis roof", TileFlag::kTrellis, 0, 0},
        {"ethereal roof", TileFlag::kEthereal, 0, 0},
        {"tile marked no shadow", 0, TileFlag::kNoShadow, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each case keeps the previous roofs from shadowing this tile. The records
        // go too, as their objects belong to the replaced map.
        map = maptest::makeMap(512, 512);
        records.clear();
        MapRenderRecord& record = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46), 2, c.tileFlags);
        placeTile(*map, 2, Integer3(0, 40, 0), Integer3(100, 44, 100), c.roofFlags);
        // The roof must be in place before this first lighting, because the ray results are kept
        // afterwards.
        light(record);
        EXPECT_EQ(record.colors[0], c.inShadow ? gray(51) : gray(153));
    }
}

TEST_F(MapLightTest, entitiesAndTilesWithDynamicShadowOffAreNeverShadowed) {
    placeTile(*map, 2, Integer3(0, 40, 0), Integer3(100, 44, 100));
    MapEntity entity;
    // The entity stands at the same spot under the roof where a tile's corner would be in shadow,
    // so 153 can only mean that no shadow was applied to it.
    MapRenderRecord& entityLit = entityRecord(entity, Vector3(10, 0, 10));
    light(entityLit);
    EXPECT_EQ(entityLit.colors[0], gray(153));

    // With the option off the tile gets the full light even though it lies under the roof and has
    // never been lit before.
    MapDrawOptions::current().dynamicShadow = false;
    MapRenderRecord& tile = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    light(tile);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(tile.colors[i], gray(153));
}

TEST_F(MapLightTest, shadowsAreCastOncePerLightDirection) {
    MapRenderRecord& record = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    light(record);
    EXPECT_EQ(record.cornerInShadow[0], 0);
    // A roof added later does not recast the shadows of existing records...
    placeTile(*map, 2, Integer3(0, 40, 0), Integer3(100, 44, 100));
    // The world has ticked, so the corner colours are summed again, but with the kept ray results;
    // colour and shadow are refreshed independently.
    light(record);
    EXPECT_EQ(record.cornerInShadow[0], 0);
    EXPECT_EQ(record.colors[0], gray(153));
    // ...until the light direction changes.
    state.directionChanged = 1;
    // The direction vector itself is the same as before; the flag alone makes the record drop its
    // kept results and cast again.
    light(record);
    EXPECT_EQ(record.cornerInShadow[0], 1);
    EXPECT_EQ(record.colors[0], gray(51));
}

TEST_F(MapLightTest, aRecordMadeAgainTakesTheRaysItsObjectCastBeforeWhileTheTilesStayLinked) {
    // Random tiles and roofs; each tile is lit through one record, the record
    // is dropped and a new one lit: its corners must be those a fresh ray gives.
    std::mt19937 random(12);
    const auto pick = [&random](std::int32_t lo, std::int32_t hi) {
        return std::uniform_int_distribution<std::int32_t>(lo, hi)(random);
    };
    std::vector<MapObjectCore*> tiles;
    for (int i = 0; i < 60; ++i) {
        const Integer3 p(pick(0, 200), pick(0, 60), pick(0, 200));
        placeTile(*map, 2, p, p + Integer3(pick(1, 30), pick(1, 6), pick(1, 30)));
    }
    for (int i = 0; i < 40; ++i) {
        MapRenderRecord& first = tileRecord(Integer3(pick(0, 200), 0, pick(0, 200)), Integer3(0, 0, 0));
        // Makes the record's box 1.5 by 0.25 by 1.5 world units, which is 6 by 1 by 6 map units,
        // the size used by the tiles in the other shadow tests.
        first.boxHigh = first.boxLow + Vector3(1.5f, 0.25f, 1.5f);
        light(first);
        MapObjectCore& object = *first.object;
        const std::array<std::uint8_t, 4> before = first.cornerInShadow;

        // Shares only the object, box and shape with the first record. No tile is linked between
        // the two lightings, so results kept for the object are still valid here and must match.
        MapRenderRecord again;
        again.object = &object;
        again.boxLow = first.boxLow;
        again.boxHigh = first.boxHigh;
        again.shape = first.shape;
        light(again);
        EXPECT_EQ(again.cornerInShadow, before) << i;
        for (std::size_t c = 0; c < 4; ++c) {
            // Casting directly bypasses anything kept, so a stale result would show up even if
            // both records agreed with each other.
            const bool fresh = MapLighting::castShadowRay(*map, object, again.corners[c], state.lightDirection);
            EXPECT_EQ(again.cornerInShadow[c], fresh ? 1 : 0) << i << ", corner " << c;
        }
        again.object = nullptr;
    }
}

TEST_F(MapLightTest, aLinkedTileOrANewDirectionMakesARecordMadeAgainCastAfresh) {
    MapRenderRecord& first = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    light(first);
    EXPECT_EQ(first.cornerInShadow[0], 0);
    MapObjectCore* roof = placeTile(*map, 2, Integer3(0, 40, 0), Integer3(100, 44, 100));

    // Lights a new record of the same object and returns the shadow of its corner 0. The state and
    // map are read at the time of each call, so it reflects what was changed just before.
    const auto relit = [&] {
        MapRenderRecord again;
        again.object = first.object;
        again.boxLow = first.boxLow;
        again.boxHigh = first.boxHigh;
        again.shape = first.shape;
        light(again);
        again.object = nullptr;
        return again.cornerInShadow[0];
    };
    EXPECT_EQ(relit(), 1);  // the roof was linked after the first rays
    // A flag changed without a relink is seen by a record made again no more
    // than by one that lived on: both keep their rays for the direction.
    map->setTileFlags(*roof, TileFlag::kTrellis);
    EXPECT_EQ(relit(), 1);
    // Only the last digit of z differs, and directionChanged is not touched: kept rays are valid
    // for exactly one direction, compared without tolerance. The new rays then see the roof's
    // trellis flag and pass through.
    state.lightDirection = Vector3(0.18123662f, -0.96659535f, 0.18123664f);
    EXPECT_EQ(relit(), 0);
}

// ---- Exits and the play area --------------------------------------------------

TEST_F(MapLightTest, highlightedExitsLoseHalfTheirRedAndBlue) {
    MapRenderRecord& exit = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46), 2, TileFlag::kExit);
    light(exit);
    EXPECT_EQ(exit.colors[0], gray(153));
    // Red and blue drop to 0.6 x 0.5 = 0.3, and 0.3 x 255 = 76.5 is cut to 76. Green stays at 153,
    // which tints the exit green.
    state.exitHighlight = 1;
    light(exit);
    EXPECT_EQ(exit.colors[0], Color(76, 153, 76, 255));
    // The exit highlight depends on dynamicShadow as well: with it off, the flag in the state has
    // no effect.
    MapDrawOptions::current().dynamicShadow = false;
    light(exit);
    EXPECT_EQ(exit.colors[0], gray(153));
}

TEST(MapLightPlayAreaTest, lightFadesOverTwelveUnitsOutsideThePlayArea) {
    struct Case {
        const char* name;
        Vector3 point;
        float factor;
    };
    // The order is x0, z0, x1, z1. Each axis gives 1 - distance / 12, not below 0, and the two
    // factors are multiplied: 6 outside on both axes gives 0.5 x 0.5 = 0.25. At distance 0 the
    // factor is 1, so it makes no difference that the high edges already count as outside.
    const std::array<float, 4> area{10.0f, 20.0f, 50.0f, 60.0f};
    const Case cases[] = {
        {"inside", {30, 0, 30}, 1.0f},
        {"on the low edges", {10, 0, 20}, 1.0f},
        {"on the x1 edge: outside, not faded", {50, 0, 30}, 1.0f},
        {"on the z1 edge: outside, not faded", {30, 0, 60}, 1.0f},
        {"6 before x0", {4, 0, 30}, 0.5f},
        {"3 past z1", {30, 0, 63}, 0.75f},
        {"6 past x1 and 6 before z0", {56, 0, 14}, 0.25f},
        {"12 or more outside", {-5, 0, 30}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(MapLighting::playAreaFactor(c.point, area), c.factor, 1e-6f);
    }
}

TEST_F(MapLightTest, onlyTilesFlaggedOutsideThePlayAreaFade) {
    // Corners 2 and 3 lie at x 2 (world units), 6 outside a play area starting at 8.
    state.playArea = {8.0f, 0.0f, 128.0f, 128.0f};
    MapRenderRecord& outside = tileRecord(Integer3(8, 0, 40), Integer3(32, 1, 46), 2, TileFlag::kOutsideArea);
    // Covers the same range in x but lacks the flag. The flag is what turns the fade on; the
    // position alone does not.
    MapRenderRecord& unflagged = tileRecord(Integer3(8, 0, 60), Integer3(32, 1, 66));
    light(outside);
    light(unflagged);
    EXPECT_EQ(outside.colors[0], gray(153));  // x 8: inside
    EXPECT_EQ(outside.colors[2], gray(76));   // 0.6 x 0.5
    EXPECT_EQ(unflagged.colors[2], gray(153));
    // Turning dynamicShadow off also removes the fade, and the corner returns to the full 0.6.
    MapDrawOptions::current().dynamicShadow = false;
    light(outside);
    EXPECT_EQ(outside.colors[2], gray(153));
}

// ---- Tint ---------------------------------------------------------------------

TEST_F(MapLightTest, withoutTintLightsAndWeightTheTintIsBlackAndClear) {
    MapRenderRecord& record = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    // Starts from a visible tint, so the zeros below prove that the lighting writes the tint even
    // when nothing contributes. The total weight is then 0, a case in which dividing the sum by it
    // would give NaN.
    record.tintColor = ColorVector(0.5f, 0.5f, 0.5f);
    record.tintAlpha = 0.5f;
    light(record);
    EXPECT_EQ(record.tintColor, ColorVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(record.tintAlpha, 0.0f);
}

TEST_F(MapLightTest, tintLightsBlendOverTheMapsLightingColour) {
    MapRenderRecord& record = tileRecord(Integer3(40, 0, 40), Integer3(46, 1, 46));
    // Corner 0 is (11.5, 0.25, 11.5).
    TestLight blue(Vector3(11.5f, 0.25f, 12.5f), 1.0f, ColorVector());
    blue.tints = true;
    blue.tintColor = ColorVector(0.0f, 0.0f, 1.0f);
    blue.tintAmount = 0.5f;
    // It is 3 units from corner 0, squared distance 9 against a squared reach of 1. The blue light
    // at squared distance 1 sits exactly on its limit and counts.
    TestLight outOfReach(Vector3(11.5f, 0.25f, 14.5f), 1.0f, ColorVector());
    outOfReach.tints = true;
    outOfReach.tintColor = ColorVector(1.0f, 0.0f, 0.0f);
    outOfReach.tintAmount = 1.0f;
    // Within reach, but its getFogColour returns false, so it must add neither colour nor weight.
    TestLight notTinting(Vector3(11.5f, 0.25f, 11.5f), 1.0f, ColorVector());
    state.tintLights = {&blue, &outOfReach, &notTinting};
    // The map's own colour enters the sum with its weight, like one more light: 0.5 x (1, 1, 0).
    state.lightingColor = ColorVector(1.0f, 1.0f, 0.0f);
    state.lightingWeight = 0.5f;

    light(record);
    // sum (0.5, 0.5, 0) + (0, 0, 0.5) over total 1; alpha 0.5 + 0.5 - 0.25.
    EXPECT_EQ(record.tintColor, ColorVector(0.5f, 0.5f, 0.5f));
    EXPECT_FLOAT_EQ(record.tintAlpha, 0.75f);
    EXPECT_EQ(record.dirty, 1);

    // Only the tint is recomputed when nothing else changed; an equal tint repaints nothing.
    state.worldTicked = 0;
    record.dirty = 0;
    // The corners are not relit here, so dirty could only be set by the tint, which comes out the
    // same as before.
    light(record);
    EXPECT_EQ(record.dirty, 0);
    blue.tintAmount = 1.0f;
    light(record);
    EXPECT_EQ(record.tintAlpha, 1.0f);  // an amount of 1 makes the alpha 1 whatever came before
    EXPECT_EQ(record.dirty, 1);
}

// ---- The map's setters --------------------------------------------------------

TEST(MapLightSettersTest, changingTheAmbientOrLightColourRelightsEverything) {
    auto map = maptest::makeMap(512, 512);
    map->setAmbientColor(ColorVector(0.5f, 0.5f, 0.5f));
    map->setLightColor(ColorVector(1.0f, 1.0f, 1.0f));
    ASSERT_NE(map->renderState(), nullptr);
    // The baseline: setting up both colours has left the flag clear, so each 1 below is due to the
    // call just before it.
    EXPECT_EQ(map->renderState()->relight, 0);
    // A change in a single channel is enough to ask for relighting.
    map->setAmbientColor(ColorVector(0.5f, 0.6f, 0.5f));
    EXPECT_EQ(map->renderState()->relight, 1);
    EXPECT_EQ(map->getAmbientColor(), ColorVector(0.5f, 0.6f, 0.5f));
    // Cleared by hand so that the next setter has to raise the flag itself.
    map->renderState()->relight = 0;
    map->setLightColor(ColorVector(1.0f, 1.0f, 0.9f));
    EXPECT_EQ(map->renderState()->relight, 1);
    map->renderState()->relight = 0;
    map->markLightingDirty();
    EXPECT_EQ(map->renderState()->relight, 1);
}

}  // namespace
