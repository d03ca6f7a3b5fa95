/*
 * Doses the living characters inside a sphere at regular intervals of the game clock. start() or
 * createChildren() makes the first pulse due; onTimer() then pulses and sets the next due time.
 * pulse() searches the map with the sphere and a box around it and hands radiationLevel to each
 * living character found. Values read from a binary record or a field stream go through sanitise()
 * before a pulse uses them.
 */
#include "game/entity/unusable/Radiation.h"

#include <algorithm>
#include <cmath>

#include "engine/display/DrawContext.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapSearch.h"
#include "engine/render/Render.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/world/MissionFile.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Four map units to the world unit, cut towards zero: 2.6 gives 10.4 and then 10.
std::int32_t truncatedMapUnits(float worldUnits) { return static_cast<std::int32_t>(worldUnits * 4.0f); }

}  // namespace

Entity* Radiation::ClassTypeRadiation::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Radiation::ClassTypeRadiation::getClassName() { return String("Radiation"); }
std::int32_t Radiation::ClassTypeRadiation::getClassFlags() { return kPlaceable; }

Radiation::ClassTypeRadiation& Radiation::classType() {
    static ClassTypeRadiation type;
    return type;
}

Radiation* Radiation::createUnregistered() { return createOfClass<Radiation>(classType(), false); }
Radiation* Radiation::createRegistered() { return createOfClass<Radiation>(classType(), true); }

Radiation::Radiation() { className = String("Radiation"); }

void Radiation::initDefaults() {
    Entity::initDefaults();
    setPassThrough();
    hidden = 1;
    radius = 10.0f;
    radiationLevel = 1.0f;
}

void Radiation::start() {
    Entity::start();
    // A saved game's load brings back the think it was saved with.
    if (theWorld != nullptr && !isBeingRestored()) nextGameThink = theWorld->gameClock + 1;
}

// Makes the same first pulse due as start(), but without asking whether a saved game is being
// restored.
void Radiation::createChildren() {
    if (theWorld != nullptr) nextGameThink = theWorld->gameClock + 1;
}

void Radiation::onTimer() {
    pulse();
    // Counted from the clock as it is now, not from the time that was due: a pulse run at 5040
    // puts the next one at 15040.
    if (theWorld != nullptr) nextGameThink = theWorld->gameClock + kPulseInterval;
}

void Radiation::pulse() {
    if (theWorld == nullptr) return;
    const Vector3 centre = worldPosition();
    SphereSearch search;
    search.centre = centre;
    search.radius = radius;
    // The upper corner gets one unit more to make up for the cut towards zero. A negative radius,
    // which sanitise() lets through, would swap the corners, hence ordered().
    search.setBox(Box3(truncatedMapUnits(centre.x - radius), truncatedMapUnits(centre.y - radius),
                       truncatedMapUnits(centre.z - radius), truncatedMapUnits(centre.x + radius) + 1,
                       truncatedMapUnits(centre.y + radius) + 1, truncatedMapUnits(centre.z + radius) + 1)
                      .ordered());
    theWorld->map.runSearch(search);
    // A dose may end a character: the finds are named by handle from here on.
    EntityHandleList found;
    for (MapObjectCore* object : search.results) {
        if (Entity* entity = entityOfMapObject(object)) found.push_back(entity->getHandle());
    }
    for (EntityHandle handle : found) {
        Entity* entity = liveEntity(handle);
        if (entity == nullptr || !entity->isActor() || !entity->isAlive()) continue;
        // The character's own rules take the dose unrounded.
        if (auto* actor = dynamic_cast<Actor*>(entity)) {
            actor->applyRadiation(radiationLevel);
        } else {
            // This form takes whole numbers only, so a level of 2.7 arrives as 2 and one of 0.5 as
            // 0.
            entity->applyRadiation(static_cast<std::int32_t>(radiationLevel));
        }
    }
}

void Radiation::draw(Render& view, const EntityDrawRecord& record) {
    Entity::draw(view, record);
    if (theWorld == nullptr || theWorld->editorOpen == 0) return;
    DrawContext* context = view.target();
    if (context == nullptr) return;
    // The map's own projection scrolls with the view; the global one does not.
    const MapProjection& projection = theWorld->map.projection();
    const Point offset = view.viewOffset();
    Point from = projection.worldToScreen(worldPosition());
    // The second end lies one radius from the centre along x; both ends are then shifted by the
    // view offset.
    Point to = projection.worldToScreen(worldPosition() + Vector3(radius, 0.0f, 0.0f));
    from = Point(from.x + offset.x, from.y + offset.y);
    to = Point(to.x + offset.x, to.y + offset.y);
    context->line(from, to, Color(0, 255, 0, 255), nullptr);
}

// Falls back to radius 1 and level 10, the defaults given in describeFields(), not the 10 and 1
// that initDefaults() sets.
void Radiation::sanitise() {
    if (!std::isfinite(radius) || std::fabs(radius) > kFarthestPosition) {
        reportWarning("game/entity/radiation", __LINE__, "radius out of range");
        radius = 1.0f;
    }
    if (!std::isfinite(radiationLevel)) {
        reportWarning("game/entity/radiation", __LINE__, "radiation level out of range");
        radiationLevel = 10.0f;
    }
}

void Radiation::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // The version stands before the Entity's part here, unlike in an Overlay record, and the
        // write below has to keep the same order.
        if (!entityfiles::readBinaryVersion(in, kBinaryVersion)) return;
        Entity::serialise(pair);
        if (in.failed()) return;
        float r = 0.0f, level = 0.0f;
        in.readFloat(r);
        in.readFloat(level);
        // A record cut short leaves the zone as it was.
        if (!in.failed()) {
            // Both values are taken over together, and only after both reads succeeded, so a new
            // radius is not paired with an old level.
            radius = r;
            radiationLevel = level;
            sanitise();
        }
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(kBinaryVersion);
        Entity::serialise(pair);
        out.writeFloat(radius);
        out.writeFloat(radiationLevel);
    }
    setPassThrough();
}

void Radiation::describeFields(EntityStream& s) {
    s.beginGroup("Radiation");
    s.beginSection("Radiation");
    s.transferFloat("Radius", radius, 1.0f, KindFloat, 3);
    s.transferFloat("RadiationLevel", radiationLevel, 10.0f, KindFloat, 2);
    sanitise();
    Entity::describeFields(s);
    // Comes last, so that nothing the Entity's fields do to flags can leave the zone without its
    // ethereal bit.
    setPassThrough();
}
