// The group tables: names, pop states and their timing, the groups above a
// room, the editor's group assignments and the groups chunk of the map file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/map/MapManager.h"
#include "engine/map/tests/MapFileBytes.h"
#include "engine/map/tests/MapTestScene.h"
#include "engine/stream/BIStream.h"

using mapfiletest::ByteBuilder;
using mapfiletest::ByteReader;
using mapfiletest::GroupBytes;

namespace {

// These name the bool that picks a table in the map's group calls. The two tables number their
// groups separately, so auto group 7 and manual group 7 are unrelated, and a tile carries one
// number for each table.
constexpr bool kAuto = true;
constexpr bool kManual = false;

// The entries of above are indices into the table the group is put in. Nothing checks them here,
// so a test can name groups that come later, or build loops.
MapGroup named(const char* name, std::vector<std::int32_t> above = {}) {
    MapGroup g;
    g.name = String(name);
    g.groupsAbove = std::move(above);
    return g;
}

/// A map with the auto groups given (marks alongside) and a 1024-group manual table.
class MapGroupTest : public ::testing::Test {
protected:
    // The marks are a vector parallel to the table, so both are replaced together. Their length is
    // read after the move, from the new table; marks left from an earlier table could have the
    // wrong length.
    void setAutoGroups(std::vector<MapGroup> groups) {
        map->autoGroups() = std::move(groups);
        map->autoGroupMarks().assign(map->autoGroups().size(), 0);
    }

    std::unique_ptr<MapManager> map = maptest::makeMap();
};

TEST_F(MapGroupTest, namesOutsideATableReadEmptyAndAreNotWritten) {
    setAutoGroups({named("Defualt Group"), named("g1")});
    EXPECT_EQ(map->getGroupName(1, kAuto), String("g1"));
    EXPECT_TRUE(map->getGroupName(2, kAuto).empty());
    // Index 2 is one past the end of a two-group table. The write is dropped and does not grow the
    // table, as the size below shows.
    map->setGroupName(2, String("lost"), kAuto);
    EXPECT_EQ(map->autoGroups().size(), 2u);

    // 1023 is the last index of the 1024-group table and 1024 the first one outside it.
    map->setGroupName(1023, String("last"), kManual);
    EXPECT_EQ(map->getGroupName(1023, kManual), String("last"));
    map->setGroupName(1024, String("lost"), kManual);
    EXPECT_TRUE(map->getGroupName(1024, kManual).empty());
}

// The search returns the lowest index from 1 up whose name is empty, and -1 when there is none.
// With 1 and 2 named it gives 3.
TEST_F(MapGroupTest, findFreeManualGroupTakesTheFirstUnnamedFromOne) {
    EXPECT_EQ(map->findFreeManualGroup(kManual), 1);
    EXPECT_EQ(map->findFreeManualGroup(kAuto), -1);
    map->setGroupName(1, String("hall"), kManual);
    map->setGroupName(2, String("cellar"), kManual);
    EXPECT_EQ(map->findFreeManualGroup(kManual), 3);
    // Index 0 is never a candidate, so naming 1 to 1023 is enough to fill the table.
    for (std::uint16_t i = 1; i < 1024; ++i) map->setGroupName(i, String("x"), kManual);
    EXPECT_EQ(map->findFreeManualGroup(kManual), -1);
    // Resetting a group empties its name, which makes 700 the only free index again.
    map->manualGroups()[700].reset();
    EXPECT_EQ(map->findFreeManualGroup(kManual), 700);
}

// A group popped at t and no longer refreshed stays popped for 2000 ms.
TEST_F(MapGroupTest, aPoppedGroupFallsBackOnlyAfterItsTwoSeconds) {
    const std::int64_t t = 50000;
    const struct {
        std::int64_t now;
        std::int32_t state;
    } cases[] = {{t + 1, 1}, {t + 1999, 1}, {t + 2000, 1}, {t + 2001, 0}};
    // Each case starts from a new table, so the state and pop time of the case before cannot leak
    // into it.
    for (const auto& c : cases) {
        setAutoGroups({named("Defualt Group"), named("g1")});
        // The pop is made with key 7 and the updates run with 8 and 9, so the group never counts
        // as refreshed and only the time decides. It is stored as the end of the pop, 50000 + 2000
        // = 52000, and the group falls only when now is greater: 52000 still keeps it, 52001 does
        // not.
        map->setGroupState(1, 1, kAuto, false, t, 7);
        EXPECT_EQ(map->autoGroups()[1].popTime, t + 2000);
        // An update reports whether a state differs from the one seen by the update before. This
        // call takes in the pop, so the next one can report only the fall.
        EXPECT_TRUE(map->updateGroupStates(t, 8)) << "0 -> 1 is a change";
        const bool changed = map->updateGroupStates(c.now, 9);
        EXPECT_EQ(map->getGroupState(1, kAuto), c.state) << c.now - t;
        EXPECT_EQ(changed, c.state == 0) << c.now - t;
        // Falling back also clears the pop time to 0; while the group stays popped the time is
        // left alone.
        EXPECT_EQ(map->autoGroups()[1].popTime, c.state == 0 ? 0 : t + 2000);
    }
}

// An update whose key equals the group's visit key keeps the group popped whatever the time. The
// pop at 1000 ends at 3000, yet the update at 5000 with key 2 leaves it popped, because the call
// at 4000 stored key 2. With key 3 at 5002 nothing holds it and it falls.
TEST_F(MapGroupTest, aGroupRefreshedWithTheFrameKeyStaysPoppedPastItsTime) {
    setAutoGroups({named("Defualt Group"), named("g1")});
    map->setGroupState(1, 1, kAuto, false, 1000, 1);
    map->setGroupState(1, 1, kAuto, false, 4000, 2);
    EXPECT_EQ(map->autoGroups()[1].popTime, 3000) << "a running pop keeps its first time";
    EXPECT_TRUE(map->updateGroupStates(5000, 2));
    EXPECT_EQ(map->getGroupState(1, kAuto), 1);
    // Still popped, but the update at 5000 has already reported the change, so this one returns
    // false.
    EXPECT_FALSE(map->updateGroupStates(5001, 2));
    EXPECT_TRUE(map->updateGroupStates(5002, 3));
    EXPECT_EQ(map->getGroupState(1, kAuto), 0);
}

TEST_F(MapGroupTest, poppingARoomRecursivelyPopsTheRoomsAboveIt) {
    // Room 1 (floor at 128) with room 2 (roof floor at 160) over it; room 3 stands apart.
    setAutoGroups({named("Defualt Group"), named("g1", {2}), named("g2"), named("g3")});
    map->setGroupState(1, 1, kAuto, true, 100, 1);
    EXPECT_EQ(map->getGroupState(1, kAuto), 1);
    EXPECT_EQ(map->getGroupState(2, kAuto), 1);
    EXPECT_EQ(map->getGroupState(3, kAuto), 0);
    // The group above gets a pop time of its own, 100 + 2000, and so does not depend on the room
    // below to fall back.
    EXPECT_EQ(map->autoGroups()[2].popTime, 2100);
}

// State 6 is not stored in the group it is given for: group 1 keeps state 0 and pop time 0 and
// only takes the visit key. The groups above receive state 1 in its place, so group 2 is popped as
// usual and passes the 1 on to group 3.
TEST_F(MapGroupTest, stateSixPopsTheGroupsAboveButNotTheGroupItself) {
    setAutoGroups({named("Defualt Group"), named("g1", {2}), named("g2", {3}), named("g3")});
    map->setGroupState(1, 6, kAuto, true, 0, 4);
    EXPECT_EQ(map->getGroupState(1, kAuto), 0);
    EXPECT_EQ(map->autoGroups()[1].popTime, 0);
    EXPECT_EQ(map->autoGroups()[1].visitKey, 4);
    EXPECT_EQ(map->getGroupState(2, kAuto), 1);
    EXPECT_EQ(map->getGroupState(3, kAuto), 1);
}

// The visit key is what ends the recursion. Group 1 takes key 5 and goes on to group 2, whose list
// leads back to 1; that group already holds 5, so the walk turns to 3. Group 1's entry for itself
// stops the same way. A caller therefore needs a new key for each recursive pass, or the call does
// nothing.
TEST_F(MapGroupTest, aRecursiveCallStopsAtGroupsAlreadyVisitedWithItsKey) {
    // Loops come only from damaged files; they must still end.
    setAutoGroups({named("Defualt Group"), named("g1", {2, 1}), named("g2", {1, 3}), named("g3")});
    map->setGroupState(1, 1, kAuto, true, 0, 5);
    for (std::uint16_t g = 1; g <= 3; ++g) EXPECT_EQ(map->getGroupState(g, kAuto), 1) << g;

    // The same key again: the first group is already visited, nothing changes.
    map->setGroupState(1, 0, kAuto, true, 0, 5);
    EXPECT_EQ(map->getGroupState(1, kAuto), 1);
    // Not recursive: the key does not stop it.
    map->setGroupState(1, 0, kAuto, false, 0, 5);
    EXPECT_EQ(map->getGroupState(1, kAuto), 0);
    // Group 2 stays popped, since a call that is not recursive does not follow the list of group
    // 1.
    EXPECT_EQ(map->getGroupState(2, kAuto), 1);
}

// A state such as 3 is stored unchanged, is handed to the groups above as it is, and starts no pop
// time. Reading a group outside its table gives 0, as for index 9 in a table of three.
TEST_F(MapGroupTest, otherStatesAreStoredAsGiven) {
    setAutoGroups({named("Defualt Group"), named("g1", {2}), named("g2")});
    map->setGroupState(1, 3, kAuto, true, 0, 1);
    EXPECT_EQ(map->getGroupState(1, kAuto), 3);
    EXPECT_EQ(map->getGroupState(2, kAuto), 3);
    EXPECT_EQ(map->autoGroups()[1].popTime, 0);

    map->setGroupState(5, 2, kManual, false, 0, 0);
    EXPECT_EQ(map->getGroupState(5, kManual), 2);
    EXPECT_EQ(map->getGroupState(1024, kManual), 0);
    EXPECT_EQ(map->getGroupState(9, kAuto), 0);
}

TEST_F(MapGroupTest, resetGroupStatesKeepsKeysAndTimes) {
    setAutoGroups({named("Defualt Group"), named("g1")});
    map->setGroupState(1, 1, kAuto, false, 10, 3);
    // This update takes the 1 over into previousState, so that the reset has something to clear
    // there.
    map->updateGroupStates(11, 3);
    map->setGroupState(4, 2, kManual, false, 0, 0);
    map->resetGroupStates();
    EXPECT_EQ(map->getGroupState(1, kAuto), 0);
    EXPECT_EQ(map->autoGroups()[1].previousState, 0);
    EXPECT_EQ(map->autoGroups()[1].visitKey, 3);
    EXPECT_EQ(map->autoGroups()[1].popTime, 2010);
    EXPECT_EQ(map->getGroupState(4, kManual), 0);
}

// The first argument is the upper group, the second the lower one whose list is followed. Group 4
// is above 1 by way of 1 -> 2 -> 4, but not the other way round. A group is not above itself, and
// a lower group outside the table has nothing above it.
TEST_F(MapGroupTest, isGroupAboveFollowsTheListsTransitively) {
    setAutoGroups({named("Defualt Group"), named("g1", {2}), named("g2", {3, 4}), named("g3"), named("g4", {2})});
    EXPECT_TRUE(map->isGroupAbove(2, 1));
    EXPECT_TRUE(map->isGroupAbove(4, 1));
    EXPECT_FALSE(map->isGroupAbove(1, 2));
    EXPECT_FALSE(map->isGroupAbove(3, 3));
    EXPECT_FALSE(map->isGroupAbove(99, 4)) << "the loop 4 -> 2 -> 4 ends";
    EXPECT_FALSE(map->isGroupAbove(2, 99));
}

TEST_F(MapGroupTest, marksReadZeroOutsideTheTable) {
    setAutoGroups({named("Defualt Group"), named("g1")});
    map->setGroupMark(1, 5);
    EXPECT_EQ(map->getGroupMark(1), 5);
    EXPECT_EQ(map->getGroupMark(2), 0);
    map->setAllGroupMarks();
    EXPECT_EQ(map->getGroupMark(0), 1);
    // Clearing the table takes the marks with it: group 0, marked 1 just before, reads 0 again.
    map->clearAutoGroups();
    EXPECT_TRUE(map->autoGroups().empty());
    EXPECT_EQ(map->getGroupMark(0), 0);
}

TEST_F(MapGroupTest, groupsAreAssignedClearedAndSelectedOnTiles) {
    MapObjectCore* a = maptest::placeTile(*map, 1, Integer3(8, 0, 8), Integer3(14, 1, 14));
    MapObjectCore* b = maptest::placeTile(*map, 1, Integer3(300, 0, 8), Integer3(306, 1, 14));
    MapObjectCore* c = maptest::placeTile(*map, 1, Integer3(40, 0, 8), Integer3(46, 1, 14));
    a->state |= MapObjectCore::kStateSelected;
    b->state |= MapObjectCore::kStateSelected;
    // The selected bits were set directly on the tiles, so the regions' counts must be set by hand
    // to agree with them. Tiles a and c share a region, b lies in the next one.
    map->getRegionAt(8, 8)->setSelectedCount(1);
    map->getRegionAt(300, 8)->setSelectedCount(1);

    // Only selected tiles are changed, and only their number for the given table, so a and b end
    // with manual group 7 and auto group 3 while c keeps 0.
    map->setSelectedTilesGroup(7, kManual);
    map->setSelectedTilesGroup(3, kAuto);
    EXPECT_EQ(a->manualGroup, 7);
    EXPECT_EQ(b->autoGroup, 3);
    EXPECT_EQ(c->manualGroup, 0);

    c->manualGroup = 7;
    map->selectTilesInGroup(7, kManual, false);
    EXPECT_EQ(map->countSelected(), 3);

    b->manualGroup = 2;
    // With the last argument true the selection becomes exactly the group: b has just moved to
    // group 2 and is deselected, leaving a and c.
    map->selectTilesInGroup(7, kManual, true);
    EXPECT_EQ(map->countSelected(), 2) << "tiles outside the group end deselected";
    EXPECT_EQ(b->state & MapObjectCore::kStateSelected, 0);

    EXPECT_EQ(map->clearGroupFromTiles(7, kManual), 4);
    EXPECT_EQ(a->manualGroup, 0);
    EXPECT_EQ(c->manualGroup, 0);
    // Tile b keeps both its numbers: its manual group is not 7, and the auto table was not the one
    // asked for.
    EXPECT_EQ(b->manualGroup, 2);
    EXPECT_EQ(b->autoGroup, 3);
}

// ---- The groups chunk -------------------------------------------------------

TEST_F(MapGroupTest, theGroupsChunkRoundTripsWithoutRunTimeState) {
    // The doubled 2 here and the 9 and -1 below must come back as they are: the lists are neither
    // cleaned of duplicates nor checked against the table size.
    setAutoGroups({named("Defualt Group"), named("g1", {2, 2}), named("g2")});
    map->autoGroups()[2].secondList = {9, -1};
    // Gives groups 1 and 2 a state, key and pop time, none of which may reach the file.
    map->setGroupState(1, 1, kAuto, true, 0, 3);
    map->setGroupName(1, String("hall"), kManual);
    map->setGroupName(1023, String("end"), kManual);

    const std::vector<std::uint8_t> bytes = mapfiletest::writtenBytes([&](BOStream& out) { map->writeGroups(out); });
    MapManager other;
    // Reading replaces the table, so this group must be gone afterwards.
    other.autoGroups().push_back(named("stale"));
    ByteReader reader(bytes);
    other.readGroups(reader.in, 50);
    EXPECT_TRUE(reader.in.good());
    EXPECT_EQ(reader.left(), 0);

    ASSERT_EQ(other.autoGroups().size(), 3u);
    EXPECT_EQ(other.getGroupName(1, kAuto), String("g1"));
    EXPECT_EQ(other.autoGroups()[1].groupsAbove, (std::vector<std::int32_t>{2, 2}));
    EXPECT_EQ(other.autoGroups()[2].secondList, (std::vector<std::int32_t>{9, -1}));
    for (const MapGroup& g : other.autoGroups()) {
        EXPECT_EQ(g.state, 0);
        // A group just read has state 0 but previousState 1, so the two differ until something
        // brings them together.
        EXPECT_EQ(g.previousState, 1);
        EXPECT_EQ(g.visitKey, 0);
        EXPECT_EQ(g.popTime, 0);
    }
    EXPECT_EQ(other.autoGroupMarks(), std::vector<std::int32_t>(3, 0));
    ASSERT_EQ(other.manualGroups().size(), 1024u);
    EXPECT_EQ(other.getGroupName(1, kManual), String("hall"));
    EXPECT_EQ(other.getGroupName(1023, kManual), String("end"));
}

TEST_F(MapGroupTest, manualGroupZeroIsNeverWritten) {
    map->manualGroups().assign(3, MapGroup());
    map->manualGroups()[0].name = String("never");
    map->manualGroups()[2].name = String("b");
    const std::vector<std::uint8_t> bytes = mapfiletest::writtenBytes([&](BOStream& out) { map->writeGroups(out); });
    ByteBuilder expected;
    // An empty auto table, then a manual count of 3. The count includes group 0, but only the
    // records of groups 1 and 2 follow, so a reader must start filling at index 1.
    expected.i32(0).i32(3);
    GroupBytes{"", {}, {}}.write(expected, 50);
    GroupBytes{"b", {}, {}}.write(expected, 50);
    EXPECT_EQ(bytes, expected.data());

    MapManager other;
    ByteReader reader(bytes);
    other.readGroups(reader.in, 50);
    ASSERT_EQ(other.manualGroups().size(), 3u);
    EXPECT_TRUE(other.getGroupName(0, kManual).empty());
    EXPECT_EQ(other.getGroupName(2, kManual), String("b"));
}

TEST_F(MapGroupTest, aVersion14ChunkHasAnUnstoredFirstGroupAndAShortManualTable) {
    ByteBuilder b;
    // Each record carries its own number in its name and list, so the checks below can tell where
    // it landed.
    for (int i = 0; i < 1024; ++i) GroupBytes{"a" + std::to_string(i), {i}, {}}.write(b, 14);
    for (int i = 1; i < 1023; ++i) GroupBytes{"m" + std::to_string(i), {}, {}}.write(b, 14);
    ByteReader reader(b);
    map->readGroups(reader.in, 14);
    EXPECT_TRUE(reader.in.good());
    EXPECT_EQ(reader.left(), 0);
    ASSERT_EQ(map->autoGroups().size(), 1025u);
    EXPECT_TRUE(map->getGroupName(0, kAuto).empty());
    EXPECT_EQ(map->getGroupName(1, kAuto), String("a0"));
    // Record a1023 lands at index 1024, one further on than its number, because group 0 is not
    // stored. The indices inside the lists are not moved along with it.
    EXPECT_EQ(map->autoGroups()[1024].groupsAbove, std::vector<std::int32_t>{1023});
    ASSERT_EQ(map->manualGroups().size(), 1023u);
    EXPECT_EQ(map->getGroupName(1022, kManual), String("m1022"));
    EXPECT_EQ(map->autoGroupMarks().size(), 1025u);
}

// Up to version 13 the auto table has a fixed 512 records and no count, and an empty group 0 is
// put before them, giving 513. Versions 15 and 16 store group 0 too, so the size equals the record
// count. The manual table gains its unstored group 0 in the same way, 510 records making 511, and
// has that size even when no manual records exist.
TEST_F(MapGroupTest, olderChunksFollowTheirVersionsLayout) {
    const struct {
        std::int32_t version;
        std::size_t storedAuto;  // records stored for the auto table
        bool counted;            // led by the last index
        std::size_t storedManual;
        std::size_t autoSize;
        std::size_t manualSize;
    } cases[] = {
        {7, 512, false, 0, 513, 511},  // names only, no manual records
        {9, 512, false, 0, 513, 511}, {10, 512, false, 510, 513, 511}, {13, 512, false, 510, 513, 511},
        {15, 3, true, 1022, 3, 1023}, {16, 1, true, 1022, 1, 1023},
    };
    for (const auto& c : cases) {
        ByteBuilder b;
        // The leading number is the last index, not the count: three records are led by 2.
        if (c.counted) b.i32(static_cast<std::int32_t>(c.storedAuto) - 1);
        for (std::size_t i = 0; i < c.storedAuto; ++i) GroupBytes{"a", {1}, {2, 3}}.write(b, c.version);
        for (std::size_t i = 0; i < c.storedManual; ++i) GroupBytes{"m", {}, {}}.write(b, c.version);
        MapManager other;
        ByteReader reader(b);
        other.readGroups(reader.in, c.version);
        EXPECT_TRUE(reader.in.good()) << c.version;
        EXPECT_EQ(reader.left(), 0) << c.version;
        EXPECT_EQ(other.autoGroups().size(), c.autoSize) << c.version;
        EXPECT_EQ(other.manualGroups().size(), c.manualSize) << c.version;
        const MapGroup& last = other.autoGroups().back();
        EXPECT_EQ(last.groupsAbove.size(), c.version <= 7 ? 0u : 1u) << c.version;
        if (c.storedManual > 0) {
            EXPECT_EQ(other.getGroupName(1, kManual), String("m")) << c.version;
        }
    }
}

TEST_F(MapGroupTest, damagedCountsFailTheStreamWithoutHugeTables) {
    // One auto group with an empty name whose first list claims aboveCount entries. 0x40000000
    // entries of four bytes come to 2^32 bytes, which is 0 in 32-bit arithmetic, so a length check
    // must not multiply in that width.
    const auto lists = [](std::int32_t aboveCount) {
        ByteBuilder b;
        b.i32(1).u32(0).i32(aboveCount).i32(0);
        return b;
    };
    std::vector<ByteBuilder> damaged;
    damaged.push_back(ByteBuilder().i32(-1));                  // negative auto count
    damaged.push_back(ByteBuilder().i32(0x7FFFFFFF).u32(0));   // more records than bytes
    damaged.push_back(lists(-5));                              // negative list length
    damaged.push_back(lists(0x40000000));                      // list past the end
    damaged.push_back(ByteBuilder().i32(0).i32(0x7FFFFFFF));   // manual count past the cap
    damaged.push_back(ByteBuilder().i32(0).i32(5000).u32(0));  // manual records missing
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        MapManager other;
        ByteReader reader(damaged[i]);
        other.readGroups(reader.in, 50);
        EXPECT_TRUE(reader.in.failed()) << i;
        EXPECT_LE(other.autoGroups().size(), 1u) << i;
        // The manual count is capped, so 0x7FFFFFFF never becomes an allocation. 5000 is under the
        // cap and fails for want of records instead.
        EXPECT_LE(other.manualGroups().size(), 65536u) << i;
        // Even after a failed read the marks match the table in length.
        EXPECT_EQ(other.autoGroupMarks().size(), other.autoGroups().size()) << i;
    }
}

// The old contents must go although the chunk holds nothing for this version: otherwise the groups
// of the map loaded before would show up in the new one.
TEST_F(MapGroupTest, versionsWithoutGroupsLeaveAnEmptyAutoTableAndAFreshManualTable) {
    setAutoGroups({named("Defualt Group")});
    map->setGroupName(3, String("old map"), kManual);
    ByteReader reader(ByteBuilder().i32(99));
    map->readGroups(reader.in, 6);
    EXPECT_TRUE(map->autoGroups().empty());
    EXPECT_EQ(map->manualGroups().size(), 1024u);
    EXPECT_TRUE(map->getGroupName(3, kManual).empty());
    EXPECT_EQ(reader.left(), 4) << "nothing is read";
}

}  // namespace
