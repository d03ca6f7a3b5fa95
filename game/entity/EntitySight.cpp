// How an entity is drawn (selection circle, hidden and fading colours), the
// light it stands in, whether it sees another entity and how it regards it.

#include <array>

#include "engine/map/MapObjectDraw.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/map/Tile.h"
#include "engine/render/Render.h"
#include "engine/render/SpriteDrawRecord.h"
#include "engine/sprite/Sprite.h"
#include "engine/sprite/SpriteAnimation.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/viewer/WorldHandler.h"
#include "game/world/World.h"

namespace {

// Without a world the index is 1.0.
float worldLightIndex(Entity& entity) { return theWorld != nullptr ? theWorld->getLightIndex(&entity) : 1.0f; }

using TintSet = std::array<TintEntry, BaseEntity::TintCount>;

/// Each colour moved three quarters of the way to white, both weights 1.
TintSet lightened(const TintSet& tints) {
    // Works on a copy, so the caller's tints stay as they are. A channel of 0.2 becomes 0.2 + 0.8
    // * 0.75 = 0.8, and one above white comes down: 3.0 becomes 1.5.
    TintSet out = tints;
    for (TintEntry& t : out) {
        t.color = ColorVector(t.color.r + (1.0f - t.color.r) * 0.75f, t.color.g + (1.0f - t.color.g) * 0.75f,
                              t.color.b + (1.0f - t.color.b) * 0.75f);
        t.levelA = 1.0f;
        t.levelS = 1.0f;
    }
    return out;
}

/// The player of an index; null outside the list.
Player* playerAt(std::int32_t index) {
    // The negative test must come before the cast, which would turn -1 into a huge unsigned value.
    if (index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return nullptr;
    return &theWorld->players[static_cast<std::size_t>(index)];
}

// Slot 0 and the world's null entity count as no entity. getAttitude relies on this before it
// resolves a driver.
bool namesLiveSlot(EntityHandle handle) {
    return !handle.isNull() && handle.index != 0 && handle.peek() != theWorld->getNullEntity();
}

}  // namespace

// getLightLevel calls through this pointer, so another light source can be put in place of the
// world's.
float (*Entity::lightIndexSource)(Entity& entity) = worldLightIndex;

bool Entity::lineOfSightTo(EntityHandle target) { return theWorld->checkLOS(getHandle(), target); }

// Copies only what the draw record decides: place, light, fade and draw-over pass. Sprite, frame
// and tints are filled in by render.
void Entity::draw(Render& view, const EntityDrawRecord& record) {
    SpriteDrawRecord rec;
    rec.x = record.screenX;
    rec.y = record.screenY;
    rec.cornerLights = record.cornerLight;
    rec.lightColour = record.tintColor;
    rec.lightStrength = record.tintAlpha;
    rec.opacity = record.fade;
    // A draw-over entity is drawn twice, every other pixel each time: whole in
    // the open, a dotted ghost where a wall drawn between the passes hides it.
    rec.faint = record.overlayRequest;
    rec.faintPhase = record.overlayPass;
    render(view, rec, false);
}

// Uses the same sprite, animation, frame and direction as render, so the alpha tested is that of
// the picture shown. Without a sprite nothing can be hit.
float Entity::hitTest(Render& view, const Point& point) {
    if (currentSprite() == nullptr) return 0.0f;
    SpriteDrawRecord record;
    record.spriteId = spriteIndex;
    record.animation = sequence.animation;
    record.frame = animationFrame;
    // Going through int16 makes a negative rotation wrap in a defined way: -1 becomes 65535.
    record.direction = static_cast<std::uint16_t>(static_cast<std::int16_t>(animationRotation));
    return view.spriteAlphaAt(record, point);
}

void Entity::render(Render& view, SpriteDrawRecord& record, bool highlight) {
    if (currentSprite() == nullptr) return;
    const std::int32_t x = record.x;
    const std::int32_t y = record.y;
    const float opacity = record.opacity;

    if (isAlive() && !isVehicle()) {
        Player* viewer = theWorld->handler != nullptr ? theWorld->handler->getViewingPlayer() : nullptr;
        bool circle = false;
        ColorVector colour;
        if (viewer != nullptr && !highlight) {
            // An index outside the player list gives null, which differs from the viewer, so such
            // an entity counts as another player's.
            const bool otherPlayer = playerAt(playerIndex) != viewer;
            const bool hostile = otherPlayer && isHostileTo(viewer->getMemberHandle(0));
            // The first match wins: red for a hostile that is not hidden, green for another
            // player's non-hostile in multiplayer, white for a marked entity. A hidden hostile
            // gets no red circle but can still get the white one.
            if (otherPlayer && hostile && !isHidden()) {
                circle = true;
                colour = ColorVector(3.0f, 0.0f, 0.0f);
            } else if (otherPlayer && !hostile && theWorld->multiplayer != 0) {
                circle = true;
                colour = ColorVector(0.0f, 1.0f, 0.0f);
            } else if ((mapFlags & MapObject::kMarked) != 0) {
                circle = true;
                colour = ColorVector(3.0f, 3.0f, 3.0f);
            }
        }
        if (circle) drawSelectionCircle(view, record, colour);
    }

    // The draw tints are rebuilt on every call: drawing is not reentrant.
    static TintSet drawTints;
    static TintSet pale;
    // Changes below are made to this copy, so the entity's own tints survive highlight, hiding and
    // fading.
    drawTints = tints;
    record.spriteId = spriteIndex;
    record.animation = sequence.animation;
    record.frame = animationFrame;
    record.direction = static_cast<std::uint16_t>(static_cast<std::int16_t>(animationRotation));
    record.x = x;
    record.y = y;
    record.opacity = opacity;
    const bool fading = (renderFlags & 1u) != 0;
    const bool hiddenNow = isHidden();
    // The pale set serves both cases. Hidden without fading draws it at half opacity; fading uses
    // it further down as the starting colour.
    if (fading || hiddenNow) {
        pale = lightened(tints);
        if (hiddenNow && !fading) {
            drawTints = pale;
            record.opacity = opacity * 0.5f;
        }
    }
    if (highlight) {
        for (TintEntry& t : drawTints) t = TintEntry{ColorVector(0.3f, 0.4f, 0.3f), 1.0f, 1.0f};
    }
    if (fading) {
        // While fading, opacity serves as the blend weight from pale to full colour, and the
        // sprite itself is drawn opaque. With a channel of 0.2, its pale 0.8 and t 0.5, the result
        // is 0.5.
        const float t = opacity;
        for (std::size_t i = 0; i < drawTints.size(); ++i) {
            const ColorVector& c = drawTints[i].color;
            const ColorVector& l = pale[i].color;
            drawTints[i] =
                TintEntry{ColorVector(l.r + (c.r - l.r) * t, l.g + (c.g - l.g) * t, l.b + (c.b - l.b) * t), 1.0f, 1.0f};
        }
        record.opacity = 1.0f;
        // A finished fade clears its own flag, so drawing changes the entity here and the next
        // call takes the ordinary path.
        if (t >= 1.0f) renderFlags = static_cast<std::uint8_t>(renderFlags & ~1u);
    }
    record.tints = drawTints.data();
    view.drawSprite(record);
}

namespace {

/// The circle's place on the map's screen: under the entity's feet, its own foot there.
Point circlePlace(Entity& entity, Sprite* circle) {
    Point at = theWorld->map.projection().worldToScreen(entity.worldPosition() + entity.drawingOffset);
    if (circle != nullptr) {
        at.x -= circle->footPosition().x;
        at.y -= circle->footPosition().y;
    }
    return at;
}

}  // namespace

void Entity::drawSelectionCircle(Render& view, const SpriteDrawRecord& record, const ColorVector& colour) {
    const auto circleId = static_cast<std::uint16_t>(theWorld->selectionSprite);
    const Point at = circlePlace(*this, theWorld->map.getSprite(circleId));
    // The ring borrows the entity's own tint array. The base entry must be restored after
    // drawSprite, or render would copy the circle's colour into the sprite's tints.
    const TintEntry base = tints[Base];
    tints[Base] = TintEntry{colour, 1.0f, 0.0f};
    SpriteDrawRecord ring = record;
    ring.spriteId = circleId;
    ring.animation = 0;
    ring.frame = 0;
    ring.direction = 0;
    ring.tints = tints.data();
    ring.x = at.x;
    ring.y = at.y;
    ring.opacity = record.opacity * 0.75f;
    view.drawSprite(ring);
    tints[Base] = base;
}

// Takes the same place and the same first cell as the drawn ring, so the two agree. With the place
// at x 100 and extents from -20 to 20, it spans 80 to 120. A missing sprite, animation or cell
// gives a default Rect.
Rect Entity::selectionCircleRect() {
    Sprite* circle = theWorld->map.getSprite(static_cast<std::uint16_t>(theWorld->selectionSprite));
    if (circle == nullptr || circle->getAnimationCount() == 0) return Rect();
    const SpriteCell* cell = circle->getAnimation(0)->cell(0, 0);
    if (cell == nullptr) return Rect();
    const Point at = circlePlace(*this, circle);
    const Rect& e = cell->extents;
    return Rect(at.x + e.left, at.y + e.top, at.x + e.right, at.y + e.bottom);
}

float Entity::getLightLevel() {
    // The source is asked at most once per tick; a move within the tick shows in the level only
    // from the next one.
    if (lightCacheTick != theWorld->tickCount) {
        lightLevel = lightIndexSource(*this);
        lightCacheTick = theWorld->tickCount;
    }
    return lightLevel;
}

// Answers 1 for a clear line of sight, 2 for a target only sensed nearby, and 0 for neither. A
// hidden target that is not friendly gives 0 at once unless ignoreHidden is set.
std::int32_t Entity::testVisibility(EntityHandle target, bool senseClose, bool ignoreHidden) {
    Entity* other = target.resolve();
    if (other->isHidden() && !other->isFriendlyTo(getHandle()) && !ignoreHidden) return 0;
    std::int32_t close = 0;
    if (senseClose && !other->isDead()) {
        const float p = static_cast<float>(getAttributes().stats[Stats::Perception]);
        const Vector3 d = other->worldPosition() - worldPosition();
        const float reach = 1.2f * p;
        // Perception 5 gives a reach of 6, compared as squares (36) to avoid a root. The target
        // must also be less than 1 below and less than 2.5 above this entity.
        if (p > 0.0f && -1.0f < d.y && d.y < 2.5f && d.lengthSquared() < reach * reach) close = 2;
    }
    return lineOfSightTo(target) ? 1 : close;
}

std::int32_t Entity::getAttitude(EntityHandle other) {
    if (isVehicle() && playerIndex == 0) {
        EntityHandle driver = getDriverHandle();
        // A vehicle of player 0 answers with its driver's attitude. The comparison with its own
        // handle stops a vehicle that is its own driver from calling itself forever.
        if (namesLiveSlot(driver) && !(driver == getHandle())) return driver.resolve()->getAttitude(other);
    }
    Entity* target = other.resolve();
    if (target->isVehicle() && target->playerIndex == 0) {
        EntityHandle driver = target->getDriverHandle();
        if (namesLiveSlot(driver)) {
            // Handle and pointer are switched together, so the check and the relation below both
            // concern the driver.
            other = driver;
            target = driver.resolve();
        }
    }
    if (!namesLiveSlot(other) || !namesLiveSlot(getHandle())) return 0;
    return theWorld->getRelation(playerIndex, target->playerIndex);
}

std::int32_t Entity::getFloorType() {
    ListCollision search;
    // Searches the layer from one below the entity up to its own height, across its whole
    // footprint.
    search.setBox(Box3(position.x, position.y - 1, position.z, farCorner.x, position.y, farCorner.z));
    theWorld->map.runSearch(search);
    for (MapObjectCore* object : search.results) {
        // Objects other than tiles are passed over, and the first tile found decides: if its id is
        // out of range or it is not loaded, the answer is -1 without trying another.
        if (!object->isTileInstance()) continue;
        if (object->tileId == 0 || object->tileId >= theWorld->map.getTileCount()) return -1;
        const Tile* tile = theWorld->map.getLoadedTile(object->tileId);
        return tile != nullptr ? tile->material : -1;
    }
    return -1;
}
