/*
 * Carries out script actions on tagged items and doors, on the minimap and on the lives of
 * entities. The tag-driven ones turn a tag into handles and resolve each with liveEntity() just
 * before use, because an earlier call may have removed the entity. The two give actions share one
 * path: find the item, find its holder, release it, then add the released handle to the receiver.
 * The minimap actions reach their window through gameWindow() and do nothing when it is absent.
 */
#include "script/ItemActions.h"

#include <cmath>
#include <vector>

#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/Zone.h"
#include "script/ActionHelpers.h"
#include "script/TaggedEntities.h"

using namespace actionhelpers;

namespace {

constexpr const char* kItemActionsSource = "script/item-actions";
constexpr const char* kNoItem = "no item selected or more than one item found";
constexpr const char* kNoUnit = "script did not specify a unit - aborting";
/// The squad the give actions trade with.
constexpr std::size_t kHumanPlayer = 1;
/// The query's radius; its nearest match counts at any distance.
constexpr float kReceiverRadius = 30.0f;
/// Relation mode of the query: the reference entity's own player only.
constexpr int kOwnPlayer = 2;

/// The holder gives one of the item up; the part released, or none when the
/// holder could not let go of it (an item in a hand stays where it is rather
/// than being held twice).
EntityHandle release(Entity& holder, EntityHandle item) {
    // Code 0 alone is not enough: the subject must also resolve to a live entity, since callers
    // add it to another inventory. They use this returned handle, not the one they asked for.
    const ActionResult result = holder.removeFromInventory(item, 1, 0);
    if (result.code != 0 || liveEntity(result.subject) == nullptr) {
        reportWarning(kItemActionsSource, __LINE__, "could not take the item from its holder");
        return EntityHandle();
    }
    return result.subject;
}

/// The in-game main window; null without one.
InGameWindow* gameWindow() {
    // The links are checked left to right, so a non-null result also proves that theWorld is set;
    // ActionJamMinimap::start relies on this when it writes to theWorld unchecked.
    return theWorld != nullptr && theWorld->handler != nullptr ? theWorld->handler->inGameWindow() : nullptr;
}

/// Toward zero, as a cast would, but safe for any float.
std::int32_t toCell(float worldValue) {
    // Four cells make one world unit: 2.5 gives 10, 2.6 gives 10.4 and so 10, and -0.3 gives -1.2
    // and so -1. Widening to double first keeps a large float from overflowing in the
    // multiplication.
    return saturateFloatToInt32(std::trunc(static_cast<double>(worldValue) * 4.0));
}

}  // namespace

// ---- Give Item to NPC ------------------------------------------------------------------------

void ActionGiveItemToNPC::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Unit", unit, "", kShown);
    stream.transferEntityName("Item", item, "", kShown);
}

String ActionGiveItemToNPC::getDescription() { return "Give item tagged " + item + " to " + unit; }

void ActionGiveItemToNPC::start() {
    const EntityHandleList items = taggedEntities(item);
    // Exactly one match is required, so an unused tag and a tag shared by two items both stop
    // here, before any inventory is touched.
    if (items.size() != 1) {
        reportWarning(kItemActionsSource, __LINE__, "%s", kNoItem);
        return;
    }
    if (theWorld == nullptr || theWorld->players.size() <= kHumanPlayer) return;
    const EntityHandle thing = items.front();
    Entity* holder = nullptr;
    const Player& squad = theWorld->players[kHumanPlayer];
    const auto members = static_cast<std::int32_t>(squad.squad.size());
    // The test on holder ends the search at the first living member with the item, so squad order
    // decides. Members whose handle no longer resolves are passed over.
    for (std::int32_t i = 0; i < members && holder == nullptr; ++i) {
        Entity* member = liveEntity(squad.getMemberHandle(i));
        if (member != nullptr && member->hasItem(thing)) holder = member;
    }
    if (holder == nullptr) {
        reportWarning(kItemActionsSource, __LINE__, "no human actor has item");
        return;
    }
    const EntityHandle released = release(*holder, thing);
    if (released.isNull()) return;
    const EntityHandleList units = taggedOrWarn(kItemActionsSource, unit, kNoUnit);
    if (units.empty()) return;
    if (Entity* receiver = liveEntity(units.front())) receiver->addToInventory(released, 1, 1);
}

// ---- Give Item from NPC to Human ------------------------------------------------------------------

void ActionGiveItemToHuman::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Unit", unit, "", kShown);
    stream.transferEntityName("Item", item, "", kShown);
}

String ActionGiveItemToHuman::getDescription() { return "Give item tagged " + item + " from " + unit + " to human"; }

void ActionGiveItemToHuman::start() {
    const EntityHandleList items = taggedEntities(item);
    if (items.empty()) {
        reportWarning(kItemActionsSource, __LINE__, "%s", kNoItem);
        return;
    }
    EntityHandle thing;
    // The tag may cover several entities; list order picks the first living one that is
    // collectable. If nobody turns out to hold that one, no second item is tried.
    for (EntityHandle candidate : items) {
        Entity* entity = liveEntity(candidate);
        if (entity != nullptr && entity->isCollectable()) {
            thing = candidate;
            break;
        }
    }
    if (thing.isNull()) {
        reportWarning(kItemActionsSource, __LINE__, "no item selected");
        return;
    }
    const EntityHandleList units = taggedOrWarn(kItemActionsSource, unit, kNoUnit);
    if (units.empty()) return;
    Entity* holder = nullptr;
    for (EntityHandle candidate : units) {
        Entity* entity = liveEntity(candidate);
        if (entity != nullptr && entity->hasItem(thing)) {
            holder = entity;
            break;
        }
    }
    if (holder == nullptr) {
        reportWarning(kItemActionsSource, __LINE__, "no actor has item");
        return;
    }
    const Vector3 from = holder->getPosition();
    const EntityHandle released = release(*holder, thing);
    if (released.isNull()) return;
    if (theWorld->players.size() <= kHumanPlayer || theWorld->players[kHumanPlayer].squad.empty()) return;
    // Squad member 0 only tells the query which player to match through kOwnPlayer; the search is
    // centred on the giver. Of two living members 3 and 12 units from the giver, the one at 3
    // receives the item.
    const NearbyEntityQuery nearest(theWorld->players[kHumanPlayer].getActorMemberHandle(0), from, kReceiverRadius, 1,
                                    kOwnPlayer);
    Entity* receiver = liveEntity(nearest.nearest);
    if (receiver == nullptr) {
        reportWarning(kItemActionsSource, __LINE__, "no human actor is Alive");
        return;
    }
    receiver->addToInventory(released, 1, 1);
}

// ---- Lock/Unlock Door ----------------------------------------------------------------------------

void ActionLockDoor::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Door", door, "", kShown);
    stream.transferBool("LockState", lock, true, KindBool, kShown);
}

String ActionLockDoor::getDescription() { return "Lock/Unlock Door: " + door; }

void ActionLockDoor::start() {
    for (EntityHandle handle : taggedOrWarn(kItemActionsSource, door, kNoUnit)) {
        // One field serves both ways: true locks and false unlocks. The state is set, not flipped,
        // so running the action twice leaves the same result.
        if (Entity* entity = liveEntity(handle)) entity->setLocked(lock);
    }
}

// ---- Minimap ---------------------------------------------------------------------------------------

void ActionJamMinimap::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferBool("Jam State", jam, true, KindBool, kShown);
}

String ActionJamMinimap::getDescription() { return String(jam ? "Jam Minimap" : "Unjam Minimap"); }

void ActionJamMinimap::start() {
    // The window is required even for the World's flag: without it neither is changed. With it
    // both take the same jam value, so the flag and the present minimap agree.
    InGameWindow* window = gameWindow();
    if (window == nullptr) return;
    // The jam is the World's: a minimap made later starts jammed.
    theWorld->minimapJammed = jam ? 1 : 0;
    window->jamMinimap(jam);
}

void ActionPingMinimap::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferEntityName("Ping on unit", unit, "", kShown);
    stream.transferColor("with color", colour, ColorVector(1.0f, 1.0f, 1.0f), kShown);
}

String ActionPingMinimap::getDescription() { return "Ping Minimap on: " + unit; }

void ActionPingMinimap::start() {
    // Checked up front so that without a window the tag is not even looked up.
    if (gameWindow() == nullptr) return;
    for (EntityHandle handle : taggedOrWarn(kItemActionsSource, unit, kNoUnit)) {
        Entity* entity = liveEntity(handle);
        // Looked up again each time: the window may go while it is told.
        InGameWindow* window = gameWindow();
        if (entity == nullptr || window == nullptr) continue;
        const Vector3 at = entity->getPosition();
        window->pingMinimap(Integer3(toCell(at.x), toCell(at.y), toCell(at.z)), colour);
    }
}

// ---- Zone of death -----------------------------------------------------------------------------------

void ActionZoneOfDeath::describeFields(EntityStream& stream) {
    TriggerAction::describeFields(stream);
    stream.transferZoneName("Location", location, "Anywhere", kShown);
    stream.transferBool("Outside location", outside, false, KindBool, kShown);
    std::vector<String> deaths;
    if (listsChoices(stream)) {
        deaths = {String("Normal"), String("Explode"), String("Cutinhalf"), String("Electrify"),
                  String("Melt"),   String("Fire"),    String("Riddled"),   String("Bighole")};
    }
    // A normal death is kept as the empty text and shown and stored as "Normal".
    if (deathType.empty()) deathType = "Normal";
    stream.transferChoice("Death Type", deathType, "Normal", deaths, listsChoices(stream) ? listHeight(deaths) : 0,
                          kShown);
    // Undoes the substitution made before the transfer, also when the stream itself supplied
    // Normal. Empty thus goes out as Normal and comes back empty, while Fire stays Fire.
    if (deathType == "Normal") deathType = String();
}

String ActionZoneOfDeath::getDescription() {
    return String("Kill everyone ") + (outside ? "not in" : "in") + " location " + location;
}

void ActionZoneOfDeath::start() {
    if (theWorld == nullptr) return;
    const Zone zone = theWorld->findZone(location);
    EntityHandleList everyone;
    theWorld->collectAllEntities(everyone);
    // By handle: a death may remove entities, the dying one's belongings included.
    for (EntityHandle handle : everyone) {
        Entity* entity = liveEntity(handle);
        if (entity != nullptr && zone.containsEntity(handle) && !outside) entity->kill(deathType);
        // Resolved again because the kill above may have removed the entity. The two tests exclude
        // each other through outside, so an entity is killed at most once per run: with outside
        // false, one in the zone dies at the first test and the second can never pass.
        entity = liveEntity(handle);
        if (entity != nullptr && !zone.containsEntity(handle) && outside) entity->kill(deathType);
    }
}

// ---- Brain Extraction ----------------------------------------------------------------------------------

void ActionBrainExtraction::start() {
    if (theWorld == nullptr) return;
    // Once the subject no longer resolves to a living entity, starting the action again has no
    // effect.
    if (Entity* subject = liveEntity(theWorld->brainExtractionSubject)) subject->kill(String("Explode"));
}
