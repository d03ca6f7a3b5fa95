/*
 * Moves a team's object between its home, a carrier and the ground, and keeps an inventory item in
 * step with it. While carried, the object's attached names the carrier and its invObject the item,
 * whose own attached points back at the object. Uses arrive in getDefaultAction(), which chooses
 * between sending home, capturing, dropping and picking up, while think() keeps the object on its
 * carrier. An item that leaves an inventory calls the same action from onDropped(), so the
 * object's code takes items out through CaptureInvItem::release(), which marks them first and
 * stops that call from coming back.
 */
#include "game/entity/collectable/CaptureItem.h"

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/collectable/CollectableInternal.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using collectableinternal::kPassedOver;
/// The teams whose capture count the World keeps.
constexpr std::int32_t kTeamCount = 9;

}  // namespace

// ---- CaptureItem: class object and lifecycle -------------------------------------------

Entity* CaptureItem::ClassTypeCaptureItem::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String CaptureItem::ClassTypeCaptureItem::getClassName() { return String("CaptureItem"); }
std::int32_t CaptureItem::ClassTypeCaptureItem::getClassFlags() { return kPlaceable; }

CaptureItem::ClassTypeCaptureItem& CaptureItem::classType() {
    static ClassTypeCaptureItem type;
    return type;
}

CaptureItem* CaptureItem::createUnregistered() { return createOfClass<CaptureItem>(classType(), false); }
CaptureItem* CaptureItem::createRegistered() { return createOfClass<CaptureItem>(classType(), true); }

CaptureItem::CaptureItem() { className = String("CaptureItem"); }

void CaptureItem::initDefaults() {
    Entity::initDefaults();
    flags = static_cast<std::uint16_t>(flags | kPassedOver);
    invObject.clear();
    mapFlags = static_cast<std::uint8_t>(mapFlags | 9);
    captureTeam = 0;
    home = Vector3();
}

void CaptureItem::start() {
    Entity::start();
    // A saved game brings back the home its mission found: the object may be carried now.
    if (!isBeingRestored()) home = worldPosition();
}

void CaptureItem::placeAt(const Vector3& p) { placeAtPoint(p); }

// Only moves the object and forgets the carrier; the inventory item is left to the caller. In a
// capture that is CaptureInvItem::restorePosition(), which removes itself after calling this.
void CaptureItem::restorePosition() {
    placeAt(home);
    attached.clear();
}

void CaptureItem::think() {
    advanceAnimation();
    // Only the handle is checked here, not whether the carrier is alive: the object stays on a
    // dead carrier until the next use makes him let go.
    Entity* carrier = liveEntity(attached);
    if (carrier == nullptr) return;
    orientation = carrier->orientation;
    placeAt(carrier->worldPosition());
    // A sprite sequence that ends schedules no further think; the object
    // must still follow its carrier.
    if (nextEngineThink == 0.0f && theWorld != nullptr) {
        // The next think falls one tick after the coming one: with nextTickTime 12.0 and
        // tickLength 0.5 it is due at 12.5.
        nextEngineThink = theWorld->nextTickTime + theWorld->tickLength;
    }
}

// The fallback of 0 is also the default captureTeam, so a character without a valid player counts
// as a team mate of an object left at team 0.
std::int32_t CaptureItem::teamOf(Entity& character) {
    const std::int32_t index = character.playerIndex;
    if (theWorld == nullptr || index < 0 || static_cast<std::size_t>(index) >= theWorld->players.size()) return 0;
    return theWorld->players[static_cast<std::size_t>(index)].info.team;
}

// ---- CaptureItem: the use ------------------------------------------------------------------

ActionResult CaptureItem::getDefaultAction(EntityHandle actorHandle, std::int32_t) {
    Entity* actor = actorHandle.resolve();
    if (actor == nullptr) return ActionResult();
    // A dead carrier lets go: his carried item is taken from his body.
    if (Entity* carrier = liveEntity(attached); carrier != nullptr && !carrier->isAlive()) {
        EntityHandle carried = invObject;
        CaptureInvItem::release(*carrier, carried);
        if (Entity* item = liveEntity(carried)) item->remove();
        attached.clear();
    }
    // Looked up again because the block above may just have cleared attached. Past the next line
    // the carrier is either nobody or the actor himself, and the branches below rely on that.
    Entity* carrier = liveEntity(attached);
    if (carrier != nullptr && carrier != actor && carrier->isAlive()) return withCode(kCarriedByOther);
    const std::int32_t team = teamOf(*actor);
    // For the object's own team one use does one thing. If the object lies away from home, the
    // first use only sends it back and scores nothing; a second use, with the object now at home,
    // captures what the actor carries.
    if (team == captureTeam) {
        if (worldPosition() != home) {
            restorePosition();
        } else {
            capture(*actor, team);
        }
    } else if (carrier != nullptr) {
        // Here the actor is the carrier, so this is a drop: the object stays where think() last
        // put it. The branch is also reached from CaptureInvItem::onDropped(), when the item has
        // already been marked as released.
        EntityHandle carried = invObject;
        CaptureInvItem::release(*actor, carried);
        if (Entity* item = liveEntity(carried)) item->remove();
        attached.clear();
    } else {
        pickUp(*actor);
    }
    // The code is 0 even when pickUp() found no room for the item, so the caller cannot tell that
    // case from a successful pick-up.
    return withCode(0);
}

void CaptureItem::capture(Entity& actor, std::int32_t team) {
    // Each handle is resolved inside the loop, so one that no longer leads to an entity is
    // skipped. An actor with two captured objects scores two points, and one with none changes
    // nothing.
    for (EntityHandle handle : actor.getInventory(false)) {
        Entity* item = liveEntity(handle);
        if (item == nullptr || !item->isCaptureItem()) continue;
        // Taken out first, so that leaving the inventory does not pick the
        // object up again; then its object goes home and the item goes.
        CaptureInvItem::release(actor, handle);
        item->restorePosition();
        // A team outside 0 to 8 has no count to raise, but its captured objects have gone home all
        // the same. The sum is made in 64 bits so that adding one to a full count cannot overflow
        // before it is narrowed.
        if (team >= 0 && team < kTeamCount && theWorld != nullptr) {
            std::int32_t& points = theWorld->teams[static_cast<std::size_t>(team)].points;
            points = saturateToInt32(static_cast<std::int64_t>(points) + 1);
        }
    }
}

// The item is named, given its sprite and linked to the object before it enters the inventory,
// while the object's own attached is set only after that succeeds. A refused pick-up therefore
// leaves the object without a carrier.
void CaptureItem::pickUp(Entity& actor) {
    CaptureInvItem* item = CaptureInvItem::createRegistered();
    if (item == nullptr) return;
    invObject = item->getHandle();
    item->setTagName(tagName);
    item->setSprite(spritePath);
    item->attached = ownHandle;
    item->tints = tints;
    const ActionResult added = actor.addToInventory(invObject, 1, 0);
    if (added.code != 0) {
        // Nowhere to keep it: the object stays where it lies.
        item->remove();
        invObject.clear();
        return;
    }
    // The inventory may answer with an entity of its own as the subject; a live one replaces the
    // handle, since later releases look the item up through invObject.
    if (liveEntity(added.subject) != nullptr) invObject = added.subject;
    attached = actor.getHandle();
}

// ---- CaptureItem: stored forms -------------------------------------------------------------

void CaptureItem::describeFields(EntityStream& s) {
    s.beginGroup("CaptureItem");
    s.beginSection("CaptureItem");
    s.transferEntity("InvObject", invObject, false);
    s.transferInt("CaptureTeam", captureTeam, 0, KindInt, 1);
    // Home is written only for saved games. Elsewhere start() takes it from the position at which
    // the object was placed.
    if (entityfiles::savedGameStreaming()) {
        s.transferFloat("Home x", home.x, 0.0f, KindFloat, 0);
        s.transferFloat("Home y", home.y, 0.0f, KindFloat, 0);
        s.transferFloat("Home z", home.z, 0.0f, KindFloat, 0);
    }
    Entity::describeFields(s);
    // Writing must not restart the animation, and a saved game brings back the frame it held.
    const bool filled = entityfiles::fillsFields(s);
    if (entityfiles::rebuildsShownState(filled)) setSequence(String("default"));
    // Set again after the base fields, so the flag holds whatever the data contained.
    if (filled) flags = static_cast<std::uint16_t>(flags | kPassedOver);
}

// The binary order is version, Entity part, item reference, team; home is not part of it. A wrong
// version puts the stream into its failed state before anything more is read.
void CaptureItem::serialise(EntityBinaryStream& pair) {
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        std::int32_t version = 0;
        in.readInt(version);
        if (in.failed()) return;
        if (version != Collectable::kBinaryVersion) {
            reportWarning("game/entity/estream", 328, "incorrect version");
            in.setState(Stream::kFail);
            return;
        }
        Entity::serialise(pair);
        if (in.failed()) return;
        // The old handle must be passed on before the next line overwrites it, or the item it
        // names could no longer be reached from here.
        entityfiles::removeReplaced(invObject, ownHandle);
        invObject = readEntityReference(in);
        in.readInt(captureTeam);
    } else if (pair.output != nullptr) {
        BOStream& out = *pair.output;
        out.writeInt(Collectable::kBinaryVersion);
        Entity::serialise(pair);
        EntityHandle written = invObject;
        // In the unnumbered form the item is named only if the owner has it attached; otherwise an
        // empty reference is written in its place, which keeps the layout the same.
        if (pair.unnumbered) {
            Entity* root = pair.owner.peek();
            if (root == nullptr || !root->isAttached(written)) written = EntityHandle();
        }
        writeEntityReference(out, written, pair.unnumbered);
        out.writeInt(captureTeam);
        return;
    } else {
        return;
    }
    // Only reading gets this far, as writing has returned above.
    if (entityfiles::rebuildsShownState(true)) setSequence(String("default"));
    flags = static_cast<std::uint16_t>(flags | kPassedOver);
}

// ---- CaptureInvItem ------------------------------------------------------------------------

Entity* CaptureInvItem::ClassTypeCaptureInvItem::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String CaptureInvItem::ClassTypeCaptureInvItem::getClassName() { return String("CaptureInvItem"); }
// Made by a pick-up, never placed.
std::int32_t CaptureInvItem::ClassTypeCaptureInvItem::getClassFlags() { return 0; }

CaptureInvItem::ClassTypeCaptureInvItem& CaptureInvItem::classType() {
    static ClassTypeCaptureInvItem type;
    return type;
}

CaptureInvItem* CaptureInvItem::createUnregistered() { return createOfClass<CaptureInvItem>(classType(), false); }
CaptureInvItem* CaptureInvItem::createRegistered() { return createOfClass<CaptureInvItem>(classType(), true); }

CaptureInvItem::CaptureInvItem() { className = String("CaptureInvItem"); }

void CaptureInvItem::initDefaults() {
    Collectable::initDefaults();
    mapFlags = static_cast<std::uint8_t>(mapFlags | 8);
    released = false;
}

void CaptureInvItem::restorePosition() {
    if (Entity* object = liveEntity(attached)) object->restorePosition();
    remove();
}

// The mark is set before the object is used, because that use calls release() on this same item; a
// nested call then skips the use and goes straight to the removal.
void CaptureInvItem::onDropped(EntityHandle formerHolder) {
    if (!released) {
        released = true;
        if (Entity* object = liveEntity(attached)) object->getDefaultAction(formerHolder, 0);
    }
    remove();
}

// Marking comes before the removal, since a mark set afterwards would be too late for onDropped().
// An item of another class is taken out without one, and a dead handle does nothing.
void CaptureInvItem::release(Entity& holder, EntityHandle item) {
    Entity* entity = liveEntity(item);
    if (entity == nullptr) return;
    if (auto* carried = dynamic_cast<CaptureInvItem*>(entity)) carried->released = true;
    // Characters carry these; the character's removal looks in the inventory, then the hands.
    if (auto* actor = dynamic_cast<Actor*>(&holder)) {
        EntityHandle removed;
        actor->removeAny(item, removed, 1);
        return;
    }
    holder.removeFromInventory(item, 1, 0);
}

// The released mark is not stored; initDefaults() sets it to false.
void CaptureInvItem::serialise(EntityBinaryStream& pair) {
    if (!streamClassVersion(pair)) return;
    Collectable::serialise(pair);
}
