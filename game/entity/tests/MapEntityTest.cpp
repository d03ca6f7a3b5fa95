// The map-placed entity base: what a new entity looks like to the map, the
// base answers of its virtual operations and the render record it leaves.
#include <gtest/gtest.h>

#include <memory>

#include "engine/map/MapEntity.h"

namespace {

/// An entity that lights everything within a squared reach of 16.
class Lamp : public MapEntity {
public:
    ColorVector emittedLight(const Vector3&, float distanceSquared) const override {
        return distanceSquared > 16.0f ? ColorVector(0.0f, 0.0f, 0.0f) : ColorVector(1.0f, 0.5f, 0.25f);
    }
};

TEST(MapEntityTest, aNewEntityIsUnlinkedBoundAndNotATile) {
    const MapEntity entity;
    EXPECT_TRUE(entity.footprint.isZero());
    EXPECT_EQ(entity.mapFlags & MapObject::kUnbound, 0);
    EXPECT_FALSE(entity.isTileInstance());
    EXPECT_EQ(entity.renderRecord, nullptr);
    EXPECT_EQ(entity.hidden, 0);
    EXPECT_EQ(entity.worldPosition(), Vector3());
    EXPECT_EQ(entity.drawingOffset, Vector3());
}

TEST(MapEntityTest, theBaseEmitsNoLight) {
    MapEntity entity;
    const ColorVector light = entity.emittedLight(Vector3(1.0f, 2.0f, 3.0f), 0.0f);
    EXPECT_EQ(light.r, 0.0f);
    EXPECT_EQ(light.g, 0.0f);
    EXPECT_EQ(light.b, 0.0f);

    const std::unique_ptr<MapEntity> lamp = std::make_unique<Lamp>();
    EXPECT_EQ(lamp->emittedLight(Vector3(), 4.0f).g, 0.5f);
    EXPECT_EQ(lamp->emittedLight(Vector3(), 17.0f).r, 0.0f);
}

TEST(MapEntityTest, destroyingAnEntityNullsItsRenderRecordsObject) {
    MapRenderLink record;
    {
        std::unique_ptr<MapEntity> entity = std::make_unique<Lamp>();
        entity->renderRecord = &record;
        record.object = entity.get();
    }
    EXPECT_EQ(record.object, nullptr);
}

TEST(MapEntityTest, footprintZeroMeansNotLinked) {
    MapFootprint footprint;
    EXPECT_TRUE(footprint.isZero());
    footprint.x1 = 8;
    EXPECT_FALSE(footprint.isZero());
    EXPECT_NE(footprint, MapFootprint());
}

}  // namespace
