// Way points and spawn points: their fields, the keyed and binary forms, the
// older single-successor form of a route, the editor colour and the flags
// that keep them out of the game's searches and drawing.

#include <gtest/gtest.h>

#include <string>

#include "engine/map/TileFlags.h"
#include "game/entity/EntityStream.h"
#include "game/entity/SpawnPoint.h"
#include "game/entity/WayPoint.h"
#include "game/entity/tests/PersistFixture.h"
#include "game/entity/tests/StreamTestSupport.h"
#include "tests/support/WarningCapture.h"

namespace {

/// A keyed record holding only the keys a test gives it.
class Keys : public EntityStreamStruct {
public:
    // Each key goes into the block only when its flag is set, so the reading point meets a record
    // in which the key is truly absent, and not one that holds an empty or zero value.
    void describeFields(EntityStream& s) override {
        if (hasNext) s.transferInt("Next Waypoint", next, -99, KindInt, 0);
        if (hasIndex) s.transferInt("Waypoint Index", index, -99, KindInt, 1);
        if (hasList) s.transferText("Next Waypoint List", list, "", 1);
        if (hasTag) s.transferText("Tag Name", tag, "", 3);
    }
    bool hasNext = false;
    std::int32_t next = 0;
    bool hasIndex = false;
    std::int32_t index = 0;
    bool hasList = false;
    String list;
    bool hasTag = false;
    String tag;
};

// Works out the expected colour from the tag's hash, apart from the code under test. Bits 16 to 23
// give the first component, 8 to 15 the second and 0 to 7 the third, each divided by 255. A hash
// of 0x00FF8000 would give 1.0, about 0.502 and 0.
ColorVector colourOfTag(const char* tag) {
    const auto h = static_cast<std::uint32_t>(String(tag).hash());
    return ColorVector(static_cast<float>((h >> 16) & 255u) / 255.0f, static_cast<float>((h >> 8) & 255u) / 255.0f,
                       static_cast<float>(h & 255u) / 255.0f);
}

using persisttest::binaryOf;
using persisttest::readBinary;

// The capture is a member, so it is in place before a test body starts and the version tests can
// look for the warning after a refused read.
class RoutePointTest : public persisttest::PersistTest {
protected:
    testsupport::WarningCapture warnings;
};

TEST_F(RoutePointTest, aNewWayPointIsInvisibleAndPassedThrough) {
    WayPoint* point = WayPoint::createRegistered();
    EXPECT_TRUE(point->isWayPoint());
    EXPECT_NE(point->flags & TileFlag::kEthereal, 0) << "collision searches ignore it";
    EXPECT_NE(point->hidden, 0) << "drawn only by the editor";
    EXPECT_EQ(point->getWaypointIndex(), 0);
    EXPECT_EQ(point->getPauseTime(), 0.0f);
    EXPECT_TRUE(point->getNextWaypointList().empty());
    EXPECT_TRUE(point->getWaypointAction().empty());
    EXPECT_FALSE(point->repeatsAction());
    EXPECT_FALSE(point->usesDirection());
    // The position in the class table is pinned here, so a change in the order of the table shows
    // up as a failure.
    EXPECT_EQ(findEntityClassIndex(String("WayPoint")), 34);
    EXPECT_EQ(WayPoint::classType().getClassFlags(), Entity::ClassType::kPlaceable);
}

TEST_F(RoutePointTest, theNextListComesFromTheListTheOlderSingleIndexOrTheOwnIndex) {
    // Every case reads a point whose own index is 4, so an expected "4" can only come from the
    // fallback to the own index. The other cases use numbers that differ from it, and the last one
    // shows that the text of a list is kept with its comma.
    const struct {
        const char* name;
        bool hasList;
        const char* list;
        bool hasNext;
        std::int32_t next;
        const char* expected;
    } cases[] = {
        {"neither key: its own index", false, "", false, 0, "4"},
        {"the older single successor", false, "", true, 7, "7"},
        {"a negative successor", false, "", true, -2, "-2"},
        {"a list wins over the single index", true, "1 2", true, 7, "1 2"},
        {"a list alone", true, "3,5", false, 0, "3,5"},
    };
    for (const auto& c : cases) {
        Keys keys;
        keys.hasIndex = true;
        keys.index = 4;
        keys.hasList = c.hasList;
        keys.list = String(c.list);
        keys.hasNext = c.hasNext;
        keys.next = c.next;
        // A new point for each case keeps a list filled by an earlier read from deciding a later
        // one.
        WayPoint* point = WayPoint::createRegistered();
        ASSERT_TRUE(streamtest::readBlock(*point, streamtest::block(keys))) << c.name;
        EXPECT_EQ(point->getWaypointIndex(), 4) << c.name;
        EXPECT_EQ(std::string(point->getNextWaypointList().c_str()), c.expected) << c.name;
    }
}

TEST_F(RoutePointTest, theKeyedFormKeepsEveryFieldAndTheListIsNeverEmptyAfterAPass) {
    WayPoint* point = WayPoint::createRegistered();
    point->waypointIndex = 3;
    point->pauseTime = 2.5f;
    point->action = String("Open Door");
    point->repeatAction = true;
    point->useDirection = true;
    // Writing changes the point that is written: its empty list is filled during the pass with its
    // own index as text, here "3". The source is therefore checked first, and the copy then shows
    // that the filled list also went into the block.
    const std::string bytes = streamtest::block(*point);
    EXPECT_EQ(point->getNextWaypointList(), "3") << "a new point saved names itself";
    WayPoint* copy = WayPoint::createRegistered();
    ASSERT_TRUE(streamtest::readBlock(*copy, bytes));
    EXPECT_EQ(copy->getWaypointIndex(), 3);
    EXPECT_EQ(copy->getNextWaypointList(), "3");
    EXPECT_EQ(copy->getPauseTime(), 2.5f);
    EXPECT_EQ(copy->getWaypointAction(), "Open Door");
    EXPECT_TRUE(copy->repeatsAction());
    EXPECT_TRUE(copy->usesDirection());
}

TEST_F(RoutePointTest, theTagGivesTheEditorColourAtTheNextReadOrEdit) {
    Keys keys;
    keys.hasTag = true;
    keys.tag = String("patrolNorth");
    // Two separate points read the same record, so equal tints show that the colour depends on the
    // tag and not on the point or on a random draw.
    WayPoint* a = WayPoint::createRegistered();
    WayPoint* b = WayPoint::createRegistered();
    ASSERT_TRUE(streamtest::readBlock(*a, streamtest::block(keys)));
    ASSERT_TRUE(streamtest::readBlock(*b, streamtest::block(keys)));
    EXPECT_EQ(a->tints[BaseEntity::Base].color, colourOfTag("patrolNorth"));
    EXPECT_EQ(a->tints[BaseEntity::Base].levelA, 0.75f);
    EXPECT_EQ(a->tints[BaseEntity::Base], b->tints[BaseEntity::Base]) << "one tag, one colour";

    // Setting the tag leaves the tint alone; the colour is worked out again only when the fields
    // pass through a stream. Code that needs the new colour at once has to run such a pass.
    a->setTagName(String("patrolSouth"));
    EXPECT_EQ(a->tints[BaseEntity::Base].color, colourOfTag("patrolNorth")) << "not before the next pass";
    // The bytes carry the new tag from a, and b works out its colour from that tag while reading,
    // although b was coloured for the old one before.
    ASSERT_TRUE(readBinary(*b, binaryOf(*a)));
    EXPECT_EQ(b->tints[BaseEntity::Base].color, colourOfTag("patrolSouth")) << "a binary read takes the new tag";
    // The returned block is not needed. The call is made for its effect on the point, whose tint
    // is brought up to date by the write.
    streamtest::block(*a);
    EXPECT_EQ(a->tints[BaseEntity::Base].color, colourOfTag("patrolSouth")) << "so does a write";
}

TEST_F(RoutePointTest, theBinaryFormKeepsTheRouteAndRefusesAnotherVersion) {
    WayPoint* point = WayPoint::createRegistered();
    point->waypointIndex = 9;
    // The list differs from the own index 9, so a read that lost it and fell back to the index
    // would give "9" and fail.
    point->nextWaypointList = String("1 10");
    point->pauseTime = 4.0f;
    point->action = String("Punch");
    point->repeatAction = true;
    const std::string bytes = binaryOf(*point);
    WayPoint* copy = WayPoint::createRegistered();
    // A file may clear the flag word; the point stays pass-through.
    copy->flags = 0;
    ASSERT_TRUE(readBinary(*copy, bytes));
    EXPECT_EQ(copy->getWaypointIndex(), 9);
    EXPECT_EQ(copy->getNextWaypointList(), "1 10");
    EXPECT_EQ(copy->getPauseTime(), 4.0f);
    EXPECT_EQ(copy->getWaypointAction(), "Punch");
    EXPECT_TRUE(copy->repeatsAction());
    EXPECT_FALSE(copy->usesDirection());
    // The flag was cleared before the read, so the read itself must have set it again. Without it
    // the point would be found by collision searches after a load.
    EXPECT_NE(copy->flags & TileFlag::kEthereal, 0);

    std::string other = bytes;
    // Only the first byte changes and the rest of the record stays whole, so the refusal comes
    // from the version check and not from damaged fields. The index still at 0 shows that the
    // check runs before the route is touched.
    other[0] = 2;
    WayPoint* refused = WayPoint::createRegistered();
    EXPECT_FALSE(readBinary(*refused, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    EXPECT_EQ(refused->getWaypointIndex(), 0);
    // Cut anywhere, the record leaves the point's route as it was.
    for (std::size_t cut = 4; cut < bytes.size(); cut += 7) {
        // Each cut gets a fresh point, as a value left by an earlier and longer read would hide a
        // half-taken route.
        WayPoint* partial = WayPoint::createRegistered();
        readBinary(*partial, bytes.substr(0, cut));
        // Two outcomes are allowed: index 0, or the full list "1 10". A point with index 9 but
        // some other list fails, since the route has to be taken over as a whole. The result of
        // the read is not checked here.
        EXPECT_TRUE(partial->getWaypointIndex() == 0 || partial->getNextWaypointList() == "1 10") << cut;
    }
}

TEST_F(RoutePointTest, aSpawnPointNeverTypedStaysSinglePlayerAndAMissionPointWithoutTypeIsGeneric) {
    SpawnPoint* placed = SpawnPoint::createRegistered();
    EXPECT_EQ(placed->type, "Single Player");
    EXPECT_NE(placed->flags & TileFlag::kEthereal, 0);
    EXPECT_NE(placed->hidden, 0);
    // The type a new point starts with is not among the choices offered, so a point that was never
    // typed can be told from one whose type was chosen.
    for (const String& choice : SpawnPoint::typeChoices()) EXPECT_NE(placed->type, choice);

    Keys nothing;
    SpawnPoint* read = SpawnPoint::createRegistered();
    // The block holds no keys at all. The default used while reading, "Generic", differs from the
    // one set at creation, so reading an empty record does change the type.
    ASSERT_TRUE(streamtest::readBlock(*read, streamtest::block(nothing)));
    EXPECT_EQ(read->type, "Generic");
}

TEST_F(RoutePointTest, aSpawnPointKeepsItsFieldsInBothFormsAndRefusesAnotherVersion) {
    SpawnPoint* point = SpawnPoint::createRegistered();
    point->type = String("Specific Team");
    point->desiredTeam = 3;
    point->spawnCounter = 2;
    point->mainDudeOnly = true;
    // Both forms go through the same checks, each with a new copy. The flag word is cleared first,
    // so the pass-through flag found at the end was set by the read.
    for (bool binary : {false, true}) {
        SpawnPoint* copy = SpawnPoint::createRegistered();
        copy->flags = 0;
        if (binary) {
            ASSERT_TRUE(readBinary(*copy, binaryOf(*point)));
        } else {
            ASSERT_TRUE(streamtest::readBlock(*copy, streamtest::block(*point)));
        }
        EXPECT_EQ(copy->type, "Specific Team") << binary;
        EXPECT_EQ(copy->desiredTeam, 3) << binary;
        EXPECT_EQ(copy->spawnCounter, 2) << binary;
        EXPECT_TRUE(copy->mainDudeOnly) << binary;
        EXPECT_NE(copy->flags & TileFlag::kEthereal, 0) << binary;
    }
    // The editor offers the team per point and the type in the template.
    SpawnPoint* templated = SpawnPoint::createRegistered();
    // With the last argument true the block is read as for a template. The team 3 then stays out
    // and the field keeps 0, while the type is taken over.
    ASSERT_TRUE(streamtest::readBlock(*templated, streamtest::block(*point), true));
    EXPECT_EQ(templated->desiredTeam, 0);
    EXPECT_EQ(templated->type, "Specific Team");

    std::string other = binaryOf(*point);
    other[0] = 7;
    SpawnPoint* refused = SpawnPoint::createRegistered();
    EXPECT_FALSE(readBinary(*refused, other));
    EXPECT_TRUE(warnings.contains("incorrect version"));
    // The refused read leaves the type from creation. "Generic" here would mean that the reading
    // default had been applied before the version was checked.
    EXPECT_EQ(refused->type, "Single Player");
}

}  // namespace
