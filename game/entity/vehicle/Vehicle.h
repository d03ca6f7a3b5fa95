#pragma once
// A drivable machine of a mission: tank, hummer, scouter, APC, car or dune
// buggy. It seats a driver, an optional gunner and up to seven passengers,
// keeps an inventory of its own and a mounted weapon, and answers like a
// character for its rule record (its kind is a race of the rule tables).
//
// Seats: a character boards or leaves by using the vehicle. A seated
// character is off the map and its "Vehicle" handle names the vehicle; the
// driver holds a VehicleController made for it, the gunner the main weapon.
//
// Actions: "Parked", "Idle", "Driving", "Reversing", "Broken", "Death"; each
// is a sequence of the vehicle's sprite (a missing one falls back to "Parked").

#include <cstdint>
#include <vector>

#include "engine/map/Box3.h"
#include "engine/map/KeptCollisionWalk.h"
#include "engine/map/MapSearch.h"
#include "game/core/ActorStatus.h"
#include "game/core/attribs/Attributes.h"
#include "game/entity/Entity.h"
#include "game/entity/combat/Messages.h"

class MapObjectCore;

class Vehicle : public Entity {
public:
    class ClassTypeVehicle : public Entity::ClassType {
    public:
        Entity* create(bool registered) override;
        String getClassName() override;
        std::int32_t getClassFlags() override;
    };

    static constexpr std::int32_t kBinaryVersion = 1;
    static constexpr std::int32_t kSeatCount = 7;
    static constexpr const char* kTaggedTag = "<vehicle>";
    static constexpr const char* kGroundTag = "<vehicleground>";
    /// Way points a stored route may hold; longer ones are refused as damaged.
    static constexpr std::uint32_t kMaxRoutePoints = 4096;
    /// Seconds a vehicle's turn lasts in turn-based play.
    static constexpr float kTurnLength = 7.0f;
    /// Seconds between thinks when nothing else scheduled one.
    static constexpr float kThinkInterval = 0.25f;

    // Sound events.
    static constexpr std::int32_t kEngineOn = 0;
    static constexpr std::int32_t kEngineOff = 1;

    static ClassTypeVehicle& classType();
    static Vehicle* createUnregistered();
    /// A registered vehicle with its inventory; null on failure.
    static Vehicle* createRegistered();
    /// The vehicle kinds, the default first.
    static const std::vector<String>& vehicleKinds();
    /// An occupant's pilot rating: the character's driving skill, 0 for anything else.
    static std::int32_t pilotRating(EntityHandle occupant);

    Vehicle();

    ClassType& getClassType() override { return classType(); }
    void initDefaults() override;
    void start() override;
    void createChildren() override;
    void remove() override;
    /// Back to the state it was placed in.
    void onExpired() override;
    void onSequenceFinished() override;
    void think() override;
    void onTimer() override;
    bool isVehicle() override { return true; }
    bool isUsable() override { return true; }
    bool isDead() override { return !isAlive(); }
    ActionResult getDefaultAction(EntityHandle actor, std::int32_t option) override;
    void stopMoving(bool toIdle) override;
    String getCurrentAction() override { return currentAction; }
    bool isIdle() override { return currentAction == "Idle"; }
    bool isMoving() override { return currentAction == "Driving" || currentAction == "Reversing"; }
    bool canMove() override { return isAlive() && !isImmobile(false); }
    bool isAlive() override;
    bool isImmobile(bool ignoreState) override;
    void takeDamage(const CombatMessage& hit) override;
    ActionResult addToInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    ActionResult removeFromInventory(EntityHandle item, std::int32_t count, std::int32_t option) override;
    const Attributes& getAttributes() override { return attributes; }
    ActorStatus& getStatus() override { return status; }
    std::int32_t getSquadPosition() override { return 2147483647; }
    EntityHandleList getInventory(bool all) override;
    EntityHandle getInventoryHandle() override { return inventory; }
    std::int32_t getActionCost(EntityHandle user) override;
    String getAmmoVariant() override { return String("Full Metal Jacket"); }
    bool canHold(EntityHandle item) override;
    bool isVehicleEmpty() override;
    bool isDriver(EntityHandle handle) override;
    bool isGunner(EntityHandle handle) override;
    bool isOccupant(EntityHandle handle) override;
    EntityHandle getDriverHandle() override;
    void collectOccupants(EntityHandleList& list) override;
    bool isReversing() override { return reverse; }
    bool canPlaceOccupantAt(EntityHandle occupant, const Vector3& point) override;
    void setExitPoint(const Vector3& point) override { exitPoint = point; }
    void collectAttached(EntityHandleList& list) override;
    std::int32_t getQuantity(const QuantityType& quantity, const Zone& zone) override;
    void kill(const String& cause) override;
    bool canActInTurn() override;
    void setHavingTurn(bool on) override { havingTurn = on; }
    bool isHavingTurn() override { return havingTurn; }
    void startTurn() override;
    void serialise(EntityBinaryStream& pair) override;
    void describeFields(EntityStream& stream) override;
    void writeTagged(BOStream& out) override;
    void readTagged(BIStream& in) override;
    /// The sequence shown is the one the current action shows.
    bool showsAction();

    /// Shows the action's sequence and keeps it; the second text is not used.
    void setAction(const String& action, const String& detail);
    float getTravelSpeedFactor() const { return maxSpeed == 2.0f ? 2.0f : 3.0f; }

    // ---- Seats (VehicleSeats.cpp)
    EntityHandle setDriver(EntityHandle newDriver);
    EntityHandle removeDriver();
    EntityHandle setGunner(EntityHandle newGunner);
    EntityHandle removeGunner();
    /// The seat number taken; -1 when every seat in use is taken.
    std::int32_t addPassenger(EntityHandle passenger);
    EntityHandle removePassenger(std::int32_t seat);
    EntityHandle findBestPilot();
    EntityHandle removeOccupant();
    bool isFull();
    /// Puts the occupant down on the first free cell around the exit point.
    bool placeOutside(EntityHandle occupant);
    bool hasClearLineTo(EntityHandle occupant, const Vector3& point);
    /// The vehicle died: everyone out around it.
    EntityHandleList unloadAll();
    /// A hit killed the driver: it is put out and the best pilot left drives.
    void ejectDriver();
    /// World spawning: everyone leaves the seats, nobody is placed.
    EntityHandleList releaseAll();
    EntityHandleList getOccupantHandles();

    // ---- Damage, repair and sounds (VehicleDamage.cpp, VehicleSounds.cpp)
    static constexpr std::int32_t kIdleSound = 2;
    static constexpr std::int32_t kDriveStartSound = 3;
    static constexpr std::int32_t kDriveStopSound = 4;
    static constexpr std::int32_t kMoveSound = 5;
    static constexpr std::int32_t kGearChangeSound = 6;
    static constexpr std::int32_t kCrashSound = 7;
    static constexpr std::int32_t kSurfaceSound = 8;
    /// Raised by the frames of the "Death" and "Broken" sequences that carry it.
    static constexpr std::int32_t kWreckSound = -44;

    std::int32_t getMinDamage(EntityHandle target) override;
    std::int32_t getMaxDamage(EntityHandle target) override;
    ActionResult applySkill(EntityHandle user, const String& skill, std::int32_t option) override;
    bool canUseSkillOn(const String& skill) override;
    void playSoundEvent(std::int32_t event) override;
    /// 0.5 at a driver's pilot rating 0 up to 1.0 at 100; 1.0 without a driver.
    float getDriverFactor();
    /// "Electrify" when the last hit's weapon does electrical damage, else "Explode".
    String getDeathEffect();
    /// Notes the material of a map object the footprint touched, for the crash sound.
    void recordCollisionMaterial(MapObjectCore* object);
    /// Adds a drawn amount from minimum + 1 to maximum + 1 to the named status value; answers it.
    std::int32_t applyRandomStatusChange(std::int32_t minimum, std::int32_t maximum, const String& name);
    /// "sound/game/" and the kind's race name, or the default prefix.
    String soundBaseName();
    std::int32_t engineVoiceKey() const;
    std::int32_t surfaceVoiceKey() const;
    /// The think's engine step: follow a playing engine, else start the moving or idle loop.
    void updateEngineVoices();
    /// Turn-based play: full volume in the vehicle's turn, a quarter outside it.
    void updateTurnVolumes();
    void silenceVoices();

    // ---- Driving (VehicleDriving.cpp)
    /// moveTo option bits: run to the point; add it to the route instead of replacing the route.
    static constexpr std::int32_t kMoveRun = 1;
    static constexpr std::int32_t kMoveAppend = 2;
    /// Seconds one drive step integrates, whatever the tick length.
    static constexpr float kDriveStep = 0.06f;
    /// One drive step; every think runs one.
    void stepAlongPath() override;
    /// Adds a way point (option: kMoveRun, kMoveAppend); refused without a driver able to drive.
    void moveTo(const Vector3& destination, std::int32_t option) override;
    /// A move or stop order given to the vehicle itself, as to its driver.
    void executeCommand(const NetCommand& command) override;
    void startDriving();
    /// A trial turn: true when the turned vehicle would stand free. Leaves "TurnReached" as the trial set it.
    bool canTurnTowards(const Vector3& target);
    /// One turn step towards the point (the tail towards it when reversing).
    void turnTowards(const Vector3& target);
    bool overlapsFootprint(EntityHandle object) override;
    /// Whether the object's box meets the vehicle's footprint in its own frame; notes its material.
    bool overlapsFootprintOf(MapObjectCore& object);
    /// Orientation and position small and finite, so the footprint test may measure only the
    /// corners at the extremes.
    bool hasPlainFrame() const;
    /// overlapsFootprintOf and hasPlainFrame with the vehicle standing at the position.
    bool overlapsFootprintAt(MapObjectCore& object, const Vector3& at);
    bool hasPlainFrameAt(const Vector3& at) const;
    /// The map objects met at the position are appended to touched; true when one blocks.
    bool collidesAt(const Vector3& at, std::vector<MapObjectCore*>& touched);
    /// Free at the position and resting on something one map unit lower.
    bool standsAt(const Vector3& at);
    bool isPassable(MapObjectCore& object);
    /// The box the footprint covers at the position, map units, half-open.
    Box3 footprintBox(const Vector3& at) const;
    /// The heading of the forward axis, radians in [0, 2 pi).
    double heading() const;
    /// The heading of a direction in the ground plane, radians in [0, 2 pi).
    static double headingOf(float x, float z);
    /// headingOf of two directions, worked out together.
    static void headingsOf(float x0, float z0, float x1, float z1, double& heading0, double& heading1);
    /// The rotation of a heading about the up axis.
    static Matrix3 headingRotation(double heading);

    // The drive step's parts.
    /// A seated driver that is unconscious neither steers nor reaches way points.
    bool driverIsUnconscious();
    float speedLimit();
    /// speedLimit with the seated driver already looked up (null: none).
    float speedLimitWith(Entity* seated);
    /// One walk of the map serving the probes at the position and one map unit lower.
    struct GroundSearch {
        Box3 here;
        Box3 below;
        /// The box walked: both boxes, grown on x and z to the edges of the map cells under them.
        Box3 walked;
        /// What the walk of that box met, in the order of its walk.
        const std::vector<MapObjectCore*>& met() const { return search.results; }
        /// The search of that box, kept for its list's room: each use starts it anew. Its list
        /// is not swapped in and out, since reading it whole right after the walk's appends stalls.
        ListCollision search;
        bool valid = false;
        /// The last walk of the map, run again while the vehicle stays over the same cells and
        /// nothing else moves in them. Not stored.
        KeptCollisionWalk walk;
    };
    /// Searches both boxes of the present heading at once when their walks meet the same
    /// objects in the same order (they differ in height only); else leaves the search invalid.
    void searchGround(GroundSearch& ground);
    /// searchGround with the vehicle standing at the position.
    void searchGroundAt(const Vector3& at, GroundSearch& ground);
    /// collidesAt, answered from a valid ground search of the present heading when a search
    /// of the box at the position would walk the same cells (the move stayed within them), else
    /// from a ground search at the position, which the ground search is left holding.
    bool collidesAfterGround(const Vector3& at, std::vector<MapObjectCore*>& touched, GroundSearch& ground);
    /// Off: every probe of the drive step searches the map, the plain way the
    /// ground search's answers are checked against. Not stored.
    bool reuseGroundSearch = true;
    /// Probes the ground search answered (tests and the benchmark). Not stored.
    std::uint64_t probesFromGround = 0;
    /// Ground searches answered by running the last walk again (tests and the benchmark). Not stored.
    std::uint64_t walksReplayed = 0;
    /// Ground searches made at a move's end for its probe (tests and the benchmark). Not stored.
    std::uint64_t groundSearchesAhead = 0;
    /// Standing at its position, or wedged in an obstacle there. probedHere: the position was
    /// probed already with the present heading, found free, and here holds what it touched.
    /// A valid ground search made with the present heading stands in for the map searches.
    bool isSupported(bool probedHere, std::vector<MapObjectCore*>& here, const GroundSearch& ground);
    /// collidesAt, keeping the touched objects only when given a list.
    bool probe(const Vector3& at, std::vector<MapObjectCore*>* touched);
    /// probe, over what the search of a box holding the footprint's box met.
    bool probeAmong(const Vector3& at, const Box3& box, const std::vector<MapObjectCore*>& met,
                    std::vector<MapObjectCore*>* touched);
    /// probe's verdict on the objects the search of its box met, in the search's order; those
    /// outside the box within are passed over when it is given.
    bool judgeProbe(const Vector3& at, const std::vector<MapObjectCore*>& met, std::vector<MapObjectCore*>* touched,
                    const Box3* within = nullptr);
    void advanceWayPoint();
    /// Strikes what the vehicle runs into; the list is read before anything is hit.
    void runOver(const std::vector<MapObjectCore*>& touched);
    /// True when the blow was delivered.
    bool strike(EntityHandle target);
    void crash();
    void warnEntitiesAhead();
    /// Moves the vehicle and everything it carries to the position.
    void carryTo(const Vector3& at);

    // Stored fields.
    String collisionMaterial;
    std::int32_t groundMaterial = -1;
    EntityHandle driver;
    EntityHandle controls;
    EntityHandle gunner;
    std::int32_t passengerSeats = 7;
    EntityHandle seats[kSeatCount];
    Vector3 exitPoint;
    Attributes attributes;
    ActorStatus status;
    EntityHandle requiredRepairObject;
    bool requiresRepairObject = false;
    bool gunnerEnabled = true;
    EntityHandle mainWeapon;
    EntityHandle inDriverHands;
    EntityHandle inGunnerHands;
    EntityHandle inventory;
    bool run = false;
    bool reverse = false;
    std::int64_t runTime = -10;
    String currentAction{"Parked"};
    Vector3 destination;
    std::vector<Vector3> route;
    std::vector<std::uint8_t> routeRunFlags;
    bool destinationReached = true;
    std::int32_t turningRate = 10;
    bool turnReached = false;
    float damageMulti = 1.0f;
    std::int32_t chance = 0;
    float acceleration = 5.0f;
    float maxSpeed = 3.0f;
    float maxRunSpeed = 6.0f;
    Vector3 velocity;
    float width = 1.5f;
    float height = 2.0f;
    float length = 3.5f;
    float endTurnTime = 0.0f;
    CombatMessage lastHit;
    String buttonSprite;
    bool havingTurn = false;

private:
    void readTaggedParts(BIStream& in);
    /// The floor last heard, kept by a saved game only.
    void readGround(BIStream& in);
    /// The race index follows the kind after every read or write.
    void applyKind();
    /// "Num Passangers" within 0..7.
    void clampSeats();
    /// The entity the handle names; a stale handle is cleared.
    Entity* resolveSeat(EntityHandle& handle);
    Entity* held();
    void rollDrivingChance();
    void makeDust();
    /// The leave half of a use.
    ActionResult leave(EntityHandle actor, ActionResult result);
    ActionResult board(EntityHandle actor, ActionResult result);
    /// After the driver left: the best pilot takes over, else the vehicle parks.
    void refillDriverSeat();
    void parkWhenDriverless();
    /// Back on the map with the seat's traces cleared.
    void releaseOccupant(EntityHandle handle, bool backOnMap);

    /// A read stored an action its sequence does not show yet.
    bool actionAfterRead_ = false;
    /// The action read before start chose another, kept while start's choice
    /// stands (empty when none), so a mission written again keeps its bytes.
    String actionBeforeStart_;
    // Memos of the last heading asked for and the last rotation built. Keyed by the exact bits of
    // their inputs, they answer what the functions would, so a saved game needs none of them.
    struct HeadingMemo {
        std::uint32_t x = 0;
        std::uint32_t z = 0;
        double heading = 0.0;
        bool valid = false;
    };
    /// headingOf through a memo of its last direction.
    double memoHeadingOf(float x, float z) const;
    /// memoHeadingOf of two directions, the pair worked out together when the memo holds neither.
    void memoHeadingsOf(float x0, float z0, float x1, float z1, double& heading0, double& heading1) const;
    const HeadingMemo* findHeadingMemo(float x, float z) const;
    void rememberHeading(float x, float z, double heading) const;
    /// headingRotation through a memo of its last angle.
    const Matrix3& memoHeadingRotation(double angle);

    mutable HeadingMemo headingMemo_[2];
    mutable std::uint8_t headingMemoNext_ = 0;
    std::uint64_t rotationAngle_ = 0;
    Matrix3 rotation_;
    bool rotationValid_ = false;
    /// The drive step's ground search, kept for its list's room; filled anew before each use.
    GroundSearch ground_;
    /// The drive step's lists of what it touched, kept for their room; emptied after each use.
    struct StepLists;
    std::vector<MapObjectCore*> hereRoom_;
    std::vector<MapObjectCore*> touchedRoom_;
};
