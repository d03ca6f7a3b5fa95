// Driving: the drive step (steering, a simple body in the vehicle's own frame,
// collision probes, climbing, landing, running over and crashing), orders and
// the turn step. Everything here runs in lockstep: headings go through the
// deterministic math functions and no random number is drawn outside the
// attack resolution.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/map/MapObjectCore.h"
#include "engine/map/MapProjection.h"
#include "engine/map/MapRegion.h"
#include "engine/map/MapSearch.h"
#include "engine/math/DetMath.h"
#include "engine/math/Saturate.h"
#include "game/core/Appearance.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityWorldClock.h"
#include "game/entity/combat/Attack.h"
#include "game/entity/vehicle/Vehicle.h"
#include "game/net/NetCommand.h"
#include "game/world/SpatialSearch.h"
#include "game/world/World.h"
#include "game/world/WorldNearby.h"

namespace {

constexpr double kTwoPi = 2.0 * detmath::kPi;
constexpr float kGravity = 9.8f;
constexpr float kGrip = 0.82f;
constexpr float kBounce = -0.3f;
/// Slower than this, a supported vehicle without a route comes to rest.
constexpr float kRestSpeed = 1.0f;
/// Way points count as reached within this distance, height included.
constexpr float kWayPointReach = 3.0f;
/// A point further off the heading than this is driven to in reverse.
constexpr double kReverseAngleDegrees = 120.0;
constexpr int kDrivingPerk = 72;
constexpr float kMapUnit = 0.25f;

/// saturateFloatToInt32 of the value times four, without the trip through double: times four is
/// exact in float too, and a float too large for it saturates alike.
std::int32_t toMap(float value) { return MapProjection::truncate(value * 4.0f); }

bool isLarge(Entity& entity) { return getAppearanceSizeClass(entity.itemType) == "large"; }

/// The map cells a box covers on x and z, as absolute cell numbers (first, past
/// the last). Cells are aligned to multiples of their size, as regions are.
struct GroundCells {
    std::int64_t x0 = 0;
    std::int64_t z0 = 0;
    std::int64_t x1 = 0;
    std::int64_t z1 = 0;
    bool operator==(const GroundCells&) const = default;
};

GroundCells groundCellsOf(const Box3& box) {
    constexpr std::int64_t kCell = MapRegion::kCellSize;
    const auto first = [](std::int32_t v) {
        const std::int64_t wide = v;
        return wide >= 0 ? wide / kCell : -((-wide + kCell - 1) / kCell);
    };
    const auto past = [](std::int32_t v) {
        const std::int64_t wide = v;
        return wide >= 0 ? (wide + kCell - 1) / kCell : -(-wide / kCell);
    };
    return GroundCells{first(box.x0), first(box.z0), past(box.x1), past(box.z1)};
}

/// The box grown on x and z to the edges of the cells it covers, so that it
/// holds every box whose walk meets the same cells; as it is where an edge
/// would leave the coordinate range.
Box3 growToCellEdges(const Box3& box) {
    const GroundCells cells = groundCellsOf(box);
    constexpr std::int64_t kCell = MapRegion::kCellSize;
    const std::int64_t edges[4] = {cells.x0 * kCell, cells.z0 * kCell, cells.x1 * kCell, cells.z1 * kCell};
    for (std::int64_t edge : edges) {
        if (edge < std::numeric_limits<std::int32_t>::min() || edge > std::numeric_limits<std::int32_t>::max()) {
            return box;
        }
    }
    return Box3(static_cast<std::int32_t>(edges[0]), box.y0, static_cast<std::int32_t>(edges[1]),
                static_cast<std::int32_t>(edges[2]), box.y1, static_cast<std::int32_t>(edges[3]));
}

}  // namespace

// ---- Headings --------------------------------------------------------------------------------

namespace {

double headingWithinTurn(double angle) {
    if (angle < 0.0) angle += kTwoPi;
    if (angle >= kTwoPi) angle -= kTwoPi;
    return angle;
}

}  // namespace

double Vehicle::headingOf(float x, float z) {
    if (z == 0.0f) {
        if (x > 0.0f) return detmath::kPi * 0.5;
        if (x < 0.0f) return detmath::kPi * 1.5;
        return 0.0;
    }
    return headingWithinTurn(detmath::atan2(static_cast<double>(x), static_cast<double>(z)));
}

void Vehicle::headingsOf(float x0, float z0, float x1, float z1, double& heading0, double& heading1) {
    if (z0 == 0.0f || z1 == 0.0f) {
        heading0 = headingOf(x0, z0);
        heading1 = headingOf(x1, z1);
        return;
    }
    detmath::atan2Pair(static_cast<double>(x0), static_cast<double>(z0), static_cast<double>(x1),
                       static_cast<double>(z1), heading0, heading1);
    heading0 = headingWithinTurn(heading0);
    heading1 = headingWithinTurn(heading1);
}

double Vehicle::heading() const {
    const Vector3 forward = orientation.row(2);
    return memoHeadingOf(forward.x, forward.z);
}

const Vehicle::HeadingMemo* Vehicle::findHeadingMemo(float x, float z) const {
    const auto bitsX = std::bit_cast<std::uint32_t>(x);
    const auto bitsZ = std::bit_cast<std::uint32_t>(z);
    for (const HeadingMemo& memo : headingMemo_) {
        if (memo.valid && memo.x == bitsX && memo.z == bitsZ) return &memo;
    }
    return nullptr;
}

void Vehicle::rememberHeading(float x, float z, double heading) const {
    HeadingMemo& memo = headingMemo_[headingMemoNext_];
    headingMemoNext_ = static_cast<std::uint8_t>(1 - headingMemoNext_);
    memo = HeadingMemo{std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(z), heading, true};
}

double Vehicle::memoHeadingOf(float x, float z) const {
    // Two entries: a step asks for the forward axis and for the way to the next point.
    if (const HeadingMemo* memo = findHeadingMemo(x, z)) return memo->heading;
    const double heading = headingOf(x, z);
    rememberHeading(x, z, heading);
    return heading;
}

void Vehicle::memoHeadingsOf(float x0, float z0, float x1, float z1, double& heading0, double& heading1) const {
    const bool sameDirection = std::bit_cast<std::uint32_t>(x0) == std::bit_cast<std::uint32_t>(x1) &&
                               std::bit_cast<std::uint32_t>(z0) == std::bit_cast<std::uint32_t>(z1);
    if (sameDirection || findHeadingMemo(x0, z0) != nullptr || findHeadingMemo(x1, z1) != nullptr) {
        heading0 = memoHeadingOf(x0, z0);
        heading1 = memoHeadingOf(x1, z1);
        return;
    }
    // A turning vehicle meets both anew each step: the pair costs about what one does.
    headingsOf(x0, z0, x1, z1, heading0, heading1);
    rememberHeading(x0, z0, heading0);
    rememberHeading(x1, z1, heading1);
}

const Matrix3& Vehicle::memoHeadingRotation(double angle) {
    const auto bits = std::bit_cast<std::uint64_t>(angle);
    if (!rotationValid_ || rotationAngle_ != bits) {
        rotation_ = headingRotation(angle);
        rotationAngle_ = bits;
        rotationValid_ = true;
    }
    return rotation_;
}

Matrix3 Vehicle::headingRotation(double angle) {
    double sine = 0.0;
    double cosine = 0.0;
    detmath::sinCos(angle, sine, cosine);
    const auto s = static_cast<float>(sine);
    const auto c = static_cast<float>(cosine);
    return Matrix3(Vector3(c, 0.0f, -s), Vector3(0.0f, 1.0f, 0.0f), Vector3(s, 0.0f, c));
}

void Vehicle::turnTowards(const Vector3& target) {
    float dx = target.x - worldPosition().x;
    float dz = target.z - worldPosition().z;
    if (reverse) {
        dx = -dx;
        dz = -dz;
    }
    const Vector3 forward = orientation.row(2);
    double current = 0.0;
    double wanted = 0.0;
    memoHeadingsOf(forward.x, forward.z, dx, dz, current, wanted);
    double difference = wanted - current;
    if (difference > detmath::kPi) {
        difference -= kTwoPi;
    } else if (difference < -detmath::kPi) {
        difference += kTwoPi;
    }
    // A rate below zero from a file turns nothing rather than turning away.
    const double limit =
        std::max(0.0, static_cast<double>(turningRate) * (run ? 1.5 : 1.0) * static_cast<double>(0.017453292f));
    double turned = 0.0;
    if (std::fabs(difference) <= limit) {
        // Landing on the wanted heading itself: heading + difference may miss it by rounding and turn for ever.
        turned = wanted;
    } else {
        turned = current + (difference > 0.0 ? limit : -limit);
        while (turned < 0.0) turned += kTwoPi;
        while (turned >= kTwoPi) turned -= kTwoPi;
    }
    orientation = memoHeadingRotation(turned);
    turnReached = turned == wanted;
}

bool Vehicle::canTurnTowards(const Vector3& target) {
    const Matrix3 saved = orientation;
    turnTowards(target);
    const bool blocked = probe(worldPosition(), nullptr);
    orientation = saved;
    return !blocked;
}

// ---- Collision probes -------------------------------------------------------------------------

Box3 Vehicle::footprintBox(const Vector3& at) const {
    const Vector3 halfLength = orientation.row(2) * (length * 0.5f);
    const Vector3 halfWidth = orientation.row(0) * (width * 0.5f);
    // The extremes of the four floor corners at +-halfLength +-halfWidth, summed in the corners' order.
    const float lowX = (at.x - std::fabs(halfLength.x)) - std::fabs(halfWidth.x);
    const float highX = (at.x + std::fabs(halfLength.x)) + std::fabs(halfWidth.x);
    const float lowZ = (at.z - std::fabs(halfLength.z)) - std::fabs(halfWidth.z);
    const float highZ = (at.z + std::fabs(halfLength.z)) + std::fabs(halfWidth.z);
    return Box3(toMap(lowX), toMap(at.y), toMap(lowZ), toMap(highX) + 1, toMap(at.y + height) + 1, toMap(highZ) + 1);
}

bool Vehicle::overlapsFootprintOf(MapObjectCore& object) { return overlapsFootprintAt(object, worldPosition()); }

bool Vehicle::overlapsFootprintAt(MapObjectCore& object, const Vector3& at) {
    const Integer3 low = object.position;
    const Integer3 high = object.farCorner;
    auto corner = [&low, &high](bool highX, bool highY, bool highZ) {
        return Vector3(static_cast<float>(highX ? high.x : low.x) * kMapUnit,
                       static_cast<float>(highY ? high.y : low.y) * kMapUnit,
                       static_cast<float>(highZ ? high.z : low.z) * kMapUnit);
    };
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    if (hasPlainFrameAt(at)) {
        // A local coordinate is a sum of one product per axis, and each product's extremes over the
        // box are the lesser and the greater of its two ends (rounding keeps their order), as the
        // frame's inverse computes them. Ends equal in value may differ in the sign of a zero, which
        // no comparison below tells apart.
        const float lowX = static_cast<float>(low.x) * kMapUnit - at.x;
        const float highX = static_cast<float>(high.x) * kMapUnit - at.x;
        const float lowY = static_cast<float>(low.y) * kMapUnit - at.y;
        const float highY = static_cast<float>(high.y) * kMapUnit - at.y;
        const float lowZ = static_cast<float>(low.z) * kMapUnit - at.z;
        const float highZ = static_cast<float>(high.z) * kMapUnit - at.z;
        const auto extremes = [&](const Vector3& axis, float& least, float& most) {
            const float x0 = axis.x * lowX;
            const float x1 = axis.x * highX;
            const float y0 = axis.y * lowY;
            const float y1 = axis.y * highY;
            const float z0 = axis.z * lowZ;
            const float z1 = axis.z * highZ;
            least = std::min(x0, x1) + std::min(y0, y1) + std::min(z0, z1);
            most = std::max(x0, x1) + std::max(y0, y1) + std::max(z0, z1);
        };
        extremes(orientation.row(0), minX, maxX);
        extremes(orientation.row(2), minZ, maxZ);
    } else {
        const Transform frame(orientation, at);
        for (int i = 0; i < 8; ++i) {
            Vector3 local;
            frame.applyInverse(local, corner((i & 1) != 0, (i & 2) != 0, (i & 4) != 0));
            minX = i == 0 ? local.x : std::min(minX, local.x);
            maxX = i == 0 ? local.x : std::max(maxX, local.x);
            minZ = i == 0 ? local.z : std::min(minZ, local.z);
            maxZ = i == 0 ? local.z : std::max(maxZ, local.z);
        }
    }
    const float halfWidth = width * 0.5f;
    const float halfLength = length * 0.5f;
    const bool overlaps = maxX >= -halfWidth && minX <= halfWidth && maxZ >= -halfLength && minZ <= halfLength;
    if (overlaps) recordCollisionMaterial(&object);
    return overlaps;
}

bool Vehicle::hasPlainFrame() const { return hasPlainFrameAt(worldPosition()); }

bool Vehicle::hasPlainFrameAt(const Vector3& at) const {
    // Small finite factors and position: no product overflows and none is not a number.
    const Vector3 right = orientation.row(0);
    const Vector3 forward = orientation.row(2);
    for (float f : {right.x, right.y, right.z, forward.x, forward.y, forward.z}) {
        if (!(std::fabs(f) <= 16.0f)) return false;
    }
    for (float f : {at.x, at.y, at.z}) {
        if (!(std::fabs(f) <= 1.0e9f)) return false;
    }
    return true;
}

bool Vehicle::overlapsFootprint(EntityHandle object) {
    Entity* entity = liveEntity(object);
    return entity != nullptr && overlapsFootprintOf(*entity);
}

bool Vehicle::isPassable(MapObjectCore& object) {
    if (object.isTileInstance()) return false;
    Entity* entity = entityOfMapObject(&object);
    if (entity == nullptr || entity->isVehicle()) return false;
    if (!entity->isActor()) return (object.flags & 0x0001) != 0;
    return !isLarge(*entity);
}

bool Vehicle::collidesAt(const Vector3& at, std::vector<MapObjectCore*>& touched) { return probe(at, &touched); }

bool Vehicle::probe(const Vector3& at, std::vector<MapObjectCore*>* touched) {
    if (theWorld == nullptr) return false;
    ListCollision search;
    search.setBox(footprintBox(at));
    // Already visited: the vehicle never meets itself.
    searchStamp = search.stamp;
    theWorld->map.runSearch(search);
    return judgeProbe(at, search.results, touched);
}

bool Vehicle::probeAmong(const Vector3& at, const Box3& box, const std::vector<MapObjectCore*>& met,
                         std::vector<MapObjectCore*>* touched) {
    return judgeProbe(at, met, touched, &box);
}

bool Vehicle::judgeProbe(const Vector3& at, const std::vector<MapObjectCore*>& met,
                         std::vector<MapObjectCore*>* touched, const Box3* within) {
    // Measured as if standing at the position: nothing else here reads where the vehicle is.
    bool blocking = false;
    bool overlapping = false;
    for (MapObjectCore* object : met) {
        if (within != nullptr && !MapSearch::meetsBox(*object, *within)) continue;
        if (touched != nullptr) touched->push_back(object);
        if (!isPassable(*object)) blocking = true;
        // Every object is measured, so the material is that of the last one the footprint meets.
        if (overlapsFootprintAt(*object, at)) overlapping = true;
    }
    return blocking && overlapping;
}

void Vehicle::searchGround(GroundSearch& ground) { searchGroundAt(worldPosition(), ground); }

void Vehicle::searchGroundAt(const Vector3& at, GroundSearch& ground) {
    ground.valid = false;
    ground.search.results.clear();
    if (theWorld == nullptr) return;
    // footprintBox at both heights: the ground plan is the same, only the heights differ.
    const Box3 plan = footprintBox(at);
    const float belowY = at.y - kMapUnit;
    ground.here = plan.ordered();
    ground.below = Box3(plan.x0, toMap(belowY), plan.z0, plan.x1, toMap(belowY + height) + 1, plan.z1).ordered();
    // A walk meets objects in the order of the cells and regions it covers, whatever the height,
    // so long as it enters the same regions: every region spans the heights 0 to its size.
    const Box3& a = ground.here;
    const Box3& b = ground.below;
    if (a.y0 < 0 || b.y0 < 0 || a.y1 > MapRegion::kSize || b.y1 > MapRegion::kSize) return;
    // Grown to the edges of its cells, the walk still meets each object at the same cell, and it
    // holds the box of the move's end while that stays over the same cells.
    const Box3 cells = reuseGroundSearch ? growToCellEdges(a) : a;
    ground.walked = Box3(cells.x0, std::min(a.y0, b.y0), cells.z0, cells.x1, std::max(a.y1, b.y1), cells.z1);
    // A new search, as one built here would be (the next stamp), keeping the list's room.
    ListCollision& search = ground.search;
    search.renew();
    search.setBox(ground.walked);
    searchStamp = search.stamp;
    MapManager& map = theWorld->map;
    if (!reuseGroundSearch) {
        map.runSearch(search);
    } else if (ground.walk.holds(map, search.box)) {
        // Over the same cells as the last walk, and nothing but the vehicle moved in any cell since.
        ground.walk.replay(search);
        ++walksReplayed;
    } else {
        ground.walk.walk(map, search);
    }
    ground.valid = true;
}

bool Vehicle::collidesAfterGround(const Vector3& at, std::vector<MapObjectCore*>& touched, GroundSearch& ground) {
    if (!reuseGroundSearch) return collidesAt(at, touched);
    const Box3 box = footprintBox(at).ordered();
    // An empty box is left to the plain probe.
    if (box.y0 < box.y1) {
        const Box3& walked = ground.walked;
        // Over the same cells and within the walked heights (inside every region's), a walk of
        // the box meets each object at the cell the ground's walk met it, in the same order.
        if (ground.valid && groundCellsOf(box) == groundCellsOf(walked) && box.y0 >= walked.y0 && box.y1 <= walked.y1) {
            ++probesFromGround;
            return probeAmong(at, box, ground.met(), &touched);
        }
        // Off the cells walked: the ground search at the move's end, whose first box is this one,
        // serves the probe, and its walk is kept for the next step's ground search, made there.
        searchGroundAt(at, ground);
        if (ground.valid) {
            ++groundSearchesAhead;
            return probeAmong(at, box, ground.met(), &touched);
        }
    }
    ground.valid = false;
    return collidesAt(at, touched);
}

bool Vehicle::isSupported(bool probedHere, std::vector<MapObjectCore*>& here, const GroundSearch& ground) {
    // Standing, or wedged: the probes of standsAt and collidesAt at the position, each made once.
    if (!probedHere) {
        const bool wedged = ground.valid ? probeAmong(worldPosition(), ground.here, ground.met(), &here)
                                         : collidesAt(worldPosition(), here);
        if (wedged) return true;
    }
    const Vector3 below(worldPosition().x, worldPosition().y - kMapUnit, worldPosition().z);
    const bool standing = ground.valid ? probeAmong(below, ground.below, ground.met(), nullptr) : probe(below, nullptr);
    if (standing) return true;
    // Probed last at the position itself: the material is the one that probe leaves.
    for (MapObjectCore* object : here) overlapsFootprintOf(*object);
    return false;
}

bool Vehicle::standsAt(const Vector3& at) {
    if (probe(at, nullptr)) return false;
    return probe(Vector3(at.x, at.y - kMapUnit, at.z), nullptr);
}

// ---- Orders -------------------------------------------------------------------------------------

bool Vehicle::driverIsUnconscious() {
    Entity* seated = resolveSeat(driver);
    return seated != nullptr && seated->isUnconscious();
}

void Vehicle::moveTo(const Vector3& point, std::int32_t option) {
    reverse = false;
    if (isImmobile(false)) return;
    Entity* seated = resolveSeat(driver);
    if (seated == nullptr || seated->isUnconscious() || !seated->isAlive()) return;
    // A point no map cell can hold would run the vehicle off every grid.
    if (!placeable(point)) return;
    if ((option & kMoveAppend) == 0) {
        route.clear();
        routeRunFlags.clear();
    }
    // A stored route longer than this is refused as damaged when read back.
    if (route.size() >= kMaxRoutePoints) return;
    route.push_back(point);
    routeRunFlags.push_back((option & kMoveRun) != 0 ? 1 : 0);
    destination = route.front();
    run = routeRunFlags.front() != 0 && canMove();
    destinationReached = false;

    const Vector3 direction = (destination - worldPosition()).normalised();
    const Vector3 forward = orientation.row(2);
    const double cosine = static_cast<double>(direction.dot(forward)) /
                          (static_cast<double>(forward.length()) * static_cast<double>(direction.length()));
    double angle = 0.0;
    if (cosine >= -1.0 && cosine <= 1.0) angle = detmath::atan2(std::sqrt(1.0 - cosine * cosine), cosine);
    if (angle * 57.29578 > kReverseAngleDegrees) {
        reverse = true;
        run = false;
    }
    if (!isMoving()) return;
    if (reverse) {
        if (currentAction == "Driving") playSoundEvent(kGearChangeSound);
        setAction(String("Reversing"), String());
    } else {
        if (currentAction == "Reversing") playSoundEvent(kGearChangeSound);
        setAction(String("Driving"), String());
    }
}

void Vehicle::executeCommand(const NetCommand& command) {
    if (!canActInTurn()) return;
    if (command.opcode == NetCommand::MoveTo) {
        moveTo(command.position, static_cast<std::int32_t>(command.flagsValue & (kMoveRun | kMoveAppend)));
    } else if (command.opcode == NetCommand::Stop) {
        stopMoving(true);
    }
}

void Vehicle::startDriving() {
    if (isImmobile(false)) {
        stopMoving(false);
        return;
    }
    if (isMoving()) return;
    setAction(String(reverse ? "Reversing" : "Driving"), String());
    playSoundEvent(kDriveStartSound);
}

void Vehicle::stopMoving(bool) {
    destinationReached = true;
    route.clear();
    routeRunFlags.clear();
    velocity = Vector3();
    if (isMoving()) onSequenceFinished();
}

// ---- The drive step ----------------------------------------------------------------------------

float Vehicle::speedLimit() { return speedLimitWith(resolveSeat(driver)); }

float Vehicle::speedLimitWith(Entity* seated) {
    float limit = run ? maxRunSpeed : maxSpeed;
    if (seated != nullptr && seated->getAttributes().perks[kDrivingPerk] != 0) limit *= 1.2f;
    return limit;
}

void Vehicle::advanceWayPoint() {
    if (!route.empty()) route.erase(route.begin());
    if (!routeRunFlags.empty()) routeRunFlags.erase(routeRunFlags.begin());
    if (route.empty()) {
        destinationReached = true;
        return;
    }
    destination = route.front();
    run = !routeRunFlags.empty() && routeRunFlags.front() != 0 && canMove();
}

/// The drive step's two lists, borrowed from the vehicle for their room and
/// handed back empty; a step run from within a step borrows empty ones. A
/// vehicle that left the World during the step gets nothing back: it may be gone.
struct Vehicle::StepLists {
    explicit StepLists(Vehicle& owner) : self(owner.ownHandle), vehicle(&owner) {
        here.swap(owner.hereRoom_);
        touched.swap(owner.touchedRoom_);
    }
    ~StepLists() {
        if (liveEntity(self) != vehicle) return;
        here.clear();
        touched.clear();
        vehicle->hereRoom_.swap(here);
        vehicle->touchedRoom_.swap(touched);
    }
    StepLists(const StepLists&) = delete;
    StepLists& operator=(const StepLists&) = delete;

    EntityHandle self;
    /// Compared with what the handle names, and used only while it names it.
    Vehicle* vehicle;
    mutable std::vector<MapObjectCore*> here;
    mutable std::vector<MapObjectCore*> touched;
};

void Vehicle::stepAlongPath() {
    if (theWorld == nullptr || isImmobile(false)) return;
    const EntityHandle self = ownHandle;
    if (!isMoving() && !destinationReached) startDriving();
    // Looked up once: nothing the step does before the move can unseat or remove the driver.
    Entity* const seated = resolveSeat(driver);
    if (seated == nullptr) destinationReached = true;
    if (entityclock::turnBased()) {
        if (destinationReached && canActInTurn()) {
            stopMoving(false);
            theWorld->endTurn(self);
            return;
        }
        if (!canActInTurn()) return;
    }

    const bool unconscious = seated != nullptr && seated->isUnconscious();
    // A free trial turn is kept rather than turned again (both come out alike), and its probe is the
    // support test's probe where the vehicle stands.
    bool probedHere = false;
    const StepLists lists(*this);
    std::vector<MapObjectCore*>& here = lists.here;
    GroundSearch& ground = ground_;
    // Last step's search holds stale positions.
    ground.valid = false;
    if (!destinationReached && !unconscious) {
        const Matrix3 saved = orientation;
        turnTowards(destination);
        searchGround(ground);
        const bool blocked = ground.valid ? probeAmong(worldPosition(), ground.here, ground.met(), &here)
                                          : probe(worldPosition(), &here);
        if (blocked) {
            orientation = saved;
            here.clear();
            // Searched with the trial heading, given up.
            ground.valid = false;
        } else {
            probedHere = true;
        }
    }
    if (!ground.valid) searchGround(ground);

    const bool supported = isSupported(probedHere, here, ground);
    const bool resting = destinationReached && supported;

    const Vector3 right = orientation.row(0);
    const Vector3 up = orientation.row(1);
    const Vector3 forward = orientation.row(2);
    Vector3 thrust = reverse ? -forward : forward;
    if (!resting) thrust *= acceleration;
    if (!supported) thrust.y -= kGravity;
    velocity += thrust * kDriveStep;

    Vector3 local;
    orientation.transformColumnVector(local, velocity);
    float side = local.x;
    float lift = local.y;
    float ahead = local.z;
    const float limit = speedLimitWith(seated);
    if (ahead > limit) ahead = limit;
    if (ahead < -limit) ahead = -limit;
    if ((reverse && ahead > 0.0f) || (!reverse && ahead < 0.0f) || resting) ahead *= kGrip;
    side *= kGrip;
    if (resting && std::fabs(ahead) < kRestSpeed) {
        ahead = 0.0f;
        side = 0.0f;
        if (isMoving()) stopMoving(false);
    }
    if (supported && lift < 0.0f) lift = -lift < 1.0f ? 0.0f : lift * kBounce;
    velocity = right * side + up * lift + forward * ahead;

    Vector3 candidate = worldPosition() + velocity * kDriveStep;

    if (!destinationReached && !unconscious && (destination - worldPosition()).length() < kWayPointReach) {
        advanceWayPoint();
    }

    std::vector<MapObjectCore*>& touched = lists.touched;
    bool accepted = placeable(candidate) && !collidesAfterGround(candidate, touched, ground);
    if (!accepted && placeable(candidate)) {
        if (supported) {
            const Vector3 raised(candidate.x, candidate.y + kMapUnit, candidate.z);
            if (standsAt(raised)) {
                candidate = raised;
                accepted = true;
            }
        } else {
            const Vector3 landed(candidate.x, static_cast<float>(toMap(worldPosition().y)) * kMapUnit, candidate.z);
            if (standsAt(landed)) {
                candidate = landed;
                velocity.y = 0.0f;
                accepted = true;
            }
        }
    }
    if (!accepted) {
        runOver(touched);
        if (liveEntity(self) != this) return;
        crash();
        stopMoving(false);
        return;
    }
    if (!touched.empty()) {
        runOver(touched);
        // Something struck may have ended the vehicle's stay in the World.
        if (liveEntity(self) != this) return;
    }
    carryTo(candidate);
    if (isMoving()) warnEntitiesAhead();
}

void Vehicle::carryTo(const Vector3& at) {
    // The vehicle's own relink leaves the ground walk good: every search of it stamps the vehicle first.
    const std::uint64_t before = mapContentsEpoch();
    this->placeAtPoint(at);
    ground_.walk.passOver(before, mapContentsEpoch());
    // A stale weapon handle is only passed over; stale seats are emptied.
    if (Entity* weapon = liveEntity(mainWeapon)) weapon->placeAtPoint(at);
    if (Entity* seated = resolveSeat(driver)) seated->placeAtPoint(at);
    if (Entity* seated = resolveSeat(gunner)) seated->placeAtPoint(at);
    for (std::int32_t i = 0; i < std::clamp(passengerSeats, 0, kSeatCount); ++i) {
        // Most seats are empty: no lookup for those.
        if (seats[i].isNull()) continue;
        if (Entity* seated = resolveSeat(seats[i])) seated->placeAtPoint(at);
    }
}

// ---- Running over and crashing -------------------------------------------------------------------

void Vehicle::runOver(const std::vector<MapObjectCore*>& touched) {
    // Handles first: a hit may remove what the list points at.
    EntityHandleList struck;
    for (MapObjectCore* object : touched) {
        if (object->isTileInstance()) continue;
        if (Entity* entity = entityOfMapObject(object)) struck.push_back(entity->getHandle());
    }
    const float ahead = orientation.row(2).dot(velocity);
    const EntityHandle self = ownHandle;
    bool damaged = false;
    for (EntityHandle handle : struck) {
        Entity* entity = liveEntity(handle);
        if (entity == nullptr || entity == this) continue;
        bool hit = false;
        if (isLarge(*entity)) {
            hit = ahead >= 0.5f * maxSpeed;
        } else if (entity->isVehicle() && ahead < maxSpeed) {
            continue;
        } else {
            const bool boxesMeet = entity->position.x < farCorner.x && position.x < entity->farCorner.x &&
                                   entity->position.y < farCorner.y && position.y < entity->farCorner.y &&
                                   entity->position.z < farCorner.z && position.z < entity->farCorner.z;
            hit = overlapsFootprintOf(*entity) && boxesMeet;
        }
        if (!hit) continue;
        if (strike(handle)) damaged = true;
        if (liveEntity(self) != this) return;
    }
    if (!damaged && ahead > 0.25f * maxSpeed) playSoundEvent(kCrashSound);
}

bool Vehicle::strike(EntityHandle target) {
    CombatMessage hit;
    hit.attacker = driver;
    hit.target = target;
    hit.weapon = ownHandle;
    hit.origin = worldPosition();
    resolveAttack(hit, String("vehicle"));
    hit.damage = saturateFloatToInt32(static_cast<double>(static_cast<float>(hit.damage) * damageMulti));
    // The resolution drops a target that is no longer alive.
    if (hit.target != target) return false;
    Entity* victim = liveEntity(target);
    if (victim == nullptr || victim->isKnockedDown()) return false;
    victim->takeDamage(hit);
    return true;
}

void Vehicle::crash() {
    destinationReached = true;
    const float ahead = orientation.row(2).dot(velocity);
    if (run && ahead > maxSpeed) {
        CombatMessage hit;
        hit.attacker = hit.target = hit.weapon = ownHandle;
        hit.origin = worldPosition();
        resolveAttack(hit, String("vehicle"));
        takeDamage(hit);
    }
    if (ahead > 0.25f * maxSpeed) playSoundEvent(kCrashSound);
}

void Vehicle::warnEntitiesAhead() {
    const Vector3 centre = worldPosition() + velocity * 1.6f;
    const float radius = velocity.length() * 1.1764705f;
    // The query reads a radius of 0 as no limit: a vehicle at a standstill has nothing ahead of it.
    if (radius == 0.0f) return;
    // Mostly nobody is that near: the query's set-up is spared when it could find no one.
    if (theWorld != nullptr && !nearbyQueryMayFind(*theWorld, centre, radius)) return;
    const NearbyEntityQuery query(ownHandle, centre, radius, 1, 4);
    for (EntityHandle handle : query.results) {
        Entity* found = liveEntity(handle);
        if (found == nullptr || !found->hasBrain()) continue;
        if (Entity* brain = liveEntity(found->attached)) brain->onVehicleApproach(ownHandle);
    }
}
