/*
 * Keeps the orders of one player's squad, namely a move type with its target tag, zones and follow
 * target, and carries them through the stored forms. Calls that change the move type, its tag or
 * the working zone set the field first and then run applyMoveType. The squad is reached through
 * playerIndex, which may name no player. initController takes in the squad and looks up the zones
 * by name. describeFields and serialise store much the same fields, and serialise adds tagged
 * blocks for threats, events and, in a saved game, further state.
 */
#include "game/entity/ai/Controller.h"

#include <algorithm>
#include <type_traits>

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityStream.h"
#include "game/entity/ai/BinaryTransfer.h"
#include "game/entity/ai/BrainSupport.h"
#include "game/world/MissionFile.h"
#include "game/world/Player.h"
#include "game/world/World.h"

namespace {

using aibinary::readHandle;
using aibinary::transferReference;
using aibinary::writeHandle;

using brainsupport::gameTime;

const std::vector<String>& moveTypeNames() {
    static const std::vector<String> names{String("Deactivate"), String("Waypoints"),     String("RandomWaypoints"),
                                           String("Stationary"), String("PerimeterZone"), String("Follow"),
                                           String("Flee")};
    return names;
}

using aibinary::transfer;
using aibinary::transferFlag;

using aibinary::readVector;
using aibinary::writeVector;

/// Reads a header; when its tag is not the one wanted the stream is put back
/// where it was and false answered.
bool readHeaderTagged(BIStream& in, const char* tag, StreamHeader& head) {
    // A stream that ends here simply has no such block, which is not treated as a failure.
    if (in.failed() || in.peek() < 0) return false;
    const std::int32_t mark = in.tell();
    head.read(in);
    if (!in.failed() && head.tag == tag) return true;
    // Trying a foreign header may have failed the stream. Clearing that lets the caller treat a
    // missing block as absent instead of damaged.
    in.clearState();
    in.seek(mark);
    return false;
}

/// The entity a handle names, or the null entity (never null while a World exists).
Entity* resolved(EntityHandle handle) { return handle.resolve(); }

}  // namespace

// ---- Class and lifecycle ---------------------------------------------------------------------

Entity* Controller::ClassTypeController::create(bool registered) {
    return registered ? createRegistered() : createUnregistered();
}
String Controller::ClassTypeController::getClassName() { return String("Controller"); }
std::int32_t Controller::ClassTypeController::getClassFlags() { return kInline | kBrain; }

Controller::ClassTypeController& Controller::classType() {
    static ClassTypeController type;
    return type;
}

Controller* Controller::createUnregistered() { return createOfClass<Controller>(classType(), false); }

Controller* Controller::createRegistered() { return createOfClass<Controller>(classType(), true); }

Controller::~Controller() = default;

void Controller::initDefaults() {
    Entity::initDefaults();
    moveType = String("Stationary");
    moveTypePriority = 0;
    groupMove = false;
    randMove = false;
    // Only the boxes are cleared; initController fills them by looking the zones up by name.
    for (Zone* zone : {&workingZone, &retreatZone}) {
        zone->x0 = zone->y0 = zone->z0 = 0.0f;
        zone->x1 = zone->y1 = zone->z1 = 0.0f;
    }
    aggression = 10;
    communicate = 10;
    mobility = 10;
    neverLeaveZone = false;
    // No player: commandedPlayer answers null for a negative index.
    playerIndex = -1;
    lastTauntTime = 0.0f;
    lastTaunter = EntityHandle();
    driftDirection = Vector3();
    headForMapCentre = false;
}

void Controller::start() {
    Entity::start();
    // A continued game keeps the think it stored; one made after the load does not.
    const bool continuing = isBeingRestored() && static_cast<float>(nextEngineThink) != 0.0f;
    // The first roaming step comes 1.5 seconds after the start and later ones 3 seconds apart:
    // started at 10.0, the controller thinks at 11.5 and then sets 14.5.
    if (randMove && !continuing) nextEngineThink = gameTime() + 1.5f;
}

void Controller::remove() {
    threats.clear();
    Entity::remove();
}

// Without randMove nothing is rescheduled, so the cycle ends by itself; setMoveFlags sets the
// think time to now to get it going again.
void Controller::think() {
    if (!randMove) return;
    nextEngineThink = gameTime() + 3.0f;
    updateMovement();
}

bool Controller::isOnMap() {
    const Player* owner = commandedPlayer();
    return owner != nullptr && owner->isComputer();
}

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
// The pointer leads into the World's own list of players, so it is fetched afresh for each use.
Player* Controller::commandedPlayer() {
    if (theWorld == nullptr || playerIndex < 0 || static_cast<std::size_t>(playerIndex) >= theWorld->players.size()) {
        return nullptr;
    }
    return &theWorld->players[static_cast<std::size_t>(playerIndex)];
}

// Returns a copy, so a caller can walk the members even if its work on one of them changes the
// squad. Without a player the list is empty.
std::vector<EntityHandle> Controller::squadHandles() {
    Player* owner = commandedPlayer();
    if (owner == nullptr) return {};
    return std::vector<EntityHandle>(owner->squad.begin(), owner->squad.end());
}

// ---- Squad ----------------------------------------------------------------------------------

void Controller::initController() {
    Player* owner = commandedPlayer();
    if (owner != nullptr) {
        for (EntityHandle member : squadHandles()) addUnit(member);
        // The controller takes its place and facing from the squad's first member.
        Entity* first = resolved(owner->getMemberHandle(0));
        orientation = first->orientation;
        setWorldPosition(first->worldPosition());
    }
    if (theWorld != nullptr) {
        // The mission form stores only zone names, so the whole zones are fetched here, before
        // applyMoveType may need their boxes.
        workingZone = theWorld->findZone(workingZone.name);
        retreatZone = theWorld->findZone(retreatZone.name);
    }
    applyMoveType();
    if (randMove) {
        // Coming after applyMoveType, this overrides the stored move type: a roaming controller
        // ends up as Stationary with communicate at 0.
        moveStationary();
        setCommunicate(0);
    }
}

// Besides resetting the unit, clears the current target of its brain, so it does not go on with a
// fight from its time in the squad. Only a BaseAI brain is touched. The answer is true even when
// the handle names nothing.
bool Controller::removeUnit(EntityHandle unit) {
    resetUnit(unit);
    if (Entity* member = liveEntity(unit)) {
        if (Entity* brain = liveEntity(member->attached); brain != nullptr && brain->isBaseAI()) {
            brain->setCurrentTarget(EntityHandle());
        }
    }
    return true;
}

// The entity passed in is ignored: the whole squad wakes whoever raised the alarm.
void Controller::onAlarm(EntityHandle) {
    for (EntityHandle member : squadHandles()) wakeUnit(member);
}

bool Controller::wakeUnit(EntityHandle unit) {
    if (Entity* member = liveEntity(unit)) {
        // The brain is the entity attached to the member, and it is the brain that sleeps. A
        // member without one is passed over.
        if (Entity* brain = liveEntity(member->attached)) brain->setSleeping(false);
    }
    return true;
}

// ---- Settings and move types ---------------------------------------------------------------

void Controller::setWorkingZone(const Zone& zone) {
    workingZone = zone;
    applyMoveType();
}

void Controller::setMoveTargetTag(const String& tag) {
    moveTargetTag = tag;
    applyMoveType();
}

// Values are kept within 0 to 10: 15 becomes 10 and -3 becomes 0.
void Controller::setCommunicate(std::int32_t value) { communicate = std::clamp(value, 0, 10); }

void Controller::setMoveFlags(bool roam, bool towardsCentre) {
    randMove = roam;
    headForMapCentre = towardsCentre;
    // Thinking at once makes a new setting take effect without waiting out the old interval; with
    // roam off, think returns without doing anything.
    nextEngineThink = gameTime();
}

// The shared last step of the move calls. Applying happens inside, so a tag or follow target has
// to be set before this is called.
void Controller::setControllerType(const String& type) {
    moveType = type;
    applyMoveType();
}

void Controller::moveDeactivate() { setControllerType(String("Deactivate")); }

void Controller::moveWaypoints(const String& tag) {
    // Assigned directly, because setMoveTargetTag would first apply the old move type with the new
    // tag.
    moveTargetTag = tag;
    setControllerType(String("Waypoints"));
}

void Controller::moveRandomWaypoints(const String& tag) {
    moveTargetTag = tag;
    setControllerType(String("RandomWaypoints"));
}

void Controller::moveStationary() { setControllerType(String("Stationary")); }

void Controller::movePerimeterZone() { setControllerType(String("PerimeterZone")); }

void Controller::moveFollow(EntityHandle target) {
    // The tag search would find nothing, or another entity, and send the squad
    // to the map origin: the entity given is followed.
    followGiven = liveEntity(target) != nullptr;
    // A handle that names nothing leaves the earlier follow target in place.
    if (followGiven) followTarget = target;
    setControllerType(String("Follow"));
    // The mark holds only while this one call applies the move type; a later applyMoveType must
    // not take the target for freshly given.
    followGiven = false;
}

void Controller::moveFlee() { setControllerType(String("Flee")); }

// ---- Stored forms -----------------------------------------------------------------------------

void Controller::describeFields(EntityStream& stream) {
    const bool reading = stream.mode == EntityStream::Read || stream.mode == EntityStream::Apply;
    stream.beginSection("Controller");
    // The pose travels as one Transform built from orientation and position. In the writing modes
    // it is a mere copy; in the reading modes it is put back into the entity.
    Transform frame(orientation, worldPosition());
    stream.transferFrame("frame", frame, Transform(), 0);
    if (reading) {
        orientation = frame.matrix;
        setWorldPosition(frame.translation);
    }
    stream.transferText("Item Type", itemType, "None", 0);
    stream.transferInt("Player Index", playerIndex, 0, KindInt, 0);
    float think = static_cast<float>(nextEngineThink);
    stream.transferFloat("nextEngineThink", think, 0.0f, KindFloat, 0);
    nextEngineThink = think;
    stream.transferEntity("Attached", attached, false);

    stream.beginSection("Movement");
    std::vector<String> choices;
    // The list of names is built only for the two modes that are given it; the others pass an
    // empty one.
    if (stream.mode == EntityStream::Describe || stream.mode == EntityStream::Apply) choices = moveTypeNames();
    stream.transferChoice("Controller Type", moveType, "Stationary", choices, 131, 1);
    stream.transferText("Move Target Tag", moveTargetTag, "", 1);
    stream.transferInt("Move Type Priority", moveTypePriority, 0, KindInt, 1);
    stream.transferBool("Group Move", groupMove, false, KindBool, 1);
    stream.transferBool("Rand Move", randMove, false, KindBool, 0);
    // A zone is stored by name alone in this form; its box comes from the World's zone of that
    // name.
    stream.transferZoneName("Working Zone", workingZone.name, "Anywhere", 1);
    stream.transferZoneName("Retreat Zone", retreatZone.name, "Nowhere", 1);
    stream.transferBool("Never Leave Zone", neverLeaveZone, false, KindBool, 1);

    stream.beginSection("Behavior");
    stream.transferInt("Aggression", aggression, 10, KindInt, 1);
    stream.transferInt("Communicate", communicate, 10, KindInt, 1);
    stream.transferInt("Mobility", mobility, 10, KindInt, 1);
    stream.transferEntity("Start Waypoint", startWaypoint, false);
    stream.transferEntity("Follow Target", followTarget, false);
    stream.transferFloat("Dir.x", driftDirection.x, 0.0f, KindFloat, 0);
    stream.transferFloat("Dir.y", driftDirection.y, 0.0f, KindFloat, 0);
    stream.transferFloat("Dir.z", driftDirection.z, 0.0f, KindFloat, 0);
}

// Writes the threats, then the events, then in a saved game the state block. readTagged expects
// this order and stops at the first block it does not find, so a new block belongs at the end.
void Controller::writeTagged(BOStream& out) {
    StreamHeader(String(kThreatTag), kThreatVersion).write(out);
    out.writeInt(static_cast<std::int32_t>(threats.size()));
    for (const auto& threat : threats) {
        // One record is 4 bytes of handle, 4 of level and 12 of position; the 20 in readThreats
        // must change along with it.
        writeHandle(out, threat->entity);
        out.writeFloat(threat->level);
        writeVector(out, threat->lastPosition);
    }
    StreamHeader(String(kEventTag), kEventVersion).write(out);
    out.writeInt(static_cast<std::int32_t>(recentEvents.size()));
    for (const GameEvent& event : recentEvents) {
        // The fixed fields take 36 bytes: 4 for the index, 8 for two handles, 12 for the position,
        // 4 for the value and 8 for the time. The name's length brings the least size to the 40
        // used in readEvents.
        out.writeInt(event.eventIndex);
        out.writeString(event.name);
        writeHandle(out, event.reporter);
        writeHandle(out, event.source);
        writeVector(out, event.position);
        out.writeFloat(event.value);
        out.writeInt64(event.timeStamp);
    }
    if (entityfiles::savedGameStreaming()) writeState(out);
}

bool Controller::readThreats(BIStream& in) {
    std::int32_t count = 0;
    in.readInt(count);
    // 20 bytes a record: a count the stream cannot hold is damage, not data.
    if (in.failed() || count < 0 ||
        !streamlimits::countFits(in, static_cast<std::uint64_t>(count), 20, kMaxStoredThreats)) {
        in.setState(Stream::kFail);
        return false;
    }
    // The records gather in a local list, so a stream that breaks off halfway adds none of them.
    // Complete ones are appended to the threats already held.
    std::vector<std::unique_ptr<ThreatRecord>> read;
    for (std::int32_t i = 0; i < count; ++i) {
        auto threat = std::make_unique<ThreatRecord>();
        threat->entity = readHandle(in);
        in.readFloat(threat->level);
        threat->lastPosition = readVector(in);
        read.push_back(std::move(threat));
    }
    if (in.failed()) return false;
    for (auto& threat : read) threats.push_back(std::move(threat));
    return true;
}

bool Controller::readEvents(BIStream& in) {
    std::int32_t count = 0;
    in.readInt(count);
    // At least 40 bytes a record (an empty name still has its length).
    if (in.failed() || count < 0 ||
        !streamlimits::countFits(in, static_cast<std::uint64_t>(count), 40, kMaxStoredEvents)) {
        in.setState(Stream::kFail);
        return false;
    }
    std::deque<GameEvent> read(recentEvents.begin(), recentEvents.end());
    read.resize(static_cast<std::size_t>(count));
    for (GameEvent& event : read) {
        in.readInt(event.eventIndex);
        in.readString(event.name);
        event.reporter = readHandle(in);
        event.source = readHandle(in);
        event.position = readVector(in);
        in.readFloat(event.value);
        in.readInt64(event.timeStamp);
    }
    if (in.failed()) return false;
    // The old events are replaced only once the last record has been read without failure.
    recentEvents = std::move(read);
    return true;
}

// Each block is tried only if the one before it was found and read. A missing tag ends the reading
// quietly with the stream back at that point, while a bad count leaves the stream failed. The
// saved-game switch must stand as it did when writing, or the state block is left unread.
void Controller::readTagged(BIStream& in) {
    StreamHeader head;
    if (!readHeaderTagged(in, kThreatTag, head) || !readThreats(in)) return;
    if (!readHeaderTagged(in, kEventTag, head) || !readEvents(in)) return;
    if (entityfiles::savedGameStreaming()) readState(in);
}

// Taunt timing, the roaming aim, the priority target, the zone boxes and the
// route change what a continued game does, but the mission form keeps none.
void Controller::writeState(BOStream& out) {
    StreamHeader(String(kStateTag), kStateVersion).write(out);
    out.writeFloat(lastTauntTime);
    writeHandle(out, lastTaunter);
    out.writeByte(headForMapCentre ? 1 : 0);
    out.writeString(priorityTargetTag);
    for (const Zone* zone : {&workingZone, &retreatZone}) {
        // Six floats a zone, lower corner first, working zone before retreat zone; readState takes
        // them back as one run of twelve.
        for (float v : {zone->x0, zone->y0, zone->z0, zone->x1, zone->y1, zone->z1}) out.writeFloat(v);
    }
    writeVector(out, squadCentre);
    out.writeInt(static_cast<std::int32_t>(nodes.size()));
    for (const WaypointNode& node : nodes) {
        // A node without links takes 32 bytes: 12 for facing, 12 for position, 4 for the link
        // count and 4 for the handle. A link adds 4, so a node with two takes 40.
        writeVector(out, node.facing);
        writeVector(out, node.position);
        out.writeInt(static_cast<std::int32_t>(node.next.size()));
        for (std::int32_t next : node.next) out.writeInt(next);
        writeHandle(out, node.waypoint);
    }
}

// Reads the block into locals and touches the controller only after the last check. A failure in
// the middle of the route therefore leaves the taunt timing, zones and old nodes as they were.
void Controller::readState(BIStream& in) {
    StreamHeader head;
    if (!readHeaderTagged(in, kStateTag, head)) return;
    float tauntTime = 0.0f;
    in.readFloat(tauntTime);
    const EntityHandle taunter = readHandle(in);
    std::uint8_t centre = 0;
    in.readByte(centre);
    String priority;
    in.readString(priority);
    float boxes[12] = {};
    for (float& v : boxes) in.readFloat(v);
    const Vector3 centreOfSquad = readVector(in);
    std::int32_t count = 0;
    in.readInt(count);
    // 32 bytes at least a node.
    if (in.failed() || count < 0 ||
        !streamlimits::countFits(in, static_cast<std::uint64_t>(count), 32, kMaxStoredNodes)) {
        in.setState(Stream::kFail);
        return;
    }
    std::vector<WaypointNode> read(static_cast<std::size_t>(count));
    for (WaypointNode& node : read) {
        node.facing = readVector(in);
        node.position = readVector(in);
        std::int32_t links = 0;
        in.readInt(links);
        // Checked anew for each node, because the link count sizes an allocation just as the node
        // count does.
        if (in.failed() || links < 0 ||
            !streamlimits::countFits(in, static_cast<std::uint64_t>(links), 4, kMaxStoredNextIndices)) {
            in.setState(Stream::kFail);
            return;
        }
        node.next.assign(static_cast<std::size_t>(links), -1);
        for (std::int32_t& next : node.next) in.readInt(next);
        node.waypoint = readHandle(in);
    }
    if (in.failed()) return;
    lastTauntTime = tauntTime;
    lastTaunter = taunter;
    headForMapCentre = centre != 0;
    priorityTargetTag = priority;
    Zone* zones[2] = {&workingZone, &retreatZone};
    for (int z = 0; z < 2; ++z) {
        // The second zone starts at the seventh float: for z = 1 the offset is 6, so b[0] is the
        // retreat zone's x0.
        const float* b = boxes + z * 6;
        zones[z]->x0 = b[0], zones[z]->y0 = b[1], zones[z]->z0 = b[2];
        zones[z]->x1 = b[3], zones[z]->y1 = b[4], zones[z]->z1 = b[5];
    }
    squadCentre = centreOfSquad;
    nodes = std::move(read);
}

// One body serves both directions, so the order of the transfers is the format itself: moving,
// adding or dropping one changes what existing data means. The version leads, and if it is refused
// on reading, no field has been touched.
void Controller::serialise(EntityBinaryStream& pair) {
    if (pair.input == nullptr && pair.output == nullptr) return;
    if (pair.input != nullptr) {
        if (pair.input->failed() || !entityfiles::readBinaryVersion(*pair.input, kBinaryVersion)) return;
    } else {
        pair.output->writeInt(kBinaryVersion);
    }
    Transform frame(orientation, worldPosition());
    for (int row = 0; row < 3; ++row) {
        // The row is worked on as a copy, so on reading it has to be set back into the matrix.
        Vector3 axis = frame.matrix.row(row);
        transfer(pair, axis.x);
        transfer(pair, axis.y);
        transfer(pair, axis.z);
        if (pair.input != nullptr) frame.matrix.setRow(row, axis);
    }
    transfer(pair, frame.translation.x);
    transfer(pair, frame.translation.y);
    transfer(pair, frame.translation.z);
    if (pair.input != nullptr) {
        // Checked before the pose is used, so a stream that ends inside the frame does not move
        // the entity to a half-read place.
        if (pair.input->failed()) return;
        orientation = frame.matrix;
        setWorldPosition(frame.translation);
    }
    transfer(pair, playerIndex);
    float think = static_cast<float>(nextEngineThink);
    transfer(pair, think);
    // After a failed read the old think time is kept.
    if (pair.input == nullptr || !pair.input->failed()) nextEngineThink = think;
    // Passed as not owned: reading replaces the handle but does not remove the entity it named
    // before.
    transferReference(pair, attached);
    transfer(pair, moveType);
    transfer(pair, moveTargetTag);
    transfer(pair, moveTypePriority);
    transferFlag(pair, groupMove);
    transferFlag(pair, randMove);
    // Only the names travel here. The boxes follow in the saved-game state block or come from the
    // lookup in initController.
    transfer(pair, workingZone.name);
    transfer(pair, retreatZone.name);
    transferFlag(pair, neverLeaveZone);
    transfer(pair, aggression);
    transfer(pair, communicate);
    transfer(pair, mobility);
    transferReference(pair, startWaypoint);
    transferReference(pair, followTarget);
    transfer(pair, driftDirection.x);
    transfer(pair, driftDirection.y);
    transfer(pair, driftDirection.z);
    if (pair.input != nullptr) {
        // The tagged blocks come last and are looked for only if the fields before them were read
        // whole; otherwise the position in the stream means nothing.
        if (!pair.input->failed()) readTagged(*pair.input);
    } else {
        writeTagged(*pair.output);
    }
}
