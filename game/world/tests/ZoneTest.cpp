/*
 * Checks zones, the named boxes in world units that are saved with a world and tested against
 * entities and points. Records are built byte by byte and read back, which pins the layout of
 * versions 1 and 2, the ordering of corners and the failure on a bad tag or a short record. Other
 * tests set a zone's corners directly to probe its edges, or look zones up by name in the world's
 * list. A new zone takes its place from the current world's camera, so a world has to exist before
 * a zone is constructed.
 */
#include <gtest/gtest.h>

#include "game/world/World.h"
#include "game/world/Zone.h"
#include "game/world/tests/RecordBytes.h"
#include "game/world/tests/WorldFixture.h"
#include "tests/support/ByteBuilder.h"

using testsupport::ByteBuilder;

namespace {

// Builds a record up to its corners, without the sound byte. A version 2 caller must append that
// byte itself.
ByteBuilder zoneBytes(int version, const char* name, float x0, float x1) {
    ByteBuilder b;
    b.cstr("<world_zone>").cstr(std::to_string(version)).f32(0.5f).f32(0.25f).f32(1.0f);
    // The name is written as a length followed by its characters with no terminator, unlike the
    // tag and the version.
    b.u32(static_cast<std::uint32_t>(std::strlen(name))).raw(name);
    // The corners go out as x, y, z of the first and then of the second. Here y is already
    // swapped, 2 before 1, whatever x values the caller passes.
    b.f32(x0).f32(2).f32(3).f32(x1).f32(1).f32(6);
    return b;
}

class ZoneTest : public testing::Test {
protected:
    worldtest::ScopedWorld world;
};

TEST_F(ZoneTest, newZoneStartsAtTheCameraAndRoundTrips) {
    // The camera is set before the zone is constructed, because the constructor reads it. The box
    // reaches one unit further on each axis, from (10, 2, 30) to (11, 3, 31).
    world->map.setCameraPosition(Vector3(10, 2, 30));
    Zone zone;
    EXPECT_EQ(zone.x0, 10.0f);
    EXPECT_EQ(zone.z1, 31.0f);
    EXPECT_EQ(zone.name, "New Zone");
    zone.soundZone = 1;
    zone.name = "Yard";
    const std::string bytes = recordtest::written([&](BOStream& out) { EXPECT_TRUE(zone.write(out)); });
    // The three floats after the version are the colour of a new zone, 1, 1, 0, and the last byte
    // is soundZone.
    const ByteBuilder expected = ByteBuilder()
                                     .cstr("<world_zone>")
                                     .cstr("2")
                                     .f32(1)
                                     .f32(1)
                                     .f32(0)
                                     .u32(4)
                                     .raw("Yard")
                                     .f32(10)
                                     .f32(2)
                                     .f32(30)
                                     .f32(11)
                                     .f32(3)
                                     .f32(31)
                                     .u8(1);
    EXPECT_EQ(bytes, expected.str());
    Zone back;
    BIStream in = recordtest::inputOver(bytes);
    EXPECT_TRUE(back.read(in));
    EXPECT_EQ(back.name, "Yard");
    EXPECT_EQ(back.soundZone, 1);
}

TEST_F(ZoneTest, versionOneHasNoSoundByteAndSwappedCornersComeBackOrdered) {
    // The records lie back to back, so reading a sound byte for version 1 would swallow the first
    // byte of the second tag and make b fail.
    const std::string bytes = zoneBytes(1, "A", 9, 4).str() + zoneBytes(2, "B", 0, 1).u8(1).str();
    BIStream in = recordtest::inputOver(bytes);
    Zone a;
    Zone b;
    ASSERT_TRUE(a.read(in));
    ASSERT_TRUE(b.read(in));
    EXPECT_EQ(a.soundZone, 0);
    // Each axis is ordered separately: x 9, 4 becomes 4, 9 and y 2, 1 becomes 1, 2.
    EXPECT_EQ(a.x0, 4.0f);
    EXPECT_EQ(a.x1, 9.0f);
    EXPECT_EQ(a.y0, 1.0f);
    EXPECT_EQ(a.y1, 2.0f);
    EXPECT_EQ(b.name, "B");
    EXPECT_EQ(b.soundZone, 1);
}

TEST_F(ZoneTest, wrongTagAndShortRecordFail) {
    const std::string wrong = ByteBuilder().cstr("<world_zonE>").cstr("2").f32(1).str();
    BIStream in = recordtest::inputOver(wrong);
    Zone zone;
    EXPECT_FALSE(zone.read(in));
    EXPECT_EQ(zone.red, 1.0f) << "nothing read after a wrong tag";
    const std::string full = zoneBytes(2, "A", 0, 1).u8(0).str();
    // Tries every proper prefix, from no bytes at all to a record lacking only its sound byte, so
    // a cut inside any field must be reported.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        const std::string part = full.substr(0, cut);
        BIStream shortIn = recordtest::inputOver(part);
        Zone z;
        EXPECT_FALSE(z.read(shortIn)) << cut;
    }
}

TEST_F(ZoneTest, containmentNeedsStrictOverlapAndFaceContactDoesNotCount) {
    auto* entity = worldtest::CountingEntity::create();
    // Map units: world 1..2 on every axis.
    entity->position = Integer3(4, 4, 4);
    entity->farCorner = Integer3(8, 8, 8);
    const EntityHandle h = entity->getHandle();
    Zone zone;
    // The zone spans 2..3 and the entity 1..2, so they share only the face at 2. Moving the
    // minimum to 1.5 below gives a real overlap.
    zone.x0 = zone.y0 = zone.z0 = 2.0f;
    zone.x1 = zone.y1 = zone.z1 = 3.0f;
    EXPECT_FALSE(zone.containsEntity(h)) << "entity maximum equal to zone minimum";
    zone.x0 = zone.y0 = zone.z0 = 1.5f;
    EXPECT_TRUE(zone.containsEntity(h));
    // With inside at 0 the zone contains nothing, even though the boxes still overlap.
    zone.inside = 0;
    EXPECT_FALSE(zone.containsEntity(h));
    zone.inside = 1;
    // Only x changes, to 0..1. The other axes still overlap, which shows that one separated axis
    // is enough to fail.
    zone.x0 = 0.0f;
    zone.x1 = 1.0f;
    EXPECT_FALSE(zone.containsEntity(h)) << "entity minimum equal to zone maximum";
    EXPECT_TRUE(zone.containsPoint(1.5f, 1.5f, 1.5f) == false);
    // A point on the minimum belongs to the zone and one on the maximum does not, so zones that
    // share a face never both claim a point there.
    EXPECT_TRUE(zone.containsPoint(0.0f, 1.5f, 1.5f));
    EXPECT_FALSE(zone.containsPoint(1.0f, 1.5f, 1.5f)) << "half-open";
}

TEST_F(ZoneTest, findZoneIsExactAndFallsBackToThePlayArea) {
    // The play area is in map units, four to a world unit, so 40, 80, 400 and 800 come back as 10,
    // 20, 100 and 200. Its height is ignored: the fallback zone spans 0 to 64.
    world->map.setPlayArea(Box3(40, 0, 80, 400, 0, 800));
    Zone first;
    first.name = "Gate";
    first.x0 = 1;
    Zone second;
    second.name = "Gate";
    second.x0 = 2;
    world->zones = {first, second};
    EXPECT_EQ(world->findZone("Gate").x0, 1.0f) << "the first of two equal names";
    const Zone other = world->findZone("gate");
    EXPECT_EQ(other.name, "Anywhere") << "names compare with case";
    EXPECT_EQ(other.x0, 10.0f);
    EXPECT_EQ(other.z0, 20.0f);
    EXPECT_EQ(other.x1, 100.0f);
    EXPECT_EQ(other.z1, 200.0f);
    EXPECT_EQ(other.y0, 0.0f);
    EXPECT_EQ(other.y1, 64.0f);
    Zone anywhereNamed;
    anywhereNamed.name = "Anywhere";
    // The stored zone keeps its small default box, so an x1 of 100 below can only come from the
    // play area.
    world->zones.push_back(anywhereNamed);
    EXPECT_EQ(world->findZone("Anywhere").x1, 100.0f) << "the name Anywhere always means the play area";
}

TEST_F(ZoneTest, zoneListWritesCountThenRecords) {
    ZoneList zones(2);
    zones[1].name = "Second";
    const std::string bytes = recordtest::written([&](BOStream& out) { writeZoneList(out, zones); });
    BIStream in = recordtest::inputOver(bytes);
    std::int32_t count = 0;
    in.readInt(count);
    ASSERT_EQ(count, 2);
    Zone a;
    Zone b;
    EXPECT_TRUE(a.read(in));
    EXPECT_TRUE(b.read(in));
    // Finding the second name shows that the first read ended exactly where the next record
    // begins.
    EXPECT_EQ(b.name, "Second");
}

}  // namespace
