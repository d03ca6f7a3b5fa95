/*
 * Moves an attached body in timed steps and removes itself once the body rests or is gone. think()
 * measures the World time since lastStepTime and calls advance(), which updates the velocity, asks
 * sweep() for the first contact on the way and places the body with placeBody(). sweep() gathers
 * candidates from the map and times each with sweptBoxTimeOfImpact(). Nothing moves until
 * physicsFlags is nonzero. Motion is in world units, the map's boxes in whole map units, four to
 * the world unit.
 */
#include "game/entity/unusable/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace {

// Every class of the game answers 0: a body that meets something stops.
constexpr float kRestitution = 0.0f;

std::int32_t truncated(float v) { return saturateFloatToInt32(v); }

float component(const Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

bool sameTransform(const Matrix3& a, const Vector3& p, const Entity& body) {
    return a == body.orientation && p.x == body.worldPosition().x && p.y == body.worldPosition().y &&
           p.z == body.worldPosition().z;
}

/// Strict (open interval) overlap of the boxes on one axis.
bool overlapsOpen(float low, float high, float otherLow, float otherHigh) { return low < otherHigh && high > otherLow; }

}  // namespace

Entity* Physics::ClassTypePhysics::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Physics::ClassTypePhysics::getClassName() { return String("Physics"); }
// Made by the code that moves something, never placed in a level.
std::int32_t Physics::ClassTypePhysics::getClassFlags() { return 0; }

Physics::ClassTypePhysics& Physics::classType() {
    static ClassTypePhysics type;
    return type;
}

Physics* Physics::createUnregistered() { return createOfClass<Physics>(classType(), false); }
Physics* Physics::createRegistered() { return createOfClass<Physics>(classType(), true); }

Physics::Physics() { className = String("Physics"); }

void Physics::initDefaults() {
    Entity::initDefaults();
    physicsFlags = 0;
    velocity = Vector3();
    acceleration = Vector3();
    restitutionParameter = 0.0f;
    spin = Vector3();
    scheduleNextStep();
}

void Physics::scheduleNextStep() {
    lastStepTime = entityclock::worldSeconds();
    nextEngineThink = lastStepTime + kStepInterval;
}

// Replaces the low five bits and keeps the top three through the 0xE0 mask; collide and gravity
// alone give 0x03. The fourth argument is ignored. Restarting the clock keeps the time before this
// call out of the first step.
void Physics::setFlags(bool collide, bool gravity, bool stopOnContact, bool, bool bit3, bool bit4) {
    const std::uint8_t set = static_cast<std::uint8_t>((collide ? kCollide : 0) | (gravity ? kGravity : 0) |
                                                       (stopOnContact ? kStopOnContact : 0) | (bit3 ? kCallerBit3 : 0) |
                                                       (bit4 ? kCallerBit4 : 0));
    physicsFlags = static_cast<std::uint8_t>((physicsFlags & 0xE0) | set);
    scheduleNextStep();
}

void Physics::setMotion(const Vector3& newVelocity, const Vector3& newAcceleration, float restitution,
                        const Vector3& newSpin) {
    velocity = newVelocity;
    acceleration = newAcceleration;
    restitutionParameter = restitution;
    spin = newSpin;
}

void Physics::think() {
    // Without flags the object stays as it is: no step, no new due time, no removal.
    if (physicsFlags == 0 || deleted) return;
    Entity* body = liveEntity(attached);
    if (body == nullptr || body == this) {
        remove();
        return;
    }
    // The time really elapsed, not the fixed interval: a think that comes 0.10 s after the last
    // step applies 0.10 s of motion.
    const float dt = entityclock::worldSeconds() - lastStepTime;
    const Matrix3 rotation = body->orientation;
    const Vector3 position = body->worldPosition();
    const EntityHandle bodyHandle = attached;
    advance(*body, dt);
    // A body that did not move at all has come to rest.
    body = liveEntity(bodyHandle);
    // The comparison is exact, so the slightest shift keeps the motion going. A point that
    // placeBody() refused leaves the transform unchanged and ends it here.
    if (body == nullptr || sameTransform(rotation, position, *body)) {
        remove();
        return;
    }
    scheduleNextStep();
}

// The point is the middle of the box on x and z but its bottom on y. sweep() relies on this when
// it turns the face it met back into a position.
Physics::WorldBox Physics::bodyBox(const Entity& body, const Vector3& at) {
    const float hx = static_cast<float>(body.farCorner.x - body.position.x) * kMapScale * 0.5f;
    const float hz = static_cast<float>(body.farCorner.z - body.position.z) * kMapScale * 0.5f;
    const float h = static_cast<float>(body.farCorner.y - body.position.y) * kMapScale;
    return WorldBox{Vector3(at.x - hx, at.y, at.z - hz), Vector3(at.x + hx, at.y + h, at.z + hz)};
}

void Physics::placeBody(Entity& body, const Vector3& at) {
    if (!placeable(at)) return;
    body.setWorldPosition(at);
    if (!body.footprint.isZero()) {
        body.updateMapCells();
        return;
    }
    // Off the map: only its box follows.
    const Vector3 foot = at + body.drawingOffset;
    const Integer3 corner(truncated(foot.x * 4.0f), truncated(foot.y * 4.0f), truncated(foot.z * 4.0f));
    // The far corner moves first, since the shift is measured from the old position. With position
    // 8, far corner 12 and a new corner of 10 it becomes 14, which keeps the size at 4; in the
    // other order the shift would be 0.
    body.farCorner = body.farCorner + (corner - body.position);
    body.position = corner;
    body.updateScreenExtents();
}

void Physics::advance(Entity& body, float dt) {
    Vector3 a = acceleration;
    if ((physicsFlags & kGravity) != 0) a.y -= kGravityPull;
    // The velocity is updated before the displacement uses it. From rest, with gravity only and dt
    // 0.07, velocity.y becomes -0.686 and d.y about -0.048.
    velocity = velocity + a * dt;
    Vector3 d = velocity * dt;
    Vector3 target = body.worldPosition();
    float timeLeft = dt;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        // Written as a negation so that a length that is not a number ends the loop too.
        if (!(d.length() > 0.0f)) break;
        const Vector3 start = body.worldPosition();
        target = start + d;
        // Without collision the target keeps the full move; the zeroed d ends the loop at the next
        // pass and the placement after it does the move.
        if ((physicsFlags & kCollide) == 0) {
            d = Vector3();
            continue;
        }
        const Contact contact = sweep(body, start, bodyBox(body, start), d, timeLeft);
        if (!contact.hit) {
            d = Vector3();
            continue;
        }
        timeLeft -= contact.time;
        Vector3 rest = contact.time < timeLeft ? velocity * (timeLeft - contact.time) : Vector3();
        // With kRestitution 0 neither path nor velocity is left, so the next pass ends the loop. A
        // body pulled down again onto the floor it landed on meets it at time 0, stays in place,
        // and think() ends the motion.
        rest = rest * kRestitution;
        velocity = velocity * kRestitution;
        if (rest.length() > 0.0f) {
            const bool stop = (physicsFlags & kStopOnContact) != 0;
            float* v[3] = {&velocity.x, &velocity.y, &velocity.z};
            float* r[3] = {&rest.x, &rest.y, &rest.z};
            for (int axis = 0; axis < 3; ++axis) {
                const float n = component(contact.normal, axis);
                if (n == 0.0f) continue;
                if (stop) {
                    *v[axis] = 0.0f;
                    *r[axis] = 0.0f;
                } else if (n > 0.0f) {
                    *v[axis] = std::fabs(*v[axis]);
                    *r[axis] = std::fabs(*r[axis]);
                } else {
                    *v[axis] = -std::fabs(*v[axis]);
                    *r[axis] = -std::fabs(*r[axis]);
                }
            }
        }
        placeBody(body, contact.position);
        target = contact.position;
        d = rest;
    }
    placeBody(body, target);
}

// For each axis, takes the time at which the leading face reaches the object's near face and
// accepts it if the boxes overlap on the other two axes at that moment. With moving.high.x 1,
// object.low.x 3 and speed 4 the entry is 0.5 s, so y and z are compared after 0.5 s of travel.
float Physics::sweptBoxTimeOfImpact(const WorldBox& moving, const Vector3& v, const WorldBox& object) {
    float best = -1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float speed = component(v, axis);
        if (speed == 0.0f) continue;
        const float entry = speed > 0.0f ? (component(object.low, axis) - component(moving.high, axis)) / speed
                                         : (component(object.high, axis) - component(moving.low, axis)) / speed;
        // A negative time means the face is already passed. Boxes that overlap from the start get
        // one on each moving axis, so a body inside an object is free to leave it.
        if (!(entry >= 0.0f)) continue;
        bool overlaps = true;
        for (int other = 0; other < 3 && overlaps; ++other) {
            if (other == axis) continue;
            const float shift = component(v, other) * entry;
            // Touching edges do not overlap: with velocity.y 0, a body whose feet are at y 2
            // slides along a floor whose top is at 2.
            overlaps = overlapsOpen(component(moving.low, other) + shift, component(moving.high, other) + shift,
                                    component(object.low, other), component(object.high, other));
        }
        if (overlaps && (best < 0.0f || entry < best)) best = entry;
    }
    return best;
}

// The displacement only sizes the search; contact times come from the member velocity and are in
// seconds, comparable with timeLeft. Without a World the empty contact lets the whole move
// through.
Physics::Contact Physics::sweep(Entity& body, const Vector3& start, const WorldBox& moving, const Vector3& d,
                                float timeLeft) const {
    Contact contact;
    if (theWorld == nullptr) return contact;
    // The box covering the start and the end of the move.
    const WorldBox end{moving.low + d, moving.high + d};
    const bool emptyStart = moving.low == Vector3() && moving.high == Vector3();
    const Vector3 low = emptyStart ? end.low
                                   : Vector3(std::min(moving.low.x, end.low.x), std::min(moving.low.y, end.low.y),
                                             std::min(moving.low.z, end.low.z));
    const Vector3 high = emptyStart ? end.high
                                    : Vector3(std::max(moving.high.x, end.high.x), std::max(moving.high.y, end.high.y),
                                              std::max(moving.high.z, end.high.z));
    ListCollision search;
    // One unit below and two above make up for what the conversion to whole map units drops: a low
    // of 1.3 gives 5.2, then 5, then 4; a high of 2.3 gives 9.2, then 9, then 11.
    search.setBox(Box3(truncated(low.x * 4.0f) - 1, truncated(low.y * 4.0f) - 1, truncated(low.z * 4.0f) - 1,
                       truncated(high.x * 4.0f) + 2, truncated(high.y * 4.0f) + 2, truncated(high.z * 4.0f) + 2));
    // Already visited: the body never meets itself.
    body.searchStamp = search.stamp;
    theWorld->map.runSearch(search);

    const MapObjectCore* kept = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const MapObjectCore* object : search.results) {
        const WorldBox box{Vector3(static_cast<float>(object->position.x), static_cast<float>(object->position.y),
                                   static_cast<float>(object->position.z)) *
                               kMapScale,
                           Vector3(static_cast<float>(object->farCorner.x), static_cast<float>(object->farCorner.y),
                                   static_cast<float>(object->farCorner.z)) *
                               kMapScale};
        // Below 0 means no contact; a contact at or after timeLeft lies beyond this step and is
        // dropped.
        const float t = sweptBoxTimeOfImpact(moving, velocity, box);
        // A later object wins a tie.
        if (t >= 0.0f && t <= best && t < timeLeft) {
            best = t;
            kept = object;
        }
    }
    if (kept == nullptr) return contact;

    const WorldBox object{Vector3(static_cast<float>(kept->position.x), static_cast<float>(kept->position.y),
                                  static_cast<float>(kept->position.z)) *
                              kMapScale,
                          Vector3(static_cast<float>(kept->farCorner.x), static_cast<float>(kept->farCorner.y),
                                  static_cast<float>(kept->farCorner.z)) *
                              kMapScale};
    const float hx = (moving.high.x - moving.low.x) * 0.5f;
    const float hz = (moving.high.z - moving.low.z) * 0.5f;
    const float h = moving.high.y - moving.low.y;
    contact.hit = true;
    contact.time = best;
    // Exact only up to rounding; the branches below set the entered axis to the face itself, so
    // that the body does not end slightly inside the object.
    contact.position = start + velocity * best;
    // The face entered: the first axis whose own entry time is the contact time.
    const auto entersAt = [&](int axis) {
        const float speed = component(velocity, axis);
        if (speed == 0.0f) return false;
        const float entry = speed > 0.0f ? (component(object.low, axis) - component(moving.high, axis)) / speed
                                         : (component(object.high, axis) - component(moving.low, axis)) / speed;
        // Exact equality is enough because this repeats the expression of sweptBoxTimeOfImpact()
        // on the same boxes and velocity.
        return entry == best;
    };
    // The y axis is asked first, so an edge entered on y and x at the same moment counts as a
    // floor or ceiling, not a wall.
    if (entersAt(1)) {
        if (velocity.y < 0.0f) {
            contact.normal = Vector3(0.0f, 1.0f, 0.0f);
            contact.position.y = object.high.y;
        } else {
            contact.normal = Vector3(0.0f, -1.0f, 0.0f);
            contact.position.y = object.low.y - h;
        }
    } else if (entersAt(0)) {
        if (velocity.x > 0.0f) {
            contact.normal = Vector3(-1.0f, 0.0f, 0.0f);
            // The position is the middle of the body on x: a face at 3 and a half width of 0.5
            // give 2.5.
            contact.position.x = object.low.x - hx;
        } else {
            contact.normal = Vector3(1.0f, 0.0f, 0.0f);
            contact.position.x = object.high.x + hx;
        }
    } else if (entersAt(2)) {
        if (velocity.z > 0.0f) {
            contact.normal = Vector3(0.0f, 0.0f, -1.0f);
            contact.position.z = object.low.z - hz;
        } else {
            contact.normal = Vector3(0.0f, 0.0f, 1.0f);
            contact.position.z = object.high.z + hz;
        }
    }
    return contact;
}

void Physics::describeFields(EntityStream& s) {
    Entity::describeFields(s);
    // Outside a saved game only the Entity's fields are streamed, without the motion.
    if (!entityfiles::savedGameStreaming()) return;
    std::int32_t bits = physicsFlags;
    s.transferInt("PhysicsFlags", bits, 0, KindInt, 0);
    physicsFlags = static_cast<std::uint8_t>(bits);
    s.transferFloat("Velocity.X", velocity.x, 0.0f, KindFloat, 0);
    s.transferFloat("Velocity.Y", velocity.y, 0.0f, KindFloat, 0);
    s.transferFloat("Velocity.Z", velocity.z, 0.0f, KindFloat, 0);
    s.transferFloat("Acceleration.X", acceleration.x, 0.0f, KindFloat, 0);
    s.transferFloat("Acceleration.Y", acceleration.y, 0.0f, KindFloat, 0);
    s.transferFloat("Acceleration.Z", acceleration.z, 0.0f, KindFloat, 0);
    s.transferFloat("LastStepTime", lastStepTime, 0.0f, KindFloat, 0);
    // Numbers that are none would carry the body anywhere: it rests instead.
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z) ||
        !std::isfinite(acceleration.x) || !std::isfinite(acceleration.y) || !std::isfinite(acceleration.z)) {
        velocity = Vector3();
        acceleration = Vector3();
    }
    // A clock reading that is not finite would spread through dt into the velocity and the
    // position.
    if (!std::isfinite(lastStepTime)) lastStepTime = 0.0f;
}
