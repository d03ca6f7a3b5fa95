// The vehicle's class object, fields, stored forms, life cycle and queries.

#include "game/entity/vehicle/Vehicle.h"

#include <cmath>

#include "common/ToolBarValues.h"
#include "engine/math/Saturate.h"
#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/core/GameData.h"
#include "game/core/Tables.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityFilesInternal.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/EntityWorldClock.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/combat/ChanceRoll.h"
#include "game/entity/unusable/Unusable.h"
#include "game/entity/usable/Inventory.h"
#include "game/world/MissionFile.h"
#include "game/world/World.h"
#include "game/world/Zone.h"

namespace {

// Carries a vehicle's state from creation through play to storage: its crew, turret, cargo,
// action, route and movement values. Crew and items are held as handles and looked up at each use,
// because the entity behind one may be gone. start and onSequenceFinished choose an action from
// health and crew, and setAction turns it into a sprite sequence. There are two stored forms:
// named fields followed by a tagged binary part, and one binary record whose field order is its
// format. In both, the action is applied after the last hit has been read, since the death shown
// depends on it.
void reference(EntityBinaryStream& pair, EntityHandle& handle, EntityHandle reader) {
    if (pair.input != nullptr) {
        if (pair.input->failed()) return;
        // The old handle is passed on before the assignment below, after which nothing here would
        // name the entity it stood for.
        entityfiles::removeReplaced(handle, reader);
        handle = readEntityReference(*pair.input);
    } else {
        entityfiles::writeReference(*pair.output, pair, handle);
    }
}

// Each overload works in both directions: it reads when the pair has an input and writes
// otherwise. serialise can then list a field once, which keeps the order of reading and writing
// the same.
void value(EntityBinaryStream& pair, std::int32_t& v) {
    if (pair.input != nullptr) {
        pair.input->readInt(v);
    } else {
        pair.output->writeInt(v);
    }
}
void value(EntityBinaryStream& pair, std::int64_t& v) {
    if (pair.input != nullptr) {
        pair.input->readInt64(v);
    } else {
        pair.output->writeInt64(v);
    }
}
void value(EntityBinaryStream& pair, float& v) {
    if (pair.input != nullptr) {
        pair.input->readFloat(v);
    } else {
        pair.output->writeFloat(v);
    }
}
void value(EntityBinaryStream& pair, String& v) {
    if (pair.input != nullptr) {
        pair.input->readString(v);
    } else {
        pair.output->writeString(v);
    }
}
void value(EntityBinaryStream& pair, bool& v) {
    std::uint8_t b = v ? 1 : 0;
    if (pair.input != nullptr) {
        pair.input->readByte(b);
        // A failed read keeps the old value. Any byte other than 0 counts as true.
        if (!pair.input->failed()) v = b != 0;
    } else {
        pair.output->writeByte(b);
    }
}
void value(EntityBinaryStream& pair, Vector3& v) {
    value(pair, v.x);
    value(pair, v.y);
    value(pair, v.z);
}

/// The route lists: counts checked against the bytes left and a cap.
bool readRoute(BIStream& in, std::vector<Vector3>& route, std::vector<std::uint8_t>& flags) {
    std::uint32_t points = 0;
    in.readUInt(points);
    // A point takes 12 bytes, three floats of 4. The count is checked before the vector is sized,
    // so a damaged one cannot ask for a huge allocation.
    if (in.failed() || !streamlimits::countFits(in, points, 12, Vehicle::kMaxRoutePoints)) return false;
    // Points and flags are read into locals and moved out at the end, so a failure part way leaves
    // the caller's lists as they were.
    std::vector<Vector3> readPoints(points);
    for (Vector3& p : readPoints) {
        in.readFloat(p.x);
        in.readFloat(p.y);
        in.readFloat(p.z);
    }
    std::uint32_t count = 0;
    in.readUInt(count);
    if (in.failed() || !streamlimits::countFits(in, count, 1, Vehicle::kMaxRoutePoints)) return false;
    std::vector<std::uint8_t> readFlags(count);
    for (std::uint8_t& f : readFlags) in.readByte(f);
    if (in.failed()) return false;
    // One flag per way point: a stored list of another length is cut or padded.
    readFlags.resize(readPoints.size(), 0);
    route = std::move(readPoints);
    flags = std::move(readFlags);
    return true;
}

// The mirror of readRoute: each list is preceded by its own count, and an empty route is stored as
// two zero counts. The flags are written at their own length, and the reader fits them to the
// points.
void writeRoute(BOStream& out, const std::vector<Vector3>& route, const std::vector<std::uint8_t>& flags) {
    out.writeUInt(static_cast<std::uint32_t>(route.size()));
    for (const Vector3& p : route) {
        out.writeFloat(p.x);
        out.writeFloat(p.y);
        out.writeFloat(p.z);
    }
    out.writeUInt(static_cast<std::uint32_t>(flags.size()));
    for (std::uint8_t f : flags) out.writeByte(f);
}

}  // namespace

// ---- Class object -----------------------------------------------------------------------------

Entity* Vehicle::ClassTypeVehicle::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Vehicle::ClassTypeVehicle::getClassName() { return String("Vehicle"); }
std::int32_t Vehicle::ClassTypeVehicle::getClassFlags() { return kPlaceable; }

// The class object is made on the first call and shared by all vehicles.
Vehicle::ClassTypeVehicle& Vehicle::classType() {
    static ClassTypeVehicle type;
    return type;
}

// A vehicle made this way gets no inventory, as createChildren is not called. Adding and removing
// items then answer with code 4, and the item list is empty.
Vehicle* Vehicle::createUnregistered() { return createOfClass<Vehicle>(classType(), false); }

Vehicle* Vehicle::createRegistered() {
    Vehicle* vehicle = createOfClass<Vehicle>(classType(), true);
    if (vehicle != nullptr) vehicle->createChildren();
    return vehicle;
}

// Built once and handed out by reference. The names are the choices offered for itemType, which
// applyKind looks up as a race.
const std::vector<String>& Vehicle::vehicleKinds() {
    static const std::vector<String> kinds = [] {
        std::vector<String> list;
        for (const char* name : {"Tank", "Hummer", "Scouter", "APC", "Car", "DuneBuggy"}) list.emplace_back(name);
        return list;
    }();
    return kinds;
}

// An empty seat, an occupant no longer live and one that is not an actor all rate 0, so callers
// need not check first.
std::int32_t Vehicle::pilotRating(EntityHandle occupant) {
    Entity* entity = liveEntity(occupant);
    if (entity == nullptr || !entity->isActor()) return 0;
    return static_cast<Actor*>(entity)->getDrivingSkill();
}

Vehicle::Vehicle() {
    className = String("Vehicle");
    itemType = String("Tank");
}

// ---- Life cycle -------------------------------------------------------------------------------

void Vehicle::initDefaults() {
    // The base defaults come first, because the last line here adds a bit to the map flags they
    // leave.
    Entity::initDefaults();
    driver = gunner = mainWeapon = requiredRepairObject = EntityHandle();
    for (EntityHandle& seat : seats) seat = EntityHandle();
    requiresRepairObject = false;
    currentAction = String("Parked");
    actionBeforeStart_ = String();
    destination = Vector3();
    run = reverse = false;
    passengerSeats = kSeatCount;
    gunnerEnabled = true;
    destinationReached = true;
    turningRate = 10;
    turnReached = false;
    damageMulti = 1.0f;
    velocity = Vector3();
    runTime = -10;
    endTurnTime = 0.0f;
    width = 1.5f;
    height = 2.0f;
    length = 3.5f;
    acceleration = 5.0f;
    maxSpeed = 3.0f;
    maxRunSpeed = 6.0f;
    havingTurn = false;
    exitPoint = Vector3();
    // No floor noted yet. The first material found under a moving vehicle differs from -1, so
    // think plays the floor sound for it.
    groundMaterial = -1;
    collisionMaterial = String();
    mapFlags = static_cast<std::uint8_t>(mapFlags | 0x02);
}

// If no inventory can be made the handle stays empty, which the inventory methods below treat as
// holding nothing.
void Vehicle::createChildren() {
    Inventory* made = Inventory::createRegistered();
    inventory = made != nullptr ? made->getHandle() : EntityHandle();
}

// Brings a placed or loaded vehicle into play. The height cap applies in both cases; taking the
// controls and turret from the crew's hands, placing the turret and choosing an action are left
// out when a saved game is being restored.
void Vehicle::start() {
    Entity::start();
    const bool restored = isBeingRestored();
    height = std::min(height, 2.5f);
    // A mission's crew holds the controls and the turret; a saved game stored
    // them, and a gunner of a vehicle without a turret keeps his own weapon.
    // An empty hand's natural punch is no turret: the gunner's own start
    // makes it anew and the vehicle would name a removed entity.
    if (!restored) {
        if (Entity* d = resolveSeat(driver)) controls = d->getHandItem(0);
        if (Entity* g = resolveSeat(gunner)) {
            const EntityHandle held = g->getHandItem(0);
            auto* seated = dynamic_cast<Actor*>(g);
            // An occupant that is no actor cannot be asked what it has equipped, so whatever it
            // holds is taken as the turret.
            mainWeapon = seated == nullptr || seated->isEquipped(held) ? held : EntityHandle();
        }
    }
    Entity* weapon = resolveSeat(mainWeapon);
    // A saved game keeps the turret where it stood, and whose it was: a gun
    // the crew took out with them names no vehicle.
    if (weapon != nullptr && !restored) {
        // Corners are in map units, four to a world unit: a box from 36 to 44 is 8 map units and
        // gives an extent of 2.
        const Vector3 extent(static_cast<float>(farCorner.x - position.x) * 0.25f,
                             static_cast<float>(farCorner.y - position.y) * 0.25f,
                             static_cast<float>(farCorner.z - position.z) * 0.25f);
        weapon->setWorldPosition(worldPosition() - extent);
        if (!weapon->footprint.isZero()) {
            weapon->updateMapCells();
        } else {
            // A turret without a footprint gets its map corner worked out here from its world
            // position and drawing offset. The conversion saturates, so an extreme position ends
            // at the integer limits instead of overflowing.
            const Vector3 foot = weapon->worldPosition() + weapon->drawingOffset;
            const Integer3 corner(saturateFloatToInt32(foot.x * 4.0f), saturateFloatToInt32(foot.y * 4.0f),
                                  saturateFloatToInt32(foot.z * 4.0f));
            // The far corner moves by the same step as the near one, so the size is kept. It has
            // to come first, while position still holds the old corner: with position 40, far
            // corner 48 and new corner 44, the far corner becomes 52.
            weapon->farCorner = weapon->farCorner + (corner - weapon->position);
            weapon->position = corner;
            weapon->updateScreenExtents();
        }
        weapon->vehicle = ownHandle;
    }
    // A saved game keeps the state it stored.
    if (restored) return;
    // setAction overwrites currentAction and clears actionBeforeStart_, so the action as read is
    // kept aside here and stored after the choice is made.
    const String read = currentAction;
    // Death is tested before Broken because isImmobile is also true for a dead vehicle.
    if (!isAlive()) {
        setAction(String("Death"), String());
    } else if (isImmobile(false)) {
        setAction(String("Broken"), String());
    } else if (isVehicleEmpty()) {
        setAction(String("Parked"), String());
    } else {
        setAction(String("Idle"), String());
    }
    // Kept only if start changed the action. A mission written later then stores the action it was
    // read with.
    if (!(currentAction == read)) actionBeforeStart_ = read;
}

void Vehicle::remove() {
    // Movement and engine voices are ended while the vehicle is still a full entity, before the
    // base class removes it.
    stopMoving(false);
    silenceVoices();
    Entity::remove();
}

// Puts the vehicle back to an empty, parked state with full hit points. The link between crew and
// vehicle is held at both ends, so each occupant still live has its vehicle handle cleared before
// the seat is emptied.
void Vehicle::onExpired() {
    for (EntityHandle* seat : {&driver, &gunner}) {
        if (Entity* occupant = resolveSeat(*seat)) occupant->vehicle = EntityHandle();
        *seat = EntityHandle();
    }
    for (EntityHandle& seat : seats) {
        if (Entity* occupant = resolveSeat(seat)) occupant->vehicle = EntityHandle();
        seat = EntityHandle();
    }
    mainWeapon = requiredRepairObject = EntityHandle();
    currentAction = String("Parked");
    actionBeforeStart_ = String();
    setSequence(currentAction);
    destination = Vector3();
    run = reverse = false;
    velocity = Vector3();
    destinationReached = true;
    endTurnTime = 0.0f;
    havingTurn = false;
    status.hitPoints = getAttributes().derived[Derived::MaxHitPoints];
    // The two lists go together, as each way point has one run flag.
    route.clear();
    routeRunFlags.clear();
}

void Vehicle::onSequenceFinished() {
    // A wreck or a broken vehicle keeps its state. Without this return, the end of its animation
    // would put it back to Idle or Parked.
    if (!isAlive() || isImmobile(false)) return;
    // A turret firing keeps its shot, and one already parked keeps its own thinks going.
    if (Entity* weapon = resolveSeat(mainWeapon);
        weapon != nullptr && weapon->getCurrentAction() != "Attack" && weapon->sequenceName != "Parked") {
        weapon->setSequence(String("Parked"));
    }
    if (driver.index != 0 || driver.serial != 0) {
        setAction(String("Idle"), String());
        playSoundEvent(4);
    } else {
        setAction(String("Parked"), String());
    }
}

void Vehicle::onTimer() { nextGameThink = 0; }

// One step of the vehicle's life: animation, driving roll, floor, voices, movement and dust, then
// the turn rules if the game is turn-based. The floor is looked up before makeDust, which reads
// groundMaterial.
void Vehicle::think() {
    advanceAnimation();
    rollDrivingChance();
    if (run && theWorld != nullptr) runTime = theWorld->gameClock;
    if (theWorld != nullptr) {
        const std::int32_t material = getFloorType();
        // A standing vehicle keeps the old material, so a change of floor is noted and heard once
        // it moves.
        if (material != groundMaterial && isMoving()) {
            groundMaterial = material;
            playSoundEvent(8);
        }
    }
    updateEngineVoices();
    stepAlongPath();
    makeDust();
    // Zero means that no next think is set. A time set already is left as it is.
    if (static_cast<float>(nextEngineThink) == 0.0f) nextEngineThink = entityclock::worldSeconds() + kThinkInterval;
    if (!entityclock::turnBased()) return;
    // A turn ends when the time given by startTurn has run out or, earlier, when the vehicle has
    // arrived.
    if (canActInTurn() && (endTurnTime < entityclock::worldSeconds() || destinationReached)) {
        theWorld->endTurn(ownHandle);
        return;
    }
    updateTurnVolumes();
}

void Vehicle::rollDrivingChance() {
    // A new roll is made on every twentieth tick while moving. In between, the last margin stays
    // in chance.
    if (!isMoving() || theWorld == nullptr || theWorld->tickCount % 20 != 0) return;
    // Cleared first, so a vehicle moving without a driver does not keep an earlier driver's
    // result.
    chance = 0;
    if (resolveSeat(driver) != nullptr) {
        // The driver's skill gets a base of 50, and 10 more when running: a skill of 40 is rolled
        // at 90, or at 100 when running. The margin of the roll is kept, not just success or
        // failure.
        chance = rollChanceCheck(driver, pilotRating(driver) + 50 + (run ? 10 : 0), 0).margin;
    }
}

void Vehicle::makeDust() {
    const Vector3 forward = orientation.row(2);
    // The dot product with the forward axis gives the speed along the heading. It is negative in
    // reverse, so backing up raises no dust.
    const float ahead = velocity.x * forward.x + velocity.y * forward.y + velocity.z * forward.z;
    // At the default top speed of 3, dust starts above 0.75.
    if (!(ahead > 0.25f * maxSpeed) || groundMaterial != 1) return;
    const Vector3 right = orientation.row(0);
    EntityHandle puffs[2];
    for (int i = 0; i < 2; ++i) {
        Unusable* puff = Unusable::createRegistered();
        if (puff == nullptr) continue;
        // The puffs start at the rear, half a length back and about a third of the width to either
        // side. With the default size that is 1.75 behind the centre and 0.5 to the left and
        // right.
        Transform start(orientation, worldPosition() - forward * (length * 0.5f) +
                                         right * (width * 0.3333f * (i == 0 ? 1.0f : -1.0f)));
        puffs[i] = puff->getHandle();
        puff->startProjectile(start, String("sprites/impactfx/vehicledust.spr"), start.translation + forward * 10.0f,
                              false, 1.0f, true);
    }
    // The flag is cleared after both puffs have started, and each is looked up again by its
    // handle, so one that is no longer live is skipped.
    for (EntityHandle handle : puffs) {
        if (Entity* puff = liveEntity(handle)) puff->mapFlags = static_cast<std::uint8_t>(puff->mapFlags & ~0x01);
    }
}

// Outside turn-based play there are no turns to wait for, so the answer is yes.
bool Vehicle::canActInTurn() { return !entityclock::turnBased() || havingTurn; }

// Sets the deadline that think compares with the world clock. It does not touch havingTurn.
void Vehicle::startTurn() { endTurnTime = entityclock::worldSeconds() + kTurnLength; }

// ---- Action state ------------------------------------------------------------------------------

void Vehicle::setAction(const String& action, const String&) {
    // A new action makes the one remembered from before start obsolete. start relies on this order
    // and sets its own value after calling here.
    actionBeforeStart_ = String();
    if (action == "Death") {
        currentAction = action;
        // The sequence name is built from the death effect, as in DeathExplode, while
        // currentAction stays plain Death. showsAction allows for that difference.
        setSequence(String("Death") + getDeathEffect());
        // An odd rotation is lowered to the even one before it, so 3 becomes 2.
        if ((animationRotation & 1) != 0) --animationRotation;
        if (Entity* weapon = resolveSeat(mainWeapon)) weapon->setSequence(String("Death"));
        return;
    }
    if (action == "Broken") {
        if (Entity* weapon = resolveSeat(mainWeapon)) weapon->setSequence(String("Broken"));
    }
    // The action is taken on only if the sprite has its sequence. Otherwise both fall back to
    // Parked, so action and picture agree; a sprite without Broken leaves a broken vehicle Parked,
    // though isImmobile still answers true.
    if (setSequence(action)) {
        currentAction = action;
    } else {
        setSequence(String("Parked"));
        currentAction = String("Parked");
    }
}

// Both tests count: a vehicle whose action is Death stays dead even if its hit points rise above
// zero.
bool Vehicle::isAlive() { return status.hitPoints > 0 && currentAction != "Death"; }

bool Vehicle::isImmobile(bool) {
    if (!isAlive() || requiresRepairObject) return true;
    const double maximum = static_cast<double>(attributes.derived[Derived::MaxHitPoints]);
    // Immobile means below a fifth of the maximum: with a maximum of 100, 19 hit points stop it
    // and 20 do not. Working in doubles keeps the fraction for maximums that five does not divide.
    return maximum * 0.2 > static_cast<double>(status.hitPoints);
}

// ---- Inventory and queries ---------------------------------------------------------------------

Entity* Vehicle::resolveSeat(EntityHandle& handle) {
    if (handle.isNull()) return nullptr;
    Entity* entity = liveEntity(handle);
    // The handle comes in by reference, so one whose entity is gone is emptied where it is stored
    // and later checks see a free seat.
    if (entity == nullptr) handle = EntityHandle();
    return entity;
}

Entity* Vehicle::held() { return resolveSeat(inventory); }

// The contents do the work. The item is told about its new holder only when they report code 0,
// and it is looked up afterwards because it need not still be live then. Without an inventory the
// answer is code 4.
ActionResult Vehicle::addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    Entity* contents = held();
    if (contents == nullptr) return withCode(4);
    ActionResult result = contents->addToInventory(item, count, option);
    if (result.code == 0) {
        if (Entity* added = liveEntity(item)) added->onPickedUp(ownHandle);
    }
    return result;
}

// The counterpart of addToInventory: the item hears of the drop only after a removal that reported
// code 0.
ActionResult Vehicle::removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) {
    Entity* contents = held();
    if (contents == nullptr) return withCode(4);
    ActionResult result = contents->removeFromInventory(item, count, option);
    if (result.code == 0) {
        if (Entity* removed = liveEntity(item)) removed->onDropped(ownHandle);
    }
    return result;
}

EntityHandleList Vehicle::getInventory(bool all) {
    Entity* contents = held();
    return contents != nullptr ? contents->getInventory(all) : EntityHandleList();
}

bool Vehicle::canHold(EntityHandle item) {
    // The controls are not looked for in the inventory, so they are accepted here first, even by a
    // vehicle that has none.
    if (item == controls) return true;
    Entity* contents = held();
    return contents != nullptr && contents->canHold(item);
}

std::int32_t Vehicle::getActionCost(EntityHandle user) { return Tables::getActionCost(String("embark"), user); }

// Answers a query about this vehicle with a number. Conditions give 1 or 0. Deaths and ItemsTagged
// ignore the zone; the other known types give 0 outside it. An unknown type is printed and gives
// 0.
std::int32_t Vehicle::getQuantity(const QuantityType& query, const Zone& zone) {
    const String& type = query.quantity;
    const String& name = query.second;
    auto inZone = [&] { return zone.name == "Anywhere" || zone.containsEntity(ownHandle); };
    if (type == "Deaths") return isAlive() ? 0 : 1;
    if (type == "Alive") return isAlive() && inZone() ? 1 : 0;
    if (type == "Attribute") {
        if (!inZone()) return 0;
        if (name == "hitPoints") {
            const std::int64_t maximum = attributes.derived[Derived::MaxHitPoints];
            // A record without a maximum has no share to give.
            if (maximum == 0) return 0;
            // Hit points are given as a whole percentage of the maximum: 30 of 120 gives 25, and 1
            // of 300 gives 0. The product is made in 64 bits, as a hundredfold could overflow 32.
            return saturateToInt32(static_cast<std::int64_t>(status.hitPoints) * 100 / maximum);
        }
        return status.getValue(name);
    }
    if (type == "ItemsTagged") {
        std::int64_t total = 0;
        for (EntityHandle handle : getInventory(false)) {
            Entity* item = liveEntity(handle);
            // A stack adds its whole count, so two stacks of 3 and 4 give 7. Tags are compared
            // without regard to case.
            if (item != nullptr && item->getTagName().compareNoCase(name) == 0) total += item->getCount();
        }
        return saturateToInt32(total);
    }
    if (type == "Running") return run && isMoving() && inZone() ? 1 : 0;
    if (type == "Moving") return isMoving() && inZone() ? 1 : 0;
    print("Unknown quantity type %s", type.c_str());
    return 0;
}

// ---- Stored forms ------------------------------------------------------------------------------

void Vehicle::applyKind() { attributes.traits.values[Traits::Race] = gameData().findRaceIndex(itemType); }

// A stored seat count can be any number, while the seats array has a fixed size. Both stored forms
// call this after reading: 20 becomes kSeatCount and -1 becomes 0.
void Vehicle::clampSeats() { passengerSeats = std::clamp(passengerSeats, 0, kSeatCount); }

// One listing serves reading, writing and applying, with s.mode telling them apart where the order
// or the effect differs. Names and defaults are part of the stored form.
void Vehicle::describeFields(EntityStream& s) {
    s.beginGroup("Vehicle");
    Entity::describeFields(s);
    s.beginSection("Vehicle");
    s.transferChoice("Vehicle Type", itemType, "Tank", vehicleKinds(), 6 * 18 + 5, 2);
    s.transferSpritePath("Button Sprite", buttonSprite, "", 2);
    s.transferInt("Turning Rate", turningRate, 10, KindInt, 2);
    s.transferBool("TurnReached", turnReached, false, KindBool, 0);
    s.transferFloat("Acceleration", acceleration, 5.0f, KindFloat, 2);
    s.transferFloat("Max Speed", maxSpeed, 3.0f, KindFloat, 2);
    s.transferFloat("Max Run Speed", maxRunSpeed, 6.0f, KindFloat, 2);
    s.beginSection("Collision Box");
    s.transferFloat("Width", width, 1.5f, KindFloat, 2);
    s.transferFloat("Length", length, 3.5f, KindFloat, 2);
    s.transferFloat("Height", height, 2.0f, KindFloat, 2);
    s.beginSection("Seating and Weapon");
    s.transferEntity("driver", driver, false);
    s.transferEntity("gunner", gunner, false);
    s.transferBool("Gunner Enabled", gunnerEnabled, false, KindBool, 2);
    s.transferEntityPath("Main Weapon", mainWeapon, 2);
    s.transferInt("Num Passangers", passengerSeats, 0, KindInt, 2);
    clampSeats();
    // All the seats are listed, whatever passengerSeats says, under the keys seat0, seat1 and so
    // on.
    for (int i = 0; i < kSeatCount; ++i) {
        const std::string key = "seat" + std::to_string(i);
        s.transferEntity(key.c_str(), seats[i], false);
    }
    s.transferEntity("car_inventory", inventory, true);
    s.beginSection("Speed and Gears");
    s.transferEntityPath("Required Repair Object", requiredRepairObject, 3);
    s.transferBool("Requires Repair Object", requiresRepairObject, false, KindBool, 3);
    const bool missionWrite = entityfiles::missionWrite(s);
    if (missionWrite && !actionBeforeStart_.empty()) {
        // A copy is handed over, so the transfer cannot change the remembered action itself.
        String asRead = actionBeforeStart_;
        s.transferText("currentAction", asRead, "Parked", 0);
    } else {
        s.transferText("currentAction", currentAction, "Parked", 0);
    }
    // The action just read replaces the old one, and so ends what was remembered for it.
    if (s.mode == EntityStream::Read) actionBeforeStart_ = String();
    // A saved game goes on with the animation it stored. A read applies the
    // action only after the tagged part: the death shown depends on the last hit.
    const bool shown = entityfiles::savedGameStreaming() && showsAction();
    if (s.mode == EntityStream::Apply && !shown) setAction(String(currentAction), String());
    // Leaves the work to readTagged, which applies the action once the last hit is known. A saved
    // game whose stored animation already shows the action needs no such step.
    if (s.mode == EntityStream::Read) actionAfterRead_ = !shown;
    s.transferFloat("destx", destination.x, 0.0f, KindFloat, 0);
    s.transferFloat("desty", destination.y, 0.0f, KindFloat, 0);
    s.transferFloat("destz", destination.z, 0.0f, KindFloat, 0);
    s.transferBool("destreached", destinationReached, true, KindBool, 0);
    s.transferFloat("damageMulti", damageMulti, 1.0f, KindFloat, 2);
    s.transferStruct("Current Attributes", &status, true);
    s.beginGroup("Vehicle Attributes");
    // The kind sets the race: a write stores it already set, so a second
    // write, or one after reading the first back, gives the same bytes.
    const bool fieldsComeIn = s.mode == EntityStream::Read || s.mode == EntityStream::Apply;
    if (!fieldsComeIn) applyKind();
    s.transferStruct("Vehicle Attributes", &attributes, true);
    // Incoming attributes carry a race of their own, so the one belonging to the kind is set again
    // after them.
    if (fieldsComeIn) applyKind();
    s.transferEntity("Controls", controls, false);
    s.transferFloat("exitx", exitPoint.x, 0.0f, KindFloat, 0);
    s.transferFloat("exity", exitPoint.y, 0.0f, KindFloat, 0);
    s.transferFloat("exitz", exitPoint.z, 0.0f, KindFloat, 0);
    s.transferEntity("inDriverHands", inDriverHands, false);
    s.transferEntity("inGunnerHands", inGunnerHands, false);
    s.transferBool("Run", run, false, KindBool, 0);
    s.transferBool("Reverse", reverse, false, KindBool, 0);
    s.transferInt("Chance", chance, 0, KindInt, 0);
    s.transferFloat("velx", velocity.x, 0.0f, KindFloat, 0);
    s.transferFloat("vely", velocity.y, 0.0f, KindFloat, 0);
    s.transferFloat("velz", velocity.z, 0.0f, KindFloat, 0);
    s.transferFloat("endTurnTime", endTurnTime, 0.0f, KindFloat, 0);
    s.transferBool("havingTurn", havingTurn, false, KindBool, 0);
}

// Tells whether the current sequence already pictures the action. Death has its effect in the
// sequence name, so two names are accepted for it; for the rest the names are equal.
bool Vehicle::showsAction() {
    if (currentAction == "Death") return sequenceName == "DeathExplode" || sequenceName == "DeathElectrify";
    return sequenceName == currentAction;
}

// Writes what the named fields leave out: run time, last hit and route, under a header by which
// the reader knows the record. readTaggedParts takes them in this same order.
void Vehicle::writeTagged(BOStream& out) {
    StreamHeader(String(kTaggedTag), 1).write(out);
    out.writeInt64(runTime);
    lastHit.write(out);
    writeRoute(out, route, routeRunFlags);
    // Only a continued game needs the floor last heard: a new one starts without.
    if (!entityfiles::savedGameStreaming()) return;
    StreamHeader(String(kGroundTag), 1).write(out);
    out.writeInt(groundMaterial);
}

// Reads the tagged part, then applies the action put off by describeFields. This also happens when
// no tagged record was found, and the flag is cleared so that one read applies it once.
void Vehicle::readTagged(BIStream& in) {
    readTaggedParts(in);
    if (!actionAfterRead_) return;
    actionAfterRead_ = false;
    // setAction takes its argument by reference and assigns currentAction, so it is given a copy
    // that cannot change under it.
    setAction(String(currentAction), String());
}

void Vehicle::readGround(BIStream& in) {
    // The floor record is optional. Outside a saved game, or at the end of the stream,
    // groundMaterial stays as it is.
    if (!entityfiles::savedGameStreaming() || in.failed() || in.peek() < 0) return;
    const std::int32_t mark = in.tell();
    StreamHeader head;
    head.read(in);
    if (in.failed() || !(head.tag == kGroundTag)) {
        // The header belongs to something else, so the stream goes back to where it was for the
        // next reader. The state is cleared first, since a failed header read leaves it set.
        in.clearState();
        in.seek(mark);
        return;
    }
    std::int32_t material = -1;
    in.readInt(material);
    if (!in.failed()) groundMaterial = material;
}

// Takes the record only if its tag matches, and changes the members after everything in it has
// been read. A missing record is no error; a damaged one is.
void Vehicle::readTaggedParts(BIStream& in) {
    if (in.peek() < 0) return;
    const std::int32_t mark = in.tell();
    StreamHeader head;
    head.read(in);
    if (in.failed() || !(head.tag == kTaggedTag)) {
        // Someone else's record, or none: run time, last hit and route stay.
        in.clearState();
        in.seek(mark);
        return;
    }
    std::int64_t time = runTime;
    in.readInt64(time);
    CombatMessage hit;
    std::vector<Vector3> points;
    std::vector<std::uint8_t> flags;
    if (in.failed() || !hit.read(in) || !readRoute(in, points, flags)) {
        // A route count can be refused while the stream itself is still good, so the failure is
        // set here for the caller to see.
        in.setState(Stream::kFail);
        return;
    }
    runTime = time;
    lastHit = hit;
    route = std::move(points);
    routeRunFlags = std::move(flags);
    // Read after the members are set, so a damaged floor record does not undo the run time, last
    // hit and route.
    readGround(in);
}

// Reads or writes the whole binary record, version number first. There are no names in it, so the
// order of the calls is the format, and moving or adding one changes what existing data means. A
// pair with neither stream does nothing.
void Vehicle::serialise(EntityBinaryStream& pair) {
    if (pair.input == nullptr && pair.output == nullptr) return;
    if (pair.input != nullptr) {
        // With a version that is not accepted, the read stops before any field is touched.
        if (pair.input->failed() || !entityfiles::readBinaryVersion(*pair.input, kBinaryVersion)) return;
    } else {
        pair.output->writeInt(kBinaryVersion);
    }
    Entity::serialise(pair);
    if (pair.input != nullptr && pair.input->failed()) return;
    value(pair, buttonSprite);
    value(pair, turningRate);
    value(pair, turnReached);
    value(pair, acceleration);
    value(pair, maxSpeed);
    value(pair, maxRunSpeed);
    value(pair, width);
    value(pair, height);
    value(pair, length);
    reference(pair, driver, ownHandle);
    reference(pair, gunner, ownHandle);
    value(pair, gunnerEnabled);
    reference(pair, mainWeapon, ownHandle);
    value(pair, passengerSeats);
    if (pair.input != nullptr) clampSeats();
    for (EntityHandle& seat : seats) reference(pair, seat, ownHandle);
    reference(pair, inventory, ownHandle);
    reference(pair, requiredRepairObject, ownHandle);
    value(pair, requiresRepairObject);
    value(pair, currentAction);
    value(pair, destination);
    value(pair, destinationReached);
    value(pair, damageMulti);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        readActorStatus(in, status);
        readAttributes(in, attributes);
        if (in.failed()) return;
        // The race follows the kind in both directions: set over the attributes just read, and set
        // before they are written.
        applyKind();
    } else {
        applyKind();
        writeActorStatus(*pair.output, status);
        writeAttributes(*pair.output, attributes);
    }
    streamOwnedEntity(pair, controls);
    value(pair, exitPoint);
    streamOwnedEntity(pair, inDriverHands);
    streamOwnedEntity(pair, inGunnerHands);
    value(pair, run);
    value(pair, reverse);
    value(pair, runTime);
    value(pair, chance);
    value(pair, velocity);
    value(pair, endTurnTime);
    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        if (in.failed()) return;
        // The last hit, turn and route are held in locals until all have been read. Fields above
        // went straight into the members, so a failure here leaves those already changed.
        CombatMessage hit;
        bool turn = havingTurn;
        std::vector<Vector3> points;
        std::vector<std::uint8_t> flags;
        if (!hit.read(in)) {
            in.setState(Stream::kFail);
            return;
        }
        value(pair, turn);
        if (in.failed() || !readRoute(in, points, flags)) {
            in.setState(Stream::kFail);
            return;
        }
        lastHit = hit;
        havingTurn = turn;
        route = std::move(points);
        routeRunFlags = std::move(flags);
        // The death shown follows the last hit, so the action comes after it.
        // A saved game goes on with the animation it stored when that shows the action.
        if (!(entityfiles::savedGameStreaming() && showsAction())) setAction(String(currentAction), String());
        return;
    }
    // The same order as the read above: last hit, turn, then route.
    lastHit.write(*pair.output);
    value(pair, havingTurn);
    writeRoute(*pair.output, route, routeRunFlags);
}
