// The actor's three stored forms: its keyed properties, the tagged "<actor>"
// block that carries what has no property, and the binary block of missions
// and saved games.

#include <cstdio>
#include <optional>

#include "engine/report/ErrorReporter.h"
#include "engine/stream/BIStream.h"
#include "engine/stream/BOStream.h"
#include "engine/stream/StreamHeader.h"
#include "engine/stream/StreamLimits.h"
#include "game/core/Appearance.h"
#include "game/core/GameData.h"
#include "game/entity/EntityFiles.h"
#include "game/entity/EntityStream.h"
#include "game/entity/actor/Actor.h"
#include "game/entity/actor/ActorNames.h"
#include "game/world/World.h"

namespace {

// The source name each warning in this file passes to reportWarning.
constexpr const char* kStreamSource = "game/entity/estream";

// Property keys for the equipment slots, matched by position with equipment and equipmentOverride.
// The three arrays must list the slots in the same order; a slot added to kSlotCount without a
// name here would leave a null key at its end.
const char* const kSlotNames[Actor::kSlotCount] = {"Hand1", "Hand2", "Armour"};
const char* const kOverrideFlagNames[Actor::kSlotCount] = {"Hand1_override", "Hand2_override", "Armour_override"};
const char* const kOverrideNames[Actor::kSlotCount] = {"Hand1_", "Hand2_", "Armour_"};
// The position in this list is the number kept in the Sex trait: "female" stands for 1. Reordering
// the names would change the meaning of stored numbers and the text written for them.
const char* const kGenders[] = {"male", "female", "androgynous"};
// The choices offered for "Death Type". The first one is kept in the actor as an empty string, not
// as its name; describeFields converts both ways.
const char* const kDeathTypes[] = {"Normal", "Explode", "Cutinhalf", "Electrify", "Melt", "Fire", "Riddled", "Bighole"};

/// The keys of the four situational modifier flags, in flag order: the two
/// skill perks' sets, the leader's set and the disturber's set.
const char* perkEffectKey(int flag) {
    // Table entries 78, 80, 79 are deliberately listed out of ascending order: flag 1 goes with
    // entry 80 and flag 2 with entry 79. The key is what identifies a flag in a stored file, so
    // swapping two cases would load one flag as the other. Flag 3, and any number above it, gets
    // the trait name.
    switch (flag) {
        case 0:
            return Perks::perkTable[78].key;
        case 1:
            return Perks::perkTable[80].key;
        case 2:
            return Perks::perkTable[79].key;
        default:
            return OTraits::names[19];
    }
}

bool isReadMode(const EntityStream& s) { return s.mode == EntityStream::Read; }
// The two modes in which the lists of choices are built; in the others describeFields passes empty
// lists and spares the work.
bool buildsChoices(const EntityStream& s) { return s.mode == EntityStream::Apply || s.mode == EntityStream::Describe; }

std::vector<String> choicesOf(const char* const* names, std::size_t count) {
    std::vector<String> list;
    for (std::size_t i = 0; i < count; ++i) list.emplace_back(names[i]);
    return list;
}

// The actor keeps its flags as bytes, while transferBool needs a bool to refer to, so the value
// goes through a local and back. The write-back happens in every mode and normalises the byte: a
// flag holding 4 becomes true and returns as 1.
void transferFlag(EntityStream& s, FieldName name, std::uint8_t& value, bool def, std::int32_t flags) {
    bool b = value != 0;
    s.transferBool(name, b, def, KindBool, flags);
    value = b ? 1 : 0;
}

// Answers false for a rejected count without failing the stream itself; the callers do that. If
// the data runs out half way, the list already has its new size and holds partly read entries, so
// a caller that must keep the old list has to pass a copy.
bool readPositions(BIStream& in, std::vector<Vector3>& list) {
    std::uint32_t n = 0;
    in.readUInt(n);
    // An entry takes 12 bytes, three floats of 4. The count is tested before the list is sized, or
    // a damaged count could ask for an enormous allocation.
    if (in.failed() || !streamlimits::countFits(in, n, 12, Actor::kMaxKillPositions)) return false;
    list.assign(n, Vector3());
    for (Vector3& p : list) {
        in.readFloat(p.x);
        in.readFloat(p.y);
        in.readFloat(p.z);
    }
    return !in.failed();
}

// Must match readPositions: the count first, then x, y and z for each entry.
void writePositions(BOStream& out, const std::vector<Vector3>& list) {
    out.writeUInt(static_cast<std::uint32_t>(list.size()));
    for (const Vector3& p : list) {
        out.writeFloat(p.x);
        out.writeFloat(p.y);
        out.writeFloat(p.z);
    }
}

// Works as readPositions does, with 4 bytes an entry for a single 32-bit number.
bool readCounts(BIStream& in, std::vector<std::int32_t>& list) {
    std::uint32_t n = 0;
    in.readUInt(n);
    if (in.failed() || !streamlimits::countFits(in, n, 4, Actor::kMaxKillCounts)) return false;
    list.assign(n, 0);
    for (std::int32_t& c : list) in.readInt(c);
    return !in.failed();
}

void writeCounts(BOStream& out, const std::vector<std::int32_t>& list) {
    out.writeUInt(static_cast<std::uint32_t>(list.size()));
    for (std::int32_t c : list) out.writeInt(c);
}

/// The planner flag and, when it is 1, a plan read into a new planner made
/// for the actor; an absent record leaves planner empty. withSearch: the
/// record goes on with the rest of the planner's state (saved games).
bool readPlanner(BIStream& in, Actor& actor, std::unique_ptr<PathPlanner>& planner, bool withSearch) {
    // Cleared at the start, so every early return below leaves the caller with no planner and not
    // with an old one.
    planner.reset();
    std::uint8_t flag = 0;
    in.readByte(flag);
    // Two outcomes share this line: a failed read answers false, while a flag of 0 answers true
    // with the planner empty, which is the valid form of "no plan".
    if (in.failed() || flag == 0) return !in.failed();
    // A flag other than 0 or 1 means the bytes are not where they should be, so the stream is
    // failed to stop later reads from taking the wrong data.
    if (flag != 1) {
        reportWarning(kStreamSource, __LINE__, "actor: bad path plan flag %d", static_cast<int>(flag));
        in.setState(Stream::kFail);
        return false;
    }
    // The new planner is given the actor's size and its race's ability to climb as they stand now.
    // Those values must therefore be in place before a plan is read.
    auto made = std::make_unique<PathPlanner>(actor.farCorner - actor.position, &actor,
                                              appearanceSupportsPosture(actor.getRaceType(), String("Climb")));
    // The plan is read into a local planner, so damage found half way discards it and the caller's
    // pointer stays empty. The search state is tried only after the plan itself was read, the
    // order in which writePlanner puts them.
    if (!made->read(in) || (withSearch && !made->readSearch(in))) {
        reportWarning(kStreamSource, __LINE__, "actor: damaged path plan");
        in.setState(Stream::kFail);
        return false;
    }
    planner = std::move(made);
    return true;
}

/// Missions and templates carry a plan only once its search has finished;
/// with withSearch (saved games) a search under way is written whole.
void writePlanner(BOStream& out, const std::unique_ptr<PathPlanner>& planner, bool withSearch) {
    // A missing planner and an unfinished search that may not be stored both become flag 0, and
    // the reader can't tell them apart: either way it gets no planner.
    if (planner == nullptr || (!withSearch && !planner->searchFinished())) {
        out.writeByte(0);
        return;
    }
    out.writeByte(1);
    planner->write(out);
    if (withSearch) planner->writeSearch(out);
}

/// Writing compacts a delta: the actor's own record stays as it is.
void writeDelta(BOStream& out, const CharacterDelta& delta) {
    // Works on a copy because write changes the delta it is called on, and the parameter is const.
    CharacterDelta copy = delta;
    copy.write(out);
}

void writeReference(BOStream& out, const EntityBinaryStream& pair, EntityHandle handle) {
    // In an unnumbered stream a handle is kept only if its entity is attached to the owner being
    // written. A missing owner or an unattached entity turns it into an empty handle; in a
    // numbered stream the handle goes out as it is.
    if (pair.unnumbered) {
        Entity* owner = pair.owner.peek();
        if (owner == nullptr || !owner->isAttached(handle)) handle = EntityHandle();
    }
    writeEntityReference(out, handle, pair.unnumbered);
}

void readReference(BIStream& in, EntityHandle& handle, EntityHandle reader) {
    // The old handle is given up before the assignment, since afterwards nothing here would
    // remember which entity it named.
    entityfiles::removeReplaced(handle, reader);
    handle = readEntityReference(in);
}

/// Moves one value through whichever stream of the pair is present.
template <class T>
void transferValue(EntityBinaryStream& pair, T& value);

// The general template has no body, so a type without a specialisation below fails to link and
// can't be streamed by accident. Input is preferred when both streams are set, and output is used
// without a test, so one of the two must be present; serialise checks that first.
template <>
void transferValue(EntityBinaryStream& pair, std::int32_t& v) {
    if (pair.input != nullptr) {
        pair.input->readInt(v);
    } else {
        pair.output->writeInt(v);
    }
}
// The specialisation is chosen by the type of the field passed in. Changing a member of Actor from
// 32 to 64 bits thus changes the binary layout with no edit in this file, and needs a new
// kBinaryVersion.
template <>
void transferValue(EntityBinaryStream& pair, std::int64_t& v) {
    if (pair.input != nullptr) {
        pair.input->readInt64(v);
    } else {
        pair.output->writeInt64(v);
    }
}
// Bytes pass through unchanged: a flag stored as 4 is read back as 4, unlike transferFlag, which
// makes it 1.
template <>
void transferValue(EntityBinaryStream& pair, std::uint8_t& v) {
    if (pair.input != nullptr) {
        pair.input->readByte(v);
    } else {
        pair.output->writeByte(v);
    }
}
template <>
void transferValue(EntityBinaryStream& pair, float& v) {
    if (pair.input != nullptr) {
        pair.input->readFloat(v);
    } else {
        pair.output->writeFloat(v);
    }
}
template <>
void transferValue(EntityBinaryStream& pair, String& v) {
    if (pair.input != nullptr) {
        pair.input->readString(v);
    } else {
        pair.output->writeString(v);
    }
}

// ---- What a saved game alone carries ---------------------------------------------------------

// What only a continued game needs (the action queue, pending uses, timers,
// a search under way) follows the Part's blocks in a record of its own, in
// saved games only: missions and templates never carry it. A saved game keeps
// every slot of the entity table, so the handles are stored as they stand.
constexpr const char* kRunningTag = "<actorRunning>";
// The reader accepts exactly this number, so it has to change whenever RunningState::write, the
// planner part or their order changes.
constexpr std::int32_t kRunningVersion = 1;
// The longest queue a reader accepts; a greater count is treated as damage.
constexpr std::uint32_t kMaxQueuedCommands = 4096;
// The stored size of one queue entry: the command's fixed bytes and 4 for the approach float. It
// has to follow the loop in RunningState::write, as the count check relies on it.
constexpr std::uint32_t kQueuedCommandBytes = NetCommand::kSize + 4;

// Decides the writing side; RunningRecord::read asks the same function before it looks for a
// record, so both sides agree on when one may exist.
bool writesRunningState() { return entityfiles::savedGameStreaming(); }

// Four bytes, index before serial, with no translation. That holds only where the entity table is
// restored slot for slot, so it belongs in the saved-game record and not in the blocks that
// missions share.
void writeHandle(BOStream& out, EntityHandle handle) {
    out.writeUShort(handle.index);
    out.writeUShort(handle.serial);
}

void readHandle(BIStream& in, EntityHandle& handle) {
    in.readUShort(handle.index);
    in.readUShort(handle.serial);
}

/// What the think, movement, queue and damage code carry from tick to tick.
struct RunningState {
    // Held as a copy of the actor's queue, so a record that turns out damaged while it is read has
    // not touched the actor.
    std::vector<QueuedCommand> queue;
    EntityHandle useTarget;
    EntityHandle useItem;
    EntityHandle pickUpTarget;
    EntityHandle pickUpItem;
    std::int32_t pickUpAmount = -1;
    float skillCost = 0.0f;
    std::int32_t reservedActionPoints = 0;
    float nextActionTime = 0.0f;
    float actionHoldUntil = 0.0f;
    std::int64_t nextGlowTime = 0;
    std::int32_t blockedTicks = 0;
    EntityHandle blocker;
    EntityHandle interactionTarget;
    EntityHandle lastSkillTarget;
    EntityHandle corpseItem;
    EntityHandle glowLight;
    std::int32_t headedToNode = -1;
    Integer3 wayPointPosition;
    std::uint8_t running = 1;
    std::int64_t nextOverdoseThink = 0;
    std::uint8_t sequenceDone = 0;
    std::uint8_t corpseSettled = 0;
    std::uint8_t stateSoundPending = 0;
    String lastSoundName;
    std::int32_t ricochetSounds = 0;
    std::int32_t ricochetDelay = 0;
    std::int64_t respawnTime = -1;
    /// The keyed read makes it again from the stored rotation; a walk faces its exact way.
    Matrix3 orientation;
    Vector3 moveGoal;
    // Kept in the actor's status and not in the actor itself. The block's own status is read
    // earlier, so the value applied from this record is the one that stays.
    std::int32_t overdosePoints = 0;

    // The only way to make a state from nothing is from an actor, so the defaults above are
    // replaced at once. A new field has to be added to this list, applyTo, write and read
    // together, with a new kRunningVersion; one missed here would store its default instead of the
    // actor's value.
    explicit RunningState(const Actor& a)
        : queue(a.actionQueue),
          useTarget(a.pendingUseTarget),
          useItem(a.pendingUseItem),
          pickUpTarget(a.pendingPickUpTarget),
          pickUpItem(a.pendingPickUpItem),
          pickUpAmount(a.pendingPickUpAmount),
          skillCost(a.pendingSkillCost),
          reservedActionPoints(a.reservedActionPoints),
          nextActionTime(a.nextActionTime),
          actionHoldUntil(a.actionHoldUntil),
          nextGlowTime(a.nextGlowTime),
          blockedTicks(a.blockedTicks),
          blocker(a.blocker),
          interactionTarget(a.interactionTarget),
          lastSkillTarget(a.lastSkillTarget),
          corpseItem(a.corpseItem),
          glowLight(a.glowLight),
          headedToNode(a.headedToNode),
          wayPointPosition(a.wayPointPosition),
          running(a.running),
          nextOverdoseThink(a.nextOverdoseThink),
          sequenceDone(a.sequenceDone),
          corpseSettled(a.corpseSettled),
          stateSoundPending(a.stateSoundPending),
          lastSoundName(a.lastSoundName),
          ricochetSounds(a.ricochetSounds),
          ricochetDelay(a.ricochetDelay),
          respawnTime(a.respawnTime),
          orientation(a.orientation),
          moveGoal(a.moveGoal),
          overdosePoints(a.status.overdosePoints) {}

    // Plain assignments that can't fail, made once the whole record has been read. The queue and
    // the handles replace what the actor had; nothing is merged.
    void applyTo(Actor& a) const {
        a.actionQueue = queue;
        a.pendingUseTarget = useTarget;
        a.pendingUseItem = useItem;
        a.pendingPickUpTarget = pickUpTarget;
        a.pendingPickUpItem = pickUpItem;
        a.pendingPickUpAmount = pickUpAmount;
        a.pendingSkillCost = skillCost;
        a.reservedActionPoints = reservedActionPoints;
        a.nextActionTime = nextActionTime;
        a.actionHoldUntil = actionHoldUntil;
        a.nextGlowTime = nextGlowTime;
        a.blockedTicks = blockedTicks;
        a.blocker = blocker;
        a.interactionTarget = interactionTarget;
        a.lastSkillTarget = lastSkillTarget;
        a.corpseItem = corpseItem;
        a.glowLight = glowLight;
        a.headedToNode = headedToNode;
        a.wayPointPosition = wayPointPosition;
        a.running = running;
        a.nextOverdoseThink = nextOverdoseThink;
        a.sequenceDone = sequenceDone;
        a.corpseSettled = corpseSettled;
        a.stateSoundPending = stateSoundPending;
        a.lastSoundName = lastSoundName;
        a.ricochetSounds = ricochetSounds;
        a.ricochetDelay = ricochetDelay;
        a.respawnTime = respawnTime;
        a.orientation = orientation;
        a.moveGoal = moveGoal;
        a.status.overdosePoints = overdosePoints;
    }

    // The values carry no keys or tags, so the order of the calls is the format and read must
    // repeat it exactly. The fields are not in declaration order: the handles are gathered behind
    // the queue.
    void write(BOStream& out) const {
        out.writeUInt(static_cast<std::uint32_t>(queue.size()));
        // Two queued commands take 4 + 2 * kQueuedCommandBytes bytes, counting the length in
        // front.
        for (const QueuedCommand& entry : queue) {
            const NetCommand::Bytes bytes = entry.command.toBytes();
            out.write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
            out.writeFloat(entry.approach);
        }
        // All nine handles have the same size, so exchanging two of them here but not in read
        // would go unnoticed by every check and simply swap their targets.
        for (EntityHandle h : {useTarget, useItem, pickUpTarget, pickUpItem, blocker, interactionTarget,
                               lastSkillTarget, corpseItem, glowLight}) {
            writeHandle(out, h);
        }
        out.writeInt(pickUpAmount);
        out.writeFloat(skillCost);
        out.writeInt(reservedActionPoints);
        out.writeFloat(nextActionTime);
        out.writeFloat(actionHoldUntil);
        out.writeInt64(nextGlowTime);
        out.writeInt(blockedTicks);
        out.writeInt(headedToNode);
        out.writeInt(wayPointPosition.x);
        out.writeInt(wayPointPosition.y);
        out.writeInt(wayPointPosition.z);
        out.writeByte(running);
        out.writeInt64(nextOverdoseThink);
        out.writeByte(sequenceDone);
        out.writeByte(corpseSettled);
        out.writeByte(stateSoundPending);
        out.writeString(lastSoundName);
        out.writeInt(ricochetSounds);
        out.writeInt(ricochetDelay);
        out.writeInt64(respawnTime);
        // The matrix is stored row by row in full, which keeps its exact floats; the keyed form
        // rebuilds it from a rotation.
        for (const auto& row : orientation.m) {
            for (float v : row) out.writeFloat(v);
        }
        out.writeFloat(moveGoal.x);
        out.writeFloat(moveGoal.y);
        out.writeFloat(moveGoal.z);
        out.writeInt(overdosePoints);
    }

    // Fills this state only and leaves the actor alone. False means the record is unusable; for a
    // rejected count the stream is not failed here, so RunningRecord::read does it.
    bool read(BIStream& in) {
        std::uint32_t n = 0;
        in.readUInt(n);
        // Tested before the queue is sized, for the same reason as in readPositions.
        if (in.failed() || !streamlimits::countFits(in, n, kQueuedCommandBytes, kMaxQueuedCommands)) return false;
        queue.assign(n, QueuedCommand());
        for (QueuedCommand& entry : queue) {
            NetCommand::Bytes bytes{};
            in.read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            in.readFloat(entry.approach);
            // Checked for each entry before decoding, so fromBytes is not given a command whose
            // bytes were only partly read.
            if (in.failed()) return false;
            entry.command = NetCommand::fromBytes(bytes.data());
        }
        // Pointers are listed, where write lists values, because the elements of such a list are
        // constant copies and reading into them would not reach the fields.
        for (EntityHandle* h : {&useTarget, &useItem, &pickUpTarget, &pickUpItem, &blocker, &interactionTarget,
                                &lastSkillTarget, &corpseItem, &glowLight}) {
            readHandle(in, *h);
        }
        in.readInt(pickUpAmount);
        in.readFloat(skillCost);
        in.readInt(reservedActionPoints);
        in.readFloat(nextActionTime);
        in.readFloat(actionHoldUntil);
        in.readInt64(nextGlowTime);
        in.readInt(blockedTicks);
        in.readInt(headedToNode);
        in.readInt(wayPointPosition.x);
        in.readInt(wayPointPosition.y);
        in.readInt(wayPointPosition.z);
        in.readByte(running);
        in.readInt64(nextOverdoseThink);
        in.readByte(sequenceDone);
        in.readByte(corpseSettled);
        in.readByte(stateSoundPending);
        in.readString(lastSoundName);
        in.readInt(ricochetSounds);
        in.readInt(ricochetDelay);
        in.readInt64(respawnTime);
        for (auto& row : orientation.m) {
            for (float& v : row) in.readFloat(v);
        }
        in.readFloat(moveGoal.x);
        in.readFloat(moveGoal.y);
        in.readFloat(moveGoal.z);
        in.readInt(overdosePoints);
        // The fields after the queue are not tested one by one; this single test reports a failure
        // in any of them.
        return !in.failed();
    }
};

/// The saved-game record: the planner whole with its search, then the running state.
void writeRunningRecord(BOStream& out, Actor& actor) {
    // The header lets a reader tell this record from whatever else may follow the block. Planner
    // and state come after it in the order RunningRecord::read takes them.
    StreamHeader(String(kRunningTag), kRunningVersion).write(out);
    // The block before this record may already hold the finished plan. This second copy also has
    // the search, and is written with flag 0 when the actor has no planner, so that the reader
    // knows to drop one.
    writePlanner(out, actor.pathPlanner, true);
    RunningState(actor).write(out);
}

/// A read of the saved-game record that follows a block.
struct RunningRecord {
    // Turns true only after planner and state have both been read, and is what applyTo relies on
    // before it uses state.
    bool present = false;
    std::unique_ptr<PathPlanner> planner;
    // Optional because a state is made from an actor, which is not at hand until read is called.
    std::optional<RunningState> state;

    /// Reads the record when one follows; without one nothing is consumed.
    /// False, with the stream failed, when the record is damaged.
    bool read(BIStream& in, Actor& actor) {
        // Outside a saved game, or at the end of the data, having no record is normal and counts
        // as success. The caller learns whether one was found from present, not from the result.
        if (!entityfiles::savedGameStreaming() || in.failed() || in.peek() < 0) return true;
        // Remembered before the header is tried, since there is no telling whose bytes come next
        // until the tag has been read.
        const std::int32_t mark = in.tell();
        StreamHeader head;
        head.read(in);
        if (in.failed() || !(head.tag == kRunningTag)) {
            // The next entity's bytes, or a copy made without the record.
            in.clearState();
            // Puts the bytes of the attempted header back for whoever reads next. The state is
            // cleared first because running out of data while looking for the header is no error
            // here.
            in.seek(mark);
            return true;
        }
        // The tag matched, so this is the actor's own record in a layout that can't be read. Going
        // back would hand its bytes to the next reader as something else, so the stream is failed
        // instead.
        if (head.version != kRunningVersion) {
            reportWarning(kStreamSource, __LINE__, "incorrect version");
            in.setState(Stream::kFail);
            return false;
        }
        // Starts from the actor's present values, which a complete read then overwrites.
        state.emplace(actor);
        // Planner first, then state, as written; a damaged planner keeps the state from being read
        // from the wrong place.
        if (!readPlanner(in, actor, planner, true) || !state->read(in)) {
            reportWarning(kStreamSource, __LINE__, "actor: damaged \"%s\" record", kRunningTag);
            in.setState(Stream::kFail);
            return false;
        }
        present = true;
        return true;
    }

    /// Keeps what was read: the record's planner replaces the block's.
    void applyTo(Actor& actor, std::unique_ptr<PathPlanner>& blockPlanner) {
        // Without a record the actor and the block's planner stay as they are, and the plan from
        // the block is used.
        if (!present) return;
        state->applyTo(actor);
        // Also moves an empty planner: a record that says "no plan" clears the one the block
        // brought.
        blockPlanner = std::move(planner);
    }
};

}  // namespace

// ---- Keyed properties -------------------------------------------------------------------------

void Actor::describeFields(EntityStream& s) {
    using namespace actornames;
    // One sequence of calls serves reading, writing and the two choice-building modes, so a
    // property's key and default are stated once. Code that must run in some modes only asks these
    // two values.
    const bool reading = isReadMode(s);
    const bool choices = buildsChoices(s);
    s.beginGroup("Actor");
    s.beginSection("Race");
    s.transferInt("Level", level, 0, KindInt, 3);
    s.transferChoice("Rank", rank, Tables::rankNames[0],
                     choices ? choicesOf(Tables::rankNames, Tables::kRankCount) : std::vector<String>(), 0, 2);
    s.transferInt("XP Reward", xpReward, 10, KindInt, 2);
    s.transferChoice("Race Type", itemType, "QEL", choices ? gameData().raceNames : std::vector<String>(), 230, 3);
    transferFlag(s, "Turret Armed", turretArmed, false, 3);
    s.transferFloat("Knock Down Chance", knockDownChance, 0.1f, KindFloat, 2);
    s.transferInt("Rep", reputation, 0, KindInt, 0);
    s.transferInt("missionscom", missionsCompleted, 0, KindInt, 0);
    s.transferInt("startIndex", rosterIndex, -1, KindInt, 0);
    {
        // The trait is a number but is stored as text. A number outside 0 to 2 is shown as "male",
        // and the loop below then turns that text back into 0, so the odd number does not survive
        // the transfer.
        const std::int32_t sex = sheet.base.traits[Traits::Sex];
        String gender(sex >= 0 && sex <= 2 ? kGenders[sex] : kGenders[0]);
        s.transferChoice("Gender", gender, "male", choices ? choicesOf(kGenders, 3) : std::vector<String>(), 60, 3);
        // Starts as the present number, so text that matches none of the names changes nothing:
        // with 1 and an unknown word, chosen stays 1 and the sheet is left alone.
        std::int32_t chosen = sex;
        for (std::int32_t i = 0; i < 3; ++i) {
            if (gender == kGenders[i]) chosen = i;
        }
        // The sheet is recalculated only on a real change, and must be then, as its derived values
        // would otherwise still rest on the old trait.
        if (chosen != sex) {
            sheet.base.traits[Traits::Sex] = chosen;
            sheet.recalculate();
        }
    }

    s.beginSection("NPC Speech");
    // When a template has already been read, these three texts keep the values they have and are
    // not read again.
    if (!(reading && s.templateRead)) {
        s.transferText("Start Posture", startPosture, "Stand", 2);
        s.transferText("Random Speech", randomSpeech, "None", 2);
        s.transferText("Click Speech", clickSpeech, "None", 2);
    }
    // The same three keys go through a second time here, now with lists to choose from. The lists
    // depend on the world's speech nodes, and without a world "None" is the one speech offered.
    if (choices) {
        s.transferChoice("Start Posture", startPosture, "Stand", {kStand, kCrouch, kProne}, 0, 1);
        std::vector<String> random{kNone};
        std::vector<String> click{kNone};
        if (theWorld != nullptr) {
            // The outer loop over kinds puts windowed nodes before floating ones, each group in
            // the world's order. With A floating, B windowed and C floating, click becomes None,
            // B, A, C, while random below becomes None, A, C.
            for (const std::uint8_t kind : {SpeechNode::Windowed, SpeechNode::Floating}) {
                for (const SpeechNode& node : theWorld->speechNodes) {
                    if (node.kind == kind) click.push_back(node.name);
                }
            }
            for (const SpeechNode& node : theWorld->speechNodes) {
                if (node.kind == SpeechNode::Floating) random.push_back(node.name);
            }
        }
        s.transferChoice("Random Speech", randomSpeech, "None", random, 0, 1);
        s.transferChoice("Click Speech", clickSpeech, "None", click, 0, 1);
    }
    transferFlag(s, "Enable Script Events", enableScriptEvents, false, 3);
    transferFlag(s, "Is General", generalRole, false, 3);
    transferFlag(s, "Is RecruitMaster", recruitMasterRole, false, 3);
    transferFlag(s, "Is QuarterMaster", quarterMasterRole, false, 3);
    transferFlag(s, "Is Tippable Hollox", isTippable, false, 2);
    transferFlag(s, "Can Barter", barterRole, false, 3);
    transferFlag(s, "Barter in QELScrip", barterInScrip, false, 3);
    transferFlag(s, "Can Gamble", gambleRole, false, 3);
    s.transferInt("GambleHate", gambleHate, 0, KindInt, 3);
    s.transferText("Posture", posture, "Stand", 0);
    s.transferText("CurrentAction", currentAction, "", 0);

    Entity::describeFields(s);

    s.transferInt("GuiSlot", squadPosition, 0, KindInt, 4);
    transferFlag(s, "Always Friend", alwaysFriend, false, 1);
    {
        // The tick's selection is the stored one; a load shows it as well.
        bool selected = tickSelected;
        s.transferBool("Selected", selected, false, KindBool, 4);
        // Writing leaves the selection, map flag and stamp alone. Reading and applying set the
        // marked bit to agree with tickSelected without disturbing the other map flags, and take a
        // new stamp even if the selection is the same.
        if (reading || s.mode == EntityStream::Apply) {
            tickSelected = selected;
            mapFlags =
                static_cast<std::uint8_t>(selected ? mapFlags | MapObject::kMarked : mapFlags & ~MapObject::kMarked);
            if (theWorld != nullptr) changeStamp = theWorld->nextChangeStamp();
        }
    }

    s.beginSection("Corpse");
    transferFlag(s, "Make Dead", makeDead, false, 3);
    transferFlag(s, "Start Burrowed", startBurrowed, false, 1);
    transferFlag(s, "Remove on Exit", removeOnExit, false, 1);
    {
        // In the actor an empty string means the normal death, but the property shows a name. An
        // empty value goes out as "Normal" and comes back empty, while "Melt" stays "Melt"; code
        // that tests for an empty deathType depends on this.
        String shown = deathType.empty() ? kNormal : deathType;
        s.transferChoice("Death Type", shown, "Normal",
                         choices ? choicesOf(kDeathTypes, std::size(kDeathTypes)) : std::vector<String>(), 18 * 8 + 5,
                         3);
        deathType = shown == kNormal ? String() : shown;
    }
    transferFlag(s, "Unconcious", unconscious, false, 3);
    s.transferFloat("UnconciousTime", unconsciousTime, 0.0f, KindFloat, 3);
    transferFlag(s, "Stunned", stunned, false, 0);
    s.transferInt64("FinishStun", stunEndTime, 0);
    transferFlag(s, "ImmuneFriendly", immuneFriendly, false, 1);
    transferFlag(s, "havingTurn", havingTurn, false, 0);
    transferFlag(s, "overwatch", overwatch, false, 0);
    // The key is built from the body location's name, so renaming a location in the table would
    // lose its flag in files already stored. The first location is passed different flags from the
    // others.
    for (int i = 0; i < Tables::kBodyLocationCount; ++i) {
        char key[64];
        std::snprintf(key, sizeof key, "Injured %s", Tables::bodyLocations[i].name);
        transferFlag(s, key, injured[static_cast<std::size_t>(i)], false, i == 0 ? 0 : 3);
    }
    s.transferInt64("NextPoisonThink", nextPoisonThink, 0);

    s.beginSection("Equipped");
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        // A mission written after its start names the override's item in the slot as well; the
        // template's refresh of the slot would remove that item, and the override would fill the
        // slot with nothing: the slot lets go of it first.
        const auto slot = static_cast<std::size_t>(i);
        // The overrides are transferred in the next loop, so this test sees those the actor held
        // before this pass, which is the template's case it is meant for.
        if (s.mode == EntityStream::Read && entityfiles::templateOverride() && equipmentOverrideSet[slot] &&
            equipment[slot] == equipmentOverride[slot])
            equipment.edit()[slot] = EntityHandle();
        s.transferEntityPath(kSlotNames[i], equipment.edit()[i], 2);
    }
    // A separate loop, after every slot has been transferred, as the test above needs the earlier
    // override values while the slots are read.
    for (std::int32_t i = 0; i < kSlotCount; ++i) {
        s.transferBool(kOverrideFlagNames[i], equipmentOverrideSet[i], false, KindBool, 1);
        s.transferEntityPath(kOverrideNames[i], equipmentOverride[i], 1);
    }
    {
        // Goes through a local so that an odd number never reaches activeHand, which is used to
        // pick a slot: 2 or -1 both end as 0.
        std::int32_t hand = activeHand;
        s.transferInt("CurrentHand", hand, 0, KindInt, 0);
        // Only the two hands can be active.
        activeHand = hand == 1 ? 1 : 0;
    }
    s.transferEntity("Inventory", inventory.edit(), false);
    // Slots and inventory were lent out in place: their change counts from here.
    helditems::touch();
    s.transferEntity("unarmedSlot1", punchWeapon, false);
    s.transferEntity("unarmedSlot2", kickWeapon, false);
    s.transferEntity("SneakLink", sneakLink, false);
    // A found trap stays found across a save: the next touch sets it off.
    s.transferEntity("TrapFound", trapFound, false);
    transferFlag(s, "deactivated", deactivated, false, 0);
    s.transferInt("selectedStance", selectedStance, 0, KindInt, 0);
    s.transferInt("wantedStance", wantedStance, 0, KindInt, 0);
    {
        std::int32_t height = standHeight;
        s.transferInt("Stand Height", height, 9, KindInt, 0);
        standHeight = height;
    }
    s.transferInt64("TimeSinceRun", lastRunTime, -10);

    // Of the sheet, base and modifiers are stored. The group called "Current Attributes" carries
    // status and not sheet.current.
    s.beginGroup("Attributes");
    s.transferStruct("Attributes", &sheet.base, true);
    s.beginGroup("Modifiers");
    s.transferStruct("Modifiers", &sheet.modifiers, true);
    s.beginGroup("Current Attributes");
    s.transferStruct("Current Attributes", &status, true);
    for (int i = 0; i < kPerkEffectCount; ++i) {
        transferFlag(s, perkEffectKey(i), perkEffectApplied[static_cast<std::size_t>(i)], false, 0);
    }
    s.transferFloat("AttackDirx", attackDirection.x, 0.0f, KindFloat, 0);
    s.transferFloat("AttackDiry", attackDirection.y, 0.0f, KindFloat, 0);
    s.transferFloat("AttackDirz", attackDirection.z, 0.0f, KindFloat, 0);

    std::int32_t links = static_cast<std::int32_t>(effectLinks.size());
    s.transferInt("effectsSz", links, 0, KindInt, 0);
    // Checked before the loop, which would otherwise run as often as a damaged count says. The
    // stream is marked damaged and no link is read, though the properties above have already been
    // taken over.
    if (reading && (links < 0 || static_cast<std::uint32_t>(links) > kMaxEffectLinks)) {
        reportWarning(kStreamSource, __LINE__, "actor: effect link count %d out of range", links);
        s.damaged = true;
        return;
    }
    // Outside reading, transferInt may have changed links, so the loop also compares with the real
    // number of links and does not index past the end.
    const std::size_t before = effectLinks.size();
    for (std::int32_t i = 0; i < links; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "effectLink_%d", i);
        if (reading) {
            // Links read are added to those the actor already has.
            EntityHandle link;
            // A fresh handle for each stored link, appended afterwards: an actor with two links
            // that reads three ends with five.
            s.transferEntity(key, link, false);
            effectLinks.push_back(link);
        } else if (static_cast<std::size_t>(i) < before) {
            s.transferEntity(key, effectLinks[static_cast<std::size_t>(i)], false);
        }
    }
}

// ---- The tagged block -------------------------------------------------------------------------

void Actor::writeTagged(BOStream& out) {
    // The parts stand in the order in which versions added them: the plan in 1, positions and
    // counts in 2, the two combat messages in 3, the delta in 4. A new part goes behind the delta,
    // under a higher version, so that readTagged can still read the shorter blocks.
    StreamHeader(String(kTag), kTaggedVersion).write(out);
    writePlanner(out, pathPlanner, false);
    writePositions(out, quantityRecords);
    writeCounts(out, killCounts);
    lastHit.write(out);
    currentAttack.write(out);
    writeDelta(out, characterDelta);
    if (writesRunningState()) writeRunningRecord(out, *this);
}

void Actor::readTagged(BIStream& in) {
    // Having no data, or another tag below, is not an error: the actor keeps its values and the
    // stream is not failed for it.
    if (in.peek() < 0) return;
    StreamHeader head;
    head.read(in);
    if (!(head.tag == kTag)) return;
    // Older versions are accepted down to 1, unlike in the binary block, because the missing parts
    // can be left out one by one.
    if (head.version < 1 || head.version > kTaggedVersion) {
        reportWarning(kStreamSource, __LINE__, "incorrect version");
        in.setState(Stream::kFail);
        return;
    }
    // Read whole before anything is kept: a damaged block leaves the actor as it was.
    std::vector<Vector3> positions = quantityRecords;
    // The copies start from the actor's present values, so a part that an older version lacks is
    // later assigned back unchanged.
    std::vector<std::int32_t> counts = killCounts;
    CombatMessage hit = lastHit;
    CombatMessage attack = currentAttack;
    CharacterData delta = characterDelta;
    std::unique_ptr<PathPlanner> planner;
    bool good = readPlanner(in, *this, planner, false);
    // With version 2 the plan, positions and counts are read, and the next two lines are skipped.
    // Once one part fails, good stays false and nothing more is read.
    if (good && head.version >= 2) good = readPositions(in, positions) && readCounts(in, counts);
    if (good && head.version >= 3) good = hit.read(in) && attack.read(in);
    if (good && head.version >= 4) good = delta.read(in);
    if (!good) {
        reportWarning(kStreamSource, __LINE__, "actor: damaged \"%s\" block", kTag);
        in.setState(Stream::kFail);
        return;
    }
    RunningRecord record;
    // The running record is read before the first assignment too, so damage there also leaves the
    // actor as it was.
    if (!record.read(in, *this)) return;
    quantityRecords = std::move(positions);
    killCounts = std::move(counts);
    lastHit = hit;
    currentAttack = attack;
    characterDelta = delta;
    // True if the block had a plan or a record was present. A record without a plan must still
    // replace the actor's planner with nothing; with neither, the actor keeps the planner it has.
    const bool planned = planner != nullptr || record.present;
    record.applyTo(*this, planner);
    if (planned) pathPlanner = std::move(planner);
}

// ---- The binary block -------------------------------------------------------------------------

void Actor::serialise(EntityBinaryStream& pair) {
    // With neither stream there is nothing to do, and the transfers below would use a null output.
    if (pair.input == nullptr && pair.output == nullptr) return;
    std::int32_t version = kBinaryVersion;
    transferValue(pair, version);
    if (pair.input != nullptr) {
        if (pair.input->failed()) return;
        // The layout has no keys to skip by, so only the exact version can be read.
        if (version != kBinaryVersion) {
            reportWarning(kStreamSource, 328, "incorrect version");
            // Another layout follows: nothing after it can be read.
            pair.input->setState(Stream::kFail);
            return;
        }
    }
    // The base class's bytes come directly after the version. If they can't be read, the actor's
    // own fields are left untouched.
    Entity::serialise(pair);
    if (pair.input != nullptr && pair.input->failed()) return;

    // Carries a handle in either direction. When reading, it stops once the stream has failed, so
    // an entity already in place is not given up for a reference that could not be read.
    const auto reference = [&](EntityHandle& handle) {
        if (pair.input != nullptr) {
            if (!pair.input->failed()) readReference(*pair.input, handle, ownHandle);
        } else {
            writeReference(*pair.output, pair, handle);
        }
    };

    // From here the order of the calls is the layout, for both directions. Adding, removing or
    // moving a line needs a new kBinaryVersion.
    transferValue(pair, level);
    transferValue(pair, xpReward);
    transferValue(pair, turretArmed);
    transferValue(pair, knockDownChance);
    transferValue(pair, rank);
    transferValue(pair, reputation);
    transferValue(pair, missionsCompleted);
    transferValue(pair, rosterIndex);
    transferValue(pair, startPosture);
    transferValue(pair, randomSpeech);
    transferValue(pair, clickSpeech);
    transferValue(pair, enableScriptEvents);
    transferValue(pair, generalRole);
    transferValue(pair, recruitMasterRole);
    transferValue(pair, quarterMasterRole);
    transferValue(pair, isTippable);
    transferValue(pair, barterRole);
    transferValue(pair, barterInScrip);
    transferValue(pair, gambleRole);
    transferValue(pair, gambleHate);
    transferValue(pair, squadPosition);
    transferValue(pair, alwaysFriend);
    // Held in a local until the fixed fields are known to be good, so a failed read does not
    // change the selection.
    std::uint8_t selected = tickSelected ? 1 : 0;
    transferValue(pair, selected);
    transferValue(pair, makeDead);
    transferValue(pair, startBurrowed);
    transferValue(pair, deathType);
    transferValue(pair, unconscious);
    transferValue(pair, unconsciousTime);
    transferValue(pair, stunned);
    transferValue(pair, stunEndTime);
    transferValue(pair, immuneFriendly);
    transferValue(pair, havingTurn);
    transferValue(pair, overwatch);
    for (std::uint8_t& flag : injured) transferValue(pair, flag);
    transferValue(pair, nextPoisonThink);
    // Checked before the references, since from here on reading replaces entities and not just
    // numbers.
    if (pair.input != nullptr && pair.input->failed()) return;
    for (EntityHandle& item : equipment.edit()) reference(item);
    for (std::size_t i = 0; i < equipment.size(); ++i) {
        // The flag travels as one byte, then the override's handle. Any value but 0 counts as set;
        // when writing, the flag gets its own value back.
        std::uint8_t set = equipmentOverrideSet[i] ? 1 : 0;
        transferValue(pair, set);
        equipmentOverrideSet[i] = set != 0;
        reference(equipmentOverride[i]);
    }
    transferValue(pair, activeHand);
    // Applies the two-hand rule of the keyed form: a stored 2 becomes 0, and 1 stays 1.
    activeHand = activeHand == 1 ? 1 : 0;
    reference(inventory.edit());
    // The slots and the inventory were both handed out for editing above, so the change is
    // announced once after the last of them.
    helditems::touch();
    reference(punchWeapon);
    reference(kickWeapon);
    transferValue(pair, posture);
    transferValue(pair, currentAction);
    reference(sneakLink);
    transferValue(pair, deactivated);
    transferValue(pair, selectedStance);
    transferValue(pair, wantedStance);
    transferValue(pair, standHeight);
    transferValue(pair, lastRunTime);

    if (pair.input != nullptr) {
        BIStream& in = *pair.input;
        // Selection, attributes and the rest are taken over only if everything up to here was
        // read.
        if (in.failed()) return;
        tickSelected = selected != 0;
        mapFlags =
            static_cast<std::uint8_t>(selected != 0 ? mapFlags | MapObject::kMarked : mapFlags & ~MapObject::kMarked);
        readAttributes(in, sheet.base);
        readAttributes(in, sheet.modifiers);
        readActorStatus(in, status);
        for (std::uint8_t& flag : perkEffectApplied) in.readByte(flag);
        in.readFloat(attackDirection.x);
        in.readFloat(attackDirection.y);
        in.readFloat(attackDirection.z);
        // A message's read may answer false, so the stream is failed explicitly to let the caller
        // see it.
        if (in.failed() || !lastHit.read(in) || !currentAttack.read(in)) {
            in.setState(Stream::kFail);
            return;
        }
        std::uint32_t n = 0;
        in.readUInt(n);
        // The links are streamed as entities with no fixed size, so the count is checked against a
        // minimum of one byte each and the cap.
        if (in.failed() || !streamlimits::countFits(in, n, 1, kMaxEffectLinks)) {
            in.setState(Stream::kFail);
            return;
        }
        // Replaces the actor's links, where the keyed form appends: two present and three stored
        // leave three.
        effectLinks.assign(n, EntityHandle());
        for (EntityHandle& link : effectLinks) {
            streamOwnedEntity(pair, link);
            if (in.failed()) return;
        }
        std::unique_ptr<PathPlanner> planner;
        RunningRecord record;
        // Positions and counts are read straight into the actor, not into copies as in readTagged,
        // so a failure here leaves it partly changed and the failed stream is the only sign. The
        // plan comes after the counts in this block, not first.
        if (!readPositions(in, quantityRecords) || !readCounts(in, killCounts) ||
            !readPlanner(in, *this, planner, false) || !characterDelta.read(in)) {
            in.setState(Stream::kFail);
            return;
        }
        if (!record.read(in, *this)) return;
        // The same choice as in readTagged: a present record decides, even when it holds no plan.
        const bool planned = planner != nullptr || record.present;
        record.applyTo(*this, planner);
        if (planned) pathPlanner = std::move(planner);
        return;
    }
    // From here the writing half has its own code and must repeat the reading half above step by
    // step.
    BOStream& out = *pair.output;
    writeAttributes(out, sheet.base);
    writeAttributes(out, sheet.modifiers);
    writeActorStatus(out, status);
    for (std::uint8_t flag : perkEffectApplied) out.writeByte(flag);
    out.writeFloat(attackDirection.x);
    out.writeFloat(attackDirection.y);
    out.writeFloat(attackDirection.z);
    lastHit.write(out);
    currentAttack.write(out);
    out.writeUInt(static_cast<std::uint32_t>(effectLinks.size()));
    // Called in the same place as its reading counterpart, between the count and the positions;
    // the same function serves both directions through pair.
    for (EntityHandle& link : effectLinks) streamOwnedEntity(pair, link);
    writePositions(out, quantityRecords);
    writeCounts(out, killCounts);
    // Written without a search in every kind of file; a search under way reaches a saved game
    // through the running record below.
    writePlanner(out, pathPlanner, false);
    writeDelta(out, characterDelta);
    // Unnumbered copies travel away from their table: only a saved game's handles hold.
    if (writesRunningState() && !pair.unnumbered) writeRunningRecord(out, *this);
}
