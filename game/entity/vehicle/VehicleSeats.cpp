// The vehicle's seats: boarding and leaving by use, who drives, where a
// leaving occupant is put down, and emptying the seats when the vehicle dies.

#include <algorithm>
#include <cmath>

#include "engine/map/MapSearch.h"
#include "engine/math/Saturate.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/collectable/VehicleController.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"

namespace {

// Four cells make one world unit, so 2.5 becomes 10; the placing code multiplies by 0.25 to go
// back.
std::int32_t cells(float worldValue) { return saturateFloatToInt32(worldValue * 4.0f); }

bool valid(EntityHandle handle) { return liveEntity(handle) != nullptr; }

ActionResult refusal(ActionResult result, const char* reason) {
    result.code = 1;
    result.reason = String(reason);
    return result;
}

/// Anything but the occupant touching the box.
bool touchesAnything(Entity* occupant, const Box3& box) {
    TouchSearch search;
    search.setBox(box);
    search.includeTrellis = 1;
    search.includeEntities = 1;
    // The occupant takes the search's own stamp so that the search passes over it; otherwise its
    // own body could count as the obstacle.
    occupant->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.done != 0;
}

/// Puts the entity at the point: re-filed when on the map, else only its box follows.
void putAt(Entity* entity, const Vector3& at) {
    entity->setWorldPosition(at);
    if (!entity->footprint.isZero()) {
        entity->updateMapCells();
        return;
    }
    const Vector3 foot = at + entity->drawingOffset;
    const Integer3 corner(cells(foot.x), cells(foot.y), cells(foot.z));
    // The far corner moves by the same step as the near one, and must do so before position is
    // overwritten. With position 10, far corner 14 and a new corner of 20 it becomes 24, so the
    // size stays 4.
    entity->farCorner = entity->farCorner + (corner - entity->position);
    entity->position = corner;
    entity->updateScreenExtents();
}

}  // namespace

// ---- Queries ---------------------------------------------------------------------------------

bool Vehicle::isVehicleEmpty() {
    if (valid(driver) || valid(gunner)) return false;
    return std::none_of(std::begin(seats), std::end(seats), valid);
}

bool Vehicle::isDriver(EntityHandle handle) { return handle == driver && valid(driver); }

bool Vehicle::isGunner(EntityHandle handle) { return handle == gunner && valid(gunner); }

bool Vehicle::isOccupant(EntityHandle handle) {
    if (handle == driver || (gunnerEnabled && handle == gunner)) return true;
    return std::find(std::begin(seats), std::end(seats), handle) != std::end(seats);
}

// Falls back from the driver to an enabled gunner and then to the first live passenger, so the
// answer need not be the one at the wheel.
EntityHandle Vehicle::getDriverHandle() {
    if (valid(driver)) return driver;
    if (gunnerEnabled && valid(gunner)) return gunner;
    for (EntityHandle seat : seats) {
        if (valid(seat)) return seat;
    }
    return EntityHandle();
}

void Vehicle::collectOccupants(EntityHandleList& list) {
    if (valid(driver)) list.push_back(driver);
    if (gunnerEnabled && valid(gunner)) list.push_back(gunner);
    for (EntityHandle seat : seats) {
        if (valid(seat)) list.push_back(seat);
    }
}

// Differs from collectOccupants in that the list starts empty and a live gunner is included even
// when gunnerEnabled is off.
EntityHandleList Vehicle::getOccupantHandles() {
    EntityHandleList list;
    if (valid(driver)) list.push_back(driver);
    if (valid(gunner)) list.push_back(gunner);
    for (EntityHandle seat : seats) {
        if (valid(seat)) list.push_back(seat);
    }
    return list;
}

void Vehicle::collectAttached(EntityHandleList& list) {
    Entity::collectAttached(list);
    auto add = [&](EntityHandle handle) {
        if (valid(handle) && std::find(list.begin(), list.end(), handle) == list.end()) list.push_back(handle);
    };
    if (!valid(gunner)) add(mainWeapon);
    add(inventory);
    add(driver);
    add(gunner);
    for (EntityHandle seat : seats) add(seat);
    add(inDriverHands);
    add(inGunnerHands);
    add(requiredRepairObject);
}

// Capacity is one driver, the passenger seats and one gunner if enabled: with passengerSeats 4 and
// a gunner's seat, the sixth occupant fills the vehicle.
bool Vehicle::isFull() {
    std::int32_t taken = (valid(driver) ? 1 : 0) + (valid(gunner) ? 1 : 0);
    for (EntityHandle seat : seats) taken += valid(seat) ? 1 : 0;
    return taken >= 1 + passengerSeats + (gunnerEnabled ? 1 : 0);
}

// ---- Seat operations ---------------------------------------------------------------------------

EntityHandle Vehicle::setDriver(EntityHandle newDriver) {
    // A handle that does not resolve returns before the present driver is touched. Otherwise the
    // displaced driver is handed back with its vehicle link still pointing here, and the caller
    // must seat or release it.
    Entity* d = liveEntity(newDriver);
    if (d == nullptr) return EntityHandle();
    const EntityHandle former = removeDriver();
    driver = newDriver;
    d->vehicle = ownHandle;
    VehicleController* made = VehicleController::createRegistered();
    controls = made != nullptr ? made->getHandle() : EntityHandle();
    if (made != nullptr) {
        made->vehicle = ownHandle;
        made->setSprite(buttonSprite);
    }
    ActionResult equipped = d->equipItem(controls, 0, 0);
    // The subject is what the hand held before; removeDriver gives it back from inDriverHands.
    if (equipped.code == 0) inDriverHands = equipped.subject;
    if (made != nullptr) made->setCanBeRemoved(false);
    return former;
}

// Undoes setDriver: unlocks the control item, swaps the driver's own item back in, then discards
// the control item. The entity's place and vehicle link are left for the caller to settle.
EntityHandle Vehicle::removeDriver() {
    Entity* d = resolveSeat(driver);
    if (d == nullptr) return EntityHandle();
    const EntityHandle former = driver;
    if (Entity* item = liveEntity(controls)) item->setCanBeRemoved(true);
    // The item that comes out of the hand is the control item, so its handle goes back into
    // controls, where the lines below find and remove it.
    ActionResult equipped = d->equipItem(liveEntity(inDriverHands) != nullptr ? inDriverHands : EntityHandle(), 0, 0);
    if (equipped.code == 0) controls = equipped.subject;
    inDriverHands = EntityHandle();
    if (Entity* item = liveEntity(controls)) item->remove();
    controls = EntityHandle();
    driver = EntityHandle();
    return former;
}

EntityHandle Vehicle::setGunner(EntityHandle newGunner) {
    const EntityHandle former = removeGunner();
    gunner = newGunner;
    Entity* g = liveEntity(newGunner);
    if (g == nullptr) return former;
    g->vehicle = ownHandle;
    ActionResult equipped = g->equipItem(liveEntity(mainWeapon) != nullptr ? mainWeapon : EntityHandle(), 0, 0);
    if (equipped.code == 0) inGunnerHands = equipped.subject;
    // Locking and attaching follow the equip and tie the gun to this gunner until removeGunner
    // undoes both.
    if (Entity* weapon = resolveSeat(mainWeapon)) {
        weapon->setCanBeRemoved(false);
        weapon->vehicle = ownHandle;
        weapon->setAttached(newGunner);
    }
    return former;
}

EntityHandle Vehicle::removeGunner() {
    Entity* g = resolveSeat(gunner);
    if (g == nullptr) return EntityHandle();
    const EntityHandle former = gunner;
    // The gunner's hand holds the seat's weapon only when the vehicle has one:
    // a seat without a gun leaves the gunner's own weapon where it is, or it
    // would become the vehicle's, held by nobody.
    if (Entity* weapon = resolveSeat(mainWeapon)) {
        weapon->setCanBeRemoved(true);
        ActionResult taken = g->unequipItem(0, 0);
        if (taken.code == 0 && liveEntity(taken.subject) != nullptr) mainWeapon = taken.subject;
    }
    if (Entity* weapon = resolveSeat(mainWeapon)) weapon->setAttached(EntityHandle());
    if (liveEntity(inGunnerHands) != nullptr) g->equipItem(inGunnerHands, 0, 0);
    inGunnerHands = EntityHandle();
    gunner = EntityHandle();
    return former;
}

// Takes the lowest free seat below passengerSeats and answers its index, or -1 when none is free.
// A seat holding a stale handle counts as free and is overwritten.
std::int32_t Vehicle::addPassenger(EntityHandle passenger) {
    for (std::int32_t i = 0; i < passengerSeats; ++i) {
        if (valid(seats[i])) continue;
        seats[i] = passenger;
        if (Entity* p = liveEntity(passenger)) p->vehicle = ownHandle;
        return i;
    }
    return -1;
}

EntityHandle Vehicle::removePassenger(std::int32_t seat) {
    // The bound is kSeatCount, not passengerSeats, so an occupant beyond the configured number of
    // seats can still be taken out.
    if (seat < 0 || seat >= kSeatCount || !valid(seats[seat])) return EntityHandle();
    const EntityHandle former = seats[seat];
    seats[seat] = EntityHandle();
    return former;
}

EntityHandle Vehicle::findBestPilot() {
    // The strict comparison lets the earlier candidate win a tie, in the order driver, gunner,
    // seats: ratings 3, 3 and 5 pick the passenger, 3, 3 and 2 keep the driver. With nobody live
    // the result may be a stale driver handle, so removeOccupant checks it again.
    EntityHandle best = driver;
    auto consider = [&](EntityHandle candidate) {
        if (!valid(candidate)) return;
        if (!valid(best) || pilotRating(best) < pilotRating(candidate)) best = candidate;
    };
    consider(gunner);
    for (EntityHandle seat : seats) consider(seat);
    return best;
}

EntityHandle Vehicle::removeOccupant() {
    const EntityHandle best = findBestPilot();
    if (!valid(best)) return EntityHandle();
    if (best == driver) return removeDriver();
    if (best == gunner) return removeGunner();
    for (std::int32_t i = 0; i < kSeatCount; ++i) {
        if (seats[i] == best) return removePassenger(i);
    }
    return EntityHandle();
}

// ---- Use by a character ------------------------------------------------------------------------

ActionResult Vehicle::getDefaultAction(EntityHandle actor, std::int32_t) {
    ActionResult result;
    result.code = 0;
    result.subject = ownHandle;
    Entity* user = liveEntity(actor);
    if (user == nullptr) return withCode(0x20);
    if (!user->vehicle.isNull() && user->vehicle != ownHandle) {
        result.code = 0x20;
        return result;
    }
    if (!isVehicleEmpty() && isHostileTo(actor)) return refusal(result, "vehicleEnemy");
    if (!user->isActor()) {
        result.code = 0x20;
        return result;
    }
    return user->vehicle == ownHandle ? leave(actor, result) : board(actor, result);
}

void Vehicle::parkWhenDriverless() {
    if (!valid(driver) && !isMoving() && !isImmobile(false) && isAlive()) setAction(String("Parked"), String());
}

void Vehicle::refillDriverSeat() {
    if (isVehicleEmpty()) return;
    // removeOccupant runs first and clears the old seat, so nobody sits in two places. For a
    // gunner it also returns the item held before, ahead of setDriver filling the hand again.
    setDriver(removeOccupant());
    if (!valid(driver)) print("VehicleNoDriver something is really fucked up right here");
}

ActionResult Vehicle::leave(EntityHandle actor, ActionResult result) {
    // The spot is found before a seat changes, so a failed search leaves the occupant seated.
    if (!placeOutside(actor)) {
        result.code = 0x20;
        return result;
    }
    if (actor == driver) {
        removeDriver();
        refillDriverSeat();
        parkWhenDriverless();
    } else if (actor == gunner) {
        removeGunner();
    } else {
        for (std::int32_t i = 0; i < kSeatCount; ++i) {
            if (seats[i] == actor) {
                removePassenger(i);
                break;
            }
        }
    }
    if (isVehicleEmpty() && !isImmobile(false)) playSoundEvent(kEngineOff);
    Entity* user = liveEntity(actor);
    if (user == nullptr) return result;
    user->onSequenceFinished();
    const Vector3 towards = worldPosition() - user->worldPosition();
    // The character turns to face the vehicle; a zero vector has no direction to normalise, so the
    // orientation is kept then.
    if (towards.x != 0.0f || towards.y != 0.0f || towards.z != 0.0f) {
        user->orientation.setLookAlong(towards.normalised());
        user->updateDirectionFrame();
    }
    user->updateMapCells();
    user->vehicle = EntityHandle();
    return result;
}

ActionResult Vehicle::board(EntityHandle actor, ActionResult result) {
    // These refusals come before the user is taken off the map, so a refused user stays where it
    // stood.
    if (isMoving()) return refusal(result, "vehicleMoving");
    if (!isAlive()) return refusal(result, "brokenItem");
    if (isFull()) return refusal(result, "vehicleFull");
    Entity* user = liveEntity(actor);
    MapManager& map = theWorld->map;
    if (map.getRender() != nullptr) map.invalidateObject(user);
    map.removeObject(user);
    // Asked before seating, while the vehicle still counts as empty, so the sound marks the first
    // one aboard.
    if (isVehicleEmpty() && !isImmobile(false)) playSoundEvent(kEngineOn);
    EntityHandle seated = actor;
    if (!valid(driver)) {
        setDriver(actor);
        seated = EntityHandle();
        if (!isImmobile(false)) setAction(String("Idle"), String());
    } else if (pilotRating(driver) < pilotRating(actor)) {
        // A strictly better pilot takes the wheel: with ratings 2 and 5 the newcomer drives, and
        // the old driver becomes gunner if that seat is enabled and free, otherwise a passenger.
        // On a tie the driver stays and the newcomer is seated that way.
        seated = setDriver(actor);
    }
    if (valid(seated)) {
        if (!valid(gunner) && gunnerEnabled) {
            setGunner(seated);
        } else {
            addPassenger(seated);
        }
    }
    playerIndex = user->playerIndex;
    return result;
}

// ---- Putting occupants down --------------------------------------------------------------------

bool Vehicle::placeOutside(EntityHandle occupant) {
    // Searches square rings around exitPoint at the vehicle's height and moves the occupant to the
    // first point that canPlaceOccupantAt accepts. Failure leaves the occupant where it was.
    Entity* who = liveEntity(occupant);
    if (who == nullptr) return false;
    const std::int32_t cx = cells(exitPoint.x);
    const std::int32_t cz = cells(exitPoint.z);
    const std::int32_t cy = cells(worldPosition().y);
    std::int32_t x0 = cx - 1, x1 = cx + 1, z0 = cz - 1, z1 = cz + 1;
    // The vehicle's width in cells sets the reach: 12 cells give 12 rings, the last lying 12 cells
    // or 3 world units out.
    const std::int32_t rings = farCorner.x - position.x;
    for (std::int32_t ring = 0; ring < rings; ++ring) {
        auto tryCell = [&](std::int32_t x, std::int32_t z) {
            const Vector3 at(static_cast<float>(x) * 0.25f, static_cast<float>(cy) * 0.25f,
                             static_cast<float>(z) * 0.25f);
            if (!canPlaceOccupantAt(occupant, at)) return false;
            putAt(who, at);
            return true;
        };
        // Steps of two thin out the tries. Around cx 40 the first ring spans 39 to 41 and tries
        // just its corners; the second spans 38 to 42 and tries 38, 40 and 42.
        for (std::int32_t x = x0; x <= x1; x += 2) {
            if (tryCell(x, z0)) return true;
        }
        for (std::int32_t z = z0; z <= z1; z += 2) {
            if (tryCell(x0, z)) return true;
        }
        for (std::int32_t x = x0; x <= x1; x += 2) {
            if (tryCell(x, z1)) return true;
        }
        for (std::int32_t z = z0; z <= z1; z += 2) {
            if (tryCell(x1, z)) return true;
        }
        --x0;
        --z0;
        ++x1;
        ++z1;
    }
    return false;
}

bool Vehicle::canPlaceOccupantAt(EntityHandle occupant, const Vector3& p) {
    Entity* who = liveEntity(occupant);
    if (who == nullptr || theWorld == nullptr) return false;
    const Integer3 size = who->farCorner - who->position;
    // The box is centred on p in x and z but stands on p.y. A body 4 cells wide at x 10 starts at
    // 9.5, which is cell 38, and ends at cell 42.
    const std::int32_t bx = cells(p.x - static_cast<float>(size.x) * 0.25f * 0.5f);
    const std::int32_t by = cells(p.y);
    const std::int32_t bz = cells(p.z - static_cast<float>(size.z) * 0.25f * 0.5f);
    const Box3 box(bx, by, bz, bx + size.x, by + size.y, bz + size.z);
    if (touchesAnything(who, box)) return false;
    const Box3 lowered(bx, by - 1, bz, bx + size.x, by + size.y - 1, bz + size.z);
    // One cell lower the box must touch something, or the occupant would be put down in mid-air.
    if (!touchesAnything(who, lowered)) return false;
    if (!hasClearLineTo(occupant, p)) return false;
    if (p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) return true;
    const Vector3 toVehicle = worldPosition() - p;
    const float distance = toVehicle.length();
    if (!(distance > 0.0f)) return true;
    const Vector3 u = toVehicle * (1.0f / distance);
    const float w = static_cast<float>(farCorner.x - position.x);
    const float d = static_cast<float>(farCorner.z - position.z);
    // The edge is approximated by the mean half extent along the line to p. For 12 by 20 cells it
    // lies 32 * 0.0625 = 2 units out; the limit is 12 * 0.125 + 1 = 2.5, so p must be less than
    // 4.5 units from the vehicle's position.
    const Vector3 edge = worldPosition() - u * ((w + d) * 0.25f * 0.25f);
    return (edge - p).length() < w * 0.25f * 0.5f + 1.0f;
}

bool Vehicle::hasClearLineTo(EntityHandle occupant, const Vector3& p) {
    Entity* who = liveEntity(occupant);
    if (who == nullptr || theWorld == nullptr) return false;
    // The line runs from 90% of the vehicle's height to 95% of the occupant's height at p, so low
    // obstacles can pass beneath it. A vehicle 8 cells high starts it 1.8 units up.
    const float from = worldPosition().y + static_cast<float>(farCorner.y - position.y) * 0.25f * 0.9f;
    const float to = p.y + static_cast<float>(who->farCorner.y - who->position.y) * 0.25f * 0.95f;
    BlockSearch search;
    search.setSegment(
        Box3(cells(worldPosition().x), cells(from), cells(worldPosition().z), cells(p.x), cells(to), cells(p.z)));
    // Both ends carry the search's stamp so that neither the vehicle nor the occupant blocks the
    // line.
    searchStamp = search.stamp;
    who->searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return search.done == 0;
}

// ---- Emptying the seats ------------------------------------------------------------------------

void Vehicle::releaseOccupant(EntityHandle handle, bool backOnMap) {
    // Expects the seat to be cleared already and cuts the entity's link to the vehicle. releaseAll
    // passes false, which skips filing it on the map.
    Entity* who = liveEntity(handle);
    if (who == nullptr) return;
    who->onSequenceFinished();
    if (backOnMap) who->updateMapCells();
    who->vehicle = EntityHandle();
}

EntityHandleList Vehicle::unloadAll() {
    EntityHandleList out;
    setExitPoint(worldPosition());
    auto putOut = [&](EntityHandle handle, const String& failure) {
        // Unlike in leave, the seat is already cleared here, so a failed search cannot keep the
        // occupant aboard.
        if (!placeOutside(handle)) {
            print("%s", failure.c_str());
            // Still at the vehicle, which carried it along.
            if (Entity* who = liveEntity(handle)) putAt(who, worldPosition());
        }
        releaseOccupant(handle, true);
        out.push_back(handle);
    };
    if (valid(driver)) putOut(removeDriver(), String("Could not remove driver"));
    if (valid(gunner)) putOut(removeGunner(), String("Could not remove gunner"));
    for (std::int32_t i = 0; i < kSeatCount; ++i) {
        if (!valid(seats[i])) continue;
        const std::string line = "Could not remove passenger " + std::to_string(i);
        putOut(removePassenger(i), String(line.c_str()));
    }
    parkWhenDriverless();
    return out;
}

void Vehicle::ejectDriver() {
    // Taken out first and remembered, since removeDriver clears the field and refillDriverSeat
    // must not choose the same entity again.
    const EntityHandle dead = removeDriver();
    setExitPoint(worldPosition());
    placeOutside(dead);
    refillDriverSeat();
    parkWhenDriverless();
    if (Entity* who = liveEntity(dead)) {
        who->updateMapCells();
        who->vehicle = EntityHandle();
    }
}

EntityHandleList Vehicle::releaseAll() {
    EntityHandleList out;
    // No spot is searched and nobody is filed on the map; the returned handles tell the caller
    // whom it has to deal with.
    auto release = [&](EntityHandle handle) {
        releaseOccupant(handle, false);
        out.push_back(handle);
    };
    if (valid(driver)) release(removeDriver());
    if (valid(gunner)) release(removeGunner());
    for (std::int32_t i = 0; i < kSeatCount; ++i) {
        if (valid(seats[i])) release(removePassenger(i));
    }
    return out;
}
