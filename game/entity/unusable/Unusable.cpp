/*
 * Flies a projectile along a straight line or plays an effect in place, and reports to the owner
 * held in "attached". Each think advances the animation; a projectile then tells its owner and
 * takes one step, whose length comes from the frame shown. Arrival, a hit, leaving the flight area
 * and the end of the sequence all meet in onSequenceFinished, which repeats an effect or reports
 * and removes the entity. Owner calls may remove the entity, so its handle is checked before going
 * on. Clearing the owner's handle before removal keeps the end from being reported twice.
 */
#include "game/entity/unusable/Unusable.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/map/MapSearch.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace {

// Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int32_t nearest(float f) { return static_cast<std::int32_t>(std::lround(f)); }

}  // namespace

Entity* Unusable::ClassTypeUnusable::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Unusable::ClassTypeUnusable::getClassName() { return String("Unusable"); }
// Never offered in the editors.
std::int32_t Unusable::ClassTypeUnusable::getClassFlags() { return 0; }

Unusable::ClassTypeUnusable& Unusable::classType() {
    static ClassTypeUnusable type;
    return type;
}

Unusable* Unusable::createUnregistered() { return createOfClass<Unusable>(classType(), false); }
Unusable* Unusable::createRegistered() { return createOfClass<Unusable>(classType(), true); }

Unusable::Unusable() { className = String("Unusable"); }

void Unusable::initDefaults() {
    Entity::initDefaults();
    type = kCountedEffect;
    destination = Vector3();
    repeat = 1;
    collide = false;
    modifier = 1.0f;
    endAnimAtDest = true;
    direction = Vector3();
    restarting_ = false;
    // Searches pass through it; it lights itself.
    flags = static_cast<std::uint16_t>(flags | 1);
    mapFlags = static_cast<std::uint8_t>(mapFlags | kSelfLit);
}

// ---- Starting -------------------------------------------------------------------------------

void Unusable::placeAt(const Vector3& at) {
    // A position that cannot be placed changes nothing, so the entity stays where it was.
    if (!placeable(at)) return;
    setWorldPosition(at);
    if (!footprint.isZero()) {
        updateMapCells();
        return;
    }
    const Vector3 foot = at + drawingOffset;
    // Without a footprint the corner is set by hand on a grid of quarter world units: 2.6 becomes
    // 10.4 and rounds to 10.
    const Integer3 corner(nearest(foot.x * 4.0f), nearest(foot.y * 4.0f), nearest(foot.z * 4.0f));
    // The far corner moves by the same shift as the near one, which keeps the box size. It must
    // come before position is overwritten: from 4 to 10, a far corner at 7 goes to 13.
    farCorner = farCorner + (corner - position);
    position = corner;
    updateScreenExtents();
}

// Sets the flight values first, then places the entity, loads the sprite and moves one unit ahead
// along the direction. Start and target must be finite to give a direction; a target that is not
// finite is replaced by the start.
void Unusable::startProjectile(const Transform& start, const String& sprite, const Vector3& target, bool collides,
                               float stepFactor, bool endsAtDestination) {
    spritePath = sprite;
    displayName = String("Projectile");
    collide = collides;
    modifier = std::isfinite(stepFactor) ? stepFactor : 1.0f;
    endAnimAtDest = endsAtDestination;
    type = kProjectile;
    const Vector3 from = start.translation;
    destination = entityclock::finite(target) ? target : from;
    direction = Vector3();
    if (entityclock::finite(from)) {
        const Vector3 way = destination - from;
        const float length = way.length();
        // Scales the way to unit length, so (3, 0, 4) becomes (0.6, 0, 0.8). When start and target
        // coincide the direction stays zero, which avoids a division by zero.
        if (length > 0.0f && std::isfinite(length)) direction = way * (1.0f / length);
    }
    orientation = start.matrix;
    placeAt(from);
    setSprite(sprite);
    updateMapCells();
    // The box follows at the first step.
    const Vector3 ahead = worldPosition() + direction;
    if (placeable(ahead)) setWorldPosition(ahead);
}

// A count of 0 loops without end; any other count is the total number of plays.
void Unusable::startEffect(const Transform& start, const String& sprite, const String& sequenceToPlay,
                           std::int32_t count) {
    type = count != 0 ? kCountedEffect : kLoopingEffect;
    displayName = String("Effect ") + sprite;
    orientation = start.matrix;
    setWorldPosition(placeable(start.translation) ? start.translation : worldPosition());
    // The first play starts below, so just the further ones are stored: a count of 3 leaves 2. A
    // looping effect does not look at this value.
    repeat = count - 1;
    setSprite(sprite);
    sequenceName = sequenceToPlay;
    placeAt(worldPosition());
    setSequence(sequenceToPlay);
    updateMapCells();
}

// ---- Playing --------------------------------------------------------------------------------

void Unusable::restartSequence() {
    if (restarting_) {
        // The sequence ended again without showing a frame: it starts over at the next think.
        BaseEntity::setSequence(sequenceName);
        // The delay is in milliseconds and the engine's clock in seconds, so a delay of 250 puts
        // the next think 0.25 after the coming tick.
        nextEngineThink =
            (theWorld != nullptr ? theWorld->nextTickTime : 0.0f) + static_cast<float>(sequenceDelay) * 0.001f;
        return;
    }
    // setSequence can report the end again before it returns. The flag sends that nested call into
    // the branch above instead of deeper into recursion.
    restarting_ = true;
    setSequence(sequenceName);
    restarting_ = false;
}

// A looping effect starts again, a counted one does so while plays are left. A projectile skips
// both branches, so the end of its sequence ends its flight as well.
void Unusable::onSequenceFinished() {
    if (deleted) return;
    if (type == kLoopingEffect) {
        restartSequence();
        return;
    }
    if (type == kCountedEffect && repeat > 0) {
        --repeat;
        restartSequence();
        return;
    }
    // Handle and position are copied first, since the owner's answer may move or remove this
    // entity.
    const EntityHandle self = ownHandle;
    const Vector3 at = worldPosition();
    if (Entity* owner = liveEntity(attached)) {
        if (type == kProjectile) {
            owner->onProjectileArrived(at);
        } else {
            owner->onEffectFinished();
        }
    }
    // The owner may have removed it already; it has heard of this one.
    if (liveEntity(self) == this) {
        // remove reports to whoever is still attached, so the handle is cleared to keep the owner
        // from hearing of the end a second time.
        attached = EntityHandle();
        remove();
    }
}

void Unusable::remove() {
    if (deleted || removing) return;
    // The handle is emptied before the owner is told. If the owner answers by removing this
    // entity, the nested call finds nobody left to notify.
    const EntityHandle owner = std::exchange(attached, EntityHandle());
    if (Entity* waiting = liveEntity(owner)) waiting->onEffectFinished();
    Entity::remove();
}

// The owner hears the position before the step is taken. It may remove the projectile in that
// call, hence the second check of the handle.
void Unusable::think() {
    advanceAnimation();
    if (type != kProjectile || deleted) return;
    const EntityHandle self = ownHandle;
    if (Entity* owner = liveEntity(attached)) owner->onProjectileStep(worldPosition());
    if (liveEntity(self) != this) return;
    stepAlongPath();
}

void Unusable::playSoundEvent(std::int32_t event) {
    if (Entity* owner = liveEntity(attached)) owner->playSoundEvent(event);
}

float Unusable::frameStep() const {
    const std::vector<float>& steps = sequence.steps;
    if (steps.empty()) return 0.0f;
    // The frame shown is the entry at sequenceFrame; before the first step there is none yet.
    if (sequenceFrame == kSequenceStart) return steps.front();
    // A frame beyond the list uses the last distance: with three entries, frame 5 reads index 2.
    return steps[std::min<std::size_t>(sequenceFrame, steps.size() - 1)];
}

// Tests x and z, not height. With the far edge at 50 and a margin of 10, an x of 60 still counts
// as inside and 60.5 does not. Without a World nothing is outside.
bool Unusable::outsideFlightArea(const Vector3& at) const {
    if (theWorld == nullptr) return false;
    const std::array<float, 4>& area = theWorld->map.getPlayArea();
    float x0 = area[0], z0 = area[1], x1 = area[2], z1 = area[3];
    if (!(x1 > x0 && z1 > z0)) {
        // No play area set: the map's bounds.
        const Box3& bounds = theWorld->map.getBounds();
        x0 = static_cast<float>(bounds.x0) * kMapScale;
        z0 = static_cast<float>(bounds.z0) * kMapScale;
        x1 = static_cast<float>(bounds.x1) * kMapScale;
        z1 = static_cast<float>(bounds.z1) * kMapScale;
    }
    return at.x < x0 - kFlightMargin || at.x > x1 + kFlightMargin || at.z < z0 - kFlightMargin ||
           at.z > z1 + kFlightMargin;
}

void Unusable::stepAlongPath() {
    if (type != kProjectile || deleted) return;
    // The frame's distance is scaled here: 0.5 with a modifier of 2 moves one unit.
    const float length = frameStep() * modifier;
    const Vector3 step = direction * length;
    const Vector3 here = worldPosition();
    if (!entityclock::finite(here) || !entityclock::finite(step)) {
        onSequenceFinished();
        return;
    }
    if (endAnimAtDest) {
        // A step that would overshoot ends the flight where the projectile stands: 1.5 left with a
        // step of 2 finishes now. With exactly 2 left it still moves, and the next call finds a
        // distance of 0.
        const float distance = (destination - here).length();
        // Already there: a projectile without distances would wait for ever.
        if (distance < length || distance == 0.0f) {
            onSequenceFinished();
            return;
        }
    }
    const Vector3 next = here + step;
    if (!placeable(next) || outsideFlightArea(next)) {
        onSequenceFinished();
        return;
    }
    if (collide && theWorld != nullptr) {
        // The search works on the same quarter-unit grid as placeAt, so both ends are scaled by 4
        // and rounded.
        Box3 segment(nearest(here.x * 4.0f), nearest(here.y * 4.0f), nearest(here.z * 4.0f), nearest(next.x * 4.0f),
                     nearest(next.y * 4.0f), nearest(next.z * 4.0f));
        // Always from the smaller end, x first, then z, then y: the same segment both ways.
        const auto key = [](std::int32_t x, std::int32_t y, std::int32_t z) { return std::tuple(x, z, y); };
        // Compares the ends as x, z, y. A flight from x 8 to x 2 is swapped and searched from 2 to
        // 8.
        if (key(segment.x1, segment.y1, segment.z1) < key(segment.x0, segment.y0, segment.z0)) {
            segment = Box3(segment.x1, segment.y1, segment.z1, segment.x0, segment.y0, segment.z0);
        }
        LineSearch search;
        search.setSegment(segment);
        search.stopAtEntities = 1;
        // Already tested by this search: the projectile never meets itself.
        searchStamp = search.stamp;
        theWorld->map.runSearch(search);
        if (search.result != nullptr) {
            // On a hit the projectile goes one step back from where it stood, so the owner gets a
            // point in front of the obstacle: at x 10 with a step of 2 it reports 8.
            placeAt(here - step);
            onSequenceFinished();
            return;
        }
    }
    placeAt(next);
}

// ---- Stored forms ---------------------------------------------------------------------------

void Unusable::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        std::int32_t kind = 0, plays = 0;
        Vector3 target, way;
        std::uint8_t collides = 0, ends = 0;
        float factor = 1.0f;
        // Everything goes into locals in the order the output branch writes it; fields change once
        // the whole record has been read.
        in.readInt(kind);
        in.readFloat(target.x);
        in.readFloat(target.y);
        in.readFloat(target.z);
        in.readInt(plays);
        in.readByte(collides);
        in.readFloat(factor);
        in.readByte(ends);
        in.readFloat(way.x);
        in.readFloat(way.y);
        in.readFloat(way.z);
        // A record cut short leaves the entity as it was.
        if (in.failed()) return;
        type = kind;
        // Flight values that are no numbers would carry the projectile anywhere: it stays put instead.
        destination = entityclock::finite(target) ? target : worldPosition();
        repeat = plays;
        collide = collides != 0;
        modifier = std::isfinite(factor) ? factor : 1.0f;
        endAnimAtDest = ends != 0;
        direction = entityclock::finite(way) ? way : Vector3();
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeInt(type);
        out.writeFloat(destination.x);
        out.writeFloat(destination.y);
        out.writeFloat(destination.z);
        out.writeInt(repeat);
        out.writeByte(collide ? 1 : 0);
        out.writeFloat(modifier);
        out.writeByte(endAnimAtDest ? 1 : 0);
        out.writeFloat(direction.x);
        out.writeFloat(direction.y);
        out.writeFloat(direction.z);
    } else {
        return;
    }
    // Set again after the Entity part, whose stored flags may lack the bit that lets searches pass
    // through.
    flags = static_cast<std::uint16_t>(flags | 1);
}

void Unusable::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    s.transferInt("Type", type, 0, KindInt, 0);
    s.transferFloat("X", destination.x, 0.0f, KindFloat, 0);
    s.transferFloat("Y", destination.y, 0.0f, KindFloat, 0);
    s.transferFloat("Z", destination.z, 0.0f, KindFloat, 0);
    s.transferInt("repeat", repeat, 1, KindInt, 0);
    s.transferBool("Collide", collide, false, KindBool, 0);
    s.transferFloat("modifier", modifier, 1.0f, KindFloat, 0);
    s.transferBool("endAnimAtDest", endAnimAtDest, true, KindBool, 0);
    s.transferFloat("dir.X", direction.x, 0.0f, KindFloat, 0);
    s.transferFloat("dir.Y", direction.y, 0.0f, KindFloat, 0);
    s.transferFloat("dir.Z", direction.z, 0.0f, KindFloat, 0);
    // The transfers can bring in values that are no numbers. They are replaced as in serialise: no
    // way left to fly, a neutral factor, no direction.
    if (!entityclock::finite(destination)) destination = worldPosition();
    if (!std::isfinite(modifier)) modifier = 1.0f;
    if (!entityclock::finite(direction)) direction = Vector3();
    flags = static_cast<std::uint16_t>(flags | 1);
}
