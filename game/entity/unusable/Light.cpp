/*
 * Computes what a light casts on a point and runs its life: flicker, following, removal and
 * storage. The colour and fog queries share one test of radius, height band and cone, and a
 * falloff built on the squared radius, so deriveReach must run after each change of radius. The
 * think steps through the brightness letters, while update follows the attached entity and removes
 * a light whose keepAlive was cleared. Both storage forms end in afterTransfers, which rebuilds
 * the derived fields and, after a read, repairs values and lists the light with the World.
 */
#include "game/entity/unusable/Light.h"

#include <algorithm>
#include <cmath>

#include "engine/math/DetMath.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/world/World.h"

namespace {

ColorVector times(const ColorVector& c, float k) { return ColorVector(c.r * k, c.g * k, c.b * k); }

/// No number from a file reaches the map's colour sums.
void keepFinite(float& value, float fallback) {
    // Catches NaN as well as both infinities.
    if (!std::isfinite(value)) value = fallback;
}

void keepFinite(ColorVector& c) {
    keepFinite(c.r, 1.0f);
    keepFinite(c.g, 1.0f);
    keepFinite(c.b, 1.0f);
}

void writeColour(BOStream& out, const ColorVector& c) {
    out.writeFloat(c.r);
    out.writeFloat(c.g);
    out.writeFloat(c.b);
}

void readColour(BIStream& in, ColorVector& c) {
    in.readFloat(c.r);
    in.readFloat(c.g);
    in.readFloat(c.b);
}

// Twelve floats: the matrix row by row, then the translation. readTransform must take them in the
// same order.
void writeTransform(BOStream& out, const Transform& t) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) out.writeFloat(t.matrix.m[r][c]);
    }
    out.writeFloat(t.translation.x);
    out.writeFloat(t.translation.y);
    out.writeFloat(t.translation.z);
}

void readTransform(BIStream& in, Transform& t) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) in.readFloat(t.matrix.m[r][c]);
    }
    in.readFloat(t.translation.x);
    in.readFloat(t.translation.y);
    in.readFloat(t.translation.z);
}

}  // namespace

Entity* Light::ClassTypeLight::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Light::ClassTypeLight::getClassName() { return String("Light"); }
std::int32_t Light::ClassTypeLight::getClassFlags() { return kPlaceable; }

Light::ClassTypeLight& Light::classType() {
    static ClassTypeLight type;
    return type;
}

Light* Light::createUnregistered() { return createOfClass<Light>(classType(), false); }
Light* Light::createRegistered() {
    Light* light = createOfClass<Light>(classType(), true);
    // initDefaults ran before the table gave the light its handle.
    if (light != nullptr) light->joinWorldList();
    return light;
}

Light::Light() { className = String("Light"); }

// ---- Light at a point -------------------------------------------------------------

bool Light::reaches(const Vector3& point, float squaredDistance) const {
    // A light without reach emits nothing, even on its own position.
    if (!(radiusSquared > 0.0f) || !(squaredDistance <= radiusSquared)) return false;
    // A bound of 0 or less sets no limit on its side. With the light at height 10 and highBound
    // 1.5, points above 11.5 stay dark.
    if (highBound > 0.0f && point.y > worldPosition().y + highBound) return false;
    if (lowBound > 0.0f && point.y < worldPosition().y - lowBound) return false;
    // Outside the cone when the angle from the axis passes half the arc: compared as
    // cosines, so the light level (which feeds sneaking) needs no acos. An arc of 360
    // or more lights every way, a negative one none.
    const double halfArc = static_cast<double>(arc) * 0.5;
    // Arc 90 gives a half arc of 45 degrees and a cosine of about 0.707; a point 60 degrees off
    // the axis has cosine 0.5 and is outside. The axis is the third row of the orientation.
    if (useArc && halfArc < 180.0) {
        if (halfArc < 0.0) return false;
        const Vector3 v = (point - worldPosition()).normalised();
        const Vector3 axis = orientation.row(2);
        // On the light itself the lengths give 0/0, a NaN that fails the less-than test below and
        // so counts as inside. Turning that test round to a negated >= would shut the point out.
        const float q = v.dot(axis) / (axis.length() * v.length());
        // No direction (the point on the light) is inside.
        if (q < static_cast<float>(detmath::cos(halfArc * (detmath::kPi / 180.0)))) return false;
    }
    return true;
}

// Each letter after a takes 0.04 off: a is 1, f is 0.8 and z is 0.
float Light::letterFactor() const {
    const std::uint32_t length = intensityString.length();
    if (length == 0) return 1.0f;
    // A position outside the string reads the first letter. The stored position is left for think
    // to correct, as this method is const.
    const std::uint32_t at =
        intensityPosition >= 0 && static_cast<std::uint32_t>(intensityPosition) < length ? intensityPosition : 0;
    // Letters outside a..z would brighten past full or go negative.
    const int letter = std::clamp(static_cast<int>(intensityString[at]), static_cast<int>('a'), static_cast<int>('z'));
    return 1.0f - static_cast<float>(letter - 'a') * 0.04f;
}

ColorVector Light::emittedLight(const Vector3& point, float squaredDistance) const {
    if (!reaches(point, squaredDistance)) return ColorVector();
    // Falls with the square of the distance: with radius 2, a point 1 away gets 1 - 1 * 0.25 =
    // 0.75, and one 2 away gets 0.
    const float f = 1.0f - squaredDistance * inverseRadiusSquared;
    ColorVector c = colour1;
    // Near the light colour1 rules, and colour2 gains towards the edge: at f = 0.75 the mix is
    // three quarters colour1. The result is still multiplied by f below, so colour2 is nearly pure
    // only where the light is faint.
    if (useColour2) {
        c = ColorVector(colour2.r + (colour1.r - colour2.r) * f, colour2.g + (colour1.g - colour2.g) * f,
                        colour2.b + (colour1.b - colour2.b) * f);
    }
    if (!intensityString.empty()) c = times(c, letterFactor());
    return times(c, f);
}

// The outputs are written only when the point is reached. Fog keeps colour1 whatever the distance
// and puts the falloff into alpha: f 0.75, letter f (0.8) and fogAlpha 0.5 give 0.3.
bool Light::getFogColour(const Vector3& point, float squaredDistance, ColorVector& colour, float& alpha) const {
    if (!reaches(point, squaredDistance)) return false;
    const float f = 1.0f - squaredDistance * inverseRadiusSquared;
    colour = colour1;
    alpha = f * letterFactor() * fogAlpha;
    return true;
}

void Light::getBounds(Vector3& minimum, Vector3& maximum) const {
    // The radius itself may be negative or no number, so it counts only when deriveReach accepted
    // it; otherwise the box shrinks to the light's position.
    const float r = radiusSquared > 0.0f ? radius : 0.0f;
    const Vector3 reach(r, r, r);
    minimum = worldPosition() - reach;
    maximum = worldPosition() + reach;
}

// nightOnly adds periods to a light that is off; a light that is on shines in all periods whatever
// nightOnly says. A cleared keepAlive overrules both.
bool Light::shinesIn(std::uint16_t periods) const {
    return keepAlive && (on || (nightOnly && (periods & kNightPeriods) != 0));
}

// The square is tested as well as the radius: 1e20 overflows to infinity and 1e-30 vanishes to 0,
// and both count as no reach.
void Light::deriveReach() {
    if (radius > 0.0f && std::isfinite(radius * radius) && radius * radius > 0.0f) {
        radiusSquared = radius * radius;
        inverseRadiusSquared = 1.0f / radiusSquared;
    } else {
        radiusSquared = 0.0f;
        inverseRadiusSquared = 0.0f;
    }
}

// ---- Lifecycle ----------------------------------------------------------------------

void Light::joinWorldList() {
    // Handle index 0 means the light has no place in the entity table yet. Creation, start and
    // each read all come here, so addLight can be given the same light more than once.
    if (theWorld != nullptr && ownHandle.index != 0) theWorld->addLight(ownHandle);
}

void Light::initDefaults() {
    Entity::initDefaults();
    // Searches pass through it; only the level editor draws it.
    flags = static_cast<std::uint16_t>(flags | 1);
    hidden = 1;
    localTransform = Transform();
    on = true;
    nightOnly = false;
    radius = 2.0f;
    rate = 0;
    rateBeforeRaise_.reset();
    colour1 = ColorVector(1.0f, 1.0f, 1.0f);
    intensityString = String();
    repeating = true;
    useColour2 = false;
    colour2 = ColorVector(1.0f, 1.0f, 1.0f);
    useArc = false;
    arc = 360;
    highBound = 0.0f;
    lowBound = 0.0f;
    useFog = false;
    fogAlpha = 0.0f;
    keepAlive = true;
    intensityPosition = 0;
    setSprite(String("sprites/misc/light.spr"));
    // Taken before the dead handle is cleared below, so a light whose target is gone still counts
    // as attached until a transfer works the flag out anew.
    attachedFlag = attached.index != 0 || attached.serial != 0;
    deriveReach();
    Entity* target = liveEntity(attached);
    if (target == nullptr && attached.index != 0) attached.clear();
    // The sequence to compare against in followAttached; without a target it comes from the
    // World's null entity, if there is one.
    attachedSequence = target != nullptr ? target->sequenceName
                       : theWorld != nullptr && theWorld->getNullEntity() != nullptr
                           ? theWorld->getNullEntity()->sequenceName
                           : String();
    joinWorldList();
    // The first flicker step comes a tenth of a second after the next tick; later steps follow
    // rate.
    if (theWorld != nullptr) nextEngineThink = theWorld->nextTickTime + 0.1f;
}

void Light::start() {
    Entity::start();
    joinWorldList();
    // The noted sequence is not stored in either form, so it is taken afresh from the target here.
    if (Entity* target = liveEntity(attached)) attachedSequence = target->sequenceName;
    // Reports lights with a radius above 6 whose letters change more often than every 5000 ms. The
    // saturating conversion keeps a huge coordinate within the integer range.
    if (radius > 6.0f && !intensityString.empty() && rate < 5000) {
        appendDebugText("Large flickering light (%d, %d, %d)", saturateFloatToInt32(worldPosition().x * 4.0f),
                        saturateFloatToInt32(worldPosition().y * 4.0f), saturateFloatToInt32(worldPosition().z * 4.0f));
    }
}

// The World drops the light before Entity::remove runs, and the deleted check keeps a repeated
// call from unlisting the handle again.
void Light::remove() {
    if (theWorld != nullptr && !deleted) theWorld->removeLight(ownHandle);
    Entity::remove();
}

// The target's present sequence becomes the baseline: a non-actor that later shows another one
// puts the light out. A target that is not live still sets the flag, so the next update ends the
// light.
void Light::setAttached(EntityHandle target) {
    attached = target;
    attachedFlag = true;
    Entity* entity = liveEntity(target);
    attachedSequence = entity != nullptr ? entity->sequenceName : String();
}

// Final, unlike setActive(false): the cleared keepAlive makes update remove the light.
void Light::switchOff() {
    on = false;
    nightOnly = false;
    keepAlive = false;
}

void Light::followAttached() {
    Entity* target = liveEntity(attached);
    if (target == nullptr) {
        switchOff();
        return;
    }
    // Off the map, only a vehicle keeps the light going.
    if (target->footprint.isZero() && liveEntity(target->vehicle) == nullptr) {
        switchOff();
        return;
    }
    Vector3 rows[3];
    // The light's own rotation is turned row by row into the target's frame, and its offset is
    // placed there next. For an unrotated target at (10, 0, 5), an offset of (0, 2, 0) puts the
    // light at (10, 2, 5).
    for (int r = 0; r < 3; ++r) target->orientation.transformRowVector(rows[r], localTransform.matrix.row(r));
    orientation = Matrix3(rows[0], rows[1], rows[2]);
    Vector3 at;
    Transform(target->orientation, target->worldPosition()).apply(at, localTransform.translation);
    // A position that is no number is dropped, and the light stays where it last was.
    if (entityclock::finite(at)) setWorldPosition(at);
    // Actors are exempt, so their lights last through changes of animation.
    if (!target->isActor() && !(target->sequenceName == attachedSequence)) switchOff();
}

// Entity::update may already have removed the light, hence the check before anything else.
// Following comes before the keepAlive test so that a light put out by its target is removed in
// the same update.
void Light::update() {
    Entity::update();
    if (deleted) return;
    if (attachedFlag) followAttached();
    if (!keepAlive) remove();
}

// Moves on one letter for each think. With "abc" the position runs 0, 1, 2 and back to 0 when
// repeating; otherwise the light is removed when it would step past c.
void Light::think() {
    const std::uint32_t length = intensityString.length();
    if (length != 0) {
        // A position from a file, or left over from a longer string, may lie outside the string;
        // it restarts at 0 before the step.
        if (intensityPosition < 0 || static_cast<std::uint32_t>(intensityPosition) >= length) intensityPosition = 0;
        ++intensityPosition;
        if (static_cast<std::uint32_t>(intensityPosition) >= length) {
            if (!repeating) {
                remove();
                return;
            }
            intensityPosition = 0;
        }
    }
    // Milliseconds to seconds: a rate of 66 waits 0.066 s after the next tick, and a rate of 0 is
    // due at that tick.
    if (theWorld != nullptr) nextEngineThink = theWorld->nextTickTime + static_cast<float>(rate) * 0.001f;
}

// ---- Fields and forms --------------------------------------------------------------

void Light::afterTransfers(bool reading) {
    // Runs after writes too, as these three lines only rebuild what follows from other fields or
    // set a fixed bit.
    deriveReach();
    attachedFlag = attached.index != 0 || attached.serial != 0;
    flags = static_cast<std::uint16_t>(flags | 1);
    // Writing a light (a save, the checksum's field values) must not change
    // it; a saved game brings back the light as it was, pose and rate included.
    if (reading) {
        keepFinite(colour1);
        keepFinite(colour2);
        keepFinite(highBound, 0.0f);
        keepFinite(lowBound, 0.0f);
        keepFinite(fogAlpha, 0.0f);
        keepAlive = true;
        // Forgets the rate of an earlier read, which could otherwise be written in place of this
        // one's.
        rateBeforeRaise_.reset();
        if (!entityfiles::savedGameStreaming()) {
            localTransform = Transform();
            // The file's rate must be noted before the raise: 20 is kept aside and the light runs
            // at 66.
            if (rate < kShortestRate) rateBeforeRaise_ = rate;
            rate = std::max(rate, kShortestRate);
        }
        joinWorldList();
    }
}

void Light::describeFields(EntityStream& s) {
    s.beginGroup("Light");
    Entity::describeFields(s);
    s.beginSection("Light");
    s.transferBool("On/Off switch", on, true, KindBool, 2);
    s.transferBool("Night Only", nightOnly, false, KindBool, 1);
    s.transferFloat("Radius (meters)", radius, 2.0f, KindFloat, 3);
    // A mission keeps the rate it was read with while the raise still stands.
    const bool missionWrite = entityfiles::missionWrite(s);
    // If the rate was changed after the read, it no longer equals the shortest step and the new
    // value is written. A change to exactly 66 can't be told apart from the raise.
    if (missionWrite && rateBeforeRaise_.has_value() && rate == kShortestRate) {
        // A local copy, so the transfer can't alter the remembered rate.
        std::int32_t asRead = *rateBeforeRaise_;
        s.transferInt("Rate of change (ms)", asRead, 0, KindInt, 3);
    } else {
        s.transferInt("Rate of change (ms)", rate, 0, KindInt, 3);
    }
    s.transferColor("Color1", colour1, ColorVector(1.0f, 1.0f, 1.0f), 3);
    s.transferText("Intensity string (a-z)", intensityString, "", 3);
    s.transferBool("Repeating light intenstity", repeating, true, KindBool, 2);
    s.transferInt("IntensityPos", intensityPosition, 0, KindInt, 0);
    s.transferBool("Use Color2", useColour2, false, KindBool, 2);
    s.transferColor("Color2", colour2, ColorVector(1.0f, 1.0f, 1.0f), 2);
    s.transferBool("Use Arc", useArc, false, KindBool, 3);
    s.transferInt("Arc (degrees)", arc, 360, KindInt, 3);
    s.transferFloat("High Bound", highBound, 0.0f, KindFloat, 1);
    s.transferFloat("Low Bound", lowBound, 0.0f, KindFloat, 1);
    s.transferBool("Use Fog", useFog, false, KindBool, 3);
    s.transferFloat("Fog Alpha", fogAlpha, 0.0f, KindFloat, 3);
    if (entityfiles::savedGameStreaming()) s.transferFrame("localTransform", localTransform, Transform(), 0);
    afterTransfers(s.mode == EntityStream::Apply || s.mode == EntityStream::Read);
}

// The record has no field names, so both branches must list the same values in the same order.
// Reading goes into locals, and the light's own fields change together once the whole record has
// arrived.
void Light::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        std::uint8_t onByte = 0, nightByte = 0, repeatByte = 0, colour2Byte = 0, arcByte = 0, fogByte = 0;
        float readRadius = 0.0f, high = 0.0f, low = 0.0f, alpha = 0.0f;
        std::int32_t readRate = 0, position = 0, readArc = 0;
        ColorVector first, second;
        String letters;
        Transform pose;
        in.readByte(onByte);
        in.readByte(nightByte);
        in.readFloat(readRadius);
        in.readInt(readRate);
        readColour(in, first);
        in.readString(letters);
        in.readByte(repeatByte);
        in.readInt(position);
        in.readByte(colour2Byte);
        readColour(in, second);
        in.readByte(arcByte);
        in.readInt(readArc);
        in.readFloat(high);
        in.readFloat(low);
        in.readByte(fogByte);
        in.readFloat(alpha);
        // The pose is present only in saved games, so the writer's condition below must match this
        // one, or whatever follows in the stream would be misread.
        if (entityfiles::savedGameStreaming()) readTransform(in, pose);
        // A record cut short leaves the light as it was.
        if (in.failed()) return;
        on = onByte != 0;
        nightOnly = nightByte != 0;
        radius = readRadius;
        rate = readRate;
        colour1 = first;
        intensityString = letters;
        repeating = repeatByte != 0;
        intensityPosition = position;
        useColour2 = colour2Byte != 0;
        colour2 = second;
        useArc = arcByte != 0;
        arc = readArc;
        highBound = high;
        lowBound = low;
        useFog = fogByte != 0;
        fogAlpha = alpha;
        // Outside a saved game pose is still a default Transform, so the light sits right on its
        // target.
        localTransform = pose;
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeByte(on ? 1 : 0);
        out.writeByte(nightOnly ? 1 : 0);
        out.writeFloat(radius);
        out.writeInt(rate);
        writeColour(out, colour1);
        out.writeString(intensityString);
        out.writeByte(repeating ? 1 : 0);
        out.writeInt(intensityPosition);
        out.writeByte(useColour2 ? 1 : 0);
        writeColour(out, colour2);
        out.writeByte(useArc ? 1 : 0);
        out.writeInt(arc);
        out.writeFloat(highBound);
        out.writeFloat(lowBound);
        out.writeByte(useFog ? 1 : 0);
        out.writeFloat(fogAlpha);
        if (entityfiles::savedGameStreaming()) writeTransform(out, localTransform);
    } else {
        return;
    }
    // Radius and attachment were stored without the fields derived from them, so this must come
    // after the assignments above.
    afterTransfers(pair.input != nullptr);
}
