/*
 * Tests entities and points against a zone's box and moves zones to and from streams. Both tests
 * work out the plain answer first and then turn it round when inside is 0. They rely on each low
 * corner being at or below its high one, which read restores after loading.
 */
#include "game/world/Zone.h"

#include <utility>

#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "game/entity/Entity.h"
#include "game/world/World.h"

namespace {

constexpr const char* kZoneTag = "<world_zone>";

void order(float& low, float& high) {
    if (low > high) std::swap(low, high);
}

}  // namespace

Zone::Zone() {
    if (theWorld == nullptr) return;
    const Vector3& camera = theWorld->map.getCameraPosition();
    x0 = camera.x;
    y0 = camera.y;
    z0 = camera.z;
    x1 = x0 + 1.0f;
    y1 = y0 + 1.0f;
    z1 = z0 + 1.0f;
}

bool Zone::containsEntity(EntityHandle handle) const {
    EntityHandle h = handle;
    const Entity* entity = h.resolve();
    // A handle without an entity counts as outside, so an inverted zone contains it.
    if (entity == nullptr) return inside == 0;
    // Entity corners are in quarter units: a map coordinate of 8 lies at 2.0 in the zone's units.
    const float ex0 = static_cast<float>(entity->position.x) * 0.25f;
    const float ey0 = static_cast<float>(entity->position.y) * 0.25f;
    const float ez0 = static_cast<float>(entity->position.z) * 0.25f;
    const float ex1 = static_cast<float>(entity->farCorner.x) * 0.25f;
    const float ey1 = static_cast<float>(entity->farCorner.y) * 0.25f;
    const float ez1 = static_cast<float>(entity->farCorner.z) * 0.25f;
    const bool overlaps = ex1 > x0 && ex0 < x1 && ey1 > y0 && ey0 < y1 && ez1 > z0 && ez0 < z1;
    return inside != 0 ? overlaps : !overlaps;
}

bool Zone::containsPoint(float x, float y, float z) const {
    const bool in = x0 <= x && x < x1 && y0 <= y && y < y1 && z0 <= z && z < z1;
    return inside != 0 ? in : !in;
}

bool Zone::read(BIStream& in) {
    StreamHeader header;
    header.read(in);
    if (header.tag != kZoneTag) return false;
    in.readFloat(red).readFloat(green).readFloat(blue);
    in.readString(name);
    in.readFloat(x0).readFloat(y0).readFloat(z0).readFloat(x1).readFloat(y1).readFloat(z1);
    // Version 1 records lack this byte; soundZone then keeps the value it had.
    if (header.version >= 2) in.readByte(soundZone);
    // A box stored with x0 = 5 and x1 = 2 comes back as 2 to 5; left reversed, it could contain no
    // point.
    order(x0, x1);
    order(y0, y1);
    order(z0, z1);
    return !in.failed();
}

bool Zone::write(BOStream& out) const {
    StreamHeader(String(kZoneTag), kVersion).write(out);
    out.writeFloat(red).writeFloat(green).writeFloat(blue);
    out.writeString(name);
    out.writeFloat(x0).writeFloat(y0).writeFloat(z0).writeFloat(x1).writeFloat(y1).writeFloat(z1);
    out.writeByte(soundZone);
    return !out.failed();
}

BOStream& writeZoneList(BOStream& out, ZoneList zones) {
    out.writeInt(static_cast<std::int32_t>(zones.size()));
    for (const Zone& zone : zones) zone.write(out);
    return out;
}
