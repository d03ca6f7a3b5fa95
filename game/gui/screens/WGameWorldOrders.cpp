// The world view's click orders, selection and group commands. Orders only
// choose: everything that changes the game leaves as a command queued on the
// client, so a replay plays the same game. Only the selection flags, the
// current entity and the groups are written here; the selection and the
// speech partner reach the tick only through the client's frames.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "common/Options.h"
#include "engine/map/MapManager.h"
#include "engine/map/Tile.h"
#include "game/core/WeaponMode.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/combat/Critical.h"
#include "game/gui/screens/WGameWorld.h"
#include "game/gui/screens/WTarget.h"
#include "game/net/Client.h"
#include "game/net/NetCommand.h"
#include "game/viewer/InGameWindow.h"
#include "game/world/PlayerSetup.h"
#include "game/world/World.h"
#include "game/world/WorldLog.h"

namespace {

// Turns clicks, hotkeys and panel buttons into orders for the selected squad members. A click runs
// down a fixed list of cases in dispatchClick, and the first that fits takes it: developer modes,
// a pending skill or item, vehicles, a forced walk, attack, use, and last a plain walk. The order
// methods resolve handles through liveEntity, gather units with selectedMembers, and queue one
// command per unit. Run and control keys travel as bits in modifiers: withRunBit settles them once
// per click, then runsFor decides for each unit. Selection methods write the flags first and hand
// the result to the client afterwards with shareSelection.
constexpr std::int32_t kSneakWhileRunningPerk = 13;
constexpr std::int32_t kTrapsSkillIndex = 3;
// The position in this table is the skill number kept in activeSkill, so the order is fixed:
// kTrapsSkillIndex relies on "traps" standing at 3. The names are also the keys for
// Skills::findIndex and getByName.
const char* const kActiveSkillNames[] = {"sneak",    "lockpick", "steal",   "traps",
                                         "firstAid", "doctor",   "science", "repair"};

// Refuses NaN and infinite coordinates, and the exact triple (-1, -1, -1), which counts as "no
// point". A single -1 is a normal coordinate: (-1, 0, 5) passes.
bool isOrderPoint(const Vector3& point) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return false;
    return !(point.x == -1.0f && point.y == -1.0f && point.z == -1.0f);
}

// The flag and the change stamp are written together, so a changed flag always carries a fresh
// stamp. Needs theWorld to be set.
void setSelectedFlag(Entity& unit, bool on) {
    unit.mapFlags =
        static_cast<std::uint8_t>(on ? unit.mapFlags | MapObject::kMarked : unit.mapFlags & ~MapObject::kMarked);
    unit.changeStamp = theWorld->nextChangeStamp();
}

bool isSelected(const Entity& unit) { return (unit.mapFlags & MapObject::kMarked) != 0; }

}  // namespace

// The one shared instance is built on the first call; callers get a reference and change it in
// place.
DeveloperClickModes& developerClickModes() {
    static DeveloperClickModes modes;
    return modes;
}

// ---- Helpers ---------------------------------------------------------------------

void WGameWorld::shareSelection() {
    if (const Player* player = getPlayer()) client.queueSelection(*player);
}

// Returns the members in squad order, which decides ties in the orders below. Handles that no
// longer resolve are skipped. With livingOnly false, dead members that are still flagged stay in
// the list. The pointers are for use at once, not for keeping.
std::vector<Entity*> WGameWorld::selectedMembers(bool livingOnly) {
    std::vector<Entity*> members;
    Player* player = getPlayer();
    if (player == nullptr) return members;
    for (EntityHandle member : player->squad) {
        Entity* unit = liveEntity(member);
        if (unit == nullptr || !isSelected(*unit)) continue;
        if (livingOnly && !unit->isAlive()) continue;
        members.push_back(unit);
    }
    return members;
}

bool WGameWorld::selectionLocked() const {
    auto* main = dynamic_cast<InGameWindow*>(parent());
    if (main == nullptr) return false;
    // The squad equipment screen shows whoever is selected: selecting another
    // member is how a player turns it to that member.
    const std::int32_t shown = main->currentWindowId();
    return shown != InGameWindow::kGameView && shown != InGameWindow::kSquadEquip;
}

// The result may be null, and callers must check for it: attackWith takes null as fighting without
// an item.
Entity* WGameWorld::activeItemOf(Entity& unit) { return liveEntity(unit.getHandItem(unit.getCurrentHand())); }

// Any run bit passed in is thrown away and worked out again from shift or forceRun. Run mode 2
// then flips it: a plain click runs, and a click with shift walks.
std::uint32_t WGameWorld::withRunBit(std::uint32_t modifiers, bool forceRun) {
    modifiers &= ~kRunBit;
    if ((modifiers & kShiftBit) != 0 || forceRun) modifiers |= kRunBit;
    if (Options::instance().runMode == 2) modifiers ^= kRunBit;
    return modifiers;
}

// The run bit wins over everything else. Without it, only run mode 1 makes a unit run, and then
// only if it stands and is either not sneaking or has the perk.
bool WGameWorld::runsFor(Entity& unit, std::uint32_t modifiers) {
    if ((modifiers & kRunBit) != 0) return true;
    if (Options::instance().runMode != 1 || !unit.isStanding()) return false;
    return !unit.isSneaking() || unit.getAttributes().perks[kSneakWhileRunningPerk] != 0;
}

// An exclusive or: holding the key reverses the option, so it breaks formation when the option is
// on and forms up when it is off.
bool WGameWorld::formationActive() const { return (Options::instance().formationMode != 0) != (formationKeyHeld != 0); }

// ---- Dispatcher -------------------------------------------------------------------

void WGameWorld::dispatchClick(const Point&, std::uint8_t button, std::uint32_t modifiers, bool forceRun) {
    DeveloperClickModes& developer = developerClickModes();
    const EntityHandle hovered = hoveredEntity;
    Entity* target = liveEntity(hovered);
    // This mode takes every click until one lands on an entity whose player index is valid. Only
    // then is the pending flag cleared; a miss logs a message and leaves the mode waiting.
    if (developer.possessPending != 0) {
        developer.profiledActor = hovered;
        const std::int32_t index = target != nullptr ? target->playerIndex : -1;
        if (theWorld != nullptr && index >= 0 && static_cast<std::size_t>(index) < theWorld->players.size()) {
            viewer_.possessed = theWorld->players[static_cast<std::size_t>(index)].index;
            clickSelect(hovered, modifiers);
            developer.possessPending = 0;
        } else if (theWorld != nullptr) {
            // With nothing under the cursor the World's null entity does the printing, so the
            // message still appears.
            Entity* logged = target != nullptr ? target : theWorld->getNullEntity();
            logged->print("Actor does not have a valid player.");
        }
        return;
    }
    if (developer.warpPending != 0) {
        // Cleared before the warp is tried, so the mode lasts one click even if no point is found.
        developer.warpPending = 0;
        warpSelection();
        return;
    }
    // The click that belongs to a counted band drag must not also give an order to the units.
    if (isBandDragging() && bandCounts()) return;
    modifiers = withRunBit(modifiers, forceRun);
    // The count must be above zero before the next line subtracts one from it to reach the last
    // drawn object.
    if (theWorld == nullptr || theWorld->map.getDrawnObjectCount() == 0) return;
    MapObjectCore* topMost = theWorld->map.getDrawnObject(theWorld->map.getDrawnObjectCount() - 1);
    const bool controlBit = (modifiers & kControlBit) != 0;

    // While a skill or item waits for its target, button 2 only cancels that mode; the attack
    // needs another click.
    if (button == 2) {
        if (skillTargeting != 0 || itemTargeting != 0) {
            cancelTargetModes();
        } else if (target != nullptr) {
            orderAttack(hovered, modifiers);
        } else if (topMost != nullptr) {
            orderAttackPoint(*topMost, modifiers);
        }
        return;
    }
    if (button != 1) return;

    // A skill already being aimed is left alone. Otherwise the mode set here is picked up by the
    // next branch within the same click.
    if (target != nullptr && target->isTrap() && target->isArmed() && skillTargeting == 0) {
        // An armed trap is disarmed at once by whoever knows traps best.
        skillTargeting = 1;
        activeSkill = kTrapsSkillIndex;
    }
    if (skillTargeting != 0 || itemTargeting != 0) {
        // A click on empty ground ends the mode without an order, and does not fall through to a
        // walk.
        if (target == nullptr) {
            cancelTargetModes();
            return;
        }
        if (skillTargeting != 0) {
            orderUseSkill(hovered, modifiers, activeSkillName(activeSkill));
            skillTargeting = 0;
            updateCursor();
        }
        if (itemTargeting != 0) {
            itemTargeting = 0;
            updateCursor();
            // The item is looked up now, not when the mode began: it is whatever the first
            // selected unit holds in its current hand at the moment of the click.
            Entity* unit = liveEntity(firstSelectedUnit());
            Entity* item = unit != nullptr ? activeItemOf(*unit) : nullptr;
            if (item != nullptr && item->isUsable())
                client.queueUseItemOn(unit->ownHandle, item->ownHandle, hovered, runsFor(*unit, modifiers));
        }
        return;
    }
    // Vehicle cases come before the general control click. Control on a vehicle boards it; control
    // elsewhere, with a living selected member aboard one, gets out at that point.
    if (target != nullptr && target->isVehicle() && controlBit) {
        orderBoardVehicle(hovered, modifiers);
        return;
    }
    if (anySelectedInVehicle() && controlBit) {
        Vector3 point;
        if (pickLevelPoint(point)) orderLeaveVehicle(point, modifiers);
        return;
    }
    // Standing before the attack and use cases, this lets control force a walk even when an entity
    // lies under the cursor.
    if (controlHeld()) {
        if (walkableUnderCursor()) orderMove(mousePos(), modifiers);
        return;
    }
    if (hoverAttack != 0) {
        if (target != nullptr) {
            orderAttack(hovered, modifiers);
        } else if (topMost != nullptr) {
            orderAttackPoint(*topMost, modifiers);
        }
        return;
    }
    if (hoverUsable != 0 && target != nullptr) {
        // The player's own living units are selected, not talked to or used. If the unit cannot
        // act now the click ends here, without trying the later cases.
        if ((target->isActor() || target->isVehicle()) && target->isAlive() && playerOf(target) == getPlayer()) {
            if (theWorld->canActNow(hovered)) clickSelect(hovered, modifiers);
        } else if (canTalkTo(hovered)) {
            orderTalk(hovered, modifiers);
        } else if (target->isCollectable() && !target->isVehicleWeapon()) {
            orderPickUp(hovered, modifiers);
        } else {
            orderUse(hovered, modifiers);
        }
        return;
    }
    if (groundOrdersAllowed != 0 && walkableUnderCursor()) orderMove(mousePos(), modifiers);
}

void WGameWorld::warpSelection() {
    // A direct change of the World: never in a shared game, and no replay can play it again.
    if (theWorld == nullptr || theWorld->multiplayer != 0) return;
    Vector3 point;
    // Checked before the recording is touched, so a click that finds no point leaves the replay
    // whole.
    if (!pickSurfacePoint(point) || !isOrderPoint(point)) return;
    client.recording.clear();
    client.recordingStopped = true;
    theWorld->recordingStopped = true;
    worldLog("Replay ended: the developer warped the selection");
    for (Entity* member : selectedMembers(false)) theWorld->placeEntityAt(member->ownHandle, point);
}

// ---- Orders -------------------------------------------------------------------------

bool WGameWorld::attackWith(Entity& unit, EntityHandle target, std::uint32_t modifiers, bool single) {
    // Gives one unit its attack order. The result tells orderAttack whether the click was dealt
    // with: for a lone unit this is true even when it only reloads or refuses the target, while in
    // a group those two cases return false.
    const bool run = runsFor(unit, modifiers);
    const bool force = (modifiers & kControlBit) != 0;
    Entity* item = activeItemOf(unit);
    // A held item that is no weapon but needs a target is used on the target instead of attacking.
    // Without control that happens only to friendly targets. The click counts as handled either
    // way, so no blow follows.
    if (item != nullptr && !item->isWeapon() && item->isUsable() && item->needsUseTarget()) {
        if (force || unit.isFriendlyTo(target)) client.queueUseItemOn(unit.ownHandle, item->ownHandle, target, run);
        return true;
    }
    // A weapon that cannot fire is reloaded instead of used, so the attack itself needs a further
    // click. A unit with nothing in hand skips this test.
    if (item != nullptr && !item->canFire()) {
        client.queueReload(unit.ownHandle, EntityHandle());
        return single;
    }
    Entity* victim = liveEntity(target);
    // Without control only hostile entities and breakable things are attacked, which keeps a stray
    // click from hitting neutrals or friends.
    if (!force && !unit.isHostileTo(target) && (victim == nullptr || !victim->isBreakable())) return single;
    const bool aimed = item != nullptr && item->isTargetedShot(unit.ownHandle);
    if (single) {
        // The picker opens only if the attack would go through right now, with no failures
        // reported. Otherwise a plain attack is queued with 0 for aiming.
        if (aimed && canBeAimedAt(target) && unit.canAttackEntity(target, force ? 1 : 0).failures == 0) {
            openTargetPicker(unit.ownHandle, target);
            return true;
        }
        client.queueAttack(unit.ownHandle, target, run, 0, force);
        return true;
    }
    // A group gets no picker, so the units whose item makes targeted shots pass 1 here instead.
    client.queueAttack(unit.ownHandle, target, run, aimed ? 1 : 0, force);
    return true;
}

bool WGameWorld::orderAttack(EntityHandle target, std::uint32_t modifiers) {
    if (getPlayer() == nullptr) return false;
    if (Entity* single = liveEntity(singleSelectedUnit())) return attackWith(*single, target, modifiers, true);
    bool any = false;
    // The call stands to the left of "|| any" on purpose. The other way round, the first success
    // would short-circuit and the remaining members would get no order. The loops below follow the
    // same pattern.
    for (Entity* member : selectedMembers(false)) any = attackWith(*member, target, modifiers, false) || any;
    return any;
}

// The leading :: is needed: inside the class the bare name finds this method and hides the free
// function.
void WGameWorld::openTargetPicker(EntityHandle attacker, EntityHandle target) {
    ::openTargetPicker(*this, attacker, target, &client);
}

bool WGameWorld::orderAttackPoint(const MapObjectCore& object, std::uint32_t modifiers) {
    // Map objects store their corners in quarter units, so 0.25 turns them into world units, and
    // the aim is the middle of the box. Corners at x 8 and 12 become 2.0 and 3.0, giving 2.5.
    const Vector3 low(static_cast<float>(object.position.x) * 0.25f, static_cast<float>(object.position.y) * 0.25f,
                      static_cast<float>(object.position.z) * 0.25f);
    const Vector3 high(static_cast<float>(object.farCorner.x) * 0.25f, static_cast<float>(object.farCorner.y) * 0.25f,
                       static_cast<float>(object.farCorner.z) * 0.25f);
    const Vector3 aim((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f);
    bool any = false;
    for (Entity* member : selectedMembers(false)) {
        Entity* weapon = activeItemOf(*member);
        if (weapon == nullptr || !weapon->isWeapon()) continue;
        // A point on the ground is no target for a blow: the mode in use decides, not the kind of item.
        const String& range = weapon->getCurrentWeaponMode().rangeClass;
        if (range == String("Hand2Hand") || range == String("Melee")) continue;
        if (weapon->canFire()) {
            any = client.queueAttackPosition(member->ownHandle, aim, runsFor(*member, modifiers)) || any;
        } else {
            // A reload does not count as an attack, so a group that only reloads returns false.
            client.queueReload(member->ownHandle, EntityHandle());
        }
    }
    return any;
}

bool WGameWorld::orderUse(EntityHandle target, std::uint32_t modifiers) {
    Entity* used = liveEntity(target);
    if (used == nullptr) return false;
    if (used->isVehicle() && (modifiers & kControlBit) != 0) return orderBoardVehicle(target, modifiers);
    // The dead are let through even when they are not usable.
    if (!used->isUsable() && !used->isDead()) return false;
    Entity* unit = liveEntity(firstSelectedUnit());
    if (unit == nullptr) return false;
    // An empty item handle means the target is used with no item. Boarding a vehicle is sent the
    // same way.
    return client.queueUseItemOn(unit->ownHandle, EntityHandle(), target, runsFor(*unit, modifiers));
}

bool WGameWorld::orderBoardVehicle(EntityHandle vehicle, std::uint32_t modifiers) {
    Entity* car = liveEntity(vehicle);
    if ((modifiers & kControlBit) == 0 || car == nullptr || !car->isVehicle() || getPlayer() == nullptr) return false;
    bool any = false;
    for (Entity* member : selectedMembers(true)) {
        // Members already in a vehicle are left out, so a mixed group sends only those on foot.
        if (liveEntity(member->vehicle) != nullptr) continue;
        any = client.queueUseItemOn(member->ownHandle, EntityHandle(), vehicle, runsFor(*member, modifiers)) || any;
    }
    return any;
}

bool WGameWorld::orderLeaveVehicle(const Vector3& point, std::uint32_t modifiers) {
    // The control bit is tested again although dispatchClick has done so, so that no other caller
    // can empty a vehicle by a plain click.
    if ((modifiers & kControlBit) == 0 || getPlayer() == nullptr || !isOrderPoint(point)) return false;
    bool any = false;
    for (Entity* member : selectedMembers(true)) {
        if (liveEntity(member->vehicle) == nullptr) continue;
        any = client.queueDisembark(member->ownHandle, point) || any;
    }
    return any;
}

bool WGameWorld::orderPickUp(EntityHandle item, std::uint32_t modifiers) {
    Entity* unit = liveEntity(firstSelectedUnit());
    if (unit == nullptr || liveEntity(item) == nullptr) return false;
    return client.queueUseEntity(unit->ownHandle, item, 0, runsFor(*unit, modifiers));
}

bool WGameWorld::orderUseSkill(EntityHandle target, std::uint32_t modifiers, const String& skill) {
    Player* player = getPlayer();
    if (player == nullptr) return false;
    // Stealing from an entity of one's own player is no matter of skill: the first selected unit
    // simply uses it, and no skill command is queued.
    if (skill == String("steal") && playerOf(liveEntity(target)) == player) {
        Entity* unit = liveEntity(firstSelectedUnit());
        if (unit == nullptr) return false;
        client.queueUseItemOn(unit->ownHandle, EntityHandle(), target, runsFor(*unit, modifiers));
        return true;
    }
    Entity* best = nullptr;
    // The start value lies low enough for a member with a negative skill to be chosen. The
    // comparison is strict, so the earlier squad member wins a tie: of 40, 55 and 55 the second is
    // sent.
    std::int32_t bestValue = -1000;
    for (Entity* member : selectedMembers(false)) {
        const std::int32_t value = member->getAttributes().skills.getByName(skill);
        if (value > bestValue) {
            best = member;
            bestValue = value;
        }
    }
    if (best == nullptr) return false;
    const int index = Skills::findIndex(skill);
    return client.queueUseSkillOn(best->ownHandle, target, static_cast<std::uint32_t>(index < 0 ? 0 : index),
                                  runsFor(*best, modifiers));
}

bool WGameWorld::orderTalk(EntityHandle target, std::uint32_t modifiers) {
    Entity* partner = liveEntity(target);
    if (partner == nullptr) return false;
    Entity* nearest = nullptr;
    // Distances stay squared, which spares the root. Starting from the reach means that only
    // members closer than it qualify, and each nearer one lowers the bar; with nobody in reach no
    // order is given.
    float bestSquared = kTalkReachSquared;
    for (Entity* member : selectedMembers(false)) {
        const float squared = (member->worldPosition() - partner->worldPosition()).lengthSquared();
        if (squared < bestSquared) {
            nearest = member;
            bestSquared = squared;
        }
    }
    if (nearest == nullptr) return false;
    return client.queueTalkTo(nearest->ownHandle, target, runsFor(*nearest, modifiers));
}

// True means the target was an actor or vehicle of this player, not that the selection changed:
// selectUnit and selectVehicleDriver may still refuse.
bool WGameWorld::clickSelect(EntityHandle target, std::uint32_t modifiers) {
    Entity* unit = liveEntity(target);
    Player* player = getPlayer();
    if (unit == nullptr || player == nullptr || playerOf(unit) != player) return false;
    const bool exclusive = (modifiers & kShiftBit) == 0;
    if (unit->isActor()) {
        selectUnit(target, exclusive);
        return true;
    }
    if (unit->isVehicle()) {
        selectVehicleDriver(target, exclusive);
        return true;
    }
    return false;
}

bool WGameWorld::anySelectedInVehicle() {
    for (Entity* member : selectedMembers(true))
        if (liveEntity(member->vehicle) != nullptr) return true;
    return false;
}

// Also true when no living member is selected, so it does not prove that anyone sits in a vehicle.
bool WGameWorld::noSelectedOnFoot() {
    for (Entity* member : selectedMembers(true))
        if (liveEntity(member->vehicle) == nullptr) return false;
    return true;
}

bool WGameWorld::canTalkTo(EntityHandle target) {
    Entity* other = liveEntity(target);
    if (other == nullptr || !other->isActor() || !other->isAlive() || other->playerIndex == 1) return false;
    const String speech = other->getClickSpeech();
    // The text "None" counts as having no speech, the same as an empty one. The roles listed make
    // an entity worth talking to even without it.
    return (!speech.empty() && speech != String("None")) || other->isGeneral() || other->isRecruitMaster() ||
           other->isQuarterMaster() || other->canGamble() || other->canBarter();
}

// ---- Movement -----------------------------------------------------------------------

bool WGameWorld::orderMove(const Point&, std::uint32_t modifiers) {
    Vector3 point;
    // The click position is not used; the pick methods find the point themselves. Without control
    // a climb point is tried first, and a level point only if there is none.
    const bool found =
        (modifiers & kControlBit) != 0 ? pickSurfacePoint(point) : (pickClimbPoint(point) || pickLevelPoint(point));
    if (!found || !isOrderPoint(point)) return false;
    return orderGroupMove(point, modifiers);
}

Vector3 WGameWorld::ontoExitGrid(const Vector3& target, const Vector3& exitPoint) {
    // Walks the straight line from a member's own target to the clicked exit point and stops just
    // past the first spot on the grid, so members keep some of their spacing.
    const Vector3 toPoint = exitPoint - target;
    const float length = std::sqrt(toPoint.lengthSquared());
    // Quarter units: one map cell at a time towards the clicked exit tile,
    // then half a unit further in, so a walk that ends a little short still
    // ends on the grid.
    constexpr int kStepsInside = 2;
    const int steps = static_cast<int>(std::ceil(length * 4.0f));
    for (int step = 0; step < steps; ++step) {
        if (!theWorld->isExitGridPoint(target + toPoint * (static_cast<float>(step) / static_cast<float>(steps))))
            continue;
        // The clamp keeps the end from overshooting the clicked point when the grid begins within
        // the last steps.
        const int inside = std::min(step + kStepsInside, steps);
        return target + toPoint * (static_cast<float>(inside) / static_cast<float>(steps));
    }
    return exitPoint;
}

bool WGameWorld::orderGroupMove(const Vector3& point, std::uint32_t modifiers) {
    if (getPlayer() == nullptr || !isOrderPoint(point)) return false;
    const std::vector<Entity*> members = selectedMembers(false);
    if (members.empty()) return false;
    Vector3 centre;
    for (Entity* member : members) centre = centre + member->worldPosition();
    centre = centre * (1.0f / static_cast<float>(members.size()));
    // The widest distance from the centre that a formation keeps, growing with the squad. Four
    // members give 4.0, so one standing 6 units out is drawn in to 4, in the same direction.
    const float radius = static_cast<float>(members.size()) * 0.5f + 2.0f;
    const bool formation = formationActive();
    // A squad sent to an exit leaves only once every member stands on it.
    const bool toExit = theWorld->isExitGridPoint(point);
    for (Entity* member : members) {
        Vector3 offset = member->worldPosition() - centre;
        const float length = std::sqrt(offset.lengthSquared());
        // A member exactly at the centre has no direction, and dividing by its length of zero
        // would spoil the target. A lone unit is always in this case and so walks to the point
        // itself.
        const Vector3 unitOffset = length > 0.0f ? offset * (1.0f / length) : Vector3();
        Vector3 target;
        if (formation) {
            if (length > radius) offset = unitOffset * radius;
            target = point + offset;
        } else {
            // Out of formation each member goes one unit from the point, on the side where it now
            // stands, so the group does not pile up. If it cannot stand there it takes the point
            // itself.
            target = point + unitOffset;
            if (!member->canStandAt(target, 1)) target = point;
        }
        if (toExit) target = ontoExitGrid(target, point);
        // Only control and alt are passed on as they came. The run bit is decided per member, so
        // one order can make some run and others walk.
        std::uint32_t flags = modifiers & (kControlBit | kAltBit);
        if (runsFor(*member, modifiers)) flags |= kRunBit;
        client.queueMoveTo(member->ownHandle, target, static_cast<std::uint16_t>(flags));
    }
    return true;
}

// ---- Selection ----------------------------------------------------------------------

void WGameWorld::toggleSelected(EntityHandle handle, bool exclusive) {
    // Does not ask whether the unit is alive or may act; selectUnit checks that beforehand. The
    // clearing must come before the toggle, or it would wipe the flag just set. The selection is
    // shared last, once the flags are final.
    Player* player = getPlayer();
    Entity* unit = liveEntity(handle);
    if (player == nullptr || unit == nullptr) return;
    if (exclusive) player->clearSelection();
    setSelectedFlag(*unit, !isSelected(*unit));
    shareSelection();
    stopViewing();
}

void WGameWorld::selectUnit(EntityHandle handle, bool exclusive) {
    if (selectionLocked()) return;
    cancelTargetModes();
    Player* player = getPlayer();
    Entity* unit = liveEntity(handle);
    if (player == nullptr || unit == nullptr) return;
    // A unit that is dead or out of turn leaves the selection as it is; an exclusive click still
    // moves the view to it.
    if (!theWorld->canActNow(handle) || !unit->isAlive()) {
        if (exclusive) centreOnEntity(handle);
        // Out of turn a member may still be looked at: the screens that show
        // a member show this one until the selection or the screen changes.
        if (unit->isAlive() && player->indexOfMember(handle) < static_cast<std::int32_t>(player->squad.size()))
            viewedMember_ = handle;
        return;
    }
    if (exclusive) {
        // Stays true only if this unit is selected and no other member is. Clicking the sole
        // selected unit again therefore glides the view to it.
        bool onlyThis = true;
        for (EntityHandle member : player->squad) {
            Entity* other = liveEntity(member);
            if (other != nullptr && isSelected(*other) != (other == unit)) onlyThis = false;
        }
        if (onlyThis) glideToEntity(handle);
    }
    toggleSelected(handle, exclusive);
    // A click with shift may just have deselected the unit, and then the current entity stays as
    // it was.
    if (isSelected(*unit)) setCurrentEntity(handle);
}

// The viewed member is checked on each call, so once it dies or vanishes the screens fall back to
// the first selected unit.
EntityHandle WGameWorld::shownMember() {
    Entity* viewed = liveEntity(viewedMember_);
    if (viewed != nullptr && viewed->isAlive()) return viewedMember_;
    return firstSelectedUnit();
}

void WGameWorld::selectVehicleDriver(EntityHandle vehicle, bool exclusive) {
    if (selectionLocked()) return;
    cancelTargetModes();
    Player* player = getPlayer();
    Entity* car = liveEntity(vehicle);
    if (player == nullptr || car == nullptr || car->isVehicleEmpty()) return;
    for (EntityHandle member : player->squad) {
        Entity* driver = liveEntity(member);
        // A vehicle is selected through the squad member driving it, and the search stops at the
        // first one. If no squad member drives, nothing changes.
        if (driver == nullptr || !car->isDriver(member)) continue;
        if (exclusive) {
            bool onlyThis = true;
            for (EntityHandle other : player->squad) {
                Entity* unit = liveEntity(other);
                if (unit != nullptr && isSelected(*unit) != (unit == driver)) onlyThis = false;
            }
            if (onlyThis) glideToEntity(member);
        }
        toggleSelected(member, exclusive);
        if (isSelected(*driver)) setCurrentEntity(member);
        return;
    }
}

void WGameWorld::selectSquadSlot(std::int32_t slot, bool exclusive) {
    if (selectionLocked()) return;
    Player* player = getPlayer();
    if (player == nullptr) return;
    selectUnit(player->getActorMemberHandle(slot), exclusive);
}

void WGameWorld::selectAll() {
    if (selectionLocked() || theWorld == nullptr || theWorld->turnMode == 1) return;
    cancelTargetModes();
    Player* player = getPlayer();
    if (player == nullptr) return;
    for (EntityHandle member : player->squad) {
        Entity* unit = liveEntity(member);
        // Flags are only added here: a member who cannot act now keeps the flag it had. The
        // selection is shared once after the loop, not once per member.
        if (unit != nullptr && theWorld->canActNow(member)) setSelectedFlag(*unit, true);
    }
    shareSelection();
    focusFirstSelected();
}

void WGameWorld::storeGroup(std::int32_t group) {
    if (theWorld == nullptr || theWorld->turnMode == 1 || theWorld->turnMode == 2) return;
    // Must come before the cast to size_t below, which would turn a negative group into a huge
    // index.
    if (group < 0 || group >= Player::kGroupCount) return;
    cancelTargetModes();
    Player* player = getPlayer();
    if (player == nullptr) return;
    addSelectedMembers(player->groups[static_cast<std::size_t>(group)].members, *player);
}

void WGameWorld::recallGroup(std::int32_t group) {
    if (theWorld == nullptr || theWorld->turnMode == 1 || theWorld->turnMode == 2) return;
    if (group < 0 || group >= Player::kGroupCount) return;
    cancelTargetModes();
    Player* player = getPlayer();
    if (player == nullptr) return;
    // If selectOnly reports false, nothing is shared and the current entity stays.
    if (!selectOnly(player->groups[static_cast<std::size_t>(group)].members, *player)) return;
    shareSelection();
    focusFirstSelected();
}

// A handle that does not resolve is ignored, so the current entity is not replaced by a dead
// reference.
void WGameWorld::setCurrentEntity(EntityHandle entity) {
    Player* player = getPlayer();
    if (player != nullptr && liveEntity(entity) != nullptr) player->currentEntity = entity;
}

// Picks by squad order, not by the order of clicking. With nobody selected the current entity is
// left alone.
void WGameWorld::focusFirstSelected() {
    Player* player = getPlayer();
    if (player == nullptr) return;
    for (EntityHandle member : player->squad) {
        Entity* unit = liveEntity(member);
        if (unit != nullptr && isSelected(*unit)) {
            player->currentEntity = member;
            return;
        }
    }
}

void WGameWorld::resetCurrentEntity() {
    Player* player = getPlayer();
    if (player == nullptr || player->squad.empty()) return;
    for (EntityHandle member : player->squad) {
        Entity* unit = liveEntity(member);
        if (unit != nullptr && isSelected(*unit)) {
            player->currentEntity = member;
            return;
        }
    }
    // Unlike focusFirstSelected, this does not accept an empty selection: the first squad member
    // becomes current and is selected as well, provided its handle still resolves.
    const EntityHandle first = player->squad.front();
    if (liveEntity(first) == nullptr) return;
    player->currentEntity = first;
    toggleSelected(first, true);
}

void WGameWorld::glideToEntity(EntityHandle entity) {
    if (const Entity* target = liveEntity(entity)) glideTo(target->worldPosition());
}

void WGameWorld::setSpeechPartner(EntityHandle entity) {
    Player* player = getPlayer();
    if (player == nullptr || liveEntity(entity) == nullptr) return;
    // A sight source of the tick: it reaches the World through the client's frames.
    client.queueSpeechPartner(*player, entity);
}

void WGameWorld::clearSpeechPartner() {
    Player* player = getPlayer();
    if (player == nullptr) return;
    // An empty handle clears the partner, sent through the same queue as setting one, so both stay
    // in order.
    client.queueSpeechPartner(*player, EntityHandle());
}

// ---- Target modes -------------------------------------------------------------------

String WGameWorld::activeSkillName(std::int32_t index) {
    // Numbers out of range are clamped, not refused. The last index is 7, so -3 gives "sneak" and
    // 12 gives "repair".
    const std::int32_t last = static_cast<std::int32_t>(std::size(kActiveSkillNames)) - 1;
    return String(kActiveSkillNames[index < 0 ? 0 : (index > last ? last : index)]);
}

void WGameWorld::selectSkill(std::int32_t index) {
    itemTargeting = 0;
    // Sneaking needs no target and is ordered at once. The other skills only arm the mode, and the
    // next click in dispatchClick supplies the target.
    if (activeSkillName(index) != String("sneak")) {
        skillTargeting = 1;
        activeSkill = index;
        updateCursor();
        return;
    }
    Player* player = getPlayer();
    if (player == nullptr || player->squad.empty()) return;
    const std::vector<Entity*> members = selectedMembers(false);
    std::size_t sneaking = 0;
    for (Entity* member : members) sneaking += member->isSneaking() ? 1 : 0;
    // A mixed group all sneak; otherwise everyone toggles.
    const bool mixed = sneaking != 0 && sneaking != members.size();
    const int sneak = Skills::findIndex(String("sneak"));
    for (Entity* member : members) {
        if (mixed && member->isSneaking()) continue;
        client.queueUseSkillOn(member->ownHandle, EntityHandle(), static_cast<std::uint32_t>(sneak < 0 ? 0 : sneak),
                               false);
    }
}

// Clears the skill mode, as selectSkill clears the item mode, so that one click does not serve
// both. The cursor is updated after the flags are set.
void WGameWorld::beginItemUse() {
    skillTargeting = 0;
    itemTargeting = 1;
    updateCursor();
}

void WGameWorld::cancelTargetModes() {
    skillTargeting = 0;
    itemTargeting = 0;
    updateCursor();
}

// ---- Group commands -----------------------------------------------------------------

void WGameWorld::sendSimpleCommand(std::uint8_t opcode) {
    for (Entity* member : selectedMembers(false)) client.queueSimpleCommand(member->ownHandle, opcode);
}

void WGameWorld::rotateUnits(std::uint32_t direction) {
    for (Entity* member : selectedMembers(false))
        client.queueItemValueCommand(member->ownHandle, EntityHandle(), direction, NetCommand::Rotate);
}

void WGameWorld::useHand(std::int32_t hand) {
    for (Entity* member : selectedMembers(false)) {
        Entity* item = liveEntity(member->getHandItem(hand));
        if (item == nullptr) continue;
        const EntityHandle self = member->ownHandle;
        // These two kinds are used from the hand like other expendables. The remaining traps are
        // skipped further down, before the weapon and usable tests can see them.
        const bool placedTrap =
            item->isTrap() && (item->itemType == String("Pressure Mine") || item->itemType == String("Beacon"));
        // The order of the tests matters: an expendable item is used on its holder before the
        // weapon test is reached, so only weapons that are not expendable are reloaded.
        if ((item->isExpendable() && !item->isTrap()) || placedTrap) {
            client.queueUseItemOn(self, item->ownHandle, self, false);
        } else if (item->isTrap()) {
            continue;
        } else if (item->isWeapon()) {
            // Names the item in the chosen hand, which need not be the current one; the attack
            // orders pass an empty handle here instead.
            client.queueReload(self, item->ownHandle);
        } else if (item->isUsable() && item->isSkillConsumable() && member->canUseSkillOn(item->itemType)) {
            client.queueUseItemOn(self, item->ownHandle, self, false);
        } else if (item->isUsable() && item->isGeiger()) {
            client.queueUseItemOn(self, item->ownHandle, self, false);
        }
    }
}

void WGameWorld::setSentryMode(std::uint32_t mode) {
    // Sentry mode is refused in turn modes 1 and 2, the very modes orderOverwatch requires, so at
    // most one of the two works at a time.
    if (theWorld == nullptr || theWorld->turnMode == 1 || theWorld->turnMode == 2) return;
    for (Entity* member : selectedMembers(true)) client.queueSetSentryMode(member->ownHandle, mode);
}

void WGameWorld::orderOverwatch() {
    if (theWorld == nullptr || (theWorld->turnMode != 1 && theWorld->turnMode != 2)) return;
    // Only the first selected unit goes on overwatch, however many are selected, and only if it
    // can still act in this turn.
    Entity* unit = liveEntity(firstSelectedUnit());
    if (unit != nullptr && unit->canActInTurn()) client.queueOverwatch(unit->ownHandle);
}

// Unlike the sentry mode, the accuracy may be set in any turn mode.
void WGameWorld::setSentryAccuracy(std::uint32_t value) {
    for (Entity* member : selectedMembers(true)) client.queueSetSentryAccuracy(member->ownHandle, value);
}
