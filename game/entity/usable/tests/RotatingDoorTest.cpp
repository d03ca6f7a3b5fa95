// Rotating doors: the swing boxes by rotation, what the open leaf blocks and
// frees, moves in the level editor, doors without a sprite, who may stop the
// swing, and the forms that recompute the boxes.

#include <gtest/gtest.h>

#include <string>

#include "engine/map/MapSearch.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/actor/tests/ActorItemsFixture.h"
#include "game/entity/usable/RotatingDoor.h"
#include "game/world/SpatialSearch.h"
#include "game/world/tests/UnitFixture.h"

namespace {

// Drives rotating doors through opening, closing, moving and storing, and compares their boxes
// with values worked out by hand. The fixture builds a door that is placed, turned, started and
// given its swing boxes, and puts bystanders on the same map. Opening and closing go through
// setActive, after which the tests read the door's corners and count what a collision search meets
// in a given box. World positions are in units of four map units, so 10 becomes 40. The bystander
// class carries a brain switch that a test can flip between two questions to the same door.
class Swinger : public Actor {
public:
    static Swinger* make() {
        auto* user = Entity::createOfClass<Swinger>(Actor::classType(), true);
        user->createChildren();
        user->status.hitPoints = 10;
        return user;
    }
    bool hasBrain() override { return brain; }
    bool brain = false;
};

class RotatingDoorTest : public itemtest::ActorItemsTest {
protected:
    /// A door with a sprite 8 x 12 x 4 map units, turned to the rotation, at (10, 0, 10).
    RotatingDoor* door(std::int32_t rotation, const Vector3& at = Vector3(10.0f, 0.0f, 10.0f)) {
        // The swing boxes follow from the sprite's size, the position and the rotation, so all
        // three are in place before computeSwingBoxes runs.
        RotatingDoor* d = RotatingDoor::createRegistered();
        giveSprite(*d, "sprites/leaf.spr", {});
        d->setWorldPosition(at);
        d->animationRotation = static_cast<std::int8_t>(rotation);
        d->orientToRotation(d->directionCount());
        d->updateMapCells();
        d->start();
        d->computeSwingBoxes();
        return d;
    }
    Swinger* user(const Vector3& at) {
        Swinger* u = Swinger::make();
        place(u, at);
        u->updateMapCells();
        return u;
    }
    static Box3 boxOf(const Entity& e) {
        return Box3(e.position.x, e.position.y, e.position.z, e.farCorner.x, e.farCorner.y, e.farCorner.z);
    }
    /// The entities a collision search over the box meets.
    std::size_t occupants(const Box3& box) {
        ListCollision search;
        search.setBox(box.ordered());
        world->map.runSearch(search);
        // A door standing in the box is counted too: with no bystander, 1 means the leaf itself
        // and 0 means free floor.
        return search.results.size();
    }
};

// Corners are in map units. For rotation 0 the centre is 40, so the closed leaf spans x 36 to 44
// and z 38 to 42. Opened inwards it keeps the hinge end, x 36 to 40, and reaches from z 42 back to
// 30, which is the doorway's depth of 4 plus the leaf's 8. That leaves x 40 to 44 as the freed
// part.
struct SwingRow {
    std::int32_t rotation;
    Box3 closed;
    Box3 openIn;
    Box3 openOut;
    /// The doorway less the hinge, where both open leaves still stand.
    Box3 freed;
};

// Worked by hand: the closed leaf is centred on (10, 0, 10), 8 x 12 x 4 map
// units, turned a quarter for odd rotations; each open leaf stands at one end
// of the doorway, on its own side.
const SwingRow kSwingRows[] = {
    {0, {36, 0, 38, 44, 12, 42}, {36, 0, 30, 40, 12, 42}, {36, 0, 38, 40, 12, 50}, {40, 0, 38, 44, 12, 42}},
    {1, {38, 0, 36, 42, 12, 44}, {30, 0, 40, 42, 12, 44}, {38, 0, 40, 50, 12, 44}, {38, 0, 36, 42, 12, 40}},
    {2, {36, 0, 38, 44, 12, 42}, {40, 0, 38, 44, 12, 50}, {40, 0, 30, 44, 12, 42}, {36, 0, 38, 40, 12, 42}},
    {3, {38, 0, 36, 42, 12, 44}, {38, 0, 36, 50, 12, 40}, {30, 0, 36, 42, 12, 40}, {38, 0, 40, 42, 12, 44}},
};

// Both directions are tried for each rotation with a new door, which goes from closed to open and
// back, so the return to the closed box is checked from either side.
TEST_F(RotatingDoorTest, eachRotationSwingsTheLeafIntoItsOwnBoxAndFreesTheDoorway) {
    for (const SwingRow& row : kSwingRows) {
        SCOPED_TRACE("rotation " + std::to_string(row.rotation));
        for (bool outwards : {false, true}) {
            RotatingDoor* d = door(row.rotation);
            EXPECT_EQ(d->closedBox, row.closed);
            EXPECT_EQ(d->openInBox, row.openIn);
            EXPECT_EQ(d->openOutBox, row.openOut);
            EXPECT_EQ(boxOf(*d), row.closed);
            EXPECT_EQ(occupants(row.closed), 1u) << "the closed leaf blocks the doorway";

            d->openOutwards = outwards;
            d->setActive(true);
            ASSERT_TRUE(d->isOpen());
            const Box3& open = outwards ? row.openOut : row.openIn;
            EXPECT_EQ(boxOf(*d), open);
            EXPECT_EQ(d->flags & 1, 0) << "the open leaf still blocks its own space";
            EXPECT_TRUE(d->isActive());
            EXPECT_EQ(occupants(row.freed), 0u) << "the doorway beside the hinge is free to walk";
            EXPECT_EQ(occupants(open), 1u);

            d->setActive(false);
            EXPECT_TRUE(d->isClosed());
            EXPECT_EQ(boxOf(*d), row.closed);
            // All the doors here stand at the same point. One left behind would be met by the next
            // search, and the expected count of 1 would become 2.
            d->remove();
        }
    }
}

TEST_F(RotatingDoorTest, anEditorMoveMovesAllThreeBoxesAndAStoredFormComputesThemAgain) {
    RotatingDoor* d = door(1);
    const SwingRow& row = kSwingRows[1];
    d->setWorldPosition(d->worldPosition() + Vector3(2.0f, 0.0f, 1.0f));
    d->refreshRotation();
    // The move of 2 and 1 world units is 8 and 4 map units. The closed box {38, 0, 36, 42, 12, 44}
    // of rotation 1 therefore becomes {46, 0, 40, 50, 12, 48}.
    const auto moved = [](Box3 b) { return Box3(b.x0 + 8, b.y0, b.z0 + 4, b.x1 + 8, b.y1, b.z1 + 4); };
    EXPECT_EQ(d->closedBox, moved(row.closed));
    EXPECT_EQ(d->openInBox, moved(row.openIn));
    EXPECT_EQ(d->openOutBox, moved(row.openOut));
    EXPECT_EQ(boxOf(*d), moved(row.closed));

    // Opened outwards and read back: the boxes are never stored, the read makes them again.
    d->openOutwards = true;
    // The door is stored while open, so its corners differ from its closed box. A read that took
    // the stored corners for the closed leaf would fail the checks below.
    d->setActive(true);
    const std::string bytes = persisttest::written([&](BOStream& out) {
        EntityBinaryStream pair;
        pair.output = &out;
        d->serialise(pair);
    });
    RotatingDoor* copy = RotatingDoor::createRegistered();
    giveSprite(*copy, "sprites/leaf.spr", {});
    copy->setWorldPosition(d->worldPosition());
    copy->animationRotation = 1;
    copy->orientToRotation(copy->directionCount());
    copy->updateMapCells();
    BIStream in = persisttest::over(bytes);
    EntityBinaryStream pair;
    pair.input = &in;
    copy->serialise(pair);
    ASSERT_FALSE(in.failed());
    EXPECT_TRUE(copy->isOpen());
    EXPECT_EQ(copy->closedBox, moved(row.closed));
    EXPECT_EQ(boxOf(*copy), moved(row.openOut)) << "the read door stands as it was stored";

    const std::string block = persisttest::written([&](BOStream& out) { d->writeStreamBlock(out); });
    // Unlike the copy above, this door gets no sprite, position or rotation by hand, so readStream
    // has to bring in whatever the boxes are made from.
    RotatingDoor* listed = RotatingDoor::createRegistered();
    BIStream blockIn = persisttest::over(block);
    ASSERT_TRUE(listed->readStream(blockIn, true));
    EXPECT_EQ(listed->closedBox, d->closedBox);
    EXPECT_EQ(listed->openOutBox, d->openOutBox);
    EXPECT_EQ(boxOf(*listed), moved(row.openOut));
}

TEST_F(RotatingDoorTest, withoutASpriteTheBoxesStayCleared) {
    RotatingDoor* d = RotatingDoor::createRegistered();
    d->setWorldPosition(Vector3(10.0f, 0.0f, 10.0f));
    // With no sprite to give the leaf a size, the corners are set by hand. They have to survive
    // both the opening and computeSwingBoxes: taking over one of the cleared boxes would move the
    // door away from this spot.
    d->position = Integer3(40, 0, 40);
    d->farCorner = Integer3(44, 4, 48);
    d->updateMapCells();
    d->start();
    d->setActive(true);
    ASSERT_TRUE(d->isOpen());
    d->computeSwingBoxes();
    EXPECT_EQ(d->closedBox, Box3());
    EXPECT_EQ(d->openInBox, Box3());
    EXPECT_EQ(d->openOutBox, Box3());
    EXPECT_EQ(boxOf(*d), Box3(40, 0, 40, 44, 4, 48)) << "the door keeps the box it was given";
    EXPECT_EQ(occupants(Box3(40, 0, 40, 44, 4, 48)), 1u) << "and stays on the map";
}

TEST_F(RotatingDoorTest, onlyOthersWithoutABrainStopTheSwingAndALaserDoorCutsNothing) {
    RotatingDoor* d = door(0);
    // In the inward swing area, clear of the closed leaf.
    Swinger* inSwing = user(Vector3(9.2f, 0.0f, 8.0f));
    EXPECT_FALSE(d->canOpenDoor(EntityHandle())) << "a script is stopped by anyone in the way";
    EXPECT_TRUE(d->canOpenDoor(inSwing->getHandle())) << "the user alone in the way";
    // At 56, 56 in map units this user is outside all the door's boxes, so the refusal below comes
    // from the bystander still in the swing.
    Swinger* outside = user(Vector3(14.0f, 0.0f, 14.0f));
    EXPECT_FALSE(d->canOpenDoor(outside->getHandle()));
    // The switch belongs to the user who asks. The bystander keeps its own at false and has not
    // moved, yet the answer changes.
    outside->brain = true;
    EXPECT_TRUE(d->canOpenDoor(outside->getHandle())) << "a computer-controlled user swings it anyway";
    d->openOutwards = true;
    EXPECT_TRUE(d->canOpenDoor(EntityHandle())) << "nobody in the outward swing area";

    d->openOutwards = false;
    d->laserDoor = true;
    // The inward swing has to be empty again before the door is opened that way.
    inSwing->remove();
    d->setActive(true);
    ASSERT_TRUE(d->isOpen());
    // In map units this is x 42, z 38.4: inside the closed box, but clear of the open leaf, which
    // ends at x 40.
    Swinger* inDoorway = user(Vector3(10.5f, 0.0f, 9.6f));
    EXPECT_FALSE(d->canCloseDoor(EntityHandle()));
    d->setActive(false);
    EXPECT_TRUE(d->isOpen()) << "someone stands where the leaf closes";
    EXPECT_TRUE(inDoorway->isAlive()) << "a rotating laser door cuts through nothing";
    // As with opening, the user's own body does not count as an obstacle.
    EXPECT_TRUE(d->canCloseDoor(inDoorway->getHandle()));
}

}  // namespace
