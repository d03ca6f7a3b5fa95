/*
 * Stores a route point and moves it through the text stream and the binary stream. Its tint is not
 * free data: it is worked out from the tag, before a write so that the stored value agrees, and
 * again after a transfer because the tag may have changed. Text transfers also fill an empty
 * successor list from the point's own index or an older single-successor key. Pause times that are
 * not finite become zero on the way in.
 */
#include "game/entity/WayPoint.h"

#include <cmath>
#include <cstdio>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"

Entity* WayPoint::ClassTypeWayPoint::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String WayPoint::ClassTypeWayPoint::getClassName() { return String("WayPoint"); }
std::int32_t WayPoint::ClassTypeWayPoint::getClassFlags() { return kPlaceable; }

WayPoint::ClassTypeWayPoint& WayPoint::classType() {
    static ClassTypeWayPoint type;
    return type;
}

WayPoint* WayPoint::createUnregistered() { return createOfClass<WayPoint>(classType(), false); }
WayPoint* WayPoint::createRegistered() { return createOfClass<WayPoint>(classType(), true); }

const std::vector<String>& WayPoint::actionChoices() {
    // Built once and shared; the size argument passed with this list in describeFields counts its
    // seven entries by hand.
    static const std::vector<String> list{String("None"),       String("Look Around"), String("Magic Low"),
                                          String("Magic High"), String("Punch"),       String("Open Door"),
                                          String("Close Door")};
    return list;
}

namespace {

String indexText(std::int32_t index) {
    // Room for the longest value: "-2147483648" takes 11 characters and the terminator one more.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(index));
    return String(text);
}

}  // namespace

WayPoint::WayPoint() { className = String("WayPoint"); }

void WayPoint::initDefaults() {
    // The base defaults run first, so that the flag and the hidden state set next hold.
    Entity::initDefaults();
    setPassThrough();
    hidden = 1;
    pauseTime = 0.0f;
    waypointIndex = 0;
    nextWaypointList = String();
    action = String();
    repeatAction = false;
    useDirection = false;
}

void WayPoint::tintFromTag() {
    // The low 24 bits of the hash become the colour, one byte each for red, green and blue. A hash
    // ending in FF8000 gives red 1.0, green 128 / 255 or about 0.5, and blue 0. Equal tags give
    // equal colours, and different tags may still share one.
    const auto hash = static_cast<std::uint32_t>(tagName.hash());
    const float red = static_cast<float>((hash >> 16) & 0xFFu) / 255.0f;
    const float green = static_cast<float>((hash >> 8) & 0xFFu) / 255.0f;
    const float blue = static_cast<float>(hash & 0xFFu) / 255.0f;
    tints[Base] = TintEntry{ColorVector(red, green, blue), 0.75f, tints[Base].levelS};
}

void WayPoint::describeFields(EntityStream& s) {
    s.beginGroup("WayPoint");
    // The tag sets the tint, and the index an empty successor list: a write
    // stores both already set, so a second write, or one after reading the
    // first back, gives the same bytes.
    if (s.mode != EntityStream::Read && s.mode != EntityStream::Apply) {
        tintFromTag();
        // With index 3 an empty list becomes "3", so the point names itself as its successor.
        if (nextWaypointList.empty()) nextWaypointList = indexText(waypointIndex);
    }
    // Must follow the tint above, as the base part carries the entity's common fields.
    Entity::describeFields(s);
    setPassThrough();
    s.beginSection("WayPoint");
    // Transferred ahead of the lists because the fallback below starts from this index.
    s.transferInt("Waypoint Index", waypointIndex, 0, KindInt, 1);
    s.transferText("Next Waypoint List", nextWaypointList, "", 1);
    s.transferFloat("Pause Time", pauseTime, 0.0f, KindFloat, 1);
    // An infinite or NaN pause is replaced at once, before anything can wait on it.
    if (!std::isfinite(pauseTime)) pauseTime = 0.0f;
    // The size argument is 7 * 18 + 3 = 129, with 7 standing for the number of actions; adding an
    // action means changing it here.
    s.transferChoice("Action", action, "", actionChoices(), 7 * 18 + 3, 1);
    s.transferBool("Repeat Action", repeatAction, false, KindBool, 1);
    s.transferBool("Use Direction", useDirection, false, KindBool, 2);
    if (nextWaypointList.empty()) {
        // Older routes named a single successor.
        std::int32_t next = waypointIndex;
        // The point's own index is both the starting value and the default, so a route without
        // this key leads the point to itself.
        s.transferInt("Next Waypoint", next, waypointIndex, KindInt, 0);
        // After this the list holds at least one index, whichever way the transfer ran.
        nextWaypointList = indexText(next);
    }
    // The base fields may have brought a new tag, so the tint is taken again from the one now
    // held.
    tintFromTag();
}

void WayPoint::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // Returns before anything is read into the point if the version is refused.
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        // Six locals receive the record in the order the output branch writes it, so that a
        // failure partway leaves the fields of this class untouched.
        std::int32_t index = 0;
        String next, act;
        float pause = 0.0f;
        std::uint8_t repeat = 0, direction = 0;
        in.readInt(index);
        in.readString(next);
        in.readFloat(pause);
        in.readString(act);
        in.readByte(repeat);
        in.readByte(direction);
        // A record cut short leaves the point as it was.
        if (!in.failed()) {
            waypointIndex = index;
            nextWaypointList = next;
            // The finite test sits on the reading side; the writer below stores the pause as it
            // is.
            pauseTime = std::isfinite(pause) ? pause : 0.0f;
            action = act;
            repeatAction = repeat != 0;
            useDirection = direction != 0;
        }
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        // Set before the base part is written, so the stored record holds the tint that belongs to
        // the tag.
        tintFromTag();
        Entity::serialise(pair);
        out.writeInt(waypointIndex);
        // Unlike the text route, an empty list is written empty here and no index is put in its
        // place.
        out.writeString(nextWaypointList);
        out.writeFloat(pauseTime);
        out.writeString(action);
        out.writeByte(repeatAction ? 1 : 0);
        out.writeByte(useDirection ? 1 : 0);
    }
    // After a read the tag may be a new one, so the tint is worked out once more.
    tintFromTag();
    setPassThrough();
}
