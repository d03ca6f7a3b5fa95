/*
 * Runs drifting scenery as a spawner and the movers it releases, tied together by the mover's
 * attached handle. The spawner wakes at its interval, creates a mover, hands it sprite, place,
 * wind and speed, and raises liveCount; a mover that gives up calls onEffectFinished on the
 * spawner, which lowers the count. A mover's think settles its course, then stepAlongPath tests
 * the way ahead and either moves it or marks it blocked. The moving flag and retriesLeft carry the
 * outcome of one step into the next think.
 */
#include "game/entity/unusable/ScenaryDrift.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/map/MapSearch.h"
#include "engine/map/TileFlags.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"

namespace {

/// Map units of a world coordinate, truncated; far values stay in range.
std::int32_t mapUnits(float f) {
    // Four map units make one world unit: 2.6 becomes 10 and -2.6 becomes -10. The clamp comes
    // before the cast because converting a value outside the integer's range is undefined. It does
    // not stop a NaN, so the coordinate has to be a number.
    const double v = static_cast<double>(f) * 4.0;
    return static_cast<std::int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}

}  // namespace

// ---- ScenarySpawn -----------------------------------------------------------------

Entity* ScenarySpawn::ClassTypeScenarySpawn::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String ScenarySpawn::ClassTypeScenarySpawn::getClassName() { return String("ScenarySpawn"); }
std::int32_t ScenarySpawn::ClassTypeScenarySpawn::getClassFlags() { return kPlaceable; }

ScenarySpawn::ClassTypeScenarySpawn& ScenarySpawn::classType() {
    static ClassTypeScenarySpawn type;
    return type;
}

ScenarySpawn* ScenarySpawn::createUnregistered() { return createOfClass<ScenarySpawn>(classType(), false); }
ScenarySpawn* ScenarySpawn::createRegistered() { return createOfClass<ScenarySpawn>(classType(), true); }

ScenarySpawn::ScenarySpawn() { className = String("ScenarySpawn"); }

void ScenarySpawn::initDefaults() {
    Entity::initDefaults();
    flags = static_cast<std::uint16_t>(flags | 1 | TileFlag::kInvisible);
    speed = 1.0f;
    frequency = 60.0f;
    sprite = String();
    maximum = 5;
    liveCount = 0;
}

void ScenarySpawn::start() {
    Entity::start();
    if (theWorld == nullptr) return;
    if (!isBeingRestored()) {
        // A newly placed spawner releases its first mover after one second instead of waiting a
        // whole interval.
        nextEngineThink = theWorld->nextTickTime + 1.0f;
        return;
    }
    // No stored count: the movers read back are the ones still out, and the
    // stored think time is kept.
    liveCount = 0;
    // The scan begins at slot 1, leaving out slot 0. Comparing the attached handle keeps the
    // movers of other spawners out of this count.
    for (std::size_t i = 1; i < theWorld->table().size(); ++i) {
        auto* mover = dynamic_cast<ScenaryMove*>(liveEntity(theWorld->handleOfSlot(i)));
        if (mover != nullptr && mover->attached == ownHandle) ++liveCount;
    }
}

void ScenarySpawn::think() {
    if (theWorld == nullptr) return;
    // An interval that is no positive number would release every tick.
    const float interval = std::isfinite(frequency) && frequency > 0.0f ? frequency : 60.0f;
    // The next wake is set before the early returns, so a spawner at its maximum or facing a full
    // table simply tries again one interval later.
    nextEngineThink = theWorld->nextTickTime + interval;
    // A maximum of zero or less means no limit. With 5 allowed and 5 out, nothing is released
    // until a mover reports that it is gone.
    if (maximum > 0 && liveCount >= maximum) return;
    ScenaryMove* mover = ScenaryMove::createRegistered();
    // A full table changes no count.
    if (mover == nullptr) return;
    const EntityHandle self = ownHandle;
    // This link is what giveUp follows to lower the count, and what start looks for when it counts
    // the movers of a restored game.
    mover->attached = self;
    mover->setSprite(sprite);
    mover->placeAt(worldPosition());
    mover->setDirection(theWorld->windDirection, speed);
    mover->updateMapCells();
    // The calls on the mover may have ended this spawner, so the handle is looked up before the
    // count is touched.
    if (liveEntity(self) == this) ++liveCount;
}

void ScenarySpawn::describeFields(EntityStream& s) {
    s.beginGroup("ScenarySpawn");
    s.beginSection("ScenarySpawn");
    s.transferSpritePath("Sprite to spawn", sprite, "", 2);
    s.transferInt("Maximum to spawn", maximum, 5, KindInt, 3);
    s.transferFloat("Speed", speed, 1.0f, KindFloat, 1);
    s.transferFloat("Frequency", frequency, 60.0f, KindFloat, 1);
    Entity::describeFields(s);
    // The base fields may have replaced flags, so the bit from initDefaults is put back.
    flags = static_cast<std::uint16_t>(flags | 1);
}

void ScenarySpawn::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        String path;
        std::int32_t most = 0;
        float base = 0.0f, interval = 0.0f;
        in.readString(path);
        in.readInt(most);
        in.readFloat(base);
        in.readFloat(interval);
        // A record cut short leaves the spawner as it was.
        if (in.failed()) return;
        sprite = path;
        maximum = most;
        speed = base;
        frequency = interval;
        liveCount = 0;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeString(sprite);
        out.writeInt(maximum);
        out.writeFloat(speed);
        out.writeFloat(frequency);
    } else {
        return;
    }
    flags = static_cast<std::uint16_t>(flags | 1);
}

// ---- ScenaryMove ------------------------------------------------------------------

Entity* ScenaryMove::ClassTypeScenaryMove::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String ScenaryMove::ClassTypeScenaryMove::getClassName() { return String("ScenaryMove"); }
// Never offered in the editors.
std::int32_t ScenaryMove::ClassTypeScenaryMove::getClassFlags() { return 0; }

ScenaryMove::ClassTypeScenaryMove& ScenaryMove::classType() {
    static ClassTypeScenaryMove type;
    return type;
}

ScenaryMove* ScenaryMove::createUnregistered() { return createOfClass<ScenaryMove>(classType(), false); }
ScenaryMove* ScenaryMove::createRegistered() { return createOfClass<ScenaryMove>(classType(), true); }

ScenaryMove::ScenaryMove() { className = String("ScenaryMove"); }

void ScenaryMove::initDefaults() {
    Entity::initDefaults();
    direction = Vector3();
    baseSpeed = 1.0f;
    speed = 1.0f;
    moving = 1;
    // Zero counts as past once the World's clock is above zero, so the first think while moving
    // takes a course from the wind.
    nextTurnTime = 0;
    retriesLeft = kRetries;
    mapFlags = static_cast<std::uint8_t>(mapFlags | kAlwaysVisibleOnceSeen);
}

// Moves the entity in one of two ways. With a footprint, the map cells are worked out anew;
// without one, the box corners are shifted by hand to follow the drawn position. A place that is
// not finite is ignored.
void ScenaryMove::placeAt(const Vector3& at) {
    if (!entityclock::finite(at)) return;
    if (!footprint.isZero()) {
        setWorldPosition(at);
        updateMapCells();
        return;
    }
    // The old place must be read before setWorldPosition overwrites it, or the shift would come
    // out as zero.
    const Vector3 before = worldPosition() + drawingOffset;
    const Vector3 after = at + drawingOffset;
    setWorldPosition(at);
    // Both ends are converted before subtracting, so fractions do not get lost over many small
    // steps. With no drawing offset, going from 0.2 to 0.3 shifts the box by 1 - 0 = 1, where
    // converting the difference of 0.1 alone would give 0 every time.
    const Integer3 shift(mapUnits(after.x) - mapUnits(before.x), mapUnits(after.y) - mapUnits(before.y),
                         mapUnits(after.z) - mapUnits(before.z));
    position = position + shift;
    farCorner = farCorner + shift;
    updateScreenExtents();
}

void ScenaryMove::lookAlong(const Vector3& way) {
    // A calm World has no direction to look along.
    if (!entityclock::finite(way) || way.length() == 0.0f) return;
    orientation.setLookAlong(way);
    updateDirectionFrame();
}

// The direction keeps its length, which stepAlongPath multiplies into the step, so a stronger wind
// carries the mover further per frame. A direction that is not finite becomes zero, and the mover
// then stays in place.
void ScenaryMove::setDirection(const Vector3& way, float speedGiven) {
    direction = entityclock::finite(way) ? way : Vector3();
    baseSpeed = std::isfinite(speedGiven) ? speedGiven : 1.0f;
    lookAlong(direction);
}

// Turns the frame by up to 20 degrees either way. With turnDirection false only the look changes
// and the drift still follows the wind.
void ScenaryMove::turnByRandomAngle(bool turnDirection) {
    if (theWorld == nullptr) return;
    const float degrees = theWorld->getRandom().range(-20.0f, 20.0f);
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    orientation.rotateY(radians);
    if (!turnDirection) return;
    // The drift turns with the frame, so a blocked mover can find a way round.
    const float length = direction.length();
    const Vector3 ahead = orientation.row(2);
    if (length > 0.0f && entityclock::finite(ahead)) direction = ahead * length;
}

// The spawner is told first, while the attached handle can still be read; one that is already gone
// is skipped. Callers return straight afterwards, because the mover has been removed.
void ScenaryMove::giveUp() {
    if (Entity* spawner = liveEntity(attached)) spawner->onEffectFinished();
    remove();
}

void ScenaryMove::think() {
    if (theWorld == nullptr) return;
    const EntityHandle self = ownHandle;
    if (moving) {
        advanceAnimation();
        if (liveEntity(self) != this) return;
    } else {
        // Each blocked step costs one retry, so 100 retries at 0.066 seconds apart last roughly
        // six and a half seconds before the mover goes.
        if (retriesLeft <= 0) {
            giveUp();
            return;
        }
        turnByRandomAngle(true);
        nextEngineThink = theWorld->nextTickTime + kBlockedThink;
    }
    const float now = theWorld->nextTickTime;
    // A blocked mover skips this, since taking the wind's direction again would undo the turn it
    // has just made.
    if (moving && static_cast<double>(nextTurnTime) < static_cast<double>(now)) {
        direction = theWorld->windDirection;
        if (!entityclock::finite(direction)) direction = Vector3();
        lookAlong(direction);
        turnByRandomAngle(false);
        // Adds 0 to 4 whole seconds to the truncated clock. At 12.7 the result lies between 12 and
        // 16; a result of 12 is already past, so the next think turns again.
        nextTurnTime = static_cast<std::int64_t>(now) + (theWorld->getRandom().next() & 0x7FFF) % 5;
        // Drawn from baseSpeed and not from the last speed, so the variation does not build up: a
        // base of 2 stays between 1.6 and 2.4.
        speed = baseSpeed * theWorld->getRandom().range(0.8f, 1.2f);
    }
    stepAlongPath();
}

// Tests x and z only, height does not matter. The lower edge is included and the upper is not: an
// area from 0 to 100 accepts -10 up to just below 110. The World must exist, which stepAlongPath
// checks beforehand.
bool ScenaryMove::insidePlayArea(const Vector3& at) const {
    const std::array<float, 4>& area = theWorld->map.getPlayArea();
    float x0 = area[0], z0 = area[1], x1 = area[2], z1 = area[3];
    if (!(x1 > x0 && z1 > z0)) {
        // No play area set: the map's bounds.
        const Box3& bounds = theWorld->map.getBounds();
        // The bounds are in map units, so they are scaled to be compared with a world position.
        x0 = static_cast<float>(bounds.x0) * kMapScale;
        z0 = static_cast<float>(bounds.z0) * kMapScale;
        x1 = static_cast<float>(bounds.x1) * kMapScale;
        z1 = static_cast<float>(bounds.z1) * kMapScale;
    }
    return x0 - kMargin <= at.x && at.x < x1 + kMargin && z0 - kMargin <= at.z && at.z < z1 + kMargin;
}

void ScenaryMove::stepAlongPath() {
    if (theWorld == nullptr || deleted) return;
    float step = 0.0f;
    const std::vector<float>& steps = sequence.steps;
    if (!steps.empty()) {
        const std::int32_t frame = sequenceFrame == kSequenceStart ? -1 : sequenceFrame;
        const std::int32_t last = static_cast<std::int32_t>(steps.size()) - 1;
        // Frame 3 takes entry 2. Frames 0 and 1 and the start marker all clamp to entry 0, and a
        // frame past the end takes the last entry.
        step = steps[static_cast<std::size_t>(std::clamp(frame - 1, 0, last))];
    }
    if (!std::isfinite(step) || step == 0.0f) {
        print("No step size in sprite.");
        // The mover stays where it is but still goes through the tests below, so one outside the
        // play area is removed all the same.
        step = 0.0f;
    }
    const Vector3 here = worldPosition();
    const Vector3 target(here.x + direction.x * step * speed, here.y + direction.y * step * speed,
                         here.z + direction.z * step * speed);
    if (!entityclock::finite(target)) return;
    LineSearch search;
    search.setSegment(Box3(mapUnits(here.x), mapUnits(here.y), mapUnits(here.z), mapUnits(target.x), mapUnits(target.y),
                           mapUnits(target.z)));
    search.stopAtEntities = 1;
    // Already tested by this search: the mover never meets itself.
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    if (search.result != nullptr) {
        // The position is left alone. The next think sees the flag, turns by a random angle and
        // tries again.
        moving = 0;
        --retriesLeft;
        return;
    }
    moving = 1;
    // The present place is tested, not the target, so a mover can take one step beyond the margin
    // and goes at the following one.
    if (!insidePlayArea(here)) {
        giveUp();
        return;
    }
    placeAt(target);
    // One free step restores all the retries, so only an unbroken run of blocked steps ends the
    // mover.
    retriesLeft = kRetries;
}

// The course changes only every few seconds: a continued game needs it, or
// a mover read back stands still until its next turn. Missions keep none.
void ScenaryMove::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    if (!entityfiles::savedGameStreaming()) return;
    s.transferFloat("Direction.X", direction.x, 0.0f, KindFloat, 0);
    s.transferFloat("Direction.Y", direction.y, 0.0f, KindFloat, 0);
    s.transferFloat("Direction.Z", direction.z, 0.0f, KindFloat, 0);
    s.transferFloat("BaseSpeed", baseSpeed, 1.0f, KindFloat, 0);
    s.transferFloat("Speed", speed, 1.0f, KindFloat, 0);
    std::int32_t going = moving;
    s.transferInt("Moving", going, 1, KindInt, 0);
    // The flag passes through a wider integer for the transfer and is brought back to 0 or 1.
    moving = going != 0 ? 1 : 0;
    s.transferInt64("NextTurnTime", nextTurnTime, 0);
    s.transferInt("RetriesLeft", retriesLeft, kRetries, KindInt, 0);
    // Numbers that are none would carry the mover anywhere: it rests instead.
    if (!entityclock::finite(direction)) direction = Vector3();
    if (!std::isfinite(baseSpeed)) baseSpeed = 1.0f;
    if (!std::isfinite(speed)) speed = 1.0f;
}

// Only the version and the base entity go through here; the drift's own fields travel in
// describeFields.
void ScenaryMove::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        if (!entityfiles::readBinaryVersion(*pair.input, kBinaryVersion)) return;
    } else if (pair.output != nullptr) {
        pair.output->writeInt(kBinaryVersion);
    } else {
        return;
    }
    Entity::serialise(pair);
}
