// The isometric projection: the values it is defined by, its inverse and its
// origin offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/map/MapProjection.h"

namespace {

TEST(MapProjectionTest, defaultsProjectMapUnits) {
    const MapProjection projection;
    // One map unit of x moves 6 pixels right and 3 up, one of z moves 6 left and 3 up, and one of
    // height 7.5 up. Thus (10, 0, 0) gives (60, -30).
    EXPECT_EQ(projection.worldToScreenInt(Integer3(10, 0, 0)), Point(60, -30));
    EXPECT_EQ(projection.worldToScreenInt(Integer3(0, 0, 10)), Point(-60, -30));
    EXPECT_EQ(projection.worldToScreenInt(Integer3(0, 2, 0)), Point(0, -15));
    // -7.5 truncates toward zero.
    EXPECT_EQ(projection.worldToScreenInt(Integer3(0, 1, 0)), Point(0, -7));
    // A world unit is 4 map units, so the same step is four times as long: 4 * 6 = 24 and 4 * -3 =
    // -12.
    EXPECT_EQ(projection.worldToScreen(Vector3(1.0f, 0.0f, 0.0f)), Point(24, -12));
}

TEST(MapProjectionTest, initDerivesTheInversesAndWorldFactors) {
    MapProjection projection;
    EXPECT_FLOAT_EQ(projection.inverseHalf(), -1.0f / 6.0f);
    EXPECT_FLOAT_EQ(projection.inverseEighth(), -1.0f / 24.0f);
    // The world factors are four times the map ones: 4 * 7.5 = 30 for height and 4 * 3 = 12 for
    // the unit.
    EXPECT_FLOAT_EQ(projection.worldScale(), 30.0f);
    EXPECT_FLOAT_EQ(projection.worldUnit(), 12.0f);

    // Set before init(), while the old factors still give offsets of -6 and 2. The checks at the
    // end would find these if init() did not recompute them.
    projection.setOrigin(Vector3(0.25f, 0.0f, 0.0f));
    projection.init(10.0f, 4);
    EXPECT_FLOAT_EQ(projection.worldScale(), 40.0f);
    EXPECT_FLOAT_EQ(projection.worldUnit(), 16.0f);
    // With the unit at 4 and the height factor at 10, x 1 gives (8, -4) and height 1 takes off
    // another 10, hence (8, -14) before the offsets.
    EXPECT_EQ(projection.worldToScreenInt(Integer3(1, 1, 0)),
              Point(8 + projection.offsetX(), -14 + projection.offsetY()));
    // The origin is kept and its offsets recomputed with the new factors:
    // (0.25, 0, 0) projects to (8, -4).
    EXPECT_EQ(projection.offsetX(), -8);
    EXPECT_EQ(projection.offsetY(), 4);
}

TEST(MapProjectionTest, setOriginRoundsTheNegatedProjectionDownToEven) {
    // An origin whose projection is (101, -51).
    const Vector3 origin(4.2083335f, 1.0f / 60.0f, 0.0f);
    MapProjection projection;
    // Checked while the offsets are still 0, because the checks that follow depend on both
    // coordinates being odd.
    ASSERT_EQ(projection.worldToScreen(origin), Point(101, -51));
    projection.setOrigin(origin);
    EXPECT_EQ(projection.offsetX(), -102);
    EXPECT_EQ(projection.offsetY(), 50);
    // Negating gives (-101, 51), and rounding down to even gives (-102, 50). An origin with odd
    // coordinates therefore lands on (-1, -1), not on (0, 0).
    EXPECT_EQ(projection.worldToScreen(origin), Point(-1, -1));

    struct Case {
        float x;
        std::int32_t offsetX;
        std::int32_t offsetY;
    };
    // x 0.25 -> (6, -3); 0.125 -> (3, -1); -0.125 -> (-3, 1).
    for (const Case& c : {Case{0.25f, -6, 2}, Case{0.125f, -4, 0}, Case{-0.125f, 2, -2}}) {
        projection.setOrigin(Vector3(c.x, 0.0f, 0.0f));
        EXPECT_EQ(projection.offsetX(), c.offsetX) << c.x;
        EXPECT_EQ(projection.offsetY(), c.offsetY) << c.x;
    }
}

TEST(MapProjectionTest, screenToWorldInvertsWorldToScreenOverAGrid) {
    MapProjection zero;
    MapProjection scrolled;
    scrolled.setOrigin(Vector3(37.3f, 2.0f, -11.7f));
    // Makes sure the second projection really is shifted; without an offset the loop would test
    // the same thing twice.
    ASSERT_NE(scrolled.offsetX(), 0);
    // Whole screen pixels come from even heights only: an odd height's half
    // pixel is lost to truncation.
    for (const MapProjection* projection : {&zero, &scrolled}) {
        for (std::int32_t height : {0, 2, -4, 10, 64}) {
            for (std::int32_t x = -60; x <= 60; x += 3) {
                for (std::int32_t z = -60; z <= 60; z += 5) {
                    const Integer3 p(x, height, z);
                    const Point s = projection->worldToScreenInt(p);
                    // The height has to be passed back in, because a screen point alone fits a
                    // different x and z at each height.
                    ASSERT_EQ(projection->screenToWorld(s, height), p)
                        << x << ", " << height << ", " << z << " offsets " << projection->offsetX();
                }
            }
        }
    }
    EXPECT_EQ(zero.screenToWorld(zero.worldToScreenInt(Integer3(10, 0, 20)), 0), Integer3(10, 0, 20));
}

TEST(MapProjectionTest, floatFormsAgreeWithTheIntegerForms) {
    MapProjection projection;
    projection.setOrigin(Vector3(3.0f, 0.0f, 5.0f));
    for (std::int32_t x = -20; x <= 20; x += 4) {
        for (std::int32_t z = -20; z <= 20; z += 4) {
            // Quarter world units are whole map units and land on whole pixels.
            const Vector3 world(static_cast<float>(x) * 0.25f, 0.5f, static_cast<float>(z) * 0.25f);
            const Vector3 map(static_cast<float>(x), 2.0f, static_cast<float>(z));
            // The world, map and integer forms get the same position, so they must agree on one
            // pixel. At height 0.5, which is 2 map units, the height part is exactly 15 pixels and
            // truncation loses nothing.
            const Point s = projection.worldToScreen(world);
            const Vector3 f = projection.worldToScreenFloat(world);
            EXPECT_FLOAT_EQ(f.x, static_cast<float>(s.x));
            EXPECT_FLOAT_EQ(f.y, static_cast<float>(s.y));
            EXPECT_EQ(f.z, 0.0f);
            const Vector3 m = projection.mapToScreenFloat(map);
            EXPECT_FLOAT_EQ(m.x, f.x);
            EXPECT_FLOAT_EQ(m.y, f.y);
            EXPECT_EQ(projection.worldToScreenInt(Integer3(x, 2, z)), s);

            const Vector3 back = projection.screenToWorldFloat(s, 0.5f);
            EXPECT_NEAR(back.x, world.x, 1e-4f);
            // The height is handed back as it was given, so it is compared exactly; x and z go
            // through the inverse factors and need a tolerance.
            EXPECT_EQ(back.y, 0.5f);
            EXPECT_NEAR(back.z, world.z, 1e-4f);
        }
    }
}

TEST(MapProjectionTest, extremeInputsSaturateInsteadOfOverflowing) {
    const MapProjection projection;
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // Here x - z is already beyond 32 bits before it is multiplied by 6, so the sum has to be
    // formed in a wider type or clamped early.
    const Point s = projection.worldToScreenInt(Integer3(kMax, kMin, kMin));
    EXPECT_EQ(s.x, kMax);
    EXPECT_EQ(projection.worldToScreen(Vector3(1e30f, 0.0f, 0.0f)).x, kMax);
    // Converting a NaN or an out-of-range float to an integer is undefined in C++, so these inputs
    // need an explicit result: 0 for NaN and the nearest limit for the rest.
    EXPECT_EQ(projection.worldToScreen(Vector3(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f)), Point(0, 0));
    (void)projection.screenToWorld(Point(kMax, kMin), kMax);
    EXPECT_EQ(MapProjection::truncate(-7.5f), -7);
    EXPECT_EQ(MapProjection::truncate(-1e20f), kMin);
}

TEST(MapProjectionTest, globalProjectionResetsToItsStartUpState) {
    MapProjection::global().setOrigin(Vector3(10.0f, 0.0f, 0.0f));
    // Confirms that the shared projection really was moved, so the zeros after the reset mean
    // something. The reset also leaves it at its defaults for tests that run later in the same
    // process.
    ASSERT_NE(MapProjection::global().offsetX(), 0);
    MapProjection::resetGlobalForTests();
    EXPECT_EQ(MapProjection::global().offsetX(), 0);
    EXPECT_EQ(MapProjection::global().offsetY(), 0);
    EXPECT_EQ(MapProjection::global().unit(), 3);
}

}  // namespace
