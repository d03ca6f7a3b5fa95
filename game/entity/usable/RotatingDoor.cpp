/*
 * Swings a door by switching its bounding box between three: closed, open inwards and open
 * outwards. computeSwingBoxes() derives them from sprite, position and rotation and at once
 * applies the one that matches the open flag; onOpened() and onClosed() later switch between them
 * through takeBox(). canOpenDoor() and canCloseDoor() test the box the leaf would move into.
 * Loading runs the base door first, because the boxes depend on what it restores.
 */
#include "game/entity/usable/RotatingDoor.h"

#include <utility>

#include "engine/map/MapSearch.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

Entity* RotatingDoor::ClassTypeRotatingDoor::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String RotatingDoor::ClassTypeRotatingDoor::getClassName() { return String("RotatingDoor"); }
std::int32_t RotatingDoor::ClassTypeRotatingDoor::getClassFlags() { return kPlaceable; }

RotatingDoor::ClassTypeRotatingDoor& RotatingDoor::classType() {
    static ClassTypeRotatingDoor type;
    return type;
}

RotatingDoor* RotatingDoor::createUnregistered() { return createOfClass<RotatingDoor>(classType(), false); }
RotatingDoor* RotatingDoor::createRegistered() { return createOfClass<RotatingDoor>(classType(), true); }

RotatingDoor::RotatingDoor() { className = String("RotatingDoor"); }

void RotatingDoor::initDefaults() {
    Door::initDefaults();
    // Zero boxes mean "not computed yet"; takeBox() checks closedBox for that.
    closedBox = Box3();
    openInBox = Box3();
    openOutBox = Box3();
}

void RotatingDoor::start() {
    Door::start();
    // A saved game resumes a move with the door's pass-through rule; the
    // leaf blocks wherever it stands unless it is a wreck.
    if (!(stateName == "Death")) flags = static_cast<std::uint16_t>(flags & ~1);
}

void RotatingDoor::takeBox(const Box3& box) {
    // Boxes never computed (no sprite yet): the door keeps the box it has
    // rather than shrinking to nothing at the origin.
    if (closedBox.isZero()) return;
    position = Integer3(box.x0, box.y0, box.z0);
    farCorner = Integer3(box.x1, box.y1, box.z1);
    updateScreenExtents();
    // A zero footprint means the door is not linked into the map, so there is nothing to move
    // there.
    if (theWorld != nullptr && !footprint.isZero()) theWorld->map.moveObject(this, box);
}

void RotatingDoor::onOpened() {
    takeBox(openOutwards ? openOutBox : openInBox);
    passable = true;
    open = true;
}

bool RotatingDoor::onClosed() {
    takeBox(closedBox);
    open = false;
    passable = false;
    return false;
}

void RotatingDoor::computeSwingBoxes() {
    const Sprite* sprite = currentSprite();
    if (sprite == nullptr) return;
    const std::uint8_t* size = sprite->boundingBox();
    std::int32_t a = size[0];
    const std::int32_t b = size[1];
    std::int32_t c = size[2];
    // The sprite is centred on the position.
    drawingOffset = Vector3(-static_cast<float>(a) * kMapScale / 2.0f, 0.0f, -static_cast<float>(c) * kMapScale / 2.0f);
    const std::int32_t rotation = animationRotation;
    const bool turned = (rotation & 1) != 0;
    // An odd rotation is a quarter turn, so the sizes along x and z change places: 8 by 2 becomes
    // 2 by 8. The offset is swapped only while the corner is worked out and swapped back below, so
    // drawingOffset ends up unturned.
    if (turned) {
        std::swap(drawingOffset.x, drawingOffset.z);
        std::swap(a, c);
    }
    farCorner = position + Integer3(a, b, c);
    if (!footprint.isZero()) {
        updateMapCells();
    } else {
        // Not on the map yet (a template, a fresh read): the box moves, nothing is linked.
        const Vector3 foot = worldPosition() + drawingOffset;
        const Integer3 corner(static_cast<std::int32_t>(foot.x * 4.0f), static_cast<std::int32_t>(foot.y * 4.0f),
                              static_cast<std::int32_t>(foot.z * 4.0f));
        // The far corner moves by the same amount as the near one, so the box keeps its size.
        farCorner = farCorner + (corner - position);
        position = corner;
        updateScreenExtents();
    }
    if (turned) std::swap(drawingOffset.x, drawingOffset.z);

    closedBox = Box3(position.x, position.y, position.z, farCorner.x, farCorner.y, farCorner.z);
    Box3 in = closedBox;
    Box3 out = closedBox;
    // The opened leaf hangs from one end of the closed one, with its length along the other axis.
    // With rotation 0, a = 8, c = 2 and the corner at 0, the closed box is x 0..8, z 0..2; inwards
    // gives x 0..2, z -8..2 and outwards x 0..2, z 0..10. In odd rotations a and c are already
    // swapped, so a is the thickness and c the length.
    switch (rotation) {
        case 0:
            in.z0 = in.z0 - a;
            in.x1 = in.x0 + c;
            out.x1 = out.x0 + c;
            out.z1 = out.z1 + a;
            break;
        case 1:
            in.x0 = in.x0 - c;
            in.z0 = in.z1 - a;
            out.z0 = out.z1 - a;
            out.x1 = out.x1 + c;
            break;
        case 2:
            in.z1 = in.z1 + a;
            in.x0 = in.x1 - c;
            out.x0 = out.x1 - c;
            out.z0 = out.z0 - a;
            break;
        case 3:
            in.x1 = in.x1 + c;
            in.z1 = in.z0 + a;
            out.z1 = out.z0 + a;
            out.x0 = out.x0 - c;
            break;
        default:
            break;
    }
    openInBox = in;
    openOutBox = out;
    // position and farCorner now describe the closed leaf, so an open door has to be moved back to
    // its open box.
    if (open) {
        onOpened();
    } else {
        onClosed();
    }
}

// A user alone in the box does not block the door; the user plus a crate does, and so does a
// single object that is no entity. A user with a brain, or a missing world, skips the search and
// counts as free.
bool RotatingDoor::swingAreaFree(const Box3& box, EntityHandle user) {
    Entity* worker = liveEntity(user);
    if (worker != nullptr && worker->hasBrain()) return true;
    if (theWorld == nullptr) return true;
    ListCollision search;
    search.setBox(box.ordered());
    // Already tested by this search: the door never meets itself.
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    std::int32_t others = 0;
    bool onlyUser = true;
    for (MapObjectCore* object : search.results) {
        Entity* entity = entityOfMapObject(object);
        if (entity == this) continue;
        ++others;
        if (entity == nullptr || user.index == 0 || entity->getHandle() != user) onlyUser = false;
    }
    return others == 0 || (others == 1 && onlyUser);
}

bool RotatingDoor::canOpenDoor(EntityHandle user) { return swingAreaFree(openOutwards ? openOutBox : openInBox, user); }

// The leaf swings clear of the doorway: a laser door cuts nothing either.
bool RotatingDoor::canCloseDoor(EntityHandle user) { return swingAreaFree(closedBox, user); }

void RotatingDoor::serialise(EntityBinaryStream& pair) {
    if (!streamVersion(pair, kBinaryVersion)) return;
    Door::serialise(pair);
    computeSwingBoxes();
}

void RotatingDoor::describeFields(EntityStream& s) {
    s.beginGroup("RotatingDoor");
    s.beginSection("RotatingDoor");
    Door::describeFields(s);
    computeSwingBoxes();
}
